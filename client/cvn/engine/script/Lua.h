// Script binding: Vorn::Lua gives each scripted object (scripted sprites, particle
// systems and their emitters and affectors) a Lua 5.1 state of its own. The object
// publishes its operations as global script functions, which find the object again
// through the state; the object calls global script functions by name.
//
// Scripts are data that arrives through updates, so a state is a sandbox: only the base
// functions a script needs, math, table, a few string functions and the time functions
// of os are opened (no io, no loading of code or files, no precompiled chunks); every
// protected call may run a bounded number of VM instructions, and the state may hold a
// bounded amount of memory. A script that runs over either limit gets a Lua error, which
// takes the same road as any other script error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct lua_State;
struct lua_Debug;

namespace Vorn {

// Instructions one protected call (running a file, "OnInit", one action call) may run.
constexpr int64_t kScriptInstructionLimit = 1'000'000;
// Memory one state may hold, in bytes.
constexpr size_t kScriptMemoryLimit = 8u << 20;

class Lua_oper {
 public:
  virtual ~Lua_oper() = default;
};

class Lua : public Lua_oper {
 public:
  using NativeFunction = int (*)(lua_State*);

  // A new sandboxed state; the global "__g_pthis" holds the owner as a light userdata.
  explicit Lua(void* owner);
  ~Lua() override;
  Lua(const Lua&) = delete;
  Lua& operator=(const Lua&) = delete;

  // Runs the package file as one chunk named after it (ANSI code page). False when the
  // file cannot be read, is precompiled, does not load or fails while running; the error
  // message then stays on the stack and nothing is logged.
  bool RunFile(const std::u16string& file);

  // Calls the function below `args` arguments on the stack with one result. An error is
  // written as a red log line and gives false; otherwise the truth of the result.
  bool CallProtected(int args);
  // The global function `name` with two numbers.
  bool CallAction(const std::string& name, double a, double b);
  // The global "OnInit" without arguments; a missing one is logged as an error.
  void CallOnInit();

  // Configuration globals: a number (missing or not numeric: 0), the same truncated
  // toward zero into the 32-bit range, and a string (missing: empty; a number reads as
  // its text).
  double GetNumber(const char* global);
  int32_t GetInt(const char* global);
  std::u16string GetString(const char* global);

  // Stores a native function as the global `name`.
  void Publish(const char* name, NativeFunction function);

  lua_State* State() const { return state_; }
  void* Owner() const { return owner_; }
  size_t MemoryInUse() const { return memory_; }

  // The owner of the state a native function runs in (kept where scripts cannot
  // change it). Raises a script error when the owner is gone.
  static void* OwnerOf(lua_State* state);

  // Owners drop their state through this: a state that is running one of its calls
  // (its script made the owner go away, say through an event whose listener deletes
  // it) is closed when that call has unwound, and its functions stop reaching the owner.
  static void Dispose(std::unique_ptr<Lua>& script);

 private:
  static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
  static void CountHook(lua_State* state, lua_Debug* ar);
  void OpenSandbox();
  // lua_pcall with the limits on; returns its status.
  int Protected(int args, int results);
  // After a protected call: true when the state was disposed of during it (and is now
  // deleted when that was the outermost call), so the caller must return at once.
  bool DisposedDuring();

  lua_State* state_ = nullptr;
  void* owner_ = nullptr;
  size_t memory_ = 0;
  int64_t instructions_ = 0;
  bool limited_ = false;    // a protected call is running: the memory limit holds
  int running_ = 0;         // protected calls on the stack
  bool disposed_ = false;   // the owner has let go while a call was running
  std::string actionName_;  // the name CallAction looked up last
  int actionRef_ = -2;      // its string in the registry (LUA_NOREF: none yet)
};

// Helpers of the native functions behind published script functions.
namespace script {

// Raises the script check error "assert fail: <kind> `<name>' (Request <n> param)" when
// fewer than `count` arguments were passed (count 1, 2, 3, 4 or 6).
void CheckArgs(lua_State* state, int count);
// Argument `index` (1-based): a string, or a number's text, else empty (ANSI code page).
std::u16string ArgString(lua_State* state, int index);
// A number, else 0.
double ArgNumber(lua_State* state, int index);
// A number truncated toward zero into the 32-bit range (NaN gives 0).
int32_t ArgInt(lua_State* state, int index);
// Lua truth.
bool ArgBool(lua_State* state, int index);
// Truncation toward zero into the 32-bit range, NaN as 0.
int32_t TruncateToInt(double value);

}  // namespace script

}  // namespace Vorn
