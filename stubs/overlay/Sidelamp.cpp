// Stand-in of the in-game overlay library. It draws nothing: its login dialog "closes" on
// the next rendered frame and reports the account and tokens of its configuration file,
// "Sidelamp.ini" beside the library, to the game's login callback; window messages all
// pass through. Every call the game makes is appended to "Sidelamp.log" beside it.
//
// Sidelamp.ini:
//   [login]   account, t1, t3    the texts reported (narrow, as written)
//             result             the dialog's result code; non-zero = cancelled (default 0)
//             max_logins         dialogs opened before it refuses to open more (default 1)
//             delay_frames       rendered frames before the dialog closes (default 1)
//   [dialog]  width, height      the login dialog's size (default 400 x 300)
//   [support] refuse_dx9         1 = the Direct3D table is refused (default 0)
//             version            the start version accepted (default 256)
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "platform/shell/CommandLine.h"
#include "stubs/overlay/Sidelamp.h"

// C linkage keeps the plain names by which the entry points are bound, and default visibility
// exports them even from a build that hides its other symbols.
#define SIDELAMP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Config {
  std::string account, t1, t3;
  int32_t result = 0;
  int32_t maxLogins = 1;
  int32_t delayFrames = 1;
  int32_t dialogWidth = 400, dialogHeight = 300;
  bool refuseDx9 = false;
  int32_t version = ovk::kVersion;
};

// Everything the calls share. ovkTerminal clears only part of it: the folder, the dialog rectangle
// and the callback record outlive a restart.
struct State {
  bool configured = false;
  Config config;
  std::u16string folder;  // the library's folder, with a trailing backslash
  int32_t logins = 0;
  ovk::LoginCallback pending = nullptr;
  void* pendingUser = nullptr;
  int32_t framesWaited = 0;
  ovk::WindowRect dialog;
  ovk::CallbackRecord callbackRecord;
};

State& state() {
  static State s;
  return s;
}

// Makes log text: each UTF-16 unit from 0x80 up becomes one '?', so the result has as many
// characters as the input. The configured texts are encoded in Configure instead.
std::string Narrow(const std::u16string& w) {
  std::string out;
  for (char16_t c : w) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Writes nothing until Configure has found the folder. The file is opened and closed for each
// line, so a line can be read as soon as the call returns, while the library is still loaded.
void Log(const char* format, ...) {
  State& s = state();
  if (s.folder.empty()) return;
  auto host = plat::PathMap::toHost(s.folder + u"Sidelamp.log");
  if (!host) return;
  std::FILE* f = std::fopen(host->c_str(), "ab");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

// Runs once per start: later calls return at once until ovkTerminal clears the flag, after which
// the next start call reads the file again.
void Configure() {
  State& s = state();
  if (s.configured) return;
  s.configured = true;
  // The address of this very function identifies the library's own module, so the files are sought
  // beside it and not beside the program.
  std::u16string self = plat::moduleFileNameOf(reinterpret_cast<const void*>(&Configure));
  // Keeps the last backslash: "C:\Game\x.dll" gives "C:\Game\". Without a backslash, rfind returns
  // npos, adding 1 wraps to 0, and the folder is empty, which also silences the log.
  s.folder = self.substr(0, self.rfind(u'\\') + 1);
  const std::u16string ini = s.folder + u"Sidelamp.ini";
  auto text = [&](const char16_t* section, const char16_t* key) {
    // UTF-8 texts pass through as their bytes.
    std::u16string v = plat::Profile::read(ini, section, key, u"", 1024);
    std::string out;
    for (char16_t c : v) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        // Two-byte form: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        // Three-byte form: U+20AC gives 0xE2, 0x82, 0xAC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  };
  Config& c = s.config;
  c.account = text(u"login", u"account");
  c.t1 = text(u"login", u"t1");
  c.t3 = text(u"login", u"t3");
  c.result = plat::Profile::readInt(ini, u"login", u"result", 0);
  c.maxLogins = plat::Profile::readInt(ini, u"login", u"max_logins", 1);
  c.delayFrames = plat::Profile::readInt(ini, u"login", u"delay_frames", 1);
  c.dialogWidth = plat::Profile::readInt(ini, u"dialog", u"width", 400);
  c.dialogHeight = plat::Profile::readInt(ini, u"dialog", u"height", 300);
  c.refuseDx9 = plat::Profile::readInt(ini, u"support", u"refuse_dx9", 0) != 0;
  c.version = plat::Profile::readInt(ini, u"support", u"version", ovk::kVersion);
  // Only the size comes from the file; x and y keep their zeros or whatever SetWindowRect last
  // stored.
  s.dialog.width = c.dialogWidth;
  s.dialog.height = c.dialogHeight;
}

// ---- Direct3D table ----

int32_t Start(void*, void*, int32_t) {
  Log("Start");
  return 1;
}

// Drives the login: OpenLoginDialog only stores the callback, and this call delivers the result
// from inside the game's own frame.
int32_t Render(int32_t, int32_t) {
  State& s = state();
  if (!s.pending) return 0;
  // The count goes up before the comparison, so a delay of 1 closes the dialog on the first frame,
  // and 3 skips two frames and closes on the third. Zero or a negative delay acts like 1.
  if (++s.framesWaited < s.config.delayFrames) return 0;
  ovk::LoginCallback callback = s.pending;
  void* user = s.pendingUser;
  // Cleared before the callback runs, so the callback may open another dialog without its new
  // request being wiped afterwards, and one dialog reports only once.
  s.pending = nullptr;
  s.pendingUser = nullptr;
  const Config& c = s.config;
  ovk::LoginResult login;
  // The pointers borrow the strings of the shared configuration, which the next reading of the
  // file replaces; a callback that needs the texts for longer has to copy them.
  login.t1 = c.t1.data();
  login.t1Length = static_cast<uint32_t>(c.t1.size());
  login.account = c.account.data();
  login.accountLength = static_cast<uint32_t>(c.account.size());
  login.t3 = c.t3.data();
  login.t3Length = static_cast<uint32_t>(c.t3.size());
  Log("LoginCallback %d %s", c.result, c.account.c_str());
  callback(c.result, &login, user, nullptr);
  return 0;
}

void DeviceReset(void*) {
  Log("DeviceReset");
}
void DeviceLost() {
  Log("DeviceLost");
}
// Returns 1 for every message, meaning the overlay did not use it. WndProcEx does the same and
// leaves its result argument unwritten.
int32_t WndProc(uintptr_t, uint32_t, uintptr_t, intptr_t) {
  return 1;
}
int32_t WndProcEx(uintptr_t, uint32_t, uintptr_t, intptr_t, intptr_t*) {
  return 1;
}

// ---- user tables ----

int32_t OpenLoginDialog(ovk::LoginCallback callback, void* userData, int32_t) {
  State& s = state();
  // The limit counts dialogs opened since the start, not those open now. With max_logins 1 the
  // first call makes logins 1, and the next finds 1 >= 1 and gets -1, even after the first dialog
  // has closed.
  if (!callback || s.logins >= s.config.maxLogins) {
    Log("OpenLoginDialog refused");
    return -1;
  }
  ++s.logins;
  s.pending = callback;
  s.pendingUser = userData;
  // Each dialog waits its full delay, whatever an earlier one had counted.
  s.framesWaited = 0;
  Log("OpenLoginDialog");
  return 0;
}

int32_t Notify(const void* notice, int32_t b) {
  int32_t size = 0;
  // Copies just the leading size field, which needs no particular alignment of the block; a null
  // notice is logged with size 0.
  if (notice) std::memcpy(&size, notice, sizeof size);
  Log("Notify %d %d", size, b);
  return 0;
}
void UserLeft() {
  Log("UserLeft");
}
void SetUserInfo(const void*) {
  Log("SetUserInfo");
}

// ---- configuration and customisation ----

void SetMode(int32_t mode) {
  Log("SetMode %d", mode);
}
int32_t SetPosition(int32_t x, int32_t y) {
  Log("SetPosition %d %d", x, y);
  return 0;
}

// The comparison is exact, case included; both rectangle calls answer 1 for any other name.
bool IsLoginDialog(const char16_t* name) {
  return name && std::u16string(name) == u"ovkUserLoginDialog";
}
int32_t GetWindowRect(const char16_t* name, ovk::WindowRect* rect) {
  if (!IsLoginDialog(name) || !rect) return 1;
  *rect = state().dialog;
  return 0;
}
// Takes over the position only, so a later GetWindowRect still reports the configured width and
// height.
int32_t SetWindowRect(const char16_t* name, const ovk::WindowRect* rect) {
  if (!IsLoginDialog(name) || !rect) return 1;
  state().dialog.x = rect->x;
  state().dialog.y = rect->y;
  Log("SetWindowRect %s %d %d", Narrow(name).c_str(), rect->x, rect->y);
  return 0;
}

// The initialisers go by position, and the two nulls fill the reserved slots, so the order must
// follow the struct. Like the other tables it is static, which keeps the pointers given out by
// Support valid while the library stays loaded.
ovk::Dx9Table& Dx9() {
  static ovk::Dx9Table t{Start, nullptr, Render, nullptr, DeviceReset, DeviceLost, WndProc, WndProcEx};
  return t;
}
ovk::UserTableA& UserA() {
  static ovk::UserTableA t = [] {
    // The empty braces null every slot first, so entries not assigned here stay null.
    ovk::UserTableA u{};
    u.OpenLoginDialog = OpenLoginDialog;
    u.Notify = Notify;
    return u;
  }();
  return t;
}
ovk::UserTableW& UserW() {
  static ovk::UserTableW t = [] {
    ovk::UserTableW u{};
    u.UserLeft = UserLeft;
    u.SetUserInfo = SetUserInfo;
    return u;
  }();
  return t;
}
ovk::ConfigureTable& Configuration() {
  static ovk::ConfigureTable t = [] {
    ovk::ConfigureTable c{};
    c.SetMode = SetMode;
    c.SetPosition = SetPosition;
    return c;
  }();
  return t;
}
ovk::CustomizeTableW& CustomizeW() {
  static ovk::CustomizeTableW t{GetWindowRect, SetWindowRect, {}};
  return t;
}
ovk::CustomizeTableA& CustomizeA() {
  static ovk::CustomizeTableA t{};
  return t;
}
ovk::CommunityTable& Community() {
  static ovk::CommunityTable t{};
  return t;
}

// The table of an id for the narrow or wide variant, with its size; null when unknown.
void* Table(int32_t id, bool wide, size_t& size) {
  switch (id) {
    case ovk::kDx9Id:
      // This table exists only for the wide calls. The refusal setting counts once a start call
      // has read the file; before that its default, false, applies.
      if (!wide || state().config.refuseDx9) return nullptr;
      size = sizeof(ovk::Dx9Table);
      return &Dx9();
    case ovk::kUserId:
      size = wide ? sizeof(ovk::UserTableW) : sizeof(ovk::UserTableA);
      return wide ? static_cast<void*>(&UserW()) : static_cast<void*>(&UserA());
    case ovk::kConfigureId:
      size = sizeof(ovk::ConfigureTable);
      return &Configuration();
    case ovk::kCustomizeId:
      size = wide ? sizeof(ovk::CustomizeTableW) : sizeof(ovk::CustomizeTableA);
      return wide ? static_cast<void*>(&CustomizeW()) : static_cast<void*>(&CustomizeA());
    case ovk::kCommunityId:
      size = sizeof(ovk::CommunityTable);
      return &Community();
    default:
      return nullptr;
  }
}

// Lends the library's own table, whereas SupportEx copies one into the caller's buffer. On failure
// *out is left untouched.
int32_t Support(int32_t id, void** out, bool wide) {
  size_t size = 0;
  void* table = Table(id, wide, size);
  if (!table || !out) return 1;
  *out = table;
  return 0;
}

// Marked as possibly unused because a build with SIDELAMP_NO_SUPPORT_EX drops both of its callers.
[[maybe_unused]] int32_t SupportEx(int32_t id, void* buffer, int32_t size, bool wide) {
  if (!buffer || size <= 0) return 1;
  // This id runs the other way: the buffer is read and kept, not filled. Through the wide call it
  // reaches Table, which does not know it, and is refused.
  if (!wide && id == ovk::kCallbackRecordId) {
    if (size != static_cast<int32_t>(sizeof(ovk::CallbackRecord))) return 1;
    state().callbackRecord = *static_cast<const ovk::CallbackRecord*>(buffer);
    return 0;
  }
  size_t tableSize = 0;
  void* table = Table(id, wide, tableSize);
  // A buffer of another size was made for another layout: refused, nothing written.
  if (!table || static_cast<size_t>(size) != tableSize) return 1;
  std::memcpy(buffer, table, tableSize);
  return 0;
}

}  // namespace

SIDELAMP_EXPORT int32_t ovkInit(int32_t version) {
  // Must come first: it finds the folder Log writes to and reads the version compared below. The
  // other two start calls rely on the same order.
  Configure();
  Log("Init %d", version);
  return version == state().config.version ? 0 : 1;
}

SIDELAMP_EXPORT int32_t ovkInitExA(int32_t version, const void*) {
  Configure();
  Log("InitExA %d", version);
  return version == state().config.version ? 0 : 1;
}

#ifndef SIDELAMP_NO_INIT_EX_W
SIDELAMP_EXPORT int32_t ovkInitExW(int32_t version, const ovk::StartRecord* record) {
  Configure();
  // The size is checked before any other field is read, since a record of another size may have
  // its fields elsewhere.
  if (!record || record->size != static_cast<int32_t>(sizeof(ovk::StartRecord))) {
    Log("InitExW refused");
    return 1;
  }
  Log("InitExW %d %d %s", version, record->gameNumber,
      record->gameName ? Narrow(record->gameName).c_str() : "");
  return version == state().config.version ? 0 : 1;
}
#endif

SIDELAMP_EXPORT int32_t ovkSupportA(int32_t id, void** table) {
  return Support(id, table, false);
}

SIDELAMP_EXPORT int32_t ovkSupportW(int32_t id, void** table) {
  return Support(id, table, true);
}

#ifndef SIDELAMP_NO_SUPPORT_EX
SIDELAMP_EXPORT int32_t ovkSupportExA(int32_t id, void* buffer, int32_t size) {
  return SupportEx(id, buffer, size, false);
}

SIDELAMP_EXPORT int32_t ovkSupportExW(int32_t id, void* buffer, int32_t size) {
  return SupportEx(id, buffer, size, true);
}
#endif

#ifndef SIDELAMP_NO_TERMINAL
// Drops an open dialog without calling its callback and lets the logins count from zero again. The
// folder stays known, so calls made after this are still logged.
SIDELAMP_EXPORT void ovkTerminal() {
  Log("Terminal");
  State& s = state();
  s.pending = nullptr;
  s.logins = 0;
  s.configured = false;
}
#endif
