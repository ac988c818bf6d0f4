// The in-game overlay library's interface, shared by the stand-in library and the game's
// loader: the exported entry points, the ids and layouts of the interface tables the
// library fills in, the start record and the login result.
//
// Tables are plain arrays of function pointers; the game calls only the entries named
// here, the others are reserved. A table is asked for with its id and its byte size
// (the entry count times the pointer size), so a library built for another layout
// refuses the request instead of writing past the buffer.
#pragma once

#include <cstdint>

namespace ovk {

// The version the game starts the library with.
inline constexpr int32_t kVersion = 256;

// Table ids of the support calls.
inline constexpr int32_t kDx9Id = 3;
inline constexpr int32_t kUserId = 256;
inline constexpr int32_t kCommunityId = 257;
inline constexpr int32_t kConfigureId = 512;
inline constexpr int32_t kCustomizeId = 1024;
inline constexpr int32_t kCallbackRecordId = 1281;

// Three narrow texts handed over when the login dialog closes: t1 and t3 are the
// overlay's tokens, which the game forwards to its server unread.
struct LoginResult {
  const char* t1 = nullptr;
  uint32_t t1Length = 0;
  const char* account = nullptr;
  uint32_t accountLength = 0;
  const char* t3 = nullptr;
  uint32_t t3Length = 0;
};

// Called when the login dialog closes: result 0 when the player signed in.
using LoginCallback = int32_t (*)(int32_t result, const LoginResult* login, void* userData, void* reserved);

struct Dx9Table {
  int32_t (*Start)(void* device, void* presentParameters, int32_t zero);  // 0: non-zero = started
  void* reserved1;
  int32_t (*Render)(int32_t, int32_t);  // 2
  void* reserved3;
  void (*DeviceReset)(void* presentParameters);  // 4
  void (*DeviceLost)();                          // 5
  // 6 and 7: a window message; 0 = the overlay used it.
  int32_t (*WndProc)(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  int32_t (*WndProcEx)(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       intptr_t* result);
};
static_assert(sizeof(Dx9Table) == 8 * sizeof(void*));

struct UserTableA {
  void* reserved0[5];
  int32_t (*OpenLoginDialog)(LoginCallback callback, void* userData, int32_t zero);  // 5
  void* reserved6;
  // A notice block: its first int32 is its size, pointers to its texts follow.
  int32_t (*Notify)(const void* notice, int32_t b);  // 7
  void* reserved8;
};
static_assert(sizeof(UserTableA) == 9 * sizeof(void*));

struct UserTableW {
  void* reserved0[2];
  void (*UserLeft)();                       // 2
  void (*SetUserInfo)(const void* record);  // 3
  void* reserved4[5];
};
static_assert(sizeof(UserTableW) == 9 * sizeof(void*));

struct ConfigureTable {
  void* reserved0[3];
  void (*SetMode)(int32_t mode);  // 3
  void* reserved4[3];
  int32_t (*SetPosition)(int32_t x, int32_t y);  // 7
  void* reserved8[3];
};
static_assert(sizeof(ConfigureTable) == 11 * sizeof(void*));

// A window's rectangle as the customisation entries read and write it.
struct WindowRect {
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
static_assert(sizeof(WindowRect) == 24);

struct CustomizeTableA {
  void* reserved[4];
};
static_assert(sizeof(CustomizeTableA) == 4 * sizeof(void*));

struct CustomizeTableW {
  int32_t (*GetWindowRect)(const char16_t* name, WindowRect* rect);        // 0: 0 = done
  int32_t (*SetWindowRect)(const char16_t* name, const WindowRect* rect);  // 1: 0 = done
  void* reserved[2];
};
static_assert(sizeof(CustomizeTableW) == 4 * sizeof(void*));

struct CommunityTable {
  void* reserved[13];
};
static_assert(sizeof(CommunityTable) == 13 * sizeof(void*));

// Handed to the extended start call.
struct StartRecord {
  int32_t size = sizeof(StartRecord);
  int32_t gameNumber = 0;
  const char16_t* gameName = nullptr;
  const char16_t* version = nullptr;
  int32_t value16 = 0;
  int32_t value20 = 0;
  const char16_t* empty = nullptr;
  const char16_t* areaName = nullptr;
  int32_t value32 = 0;
  int32_t value36 = 0;
  const char16_t* text40 = nullptr;
  int32_t value44 = 0;
};

// The record of callback values the game hands over with kCallbackRecordId.
struct CallbackRecord {
  int32_t zero = 0;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  void* owner = nullptr;
};

// Entry points, each bound by name.
using InitFn = int32_t (*)(int32_t version);
using InitExAFn = int32_t (*)(int32_t version, const void* record);
using InitExWFn = int32_t (*)(int32_t version, const StartRecord* record);
using SupportFn = int32_t (*)(int32_t id, void** table);
using SupportExFn = int32_t (*)(int32_t id, void* buffer, int32_t size);
using TerminalFn = void (*)();

}  // namespace ovk
