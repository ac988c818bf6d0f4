// The button class: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
#include <vector>

#include "platform/keys/Keys.h"
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

// Runs all button kinds through one window procedure, which reads the kind from the style bits at
// each message. Mouse and Space input drives the pressed state, and a release that still counts as
// pressed goes to clicked, which updates auto boxes and then notifies the parent; a check set by
// message skips that notice. State is kept with the window through stateOf, and each change of it
// invalidates the window so that paintButton redraws from it. Messages not finished here go on to
// commonMessage and then to the default procedure.
struct ButtonState : ControlState {
  // Zero is unchecked and any other value counts as checked; kBmSetCheck stores the number as
  // given.
  int check = 0;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the left button went down on it and is held
  // Space went down here and has not come up yet. Kept apart from `tracking`, so key and mouse
  // presses end by their own release.
  bool spaceDown = false;
};

uint32_t kindOf(WinId win) {
  return windows().style(win) & kBsTypeMask;
}

bool isRadio(uint32_t kind) {
  return kind == kBsRadioButton || kind == kBsAutoRadioButton;
}

// The siblings of a control that belong to its group: back to the first one that starts
// a group, and on up to the next one that does.
std::vector<WinId> groupOf(WinId win) {
  WindowSystem& ws = windows();
  WinId first = win;
  // A control that has kWsGroup itself is the first of its group, so the walk ends at once. With
  // no such style before it, the group begins at the first sibling.
  while (!(ws.style(first) & kWsGroup)) {
    WinId prev = ws.prevSibling(first);
    if (!prev) break;
    first = prev;
  }
  std::vector<WinId> group{first};
  // Begins after `first`, whose own kWsGroup would otherwise end the scan. With siblings A
  // (group), B, C, D (group), asking for C goes back to A and gives A, B, C.
  for (WinId w = ws.nextSibling(first); w && !(ws.style(w) & kWsGroup); w = ws.nextSibling(w))
    group.push_back(w);
  return group;
}

void setCheck(WinId win, ButtonState& s, int check) {
  if (s.check == check) return;
  s.check = check;
  invalidate(win);
}

// What a user's click does: auto boxes change state first, then the parent hears of it.
void clicked(WinId win, ButtonState& s) {
  WindowSystem& ws = windows();
  const uint32_t kind = kindOf(win);
  if (kind == kBsAutoCheckBox) {
    setCheck(win, s, s.check ? 0 : 1);
  } else if (kind == kBsAutoRadioButton) {
    // The group may hold other classes whose low style bits happen to equal an auto radio
    // button's, so the class name is checked before kBmSetCheck is sent. The others are cleared
    // before this one is set, and the parent hears last, when one button is left checked.
    for (WinId other : groupOf(win))
      if (other != win && kindOf(other) == kBsAutoRadioButton && ws.windowClass(other) &&
          ws.windowClass(other)->name == kButtonClass)
        ws.send(other, kBmSetCheck, 0, 0);
    setCheck(win, s, 1);
  }
  // Kinds that are not auto arrive here with their check unchanged; changing it is up to the
  // parent.
  notifyParent(win, kBnClicked);
}

void setPushed(WinId win, ButtonState& s, bool pushed) {
  // A drag brings many mouse moves, but only crossing the button's edge changes the value and
  // repaints.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  invalidate(win);
}

// The owner's drawing of an owner-drawn button, on the button's canvas.
void ownerDraw(WinId win, ButtonState& s) {
  WindowSystem& ws = windows();
  gfx::Canvas c = beginPaint(win);
  const Rect r = ws.clientRect(win);
  c.setFont(fontOf(win));
  DrawItem item;
  item.controlType = 4;
  item.controlId = uint32_t(ws.controlId(win));
  item.action = 1;
  item.state = (s.pushed ? kOdsSelected : 0) | (ws.isEnabled(win) ? 0 : kOdsDisabled) |
               (s.focus ? kOdsFocus : 0) | (s.check ? kOdsChecked : 0);
  item.window = win;
  // The canvas and the item are locals. The parent may use them only while it handles the message,
  // which ends before send returns.
  item.surface = &c;
  item.left = r.left;
  item.top = r.top;
  item.right = r.right;
  item.bottom = r.bottom;
  if (WinId parent = ws.parent(win))
    ws.send(parent, kMsgDrawItem, item.controlId, reinterpret_cast<intptr_t>(&item));
}

void paintButton(WinId win, ButtonState& s) {
  const uint32_t kind = kindOf(win);
  // Leaves before beginControlPaint, so for an owner-drawn button the parent is not asked for
  // colours and nothing is erased: the owner has to draw the whole area.
  if (kind == kBsOwnerDraw) {
    ownerDraw(win, s);
    return;
  }
  const bool push = kind == kBsPushButton || kind == kBsDefPushButton;
  const gfx::Colour face = sysColour(SysColour::ButtonFace);
  ControlPaint p = beginControlPaint(win, push ? kMsgCtlColorBtn : kMsgCtlColorStatic, face);
  gfx::Canvas& c = p.canvas;
  const gfx::Rect& r = p.rect;
  const Brush brush = p.brush;
  const bool enabled = windows().isEnabled(win);
  const std::u16string text = windows().title(win);

  if (push) {
    c.fill(r, s.pushed ? gfx::rgb(204, 228, 247) : gfx::rgb(225, 225, 225));
    const bool strong = kind == kBsDefPushButton || s.focus;
    c.frame(r, strong ? sysColour(SysColour::Highlight) : gfx::rgb(173, 173, 173));
    if (strong)
      c.frame(gfx::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sysColour(SysColour::Highlight));
    const int32_t shift = s.pushed ? 1 : 0;
    c.drawText(text, gfx::Rect{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift},
               gfx::kTextCenter | gfx::kTextVCenter | gfx::kTextSingleLine);
    return;
  }

  if (kind == kBsGroupBox) {
    // Measured from fixed letters, so a box without a title gets the same height. The frame starts
    // half a line down and runs through the middle of the title: a 16-pixel line puts it at top +
    // 8.
    const int32_t th = c.measureText(u"Ag", 0, gfx::kTextSingleLine).height;
    c.frame(gfx::Rect{r.left, r.top + th / 2, r.right, r.bottom}, gfx::rgb(220, 220, 220));
    if (!text.empty()) {
      const gfx::TextSize ts = c.measureText(text, 0, gfx::kTextSingleLine);
      // Erased over the frame to leave a gap for the title, with 2 pixels on either side. A text
      // 40 wide gives a label from left + 6 to left + 50 and text from left + 8; a long title is
      // cut at the right edge.
      const gfx::Rect label{r.left + 6, r.top, std::min(r.right, r.left + 10 + ts.width), r.top + th};
      eraseWith(c, label, brush, face);
      c.drawText(text, gfx::Rect{label.left + 2, label.top, label.right, label.bottom}, gfx::kTextSingleLine);
    }
    return;
  }

  // Check box or radio button: a 13-pixel box, the text beside it.
  const int32_t box = 13;
  // Centred vertically: in a control 21 high the box starts (21 - 13) / 2 = 4 pixels down.
  const gfx::Rect b{r.left, r.top + (gfx::heightOf(r) - box) / 2, r.left + box,
                    r.top + (gfx::heightOf(r) - box) / 2 + box};
  const gfx::Colour ink = enabled ? sysColour(SysColour::WindowText) : sysColour(SysColour::GrayText);
  if (isRadio(kind)) {
    // A circle: rows of the disc inside a ring.
    const int32_t cx = b.left + box / 2, cy = b.top + box / 2;
    for (int32_t y = -6; y <= 6; ++y)
      for (int32_t x = -6; x <= 6; ++x) {
        // Squared distance from the centre, which avoids roots. Up to 36 is the disc and from 26
        // its ring: (5,0) gives 25 and is inside, (5,1) gives 26 and is ring. The dot takes up to
        // 6, so (2,1) is in and (2,2) is out.
        const int32_t d = x * x + y * y;
        if (d <= 36)
          c.setPixel(cx + x, cy + y,
                     d >= 26 ? sysColour(SysColour::ButtonShadow) : sysColour(SysColour::Window));
        if (s.check && d <= 6) c.setPixel(cx + x, cy + y, ink);
      }
  } else {
    c.fill(b, s.pushed ? face : sysColour(SysColour::Window));
    c.frame(b, sysColour(SysColour::ButtonShadow));
    if (s.check) checkMark(c, b, ink);
  }
  c.drawText(text, gfx::Rect{r.left + box + 4, r.top, r.right, r.bottom},
             gfx::kTextVCenter | gfx::kTextSingleLine);
}

intptr_t buttonProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  ButtonState& s = stateOf<ButtonState>(win);
  const uint32_t kind = kindOf(win);
  switch (code) {
    case kMsgGetDlgCode:
      if (kind == kBsGroupBox) return kDlgStatic;
      if (isRadio(kind)) return kDlgButton | kDlgRadioButton;
      if (kind == kBsDefPushButton) return kDlgButton | kDlgDefPushButton;
      if (kind == kBsPushButton || kind == kBsOwnerDraw) return kDlgButton | kDlgUndefPushButton;
      return kDlgButton;
    case kMsgNcHitTest:
      // A group box lets the mouse through to the controls it surrounds.
      return kind == kBsGroupBox ? kHtTransparent : intptr_t(kHtClient);
    case kMsgLButtonDown:
    case kMsgLButtonDblClk:
      if (kind == kBsGroupBox) return 0;
      // Without the capture, a release outside the button would go to another window and leave it
      // tracking.
      ws.setCapture(win);
      s.tracking = true;
      if (ws.style(win) & kWsTabStop) ws.setFocus(win);
      setPushed(win, s, true);
      return 0;
    case kMsgMouseMove:
      if (s.tracking) {
        const Rect c = ws.clientRect(win);
        const int32_t x = xOf(lParam), y = yOf(lParam);
        // Leaving the button lifts it and coming back presses it again while tracking goes on. The
        // coordinates are signed, so points left of or above it are negative; at width 80, x = 79
        // is inside and 80 is not.
        setPushed(win, s, x >= 0 && y >= 0 && x < c.width() && y < c.height());
      }
      return 0;
    case kMsgLButtonUp:
      if (!s.tracking) return 0;
      s.tracking = false;
      if (ws.capture() == win) ws.releaseCapture();
      if (s.pushed) {
        setPushed(win, s, false);
        // Comes last, after tracking and capture are given up: the parent's handler runs inside
        // this call and may destroy the window, and `s` with it.
        clicked(win, s);
      }
      return 0;
    case kMsgKeyDown:
      if (wParam == kVkSpace && kind != kBsGroupBox) {
        s.spaceDown = true;
        setPushed(win, s, true);
        return 0;
      }
      break;
    case kMsgKeyUp:
      // Needs the press to have begun here, so releasing a Space pressed in another control does
      // not click.
      if (wParam == kVkSpace && s.spaceDown) {
        s.spaceDown = false;
        setPushed(win, s, false);
        clicked(win, s);
        return 0;
      }
      break;
    case kBmClick:
      if (ws.isEnabled(win) && kind != kBsGroupBox) clicked(win, s);
      return 0;
    case kBmGetCheck:
      return s.check;
    case kBmSetCheck:
      setCheck(win, s, int(wParam));
      return 0;
    case kBmGetState:
      return (s.check ? kBstChecked : 0) | (s.pushed ? kBstPushed : 0) | (s.focus ? kBstFocus : 0);
    case kBmSetState:
      setPushed(win, s, wParam != 0);
      return 0;
    case kBmSetStyle:
      // Replaces only the four bits of the kind; the window's other styles stay.
      ws.setStyle(win, (ws.style(win) & ~kBsTypeMask) | (uint32_t(wParam) & kBsTypeMask));
      if (lParam) invalidate(win);
      return 0;
    case kMsgKillFocus:
      // The key's release will go to the new focus window, so the press is cancelled without a
      // click. The break lets commonMessage clear the focus flag.
      if (s.spaceDown) {
        s.spaceDown = false;
        setPushed(win, s, false);
      }
      break;
    case kMsgPaint:
      paintButton(win, s);
      return 0;
  }
  intptr_t result = 0;
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerButtonClass() {
  registerControl(kButtonClass, buttonProc);
}

}  // namespace plat::ui
