// Input injection into the message queue.
#include "platform/script/InputInjector.h"

#include <utility>

#include "platform/keys/Keys.h"

namespace plat {

// Turns keys, text and mouse actions into messages posted to a window, keeping the window system's
// key and cursor state in step. The target is looked up anew for each post, so without a fixed
// window the input follows the foreground window. Text goes out as key strokes where a character
// has one and as an input-method commit otherwise.
WinId InputInjector::target() const {
  return target_ ? target_ : windows().foreground();
}

void InputInjector::key(uint32_t scan, bool down) {
  WindowSystem& ws = windows();
  const uint32_t vk = scanToVk(scan);
  // Read before the state changes, because the message also tells whether the key was already
  // down.
  const bool wasDown = ws.asyncKeyDown(vk);
  ws.setAsyncKey(vk, down);
  if (scan == kScanPrintScreen && down) return;  // only its key-up arrives
  // Keys pressed with Alt (and Alt itself, and F10) arrive in their system forms;
  // Ctrl+Alt is no system combination.
  const bool alt = (vk == kVkMenu || ws.asyncKeyDown(kVkMenu)) && !ws.asyncKeyDown(kVkControl);
  const bool sys = alt || vk == kVkF10;
  const uint32_t code = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
  ws.post(target(), code, vk, keyLParam(scan, down, wasDown, alt));
}

void InputInjector::tap(uint32_t scan) {
  key(scan, true);
  key(scan, false);
}

void InputInjector::type(std::u16string_view text) {
  std::u16string other;
  for (char16_t c : text) {
    const auto stroke = c < 0x80 ? charToKey(char(c)) : std::nullopt;
    if (!stroke) {
      other += c;
      continue;
    }
    // Flushing before the next stroke keeps the order of the text: "aéüb" becomes the key a, one
    // commit of "éü", then the key b.
    if (!other.empty()) imeCommit(std::exchange(other, {}));
    if (stroke->shift) key(kScanLShift, true);
    tap(stroke->scan);
    if (stroke->shift) key(kScanLShift, false);
  }
  if (!other.empty()) imeCommit(std::move(other));
}

void InputInjector::imeCommit(std::u16string text) {
  WindowSystem& ws = windows();
  // The messages carry no text, so the result is queued before they are posted.
  ws.queueImeResult(std::move(text));
  ws.post(target(), kMsgImeStartComposition, 0, 0);
  ws.post(target(), kMsgImeComposition, 0, kImeResultString);
  ws.post(target(), kMsgImeEndComposition, 0, 0);
}

void InputInjector::mouseMove(int x, int y) {
  mouse_ = Point{x, y};
  WindowSystem& ws = windows();
  ws.setCursorPos(mouse_);
  const uint32_t keys = ws.asyncKeyDown(kVkLButton) ? uint32_t(kMkLButton) : 0u;
  // A window that has captured the mouse gets the message in place of the target.
  ws.post(ws.capture() ? ws.capture() : target(), kMsgMouseMove, keys, mouseLParam(x, y));
}

void InputInjector::leftButton(bool down) {
  WindowSystem& ws = windows();
  ws.setAsyncKey(ws.buttonsSwapped() ? kVkRButton : kVkLButton, down);
  ws.post(ws.capture() ? ws.capture() : target(), down ? kMsgLButtonDown : kMsgLButtonUp,
          down ? uint32_t(kMkLButton) : 0u, mouseLParam(mouse_.x, mouse_.y));
}

void InputInjector::click(int x, int y) {
  // The move comes first because leftButton posts at the position it remembers.
  mouseMove(x, y);
  leftButton(true);
  leftButton(false);
}

}  // namespace plat
