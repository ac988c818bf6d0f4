// Dialogs from templates, the dialog keys and the modal loop.
#include "platform/ui/Dialog.h"

#include <algorithm>

#include "platform/keys/Keys.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Paint.h"

namespace plat::ui {

namespace {

// The dialog class's own handling of what a dialog object leaves.
intptr_t dialogClassProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  const gfx::Colour face = sysColour(SysColour::ButtonFace);
  switch (code) {
    // wParam carries a canvas pointer here. A null one paints nothing, yet the message still
    // counts as handled.
    case kMsgEraseBkgnd:
      if (auto* c = reinterpret_cast<gfx::Canvas*>(wParam)) c->fill(c->clipBox(), face);
      return 1;
    // Text background and returned brush use the same face colour, so a label or button blends
    // into the dialog behind it.
    case kMsgCtlColorStatic:
    case kMsgCtlColorBtn:
    case kMsgCtlColorDlg:
      if (auto* c = reinterpret_cast<gfx::Canvas*>(wParam)) c->setBkColour(face);
      return solidBrush(face);
    case kMsgCtlColorEdit:
    case kMsgCtlColorListBox:
      return 0;
    // Owner-drawn items are reported to the dialog, not to the control. Sending the same wParam
    // and lParam back to item->window lets the control draw itself.
    case kMsgDrawItem:
      if (const auto* item = reinterpret_cast<const DrawItem*>(lParam))
        return ws.send(item->window, kMsgReflectDrawItem, wParam, lParam);
      return 0;
    case kMsgClose:
      // Closing a dialog is its Cancel.
      ws.send(win, kMsgCommand, commandWParam(kIdCancel, kBnClicked), 0);
      return 0;
  }
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerDialogClass() {
  if (!windows().classExists(std::u16string(kDialogClass)))
    windows().registerClass(WindowClass{std::u16string(kDialogClass), 0, dialogClassProc, 0, true});
}

// The font is read from tmpl_ because the parameter has already been moved from.
Dialog::Dialog(DialogTemplate tmpl) : tmpl_(std::move(tmpl)) {
  font_.face = tmpl_.fontFace;
  font_.pointSize = tmpl_.fontPoints;
}

// The window must go while font_ still exists, as the controls were given a handle made from its
// address. The derived part is already gone by now, so a destroy message handled here reaches
// Dialog's own empty onDestroy, never an override.
Dialog::~Dialog() {
  if (WinId win = handle(); windows().isWindow(win)) windows().destroy(win);
}

// A second call on a living window returns true at once, without another onInitDialog. This lets
// runModal follow an earlier create.
bool Dialog::create(WinId owner) {
  WindowSystem& ws = windows();
  if (ws.isWindow(handle())) return true;
  registerControlClasses();
  registerDialogClass();
  // Cleared before the window exists, because onInitDialog runs inside this call and may already
  // end the dialog. runModal then skips its loop and returns that result.
  ended_ = false;
  result_ = 0;
  error_.clear();

  const BaseUnits base = dialogBaseUnits(tmpl_.fontPoints);
  const int clientW = dluToPixelsX(tmpl_.width, base), clientH = dluToPixelsY(tmpl_.height, base);
  // The visible bit is held back so that the window does not show before its controls exist and
  // onInitDialog has run; the end of create applies it.
  const uint32_t style = tmpl_.style & ~kWsVisible;
  // The template gives the client size, so the frame is added around it. Using that size for the
  // whole window would cut off controls near the right and bottom edges.
  const Rect outer = WindowSystem::adjustRect(Rect{0, 0, clientW, clientH}, style, false);
  CreateParams p;
  p.className = std::u16string(kDialogClass);
  p.title = tmpl_.caption;
  p.style = style;
  p.width = outer.width();
  p.height = outer.height();
  // A valid owner replaces the screen as the area. With an owner at left 100 and 800 wide, a
  // dialog 600 wide gets x = 100 + (800 - 600) / 2 = 200.
  if (tmpl_.center) {
    Rect area{0, 0, ws.screenWidth(), ws.screenHeight()};
    if (owner && ws.isWindow(owner)) area = ws.windowRect(owner);
    p.x = area.left + (area.width() - p.width) / 2;
    p.y = area.top + (area.height() - p.height) / 2;
  }
  const WinId win = ws.create(p);
  if (!win || !subclass(win)) {
    error_ = "the dialog window cannot be made";
    return false;
  }
  // Paired with removeSurface in the kMsgDestroy case of windowProc, which also covers the destroy
  // after a failed control.
  addSurface(win);

  for (const ControlEntry& entry : tmpl_.controls) {
    CreateParams c;
    c.className = entry.className;
    c.title = entry.text;
    c.style = entry.style | kWsChild;
    c.parent = win;
    c.controlId = entry.id;
    c.x = dluToPixelsX(entry.x, base);
    c.y = dluToPixelsY(entry.y, base);
    c.width = dluToPixelsX(entry.width, base);
    c.height = dluToPixelsY(entry.height, base);
    const WinId control = ws.create(c);
    if (!control) {
      error_ = "control " + std::to_string(entry.id) + " of an unknown class cannot be made";
      ws.destroy(win);
      return false;
    }
    ws.send(control, kMsgSetFont, fontHandle(&font_), 0);
  }
  // onInitDialog may set the focus itself and still return true: the first tab stop is taken only
  // when the focus is outside the dialog.
  if (ws.send(win, kMsgInitDialog, 0, 0)) {
    if (!ws.focus() || !ws.isSelfOrDescendant(win, ws.focus())) nextTabStop(false);
  }
  if (tmpl_.style & kWsVisible) ws.show(win, kSwShow);
  return true;
}

// Only records the end. runModal notices it on its next pass and destroys the window; a dialog
// made with create alone stays open until something else destroys it.
void Dialog::endDialog(intptr_t result) {
  ended_ = true;
  result_ = result;
}

WinId Dialog::item(int id) const {
  return windows().childById(handle(), id);
}

intptr_t Dialog::runModal(WinId owner) {
  WindowSystem& ws = windows();
  if (!create(owner)) return -1;
  const WinId win = handle();
  // True only if this call did the disabling, so an owner that an outer modal dialog had already
  // disabled is not enabled too early.
  const bool disabledOwner = owner && ws.isWindow(owner) && !ws.enable(owner, false);
  ws.show(win, kSwShowNormal);
  ws.setForeground(win);
  if (ws.focus() == win) nextTabStop(false);
  invalidate();
  // The window may also be destroyed without endDialog, hence the second condition.
  while (!ended_ && ws.isWindow(win)) {
    Msg m;
    if (ws.peek(m, true)) {
      // Posting the quit again lets each enclosing loop see it. The break still runs the clean-up
      // below, so the owner is enabled again.
      if (m.code == kMsgQuit) {
        ws.postQuit(int(m.wParam));
        result_ = 0;
        break;
      }
      if (!dialogMessage(m)) {
        ws.translate(m);
        ws.dispatch(m);
      }
      // Painting waits until the queue is empty.
      continue;
    }
    paintPending();
    if (!ended_) ws.waitMessage(kModalWaitMs);
  }
  // The owner is enabled before the dialog goes, so that it can take the foreground again.
  if (disabledOwner) ws.enable(owner, true);
  if (ws.isWindow(win)) ws.destroy(win);
  if (owner && ws.isWindow(owner)) ws.setForeground(owner);
  return result_;
}

// Wraps at both ends: with stops A, B, C, forwards from C gives A and backwards from A gives C. A
// focus that is not among the stops starts at the first, or at the last when going backwards.
void Dialog::nextTabStop(bool backwards) {
  WindowSystem& ws = windows();
  std::vector<WinId> stops;
  for (WinId c : ws.children(handle()))
    if ((ws.style(c) & kWsTabStop) && ws.isVisible(c) && ws.isEnabled(c)) stops.push_back(c);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), ws.focus());
  WinId to;
  if (it == stops.end())
    to = backwards ? stops.back() : stops.front();
  else if (backwards)
    to = it == stops.begin() ? stops.back() : *(it - 1);
  else
    to = it + 1 == stops.end() ? stops.front() : *(it + 1);
  ws.setFocus(to);
}

// Picks the focused push button, default or not, then the first child that reports itself as
// default, then the id kIdOk. The command is sent even if no OK button exists, but a disabled
// button swallows the key.
void Dialog::pressDefault() {
  WindowSystem& ws = windows();
  const WinId win = handle();
  WinId button = 0;
  const WinId focus = ws.focus();
  if (focus && ws.isSelfOrDescendant(win, focus) && focus != win &&
      (ws.send(focus, kMsgGetDlgCode, 0, 0) & (kDlgDefPushButton | kDlgUndefPushButton)))
    button = focus;
  if (!button)
    for (WinId c : ws.children(win))
      if (ws.send(c, kMsgGetDlgCode, 0, 0) & kDlgDefPushButton) {
        button = c;
        break;
      }
  const int id = button ? ws.controlId(button) : kIdOk;
  if (!button) button = item(kIdOk);
  if (button && !ws.isEnabled(button)) return;
  ws.send(win, kMsgCommand, commandWParam(id, kBnClicked), intptr_t(button));
}

bool Dialog::dialogMessage(const Msg& m) {
  WindowSystem& ws = windows();
  const WinId win = handle();
  if (!win || !ws.isSelfOrDescendant(win, m.win) || m.code != kMsgKeyDown) return false;
  const WinId focus = ws.focus();
  // The focused control is asked about this very key, so a control that wants all keys keeps Tab,
  // Enter and Esc, while kDlgWantTab keeps only Tab.
  const uint32_t wants = focus ? uint32_t(ws.send(focus, kMsgGetDlgCode, m.wParam, 0)) : 0;
  switch (m.wParam) {
    case kVkTab:
      if (wants & (kDlgWantTab | kDlgWantAllKeys)) return false;
      nextTabStop(ws.keyDown(kVkShift));
      return true;
    case kVkReturn:
      if (wants & kDlgWantAllKeys) return false;
      pressDefault();
      return true;
    case kVkEscape:
      if (wants & kDlgWantAllKeys) return false;
      // Unlike Enter, Esc does not look at the state of the button, so a dialog without a Cancel
      // button can still be cancelled.
      ws.send(win, kMsgCommand, commandWParam(kIdCancel, kBnClicked), intptr_t(item(kIdCancel)));
      return true;
  }
  return false;
}

void Dialog::onCommand(int id, uint32_t code, WinId) {
  if (code != kBnClicked) return;
  if (id == kIdOk)
    onOk();
  else if (id == kIdCancel)
    onCancel();
}

intptr_t Dialog::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgInitDialog:
      return onInitDialog() ? 1 : 0;
    case kMsgCommand:
      onCommand(commandId(wParam), commandCode(wParam), WinId(lParam));
      return 0;
    case kMsgTimer:
      onTimer(uint32_t(wParam));
      return 0;
    case kMsgHScroll:
      // The low word is the scroll code, the high word a signed position: 0x00320005 gives code 5
      // and position 50.
      onHScroll(uint32_t(wParam & 0xFFFF), int16_t(wParam >> 16), WinId(lParam));
      return 0;
    // onDestroy runs before the default handling. The handle is kept beforehand, so removeSurface
    // gets the one addSurface was given, whatever defaultProc does to handle().
    case kMsgDestroy: {
      onDestroy();
      const WinId win = handle();
      const intptr_t r = defaultProc(code, wParam, lParam);
      removeSurface(win);
      return r;
    }
  }
  return defaultProc(code, wParam, lParam);
}

}  // namespace plat::ui
