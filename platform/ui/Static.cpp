// The static text class.
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

// Draws a text control and answers its messages. Each message meets staticProc's own cases first,
// then the handler shared by the controls, then the window system's default procedure. Style bits
// are read from the window at each use, so no cached copy has to follow a style change.
struct StaticState : ControlState {};

void paintStatic(WinId win) {
  ControlPaint p = beginControlPaint(win, kMsgCtlColorStatic, sysColour(SysColour::ButtonFace));
  const uint32_t style = windows().style(win);
  uint32_t flags = (style & 0x3) == kSsCenter  ? gfx::kTextCenter
                   : (style & 0x3) == kSsRight ? gfx::kTextRight
                                               : 0;
  // The whole kSsWordEllipsis mask must be set, and it is tested first, so a style that passes
  // both tests gets the word form. Either ellipsis keeps the text on one line; other text wraps.
  if ((style & kSsWordEllipsis) == kSsWordEllipsis)
    flags |= gfx::kTextWordEllipsis | gfx::kTextSingleLine;
  else if (style & kSsEndEllipsis)
    flags |= gfx::kTextEndEllipsis | gfx::kTextSingleLine;
  else
    flags |= gfx::kTextWordBreak;
  p.canvas.drawText(windows().title(win), p.rect, flags);
}

intptr_t staticProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  StaticState& s = stateOf<StaticState>(win);
  switch (code) {
    case kMsgGetDlgCode:
      return kDlgStatic;
    case kMsgNcHitTest:
      return (ws.style(win) & kSsNotify) ? intptr_t(kHtClient) : kHtTransparent;
    case kMsgLButtonDown:
      if (ws.style(win) & kSsNotify) notifyParent(win, 0);
      return 0;
    case kMsgPaint:
      paintStatic(win);
      return 0;
  }
  intptr_t result = 0;
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerStaticClass() {
  registerControl(kStaticClass, staticProc);
}

}  // namespace plat::ui
