// The script binding and its sandbox.
#include "client/cvn/engine/script/Lua.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

namespace {

// VM instructions between two looks at the instruction count.
constexpr int kHookStep = 1000;

// Registry key of the owner: scripts reach the registry only through the debug
// library, which is not opened.
char kOwnerKey;

// What each opened library keeps; everything else is removed from the state.
struct Allowed {
  const char* table;  // null: the globals themselves
  std::vector<std::string_view> names;
};

const Allowed kAllowed[] = {
    {nullptr, {"_G",           "_VERSION", "assert", "error",    "getmetatable", "ipairs", "math",
               "next",         "os",       "pairs",  "rawequal", "rawget",       "rawset", "select",
               "setmetatable", "string",   "table",  "tonumber", "tostring",     "type",   "unpack"}},
    // The pattern functions run in C without returning to the VM, so the instruction
    // limit could not stop a pathological pattern; "rep" is replaced by a bounded one.
    {"string", {"byte", "char", "format", "len", "lower", "rep", "reverse", "sub", "upper"}},
    {"os", {"clock", "difftime", "time"}},
};

void Prune(lua_State* L, const Allowed& allowed) {
  if (allowed.table)
    lua_getfield(L, LUA_GLOBALSINDEX, allowed.table);
  else
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::vector<std::string> remove;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING) continue;
    const std::string_view key = lua_tostring(L, -1);
    bool keep = false;
    for (std::string_view name : allowed.names) keep = keep || name == key;
    if (!keep) remove.emplace_back(key);
  }
  for (const std::string& key : remove) {
    lua_pushnil(L);
    lua_setfield(L, -2, key.c_str());
  }
  lua_pop(L, 1);
}

// string.rep without the unbounded loop of an empty string repeated very often, and
// refusing results larger than a state may hold before building them.
int BoundedRep(lua_State* L) {
  size_t length = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const lua_Number n = luaL_checknumber(L, 2);
  if (length == 0 || !(n >= 1)) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (n * double(length) > double(kScriptMemoryLimit)) return luaL_error(L, "string.rep: result too large");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (auto count = uint64_t(n); count > 0; --count) luaL_addlstring(&b, s, length);
  luaL_pushresult(&b);
  return 1;
}

// A number as Lua writes it, without touching the state (no allocation there).
std::string NumberText(lua_Number n) {
  char text[64];
  std::snprintf(text, sizeof text, LUA_NUMBER_FMT, n);
  return text;
}

// The value at `index` as text for the log: a string, a number's text, else a note.
std::u16string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      size_t length = 0;
      const char* s = lua_tolstring(L, index, &length);
      return AnsiToWide(std::string_view(s, length));
    }
    case LUA_TNUMBER:
      return AnsiToWide(NumberText(lua_tonumber(L, index)));
    default:
      return u"(error object is a " + AnsiToWide(lua_typename(L, lua_type(L, index))) + u" value)";
  }
}

// Pushes the global `name` without metamethods.
void PushGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

}  // namespace

// ---- The state ----

Lua::Lua(void* owner) : owner_(owner) {
  state_ = lua_newstate(&Lua::Allocate, this);
  if (!state_) throw std::bad_alloc();
  lua_sethook(state_, &Lua::CountHook, LUA_MASKCOUNT, kHookStep);
  OpenSandbox();
  lua_pushlightuserdata(state_, &kOwnerKey);
  lua_pushlightuserdata(state_, owner);
  lua_rawset(state_, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(state_, owner);
  lua_setglobal(state_, "__g_pthis");
}

Lua::~Lua() {
  if (state_) lua_close(state_);
}

void Lua::OpenSandbox() {
  const lua_CFunction libraries[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math, luaopen_os};
  for (lua_CFunction open : libraries) {
    lua_pushcfunction(state_, open);
    lua_call(state_, 0, 0);
  }
  for (const Allowed& allowed : kAllowed) Prune(state_, allowed);
  lua_getglobal(state_, "string");
  lua_pushcfunction(state_, BoundedRep);
  lua_setfield(state_, -2, "rep");
  lua_pop(state_, 1);
  lua_settop(state_, 0);
}

void* Lua::Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
  auto* self = static_cast<Lua*>(ud);
  if (newSize == 0) {
    std::free(block);
    self->memory_ -= oldSize;
    return nullptr;
  }
  // Only a script's own work is limited; the host's few values always fit.
  if (self->limited_ && newSize > oldSize && self->memory_ - oldSize + newSize > kScriptMemoryLimit)
    return nullptr;
  void* grown = std::realloc(block, newSize);
  if (!grown) return nullptr;
  self->memory_ = self->memory_ - oldSize + newSize;
  return grown;
}

void Lua::CountHook(lua_State* L, lua_Debug*) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  auto* self = static_cast<Lua*>(ud);
  self->instructions_ += kHookStep;
  if (self->instructions_ <= kScriptInstructionLimit) return;
  luaL_where(L, 0);
  lua_pushfstring(L, "script stopped after %d instructions", int(kScriptInstructionLimit));
  lua_concat(L, 2);
  lua_error(L);
}

int Lua::Protected(int args, int results) {
  instructions_ = 0;
  // The bookkeeping holds even when a native function's owner throws through the call.
  struct Running {
    Lua& lua;
    bool outer;
    explicit Running(Lua& l) : lua(l), outer(!l.limited_) {
      lua.limited_ = true;
      ++lua.running_;
    }
    ~Running() {
      --lua.running_;
      if (outer) lua.limited_ = false;
    }
  } running(*this);
  return lua_pcall(state_, args, results, 0);
}

bool Lua::RunFile(const std::u16string& file) {
  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStreamW(file, bytes)) return false;
  // Precompiled chunks are refused: the VM trusts their code.
  if (!bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
    lua_pushliteral(state_, "precompiled chunks are not accepted");
    return false;
  }
  const std::string name = WideToNarrow(file);
  limited_ = true;  // a huge chunk must not grow the parser past the limit either
  const int loaded =
      luaL_loadbuffer(state_, reinterpret_cast<const char*>(bytes.data()), bytes.size(), name.c_str());
  limited_ = running_ > 0;
  if (loaded != 0) return false;
  const int status = Protected(0, 0);
  if (DisposedDuring()) return false;
  return status == 0;
}

bool Lua::CallProtected(int args) {
  const int status = Protected(args, 1);
  if (DisposedDuring()) return false;
  if (status != 0) {
    GetHtmlLog().ErrorText(ValueText(state_, -1));
    lua_pop(state_, 1);
    return false;
  }
  const bool result = lua_toboolean(state_, -1) != 0;
  lua_pop(state_, 1);
  return result;
}

bool Lua::CallAction(const std::string& name, double a, double b) {
  // The name's string is kept in the registry, so a call per frame neither measures nor
  // hashes it again.
  if (actionRef_ == LUA_NOREF || name != actionName_) {
    if (actionRef_ != LUA_NOREF) luaL_unref(state_, LUA_REGISTRYINDEX, actionRef_);
    lua_pushlstring(state_, name.data(), name.size());
    actionRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    actionName_ = name;
  }
  lua_rawgeti(state_, LUA_REGISTRYINDEX, actionRef_);
  lua_rawget(state_, LUA_GLOBALSINDEX);
  lua_pushnumber(state_, a);
  lua_pushnumber(state_, b);
  return CallProtected(2);
}

void Lua::CallOnInit() {
  PushGlobal(state_, "OnInit");
  CallProtected(0);
}

double Lua::GetNumber(const char* global) {
  PushGlobal(state_, global);
  const double value = lua_isnumber(state_, -1) ? lua_tonumber(state_, -1) : 0;
  lua_pop(state_, 1);
  return value;
}

int32_t Lua::GetInt(const char* global) {
  return script::TruncateToInt(GetNumber(global));
}

std::u16string Lua::GetString(const char* global) {
  PushGlobal(state_, global);
  std::u16string value;
  if (lua_type(state_, -1) == LUA_TSTRING || lua_type(state_, -1) == LUA_TNUMBER)
    value = ValueText(state_, -1);
  lua_pop(state_, 1);
  return value;
}

void Lua::Publish(const char* name, NativeFunction function) {
  lua_pushcfunction(state_, function);
  lua_setglobal(state_, name);
}

void* Lua::OwnerOf(lua_State* L) {
  lua_pushlightuserdata(L, &kOwnerKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  void* owner = lua_touserdata(L, -1);
  lua_pop(L, 1);
  if (!owner) luaL_error(L, "the object of this script is gone");
  return owner;
}

void Lua::Dispose(std::unique_ptr<Lua>& script) {
  if (!script) return;
  if (script->running_ == 0) {
    script.reset();
    return;
  }
  Lua* busy = script.release();
  busy->disposed_ = true;
  busy->owner_ = nullptr;
  lua_pushlightuserdata(busy->state_, &kOwnerKey);
  lua_pushnil(busy->state_);
  lua_rawset(busy->state_, LUA_REGISTRYINDEX);
}

bool Lua::DisposedDuring() {
  if (!disposed_) return false;
  if (running_ == 0) delete this;
  return true;
}

// ---- Helpers of the native functions ----

namespace script {

int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

void CheckArgs(lua_State* L, int count) {
  if (lua_gettop(L) >= count) return;
  lua_Debug ar{};
  const char* kind = "";
  const char* name = "?";
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar)) {
    if (ar.namewhat) kind = ar.namewhat;
    if (ar.name) name = ar.name;
  }
  char message[32];
  std::snprintf(message, sizeof message, "Request %d param", count);
  lua_pushfstring(L, "assert fail: %s `%s' (%s)", kind, name, message);
  lua_error(L);
}

std::u16string ArgString(lua_State* L, int index) {
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER ? ValueText(L, index) : std::u16string();
}

double ArgNumber(lua_State* L, int index) {
  return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0;
}

int32_t ArgInt(lua_State* L, int index) {
  return TruncateToInt(ArgNumber(L, index));
}

bool ArgBool(lua_State* L, int index) {
  return lua_toboolean(L, index) != 0;
}

}  // namespace script

}  // namespace Vorn
