// A C++ object on a window of the window model. attach() only remembers the window;
// subclass() also puts the object's windowProc in front of the window's procedure, and
// its defaultProc calls the procedure that was there before, so a derived class sees
// every message first and passes on what it does not handle. The object lets go of the
// window when the window is destroyed, and restores the previous procedure when the
// object goes first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas/Bitmap.h"
#include "platform/window/WindowSystem.h"

namespace plat::ui {

class Wnd {
 public:
  Wnd() = default;
  virtual ~Wnd();
  Wnd(const Wnd&) = delete;
  Wnd& operator=(const Wnd&) = delete;

  void attach(WinId win) { win_ = win; }
  // False when the window does not exist or another object subclassed it already.
  bool subclass(WinId win);
  WinId handle() const { return win_; }
  bool subclassed() const { return prev_ != nullptr; }

  intptr_t send(uint32_t code, uintptr_t wParam = 0, intptr_t lParam = 0) const;
  int id() const;
  WinId parent() const;
  bool setText(std::u16string_view text) const;
  std::u16string text() const;
  bool enable(bool on) const;
  bool isEnabled() const;
  void show(bool on) const;
  bool isVisible() const;
  uint32_t style() const;
  void setFocus() const;
  // Marks the client area (or a part of it) for painting.
  void invalidate(const gfx::Rect* part = nullptr) const;
  // The window's rectangle in its parent's client coordinates, and its client size.
  Rect windowRect() const;
  Rect clientRect() const;
  void move(int x, int y, int width, int height) const;

 protected:
  // Every message of a subclassed window comes here first.
  virtual intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam);
  // The procedure the window had before it was subclassed.
  intptr_t defaultProc(uint32_t code, uintptr_t wParam, intptr_t lParam);
  // Called once the window is subclassed.
  virtual void onSubclassed() {}

 private:
  static intptr_t thunk(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  WinId win_ = 0;
  WndProc prev_ = nullptr;
};

}  // namespace plat::ui
