// The headless test driver: installs a virtual clock and feeds keys, text, input-method
// commits, mouse actions, the hot key, sizing, closing and activation into the same
// message queue the program pumps. Its idle hook advances virtual time per idle pass
// and can post the quit message after a number of passes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/win/Window.h"

namespace plat {

enum class Button { Left, Right, Middle };

class TestDriver {
 public:
  // Resets the window system and installs a virtual clock for the driver's lifetime.
  TestDriver();
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  VirtualClock& clock() { return *clock_; }
  void advanceMs(uint32_t ms) { clock_->advanceMs(ms); }

  // The window that receives input: the one set here, else the foreground window.
  void setTarget(WinId win) { target_ = win; }
  WinId target() const;

  // Keys. Alt held (or F10) turns key messages into their system forms; Print Screen
  // produces only its key-up.
  void key(uint32_t scan, bool down);
  void tap(uint32_t scan);
  void typeAscii(std::string_view text);
  // An input-method commit: start, composition with a result, end.
  void imeCommit(std::u16string text);

  // Mouse, in client coordinates of the target; each message goes to the window under
  // the point (or to the capturing window) in its own client coordinates.
  void mouseMove(int x, int y);
  void button(Button b, bool down);
  void click(int x, int y, Button b = Button::Left);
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

  // Idle passes: each pass moves the virtual clock by msPerPass; after n passes the
  // next empty queue yields the quit message (code 0). onIdle runs at every pass.
  void setMsPerIdlePass(uint32_t ms) { msPerPass_ = ms; }
  void quitAfterFrames(int n) { quitAfter_ = n; }
  void onIdle(std::function<void(int pass)> fn) { onIdle_ = std::move(fn); }
  int idlePasses() const { return passes_; }

 private:
  void idle();
  void postKey(uint32_t scan, bool down);
  uint32_t mouseKeys() const;

  ScopedVirtualClock clock_;
  WinId target_ = 0;
  WinId lastForeground_ = 0;
  uint32_t msPerPass_ = 0;
  int quitAfter_ = -1;
  int passes_ = 0;
  std::function<void(int)> onIdle_;
  bool buttons_[3] = {};
  Point mouse_;
  uint32_t lastDownMs_ = 0;
  Point lastDown_;
  bool lastWasDown_ = false;
};

}  // namespace plat
