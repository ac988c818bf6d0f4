// The headless test driver.
#include "platform/headless/TestDriver.h"

#include <cstdlib>

#include "platform/keys/Keys.h"
#include "platform/script/InputInjector.h"

namespace plat {

namespace {
// Turns scripted user actions into the messages and key state a message loop would see. Keys and
// input-method text go through an InputInjector for the target window, while mouse, cursor, hot
// key and close actions are posted to the window system directly. Posted input waits until the
// program pumps its queue; the idle hook then advances virtual time or posts the quit.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
}  // namespace

TestDriver::TestDriver() {
  windows().reset();
  // The hook captures this, so it must not run once the driver is gone.
  windows().setIdleHook([this] { idle(); });
}

TestDriver::~TestDriver() {
  windows().reset();
}

WinId TestDriver::target() const {
  return target_ ? target_ : windows().foreground();
}

void TestDriver::idle() {
  // The limit is compared with all passes since construction, and the call that posts the quit is
  // not counted: with a limit of 10, calls 1 to 10 run as passes and the 11th quits. Going back to
  // -1 keeps the quit from being posted twice.
  if (quitAfter_ >= 0 && passes_ >= quitAfter_) {
    quitAfter_ = -1;
    windows().postQuit(0);
    return;
  }
  ++passes_;
  if (msPerPass_) clock_->advanceMs(msPerPass_);
  if (onIdle_) onIdle_(passes_);
}

void TestDriver::postKey(uint32_t scan, bool down) {
  InputInjector(target()).key(scan, down);
}

void TestDriver::key(uint32_t scan, bool down) {
  postKey(scan, down);
}

void TestDriver::tap(uint32_t scan) {
  postKey(scan, true);
  postKey(scan, false);
}

void TestDriver::typeAscii(std::string_view text) {
  for (char c : text) {
    auto k = charToKey(c);
    if (!k) continue;
    if (k->shift) postKey(kScanLShift, true);
    tap(k->scan);
    if (k->shift) postKey(kScanLShift, false);
  }
}

void TestDriver::imeCommit(std::u16string text) {
  InputInjector(target()).imeCommit(std::move(text));
}

uint32_t TestDriver::mouseKeys() const {
  uint32_t k = 0;
  if (buttons_[0]) k |= kMkLButton;
  if (buttons_[1]) k |= kMkRButton;
  if (buttons_[2]) k |= kMkMButton;
  if (windows().asyncKeyDown(kVkShift)) k |= kMkShift;
  if (windows().asyncKeyDown(kVkControl)) k |= kMkControl;
  return k;
}

void TestDriver::mouseMove(int x, int y) {
  mouse_ = Point{x, y};
  WindowSystem& ws = windows();
  ws.setCursorPos(mouse_);
  WinId to = ws.capture() ? ws.capture() : target();
  ws.post(to, kMsgMouseMove, mouseKeys(), mouseLParam(x, y));
}

void TestDriver::button(Button b, bool down) {
  WindowSystem& ws = windows();
  int i = static_cast<int>(b);
  buttons_[i] = down;
  static constexpr uint32_t kVk[3] = {kVkLButton, kVkRButton, kVkMButton};
  uint32_t vk = kVk[i];
  // With swapped buttons the key state follows the physical button and the message the logical
  // one: Left sets kVkRButton but still posts kMsgLButtonDown.
  if (ws.buttonsSwapped() && i < 2) vk = kVk[1 - i];
  ws.setAsyncKey(vk, down);
  static constexpr uint32_t kDown[3] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
  uint32_t code = down ? kDown[i] : kDown[i] + 1;
  WinId to = ws.capture() ? ws.capture() : target();
  if (down && b == Button::Left) {
    uint32_t now = clock_->millis();
    const WindowClass* cls = ws.windowClass(to);
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps.
    bool dbl = lastWasDown_ && now - lastDownMs_ <= kDoubleClickMs &&
               std::abs(mouse_.x - lastDown_.x) <= kDoubleClickDistance &&
               std::abs(mouse_.y - lastDown_.y) <= kDoubleClickDistance;
    if (dbl && cls && (cls->style & kCsDblClks)) code = kMsgLButtonDblClk;
    // A completed pair is forgotten, so a third quick press counts as a first one again.
    lastWasDown_ = !dbl;
    lastDownMs_ = now;
    lastDown_ = mouse_;
  }
  ws.post(to, code, mouseKeys(), mouseLParam(mouse_.x, mouse_.y));
}

void TestDriver::click(int x, int y, Button b) {
  mouseMove(x, y);
  button(b, true);
  button(b, false);
}

void TestDriver::doubleClick(int x, int y) {
  click(x, y);
  click(x, y);
}

void TestDriver::wheel(int notches) {
  // The wheel distance is a signed 16-bit value in the high word: -1 notch gives -120, stored as
  // 0xFF88 above the key flags.
  uintptr_t wp = (static_cast<uint32_t>(notches * 120) & 0xFFFF) << 16 | mouseKeys();
  windows().post(target(), kMsgMouseWheel, wp, mouseLParam(mouse_.x, mouse_.y));
}

void TestDriver::setCursorHit(uint32_t hitTest) {
  WinId to = target();
  windows().post(to, kMsgSetCursor, to, static_cast<intptr_t>(kMsgMouseMove) << 16 | hitTest);
}

void TestDriver::hotkeyF2() {
  auto [win, id] = windows().hotKeyOwner(0, kVkF2);
  if (win)
    windows().post(win, kMsgHotKey, static_cast<uintptr_t>(id), static_cast<intptr_t>(kVkF2) << 16);
  else
    tap(kScanF2);
}

Rect TestDriver::sizing(uint32_t edge, Rect proposed) {
  WindowSystem& ws = windows();
  WinId win = target();
  Rect r = proposed;
  // The window may rewrite r through the pointer in lParam. The message is sent, not posted,
  // because r is a local and its final value is needed by the move below.
  ws.send(win, kMsgSizing, edge, reinterpret_cast<intptr_t>(&r));
  ws.move(win, r.left, r.top, r.width(), r.height());
  ws.send(win, kMsgExitSizeMove, 0, 0);
  return r;
}

void TestDriver::resizeClient(int w, int h) {
  WindowSystem& ws = windows();
  WinId win = target();
  Rect outer = ws.windowRect(win);
  // Only the size of the adjusted rectangle is used; the outer top-left corner stays where it was.
  Rect adj = WindowSystem::adjustRect(Rect{0, 0, w, h}, ws.style(win), false);
  ws.move(win, outer.left, outer.top, adj.width(), adj.height());
  ws.send(win, kMsgExitSizeMove, 0, 0);
}

void TestDriver::maximize() {
  windows().show(target(), kSwShowMaximized);
}
void TestDriver::restore() {
  windows().show(target(), kSwRestore);
}

void TestDriver::close() {
  windows().post(target(), kMsgClose, 0, 0);
}

void TestDriver::setForeground(bool on) {
  WindowSystem& ws = windows();
  // After setForeground(false) there may be no foreground window left to find, so the remembered
  // one lets setForeground(true) bring it back.
  WinId win = target_ ? target_ : ws.foreground() ? ws.foreground() : lastForeground_;
  if (!win) return;
  lastForeground_ = win;
  ws.setForeground(on ? win : 0);
  ws.post(win, kMsgNcActivate, on ? 1 : 0, 0);
}

}  // namespace plat
