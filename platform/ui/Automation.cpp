// User actions on dialog controls, posted as input.
#include "platform/ui/Automation.h"

#include <functional>

#include "platform/core/Utf.h"
#include "platform/keys/Keys.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Paint.h"

namespace plat::ui {

// Turns a control id and an intended action into posted mouse, key and character messages. The
// actions resolve the id through usable, which refuses hidden or disabled controls, and then post
// their input; questions about state and the scrolling of a list are sent instead, so those take
// effect at once. A true result therefore means that the input was queued, not that the control
// has reacted: the message loop has to run before controlText or describeWindow can show the
// outcome.
int32_t sliderXOf(WinId win, int32_t pos);

namespace {

// Yields false whether or not the caller wants the reason. Functions that return a WinId write
// `fail(...), 0`, where the comma drops the false and returns 0.
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Depth first: a child is tested, then its whole subtree, then the next sibling. If an id occurs
// twice, the first in that order wins. The parent itself is not tested.
WinId findIn(WinId parent, int id) {
  WindowSystem& ws = windows();
  for (WinId c : ws.children(parent)) {
    if (ws.controlId(c) == id) return c;
    if (WinId deeper = findIn(c, id)) return deeper;
  }
  return 0;
}

std::u16string className(WinId win) {
  const WindowClass* cls = windows().windowClass(win);
  return cls ? cls->name : std::u16string();
}

// A control a person can reach: present, shown and enabled.
WinId usable(int id, std::string* error) {
  WindowSystem& ws = windows();
  const WinId c = findControl(id, error);
  if (!c) return 0;
  if (!ws.isVisible(c)) return fail(error, "control " + std::to_string(id) + " is hidden"), 0;
  // Disabling any ancestor blocks its children for a person too, so the whole chain up to the
  // top-level window must be enabled, not just the control.
  for (WinId w = c; w; w = ws.parent(w))
    if (!ws.isEnabled(w)) return fail(error, "control " + std::to_string(id) + " is disabled"), 0;
  return c;
}

// Mouse messages at a point of a control's client area, routed as real input is; the
// left button counts as held between its press and its release.
void postMouse(WinId control, Point local, uint32_t code) {
  // Kept across calls because press, move and release are posted separately: a move between them
  // has to carry kMkLButton. It is updated before posting, so a press reports the button down and
  // a release reports it up.
  static bool held = false;
  WindowSystem& ws = windows();
  if (code == kMsgLButtonDown) held = true;
  if (code == kMsgLButtonUp) held = false;
  const WinId top = ws.topLevel(control);
  // The point goes through screen coordinates into the top-level window, where mouseTarget picks
  // the receiver and fills `at`. The message can thus reach another window than `control`, and
  // with no target nothing is posted.
  const Point inTop = ws.screenToClient(top, ws.clientToScreen(control, local));
  Point at;
  if (WinId to = ws.mouseTarget(top, inTop, &at))
    ws.post(to, code, held ? uint32_t(kMkLButton) : 0u, mouseLParam(at.x, at.y));
}

void click(WinId control, Point local) {
  postMouse(control, local, kMsgMouseMove);
  postMouse(control, local, kMsgLButtonDown);
  postMouse(control, local, kMsgLButtonUp);
}

Point centreOf(WinId control) {
  const Rect c = windows().clientRect(control);
  return Point{c.width() / 2, c.height() / 2};
}

void postKey(WinId to, uint32_t scan) {
  const uint32_t vk = scanToVk(scan);
  windows().post(to, kMsgKeyDown, vk, keyLParam(scan, true));
  windows().post(to, kMsgKeyUp, vk, keyLParam(scan, false, true));
}

// The selected row's text of a list or drop-down list.
std::u16string selectedRow(WinId c) {
  WindowSystem& ws = windows();
  // Every class but the list box gets the drop-down list's messages, so callers check isList
  // first.
  const bool list = className(c) == kListBoxClass;
  const intptr_t sel = ws.send(c, list ? kLbGetCurSel : kCbGetCurSel, 0, 0);
  if (sel < 0) return {};
  const intptr_t n = ws.send(c, list ? kLbGetTextLen : kCbGetLbTextLen, uintptr_t(sel), 0);
  if (n < 0) return {};
  // One unit more than the text, for the terminator the control writes; a 5-unit row needs 6. The
  // later resize drops it from the result.
  std::u16string out(size_t(n) + 1, u'\0');
  ws.send(c, list ? kLbGetText : kCbGetLbText, uintptr_t(sel), reinterpret_cast<intptr_t>(out.data()));
  out.resize(size_t(n));
  return out;
}

bool isList(const std::u16string& cls) {
  return cls == kListBoxClass || cls == kComboBoxClass;
}

}  // namespace

WinId findControl(int id, std::string* error) {
  const WinId top = windows().foreground();
  if (!top) return fail(error, "no window is in the foreground"), 0;
  // Visibility and enabled state are not tested here, which lets controlText read hidden or
  // disabled controls.
  if (WinId c = findIn(top, id)) return c;
  return fail(error, "the window in the foreground has no control " + std::to_string(id)), 0;
}

bool pressControl(int id, std::string* error) {
  const WinId c = usable(id, error);
  if (!c) return false;
  click(c, centreOf(c));
  return true;
}

bool chooseRow(int id, int row, std::string* error) {
  WindowSystem& ws = windows();
  const WinId c = usable(id, error);
  if (!c) return false;
  const std::u16string cls = className(c);
  if (cls == kListBoxClass) {
    if (row < 0 || row >= ws.send(c, kLbGetCount, 0, 0))
      return fail(error, "list " + std::to_string(id) + " has no row " + std::to_string(row));
    const intptr_t top = ws.send(c, kLbGetTopIndex, 0, 0);
    // Whole rows that fit. Both limits of 1 matter: one prevents division by zero, the other
    // counts a row in a very short list. Height 100 with 16-pixel rows gives 6, so with top row 4,
    // rows 4 to 9 stay put and row 10 scrolls.
    const intptr_t shown = std::max<intptr_t>(
        1, ws.clientRect(c).height() / std::max<intptr_t>(1, ws.send(c, kLbGetItemHeight, 0, 0)));
    if (row < top || row >= top + shown) ws.send(c, kLbSetTopIndex, uintptr_t(row), 0);
    Rect r;
    // Asked for after the scroll, so that the click goes where the row is now.
    ws.send(c, kLbGetItemRect, uintptr_t(row), reinterpret_cast<intptr_t>(&r));
    click(c, Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return true;
  }
  if (cls == kComboBoxClass) {
    const intptr_t count = ws.send(c, kCbGetCount, 0, 0);
    if (row < 0 || row >= count)
      return fail(error, "list " + std::to_string(id) + " has no row " + std::to_string(row));
    // Opening highlights the selected row (or none); the arrows walk from there.
    const intptr_t from = ws.send(c, kCbGetCurSel, 0, 0);
    click(c, centreOf(c));
    if (from < 0) {
      // With nothing selected the first Down has to reach row 0, hence row + 1 presses: row 2
      // takes three.
      for (int i = 0; i <= row; ++i) postKey(c, kScanDown);
    } else {
      // At most one of these loops runs. From row 4 to row 2 two Ups are posted; if the row is
      // already selected, only Enter follows.
      for (intptr_t i = from; i < row; ++i) postKey(c, kScanDown);
      for (intptr_t i = from; i > row; --i) postKey(c, kScanUp);
    }
    postKey(c, kScanEnter);
    return true;
  }
  return fail(error, "control " + std::to_string(id) + " is no list");
}

bool typeInto(int id, std::u16string_view text, std::string* error) {
  const WinId c = usable(id, error);
  if (!c) return false;
  click(c, centreOf(c));
  // Characters go straight to the control, one UTF-16 unit each, so a surrogate pair arrives as
  // two messages. They queue behind the click.
  for (char16_t ch : text) windows().post(c, kMsgChar, ch, 1);
  return true;
}

bool slideTo(int id, int position, std::string* error) {
  WindowSystem& ws = windows();
  const WinId c = usable(id, error);
  if (!c) return false;
  if (className(c) != kSliderClass) return fail(error, "control " + std::to_string(id) + " is no slider");
  const int lo = int(ws.send(c, kTbmGetRangeMin, 0, 0)), hi = int(ws.send(c, kTbmGetRangeMax, 0, 0));
  if (position < lo || position > hi) return fail(error, "position out of the slider's range");
  // The drag starts at the x of the current position, which is where the thumb is.
  const Point from{sliderXOf(c, int(ws.send(c, kTbmGetPos, 0, 0))), 5};
  const Point to{sliderXOf(c, position), 5};
  postMouse(c, from, kMsgMouseMove);
  postMouse(c, from, kMsgLButtonDown);
  // Posted between press and release, so this move carries the held button and reads as a drag.
  postMouse(c, to, kMsgMouseMove);
  postMouse(c, to, kMsgLButtonUp);
  return true;
}

std::optional<std::u16string> controlText(int id, std::string* error) {
  const WinId c = findControl(id, error);
  if (!c) return std::nullopt;
  // An empty string means the control was found but has nothing to show; nullopt means it was not
  // found.
  return isList(className(c)) ? selectedRow(c) : windows().text(c);
}

std::string describeWindow(WinId top) {
  WindowSystem& ws = windows();
  std::string out;
  // A std::function, so that the lambda can call itself for each child. Depth starts at 1: direct
  // children are indented by two spaces, their children by four.
  std::function<void(WinId, int)> walk = [&](WinId w, int depth) {
    for (WinId c : ws.children(w)) {
      const std::u16string cls = className(c);
      out += std::string(size_t(depth) * 2, ' ') + std::to_string(ws.controlId(c)) + " " + utf16ToUtf8(cls);
      out += ws.isVisible(c) ? " visible" : " hidden";
      out += ws.isEnabled(c) ? " enabled" : " disabled";
      if (cls == kButtonClass) out += " check=" + std::to_string(ws.send(c, kBmGetCheck, 0, 0));
      if (cls == kListBoxClass) out += " sel=" + std::to_string(ws.send(c, kLbGetCurSel, 0, 0));
      if (cls == kComboBoxClass) out += " sel=" + std::to_string(ws.send(c, kCbGetCurSel, 0, 0));
      if (cls == kSliderClass) out += " pos=" + std::to_string(ws.send(c, kTbmGetPos, 0, 0));
      out += " \"" + utf16ToUtf8(isList(cls) ? selectedRow(c) : ws.text(c)) + "\"\n";
      walk(c, depth + 1);
    }
  };
  out += "window \"" + utf16ToUtf8(ws.text(top)) + "\"\n";
  walk(top, 1);
  return out;
}

}  // namespace plat::ui
