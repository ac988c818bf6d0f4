// Input as a person gives it: key presses, typed text, input-method commits and mouse
// clicks posted into the user-interface thread's message queue for a window, in the
// same messages a backend posts. Whole-program scripts type and click through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/Window.h"

namespace plat {

class InputInjector {
 public:
  // The window that receives the input: the one given, else the foreground window.
  explicit InputInjector(WinId target = 0) : target_(target) {}

  WinId target() const;
  // A key by set-1 scan code (extended keys +256), down or up; Alt held turns key
  // messages into their system forms.
  void key(uint32_t scan, bool down);
  void tap(uint32_t scan);
  // ASCII characters as their key strokes (Shift where the US layout needs it);
  // everything else as one input-method commit.
  void type(std::u16string_view text);
  void imeCommit(std::u16string text);
  // A move to (x, y) in client coordinates, then the left button down and up.
  void click(int x, int y);
  void mouseMove(int x, int y);
  void leftButton(bool down);

 private:
  WinId target_;
  Point mouse_;
};

}  // namespace plat
