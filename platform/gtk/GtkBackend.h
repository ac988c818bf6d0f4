// The GTK 3 backend ("gtk"): the windows of the window model on a real display.
//
// Each top-level window of the model becomes a GTK window whose drawing area shows the
// frames the graphics device presents for it. Keys arrive as hardware key codes and enter
// the model as set-1 scan codes through the same InputInjector as headless input; text and
// composition come through GTK's input-method context; mouse, wheel, closing, sizing,
// maximising and focus become the model's messages. The clipboard is the display's, the
// system-wide hot keys are X11 key grabs (none on other displays), message boxes are GTK
// dialogs, the device cursor is the window's pointer, joysticks come from SDL2 and sound
// plays through SDL2. It registers above headless, so a program with a display gets it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/window/WindowSystem.h"

namespace plat {

class GtkBackend : public Backend, public WindowPresenter {
 public:
  GtkBackend();
  ~GtkBackend() override;

  // Backend
  bool start(std::string& error) override;
  void stop() override;
  std::unique_ptr<audio::AudioDevice> makeAudio() override;
  std::optional<int> showMessageBox(const MessageBoxRecord& box) override;
  void presentFrame(WinId window, const gfx::Image& frame) override;
  void setDeviceCursor(WinId window, const gfx::CursorState& cursor) override;

  // WindowPresenter
  void windowChanged(WinId win) override;
  void windowDestroyed(WinId win) override;
  void compositionWindowPlaced(WinId win) override;
  bool grabHotKey(uint32_t modifiers, uint32_t vk) override;
  void releaseHotKey(uint32_t modifiers, uint32_t vk) override;
  bool setClipboardText(const std::u16string& text) override;
  std::optional<std::u16string> clipboardText() override;
  void pumpEvents() override;

  // The X11 window id of a model window's GTK window (0: none or not X11); for tests
  // that drive the display with outside tools.
  unsigned long nativeWindow(WinId win) const;
  // How many frames were painted to the display so far.
  uint64_t framesPainted() const { return framesPainted_; }

  struct Shown;  // one shown top-level window

 private:
  Shown* shown(WinId win);
  Shown* ensureShown(WinId win);
  void paint(Shown& s);

  std::map<WinId, std::unique_ptr<Shown>> shown_;
  std::thread::id uiThread_;
  bool started_ = false;
  bool x11_ = false;
  uint64_t framesPainted_ = 0;
  struct HotKeys;
  std::unique_ptr<HotKeys> hotKeys_;
};

}  // namespace plat
