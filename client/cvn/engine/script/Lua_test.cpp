// The script binding: running files, calls and their errors, configuration globals, the
// argument check of published functions, and the sandbox (libraries, precompiled
// chunks, instruction and memory limits).
#include "client/cvn/engine/script/Lua.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <chrono>
#include <list>
#include <memory>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/testing/LogCapture.h"

namespace Vorn {
namespace {

// Feeds small scripts to the Lua binding and checks what comes back. A test registers script text
// as a memory file, runs it in a fresh Lua object with RunFile and then calls the script's global
// functions by name through CallAction or CallOnInit. The two paths report errors differently: a
// failing call writes an error line to the log and leaves the stack as it was, while a failing
// RunFile logs nothing and leaves its message on the stack for Top. The log environment is
// registered during static initialization, so it exists before the first test starts.
[[maybe_unused]] auto* const kLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

class LuaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // TearDown runs before the members are destroyed, so each name is withdrawn while its bytes
    // still exist.
    for (const auto& [name, bytes] : files_) GetzPak().UnregisterMemoryFile(name);
  }
  // The package keeps a reference to the bytes of a memory file.
  void File(const std::string& name, const std::string& text) {
    // A list never moves its elements when it grows, so the reference handed to the package stays
    // valid when a test adds more files.
    files_.emplace_back(name, ByteBuffer(text.begin(), text.end()));
    GetzPak().RegisterMemoryFile(name, files_.back().second);
  }
  std::string LogAdded() const { return log_.Added(); }
  int ErrorLines() const { return log_.ErrorLines(); }
  static std::string Top(Lua& lua) {
    const char* s = lua_tostring(lua.State(), -1);
    // lua_tostring yields null for a value that is neither a string nor a number, and a
    // std::string must not be built from null.
    return s ? s : "";
  }

  std::list<std::pair<std::string, ByteBuffer>> files_;
  LogCapture log_;
};

// A published function of three arguments that counts its calls.
int g_calls = 0;
int ThreeArgs(lua_State* L) {
  // The check raises a Lua error that leaves this function at once, so it has to stand before the
  // counter for a refused call to go uncounted.
  script::CheckArgs(L, 3);
  ++g_calls;
  lua_pushboolean(L, 1);
  return 1;
}

TEST_F(LuaTest, TooFewArgumentsRaiseTheCheckErrorWithoutRunningTheOperation) {
  File("a.lua", "function OnInit() MoveTo(1, 2) end\nfunction Ok() return MoveTo(1, 2, 3) end");
  Lua lua(nullptr);
  lua.Publish("MoveTo", ThreeArgs);
  ASSERT_TRUE(lua.RunFile(u"a.lua"));
  // The counter is a global shared by the whole program, so it starts from zero here.
  g_calls = 0;
  lua.CallOnInit();
  EXPECT_EQ(g_calls, 0);
  // The name in the message comes from the call site, not from Publish: here the script calls the
  // global MoveTo, further down the same function is called through the local f.
  EXPECT_NE(LogAdded().find("assert fail: global `MoveTo' (Request 3 param)"), std::string::npos)
      << LogAdded();
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_TRUE(lua.CallAction("Ok", 0, 0)) << "the state goes on after an error";
  EXPECT_EQ(g_calls, 1);
  // Through a local name Lua reports another kind of name; the check error reaches RunFile.
  File("b.lua", "local f = MoveTo\nf()");
  Lua other(nullptr);
  other.Publish("MoveTo", ThreeArgs);
  EXPECT_FALSE(other.RunFile(u"b.lua"));
  EXPECT_EQ(Top(other), "assert fail: local `f' (Request 3 param)");
}

TEST_F(LuaTest, RunningAFileAndCallingFunctions) {
  // n carries over between calls: Step(1, 2) makes it 3, which is not above 5, and the second call
  // makes it 6, which is.
  File("\\Pic\\s.lua",
       "n = 0\nfunction Step(a, b) n = n + a + b return n > 5 end\n"
       "function Nil() end\nfunction Bad() error('broken at ' .. n) end\n"
       "function Table() error({}) end");
  Lua lua(nullptr);
  ASSERT_TRUE(lua.RunFile(u"\\Pic\\s.lua"));
  EXPECT_FALSE(lua.CallAction("Step", 1, 2));
  EXPECT_TRUE(lua.CallAction("Step", 1, 2));
  EXPECT_EQ(lua.GetNumber("n"), 6);
  // A function that returns nothing counts as false but not as an error.
  EXPECT_FALSE(lua.CallAction("Nil", 0, 0));
  EXPECT_EQ(ErrorLines(), 0);
  // Three different failures, one log line each: a string error, a call of an undefined global,
  // and an error value that is not text.
  EXPECT_FALSE(lua.CallAction("Bad", 0, 0));
  EXPECT_FALSE(lua.CallAction("Missing", 0, 0));
  EXPECT_FALSE(lua.CallAction("Table", 0, 0));
  EXPECT_EQ(ErrorLines(), 3);
  const std::string log = LogAdded();
  // Bad stands on the fourth line of the script, and n is 6 after the two Step calls.
  EXPECT_NE(log.find("\\Pic\\s.lua\"]:4: broken at 6"), std::string::npos) << log;
  EXPECT_NE(log.find("attempt to call a nil value"), std::string::npos);
  EXPECT_NE(log.find("(error object is a table value)"), std::string::npos);
  EXPECT_EQ(lua_gettop(lua.State()), 0) << "calls leave the stack as they found it";

  // A file that does not load or fails while running: false, nothing logged, the
  // message on the stack, and what ran before the failure stays defined.
  File("syntax.lua", "x = 1\nfunction (");
  File("runtime.lua", "y = 2\nlocal z = nil + 1\nw = 3");
  Lua bad(nullptr);
  EXPECT_FALSE(bad.RunFile(u"syntax.lua"));
  EXPECT_NE(Top(bad).find("syntax.lua"), std::string::npos);
  EXPECT_FALSE(bad.RunFile(u"runtime.lua"));
  // A chunk is compiled as a whole before any of it runs, so the syntax error keeps x = 1 from
  // executing. The runtime error comes later: y is already set, w is not reached.
  EXPECT_EQ(bad.GetNumber("x"), 0);
  EXPECT_EQ(bad.GetNumber("y"), 2);
  EXPECT_EQ(bad.GetNumber("w"), 0);
  EXPECT_EQ(ErrorLines(), 3);
}

TEST_F(LuaTest, ConfigurationGlobalsAndStatesKeptApart) {
  File("cfg.lua",
       "DIGITS = '12'\nNEG = -2.7\nBIG = 1e20\nNAN = 0/0\nWORD = 'add'\nNUM = 2.5\nFLAG = true\n"
       "count = (count or 0) + 1");
  Lua a(nullptr), b(nullptr);
  ASSERT_TRUE(a.RunFile(u"cfg.lua"));
  ASSERT_TRUE(a.RunFile(u"cfg.lua"));
  ASSERT_TRUE(b.RunFile(u"cfg.lua"));
  // Globals outlive a file run, so the second run in a finds count at 1 and makes it 2.
  EXPECT_EQ(a.GetNumber("count"), 2);
  EXPECT_EQ(b.GetNumber("count"), 1) << "each state has its own globals";
  EXPECT_EQ(a.GetNumber("DIGITS"), 12);
  EXPECT_EQ(a.GetNumber("MISSING"), 0);
  EXPECT_EQ(a.GetNumber("WORD"), 0);
  // GetInt cuts towards zero (-2.7 gives -2), limits 1e20 to the largest 32-bit value and turns
  // NaN into 0.
  EXPECT_EQ(a.GetInt("NEG"), -2);
  EXPECT_EQ(a.GetInt("BIG"), 2147483647);
  EXPECT_EQ(a.GetInt("NAN"), 0);
  EXPECT_EQ(a.GetString("WORD"), u"add");
  // A number is accepted as text, but a boolean is not and reads as empty, like a missing global.
  EXPECT_EQ(a.GetString("NUM"), u"2.5");
  EXPECT_EQ(a.GetString("MISSING"), u"");
  EXPECT_EQ(a.GetString("FLAG"), u"");
}

TEST_F(LuaTest, TheSandboxOffersNoWayToTheHost) {
  File("probe.lua",
       "function Probe(i) local ok = ({\n"
       "  function() return os.execute end, function() return io end, function() return os.exit end,\n"
       "  function() return os.getenv end, function() return os.remove end, function() return loadstring "
       "end,\n"
       "  function() return load end, function() return dofile end, function() return loadfile end,\n"
       "  function() return require end, function() return package end, function() return debug end,\n"
       "  function() return string.dump end, function() return pcall end, function() return xpcall end,\n"
       "  function() return coroutine end, function() return newproxy end, function() return setfenv end,\n"
       "  function() return string.gsub end, function() return collectgarbage end,\n"
       "  function() return string.find end, function() return string.match end, function() return print "
       "end,\n"
       "})[i]() return ok == nil end\n"
       "function Usable() return math.floor(math.sin(0) + 2.5) == 2 and string.format('%d', 7) == '7'\n"
       "  and table.concat({1, 2}, ',') == '1,2' and os.time() > 0 and ('ab'):upper() == 'AB'\n"
       "  and string.rep('ab', 3) == 'ababab' and string.rep('', 1e15) == '' and __g_pthis ~= nil end\n");
  Lua lua(nullptr);
  ASSERT_TRUE(lua.RunFile(u"probe.lua"));
  // The bound must match the 23 functions in the table. An index past the end would call nil, and
  // a missing os or string table would fail in the lookup; both make CallAction return false.
  for (int i = 1; i <= 23; ++i) EXPECT_TRUE(lua.CallAction("Probe", i, 0)) << "probe " << i;
  EXPECT_TRUE(lua.CallAction("Usable", 0, 0));
  EXPECT_EQ(ErrorLines(), 0);
  File("exec.lua", "os.execute('touch pwned')");
  File("open.lua", "io.open('pwned', 'w')");
  // Each file gets its own state, so the message on top belongs to that file.
  for (const char16_t* f : {u"exec.lua", u"open.lua"}) {
    Lua attacker(nullptr);
    EXPECT_FALSE(attacker.RunFile(f));
    EXPECT_NE(Top(attacker).find("(a nil value)"), std::string::npos) << Top(attacker);
  }
}

TEST_F(LuaTest, PrecompiledChunksAreRefused) {
  // A chunk precompiled in a scratch state of the real library.
  lua_State* scratch = luaL_newstate();
  ASSERT_EQ(luaL_loadstring(scratch, "x = 1"), 0);
  std::string bytecode;
  // lua_dump writes the function on top of the stack in pieces, and the writer appends each one;
  // returning 0 tells it to go on. The lambda captures nothing because it must convert to a C
  // function pointer, so the string travels through the void pointer.
  lua_dump(
      scratch,
      [](lua_State*, const void* p, size_t n, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &bytecode);
  lua_close(scratch);
  File("compiled.lua", bytecode);
  Lua lua(nullptr);
  EXPECT_FALSE(lua.RunFile(u"compiled.lua"));
  // x is still unset, so the chunk was refused before it ran.
  EXPECT_EQ(lua.GetNumber("x"), 0);
  EXPECT_EQ(Top(lua), "precompiled chunks are not accepted");
}

TEST_F(LuaTest, ScriptsThatRunOrGrowWithoutEndAreStopped) {
  // Recurse uses a tail call, which does not grow the Lua stack, so the instruction limit has to
  // stop it. Hoard keeps distinct strings of over 100000 bytes in a table, where the collector
  // cannot free them.
  File("loops.lua",
       "function Forever() while true do end end\n"
       "function Recurse() local function f() return f() end return f() end\n"
       "function Hoard() local t = {} local s = string.rep('x', 100000)\n"
       "  for i = 1, 1000 do t[i] = s .. i end return true end\n"
       "function Big() return string.rep('x', 1e9) end\n"
       "function Fine() local n = 0 for i = 1, 10000 do n = n + i end return n == 50005000 end\n");
  Lua lua(nullptr);
  ASSERT_TRUE(lua.RunFile(u"loops.lua"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lua.CallAction("Forever", 0, 0));
  EXPECT_FALSE(lua.CallAction("Recurse", 0, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(lua.CallAction("Hoard", 0, 0));
  EXPECT_LE(lua.MemoryInUse(), kScriptMemoryLimit);
  EXPECT_FALSE(lua.CallAction("Big", 0, 0));
  EXPECT_TRUE(lua.CallAction("Fine", 0, 0)) << "the limits hold per call";
  // Forever, Recurse, Hoard and Big give one line each; Fine adds none, its sum being 10000 *
  // 10001 / 2 = 50005000.
  EXPECT_EQ(ErrorLines(), 4);
  const std::string log = LogAdded();
  EXPECT_NE(log.find("loops.lua\"]:1: script stopped after 1000000 instructions"), std::string::npos) << log;
  EXPECT_NE(log.find("not enough memory"), std::string::npos);
  EXPECT_NE(log.find("string.rep: result too large"), std::string::npos);

  // The same at load time: a file that never ends is stopped and the load goes on.
  File("hang.lua", "x = 1 while true do end");
  Lua hang(nullptr);
  EXPECT_FALSE(hang.RunFile(u"hang.lua"));
  EXPECT_EQ(hang.GetNumber("x"), 1);
}

TEST_F(LuaTest, TheOwnerIsFoundWhereScriptsCannotChangeIt) {
  File("owner.lua", "__g_pthis = nil\nfunction Who() return Who2() end");
  int owner = 0;
  // A lambda with a capture would not convert to the function pointer Lua needs; a static can be
  // used without one.
  static void* seen = nullptr;
  Lua lua(&owner);
  lua.Publish("Who2", [](lua_State* L) {
    seen = Lua::OwnerOf(L);
    lua_pushboolean(L, 1);
    return 1;
  });
  ASSERT_TRUE(lua.RunFile(u"owner.lua"));
  EXPECT_TRUE(lua.CallAction("Who", 0, 0));
  EXPECT_EQ(seen, &owner);
}

}  // namespace
}  // namespace Vorn
