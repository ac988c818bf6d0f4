// Input injection into the window model's queue.
#include "platform/window/InputInjector.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"

namespace plat {

namespace {
// Turns device-level input into window messages. A call first works out the receiving window and
// updates what a device would change at once, such as the async key state, the held buttons and
// the cursor position. It then posts a message, which a window procedure sees when the queue is
// pumped. Sizing, maximising and restoring instead reach the window procedure before the call
// returns. Input-method text travels in a second queue that has to stay in step with its
// composition messages.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
}  // namespace

WinId InputInjector::target() const {
  return target_ ? target_ : windows().foreground();
}

void InputInjector::postKey(uint32_t scan, bool down) {
  WindowSystem& ws = windows();
  uint32_t vk = scanToVk(scan);
  // Read before setAsyncKey() overwrites it, since this is what marks a repeated key-down in the
  // lParam.
  bool wasDown = ws.asyncKeyDown(vk);
  ws.setAsyncKey(vk, down);
  if (scan == kScanPrintScreen && down) return;  // only its key-up arrives
  // Keys pressed with Alt (and Alt itself, and F10) arrive in their system forms;
  // Ctrl+Alt is no system combination.
  bool alt = (vk == kVkMenu || ws.asyncKeyDown(kVkMenu)) && !ws.asyncKeyDown(kVkControl);
  // When Alt is released the async state is already up, so the comparison with kVkMenu keeps that
  // key-up in its system form. Plain F10 is a system key too, but its lParam is built without Alt.
  bool sys = alt || vk == kVkF10;
  uint32_t code = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
  // Keys go to the window with the focus inside the target (a dialog's control).
  ws.post(ws.keyTarget(target()), code, vk, keyLParam(scan, down, wasDown, alt));
}

void InputInjector::key(uint32_t scan, bool down) {
  postKey(scan, down);
}

void InputInjector::tap(uint32_t scan) {
  postKey(scan, true);
  postKey(scan, false);
}

void InputInjector::typeAscii(std::string_view text) {
  for (char c : text) {
    auto k = charToKey(c);
    // A character without a key stroke is skipped.
    if (!k) continue;
    // Shift is posted around the tap because translate() reads the key state that follows messages
    // as they are taken, not the async state.
    if (k->shift) postKey(kScanLShift, true);
    tap(k->scan);
    if (k->shift) postKey(kScanLShift, false);
  }
}

void InputInjector::type(std::u16string_view text) {
  std::u16string other;
  for (char16_t c : text) {
    const auto stroke = c < 0x80 ? charToKey(char(c)) : std::nullopt;
    if (!stroke) {
      other += c;
      continue;
    }
    // Flushing the run first keeps the text in order: "a星b" becomes the key a, one commit of 星 and
    // the key b.
    if (!other.empty()) imeCommit(std::exchange(other, {}));
    if (stroke->shift) postKey(kScanLShift, true);
    tap(stroke->scan);
    if (stroke->shift) postKey(kScanLShift, false);
  }
  if (!other.empty()) imeCommit(std::move(other));
}

void InputInjector::imeStart() {
  windows().post(target(), kMsgImeStartComposition, 0, 0);
}

void InputInjector::imeCompose(std::u16string composition) {
  WindowSystem& ws = windows();
  // The text goes in before its message, because each composition message taken from the queue
  // removes one text entry.
  ws.queueImeText(kImeCompositionString, std::move(composition));
  ws.post(target(), kMsgImeComposition, 0, kImeCompositionString);
}

void InputInjector::imeResult(std::u16string text) {
  WindowSystem& ws = windows();
  ws.queueImeText(kImeResultString, std::move(text));
  ws.post(target(), kMsgImeComposition, 0, kImeResultString);
}

void InputInjector::imeEnd() {
  windows().post(target(), kMsgImeEndComposition, 0, 0);
}

void InputInjector::imeCommit(std::u16string text) {
  imeStart();
  imeResult(std::move(text));
  imeEnd();
}

uint32_t InputInjector::mouseKeys() const {
  uint32_t k = 0;
  if (buttons_[0]) k |= kMkLButton;
  if (buttons_[1]) k |= kMkRButton;
  if (buttons_[2]) k |= kMkMButton;
  if (windows().asyncKeyDown(kVkShift)) k |= kMkShift;
  if (windows().asyncKeyDown(kVkControl)) k |= kMkControl;
  return k;
}

void InputInjector::mouseMove(int x, int y) {
  mouse_ = Point{x, y};
  WindowSystem& ws = windows();
  ws.setCursorPos(mouse_);
  Point local;
  WinId to = ws.mouseTarget(target(), mouse_, &local);
  if (to) ws.post(to, kMsgMouseMove, mouseKeys(), mouseLParam(local.x, local.y));
}

void InputInjector::button(Button b, bool down) {
  WindowSystem& ws = windows();
  int i = static_cast<int>(b);
  buttons_[i] = down;
  static constexpr uint32_t kVk[3] = {kVkLButton, kVkRButton, kVkMButton};
  uint32_t vk = kVk[i];
  // Messages and button flags keep the button passed in, while the async state is swapped: with
  // swapped buttons, Left sets kVkRButton. The middle button has index 2 and is unaffected.
  if (ws.buttonsSwapped() && i < 2) vk = kVk[1 - i];
  ws.setAsyncKey(vk, down);
  static constexpr uint32_t kDown[3] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
  // Each button's up code follows its down code, for example 0x0204 and 0x0205 for the right
  // button.
  uint32_t code = down ? kDown[i] : kDown[i] + 1;
  Point local;
  WinId to = ws.mouseTarget(target(), mouse_, &local);
  if (!to) return;
  if (down && b == Button::Left) {
    uint32_t now = clock().millis();
    const WindowClass* cls = ws.windowClass(to);
    bool dbl = lastWasDown_ && now - lastDownMs_ <= kDoubleClickMs &&
               std::abs(mouse_.x - lastDown_.x) <= kDoubleClickDistance &&
               std::abs(mouse_.y - lastDown_.y) <= kDoubleClickDistance;
    if (dbl && cls && (cls->style & kCsDblClks)) code = kMsgLButtonDblClk;
    // A double click ends the pair, so three quick presses give single, double, single.
    lastWasDown_ = !dbl;
    lastDownMs_ = now;
    lastDown_ = mouse_;
  }
  ws.post(to, code, mouseKeys(), mouseLParam(local.x, local.y));
}

void InputInjector::click(int x, int y, Button b) {
  mouseMove(x, y);
  button(b, true);
  button(b, false);
}

void InputInjector::doubleClick(int x, int y) {
  click(x, y);
  click(x, y);
}

void InputInjector::wheel(int notches) {
  // The mask keeps a negative turn inside the high word: -1 notch is -120, stored as 0xFF88.
  uintptr_t wp = (static_cast<uint32_t>(notches * 120) & 0xFFFF) << 16 | mouseKeys();
  windows().post(target(), kMsgMouseWheel, wp, mouseLParam(mouse_.x, mouse_.y));
}

void InputInjector::setCursorHit(uint32_t hitTest) {
  WinId to = target();
  windows().post(to, kMsgSetCursor, to, static_cast<intptr_t>(kMsgMouseMove) << 16 | hitTest);
}

void InputInjector::hotkeyF2() {
  auto [win, id] = windows().hotKeyOwner(0, kVkF2);
  if (win)
    windows().post(win, kMsgHotKey, static_cast<uintptr_t>(id), static_cast<intptr_t>(kVkF2) << 16);
  else
    tap(kScanF2);
}

Rect InputInjector::sizing(uint32_t edge, Rect proposed) {
  WindowSystem& ws = windows();
  WinId win = target();
  Rect r = proposed;
  // The procedure edits r through the pointer in lParam, so this has to be a send: r is gone once
  // this method returns.
  ws.send(win, kMsgSizing, edge, reinterpret_cast<intptr_t>(&r));
  ws.move(win, r.left, r.top, r.width(), r.height());
  ws.send(win, kMsgExitSizeMove, 0, 0);
  return r;
}

void InputInjector::resizeClient(int w, int h) {
  WindowSystem& ws = windows();
  WinId win = target();
  Rect outer = ws.windowRect(win);
  Rect adj = WindowSystem::adjustRect(Rect{0, 0, w, h}, ws.style(win), false);
  ws.move(win, outer.left, outer.top, adj.width(), adj.height());
  ws.send(win, kMsgExitSizeMove, 0, 0);
}

void InputInjector::maximize() {
  windows().show(target(), kSwShowMaximized);
}
void InputInjector::restore() {
  windows().show(target(), kSwRestore);
}

void InputInjector::close() {
  windows().post(target(), kMsgClose, 0, 0);
}

void InputInjector::setForeground(bool on) {
  WindowSystem& ws = windows();
  // After a switch to "off" the foreground is 0, so the remembered window lets a later "on" find
  // its way back.
  WinId win = target_ ? target_ : ws.foreground() ? ws.foreground() : lastForeground_;
  if (!win) return;
  lastForeground_ = win;
  ws.setForeground(on ? win : 0);
  ws.post(win, kMsgNcActivate, on ? 1 : 0, 0);
}

}  // namespace plat
