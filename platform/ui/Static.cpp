// The static text class.
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

struct StaticState : ControlState {};

void paintStatic(WinId win) {
  WindowSystem& ws = windows();
  gfx::Canvas c = beginPaint(win);
  const gfx::Rect r = toGfx(ws.clientRect(win));
  c.setFont(fontOf(win));
  c.setBkMode(gfx::BkMode::Transparent);
  const Brush brush = askColours(win, kMsgCtlColorStatic, c);
  eraseWith(c, r, brush, sysColour(SysColour::ButtonFace));
  if (!ws.isEnabled(win)) c.setTextColour(sysColour(SysColour::GrayText));
  const uint32_t style = ws.style(win);
  uint32_t flags = (style & 0x3) == kSsCenter  ? gfx::kTextCenter
                   : (style & 0x3) == kSsRight ? gfx::kTextRight
                                               : 0;
  if ((style & kSsWordEllipsis) == kSsWordEllipsis)
    flags |= gfx::kTextWordEllipsis | gfx::kTextSingleLine;
  else if (style & kSsEndEllipsis)
    flags |= gfx::kTextEndEllipsis | gfx::kTextSingleLine;
  else
    flags |= gfx::kTextWordBreak;
  c.drawText(ws.title(win), r, flags);
}

intptr_t staticProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  StaticState& s = stateOf<StaticState>(win);
  intptr_t result = 0;
  if (fontMessage(win, s, code, wParam, lParam, result)) return result;
  switch (code) {
    case kMsgGetDlgCode:
      return kDlgStatic;
    case kMsgNcHitTest:
      return (ws.style(win) & kSsNotify) ? intptr_t(kHtClient) : kHtTransparent;
    case kMsgLButtonDown:
      if (ws.style(win) & kSsNotify) notifyParent(win, 0);
      return 0;
    case kMsgSetText: {
      const intptr_t r = ws.defaultProc(win, code, wParam, lParam);
      invalidate(win);
      return r;
    }
    case kMsgEnable:
      invalidate(win);
      return 0;
    case kMsgEraseBkgnd:
      return 1;
    case kMsgPaint:
      paintStatic(win);
      return 0;
  }
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerStaticClass() {
  windows().registerClass(WindowClass{std::u16string(kStaticClass), 0, staticProc, 0, true});
}

}  // namespace plat::ui
