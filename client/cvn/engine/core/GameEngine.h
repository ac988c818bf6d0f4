// The engine root of the game client: picks the language table and the interface skin,
// creates the one game window with its window procedure, binds the crash reporter and
// the service panel to it, installs input and sound, and runs the main loop that drives
// every other subsystem on the user-interface thread.
//
// Subsystems that arrive with their own code (input devices, sound, the Direct3D device,
// the scene's frame rendering, the overlay library) are reached through EngineSeams,
// which the application object connects. A seam left empty is a wiring fault: the input
// installation names it in the log, shows the input error box and fails, so the program
// ends instead of running without it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "platform/win/Window.h"

class IPNLMIEClient;

namespace Vorn {

class CJoy;

struct EngineSeams {
  // Construction: texture-manager and quad-batch singletons; the overlay object.
  std::function<void()> createRenderSingletons;
  std::function<void()> createOverlay;
  std::function<void()> destroyOverlay;
  // InstallInput: the input singleton with the window; the three controllers (the
  // keyboard's creation marks it installed for the window procedure); adding a
  // controller by name ("Keyboard", "Mouse", "Joy"); the sound object.
  std::function<bool(plat::WinId window)> initInput;
  std::function<void()> createControllers;
  std::function<bool(const std::u16string& name)> addController;
  std::function<void()> createSound;
  std::function<void()> deleteSound;
  // Window procedure: the overlay's hook (0 = the overlay used the message), the
  // keyboard and mouse controllers' window-message operations (false = swallow).
  std::function<intptr_t(plat::WinId, uint32_t, uintptr_t, intptr_t)> overlayWndProc;
  std::function<bool(plat::WinId, uint32_t, uintptr_t, intptr_t)> keyboardMessage;
  std::function<bool(plat::WinId, uint32_t, uintptr_t, intptr_t)> mouseMessage;
  // Device: reset with the display size 0 (= client size); the display state's size;
  // the borderless full-screen toggle; the device cursor.
  std::function<void()> resetDevice;
  std::function<bool(int32_t& width, int32_t& height)> displaySize;
  std::function<void(bool fullScreen)> toggleScreenMode;
  std::function<void(bool show)> showDeviceCursor;
  // Overlay calls of the device events and of the post-render hook.
  std::function<void()> overlayDeviceLost;
  std::function<void()> overlayDeviceReset;
  std::function<void()> overlayRender;
  // Main loop: the input update and the scene's frame; the scene takes the post-render
  // hook.
  std::function<void()> updateInput;
  std::function<void()> renderFrame;
  std::function<void(void (*hook)(int))> setPostRenderHook;
};

EngineSeams& GetEngineSeams();

// The names of the seams that are empty, in declaration order.
std::vector<std::string> MissingSeams(const EngineSeams& seams);

class GameEngine : public EventBase {
 public:
  explicit GameEngine(const std::u16string& versionText);
  ~GameEngine() override;

  bool CreateGameWindow(int32_t width, int32_t height, const std::u16string& title, int32_t iconId);
  bool InstallInput();
  void Run();
  static void SetCloseHandler(std::function<bool()> handler);
  void ShowHelperPanel();
  void LoginHelperPanel(int32_t area, const std::string& accountName, const std::string& text);
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  static int CrashReportFiles(void* report);
  static void PostRenderHook(int unused);
  static CJoy* GetJoy(CJoy* joystick);
  static void DeleteSound();
  static intptr_t WindowProc(plat::WinId win, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  plat::WinId Window() const { return window_; }
  int32_t ClientWidth() const { return clientWidth_; }
  int32_t ClientHeight() const { return clientHeight_; }
  const std::u16string& SkinFolder() const { return skinFolder_; }
  bool HotKeyRegistered() const { return hotKeyRegistered_; }
  static bool WindowVisible();
  static IPNLMIEClient* ServicePanel();

 private:
  static intptr_t DefaultPath(plat::WinId win, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  plat::WinId window_ = 0;
  plat::WindowClass windowClass_;
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  std::u16string skinFolder_;
  bool hotKeyRegistered_ = false;
};

namespace testing {
// Puts the process-wide state of the engine back to its start (tests).
void ResetEngineProcessState();
// Gives every empty seam a stand-in that does nothing and succeeds (tests of the engine
// alone).
void FillEmptySeams(EngineSeams& seams);
}  // namespace testing

}  // namespace Vorn
