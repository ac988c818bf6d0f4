// The loader of the in-game overlay library: finds "Sidelamp.dll" (the registry value, then
// the program folder), binds its exports, asks it for its interface tables and wraps every
// call the game makes into it. A missing library, export or table turns each call into a
// harmless default, so the game runs the same without an overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "stubs/overlay/Sidelamp.h"

namespace plat {
class DynLib;
}

class OverlaySdk {
 public:
  OverlaySdk() = default;
  ~OverlaySdk();
  OverlaySdk(const OverlaySdk&) = delete;
  OverlaySdk& operator=(const OverlaySdk&) = delete;

  // Loads and starts the library with the start record; the engine's constructor calls it.
  void Init(const ovk::StartRecord& record);
  bool Load();
  bool QueryInterfaces();
  void FreeInterfaces();
  void Unload();
  bool SetCallbackRecord(int32_t a, int32_t b, int32_t c, void* owner);

  void SetActive(bool active) { active_ = active; }
  bool IsActive() const { return active_; }
  bool InitDevice(void* device, void* presentParameters, int32_t zero);
  int32_t Render(int32_t a, int32_t b);
  void OnDeviceReset(void* presentParameters);
  void OnDeviceLost();
  // 0 when the overlay used the message.
  intptr_t WndProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  int32_t OpenLoginDialog(ovk::LoginCallback callback, void* userData, int32_t zero);
  int32_t Notify(const void* notice, int32_t b);
  void NotifyUserLeft();
  void SetUserInfo(const void* record);
  void ConfigureMode(int32_t value);
  int32_t ConfigurePosition(int32_t x, int32_t y);
  int32_t GetWindowRect(const char16_t* name, ovk::WindowRect* rect);
  int32_t SetWindowRect(const char16_t* name, const ovk::WindowRect* rect);
  // Centres the login dialog on a display of that size; 1 when it was placed.
  int32_t CenterLoginDialog(int32_t displayWidth, int32_t displayHeight);

  bool Extended() const { return extended_; }
  bool HasDx9Table() const { return dx9_ != nullptr; }
  // Whether the library is loaded in this process.
  static bool IsLoaded();

  // The start record of the game: its fixed values and texts.
  static const ovk::StartRecord& GameStartRecord();

 private:
  void ClearBindings();

  ovk::Dx9Table* dx9_ = nullptr;
  ovk::UserTableA* userA_ = nullptr;
  ovk::UserTableW* userW_ = nullptr;
  ovk::ConfigureTable* configure_ = nullptr;
  ovk::CustomizeTableA* customizeA_ = nullptr;
  ovk::CustomizeTableW* customizeW_ = nullptr;
  std::unique_ptr<ovk::CallbackRecord> callbackRecord_;
  ovk::CommunityTable* communityA_ = nullptr;
  ovk::CommunityTable* communityW_ = nullptr;
  bool active_ = false;
  ovk::InitFn ovkInit_ = nullptr;
  ovk::InitExAFn ovkInitExA_ = nullptr;
  ovk::InitExWFn ovkInitExW_ = nullptr;
  ovk::SupportFn ovkSupportW_ = nullptr;
  ovk::SupportFn ovkSupportA_ = nullptr;
  ovk::SupportExFn ovkSupportExA_ = nullptr;
  ovk::SupportExFn ovkSupportExW_ = nullptr;
  ovk::TerminalFn ovkTerminal_ = nullptr;
  bool extended_ = false;
};
