// Input as a device would deliver it: keys (set-1 scan codes, translated to virtual keys
// and key-message parameters), text typed as key presses, input-method commits, mouse
// moves, buttons with double clicks by time and distance, the wheel, the pointer crossing
// the window, the system-wide F2 key, sizing, maximising, closing and activation. Each
// becomes the messages the window model would receive, posted to its queue.
//
// Backends feed their devices' input through it, so every backend produces the same
// messages; the headless script runner and the tests' driver use it directly. Double
// clicks are timed with the process clock. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/WindowSystem.h"

namespace plat {

enum class Button { Left, Right, Middle };

class InputInjector {
 public:
  // The window that receives input: the one given, else the foreground window.
  explicit InputInjector(WinId target = 0) : target_(target) {}
  InputInjector(const InputInjector&) = delete;
  InputInjector& operator=(const InputInjector&) = delete;

  // The window that receives input: the one set here, else the foreground window.
  void setTarget(WinId win) { target_ = win; }
  WinId target() const;

  // Keys. Alt held (or F10) turns key messages into their system forms; Print Screen
  // produces only its key-up. A key pressed while it is down counts as a repeat.
  void key(uint32_t scan, bool down);
  void tap(uint32_t scan);
  void typeAscii(std::string_view text);
  // ASCII characters as their key strokes (Shift where the US layout needs it); every
  // other run of characters as one input-method commit.
  void type(std::u16string_view text);
  // Input-method composition, as an input method delivers it: the start, each change of
  // the text being composed, the committed result, the end. imeCommit is the whole
  // sequence for one text (start, result, end).
  void imeStart();
  void imeCompose(std::u16string composition);
  void imeResult(std::u16string text);
  void imeEnd();
  void imeCommit(std::u16string text);

  // Mouse, in client coordinates of the target; each message goes to the window under
  // the point (or to the capturing window) in its own client coordinates.
  void mouseMove(int x, int y);
  void button(Button b, bool down);
  void click(int x, int y, Button b = Button::Left);
  void leftButton(bool down) { button(Button::Left, down); }
  void doubleClick(int x, int y);
  void wheel(int notches);
  // kMsgSetCursor with a hit-test code, as when the pointer crosses the window.
  void setCursorHit(uint32_t hitTest);

  // The system-wide F2 key: kMsgHotKey to the window that registered it, otherwise an
  // ordinary key press for the target.
  void hotkeyF2();

  // Window actions. sizing() sends kMsgSizing for the edge with the proposed outer
  // rectangle, applies the rectangle the window leaves and sends kMsgExitSizeMove; it
  // returns the applied rectangle.
  Rect sizing(uint32_t edge, Rect proposed);
  void resizeClient(int w, int h);
  void maximize();
  void restore();
  void close();                 // posts kMsgClose
  void setForeground(bool on);  // activation change with kMsgNcActivate

 private:
  void postKey(uint32_t scan, bool down);
  uint32_t mouseKeys() const;

  WinId target_ = 0;
  WinId lastForeground_ = 0;
  bool buttons_[3] = {};
  Point mouse_;
  uint32_t lastDownMs_ = 0;
  Point lastDown_;
  bool lastWasDown_ = false;
};

}  // namespace plat
