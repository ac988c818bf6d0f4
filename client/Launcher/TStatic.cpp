// The status line.
#include "client/Launcher/TStatic.h"

#include "platform/ui/Paint.h"

using namespace plat;

void CTStatic::SetText(std::u16string_view text) {
  if (text == text_) return;
  text_ = std::u16string(text);
  // The window's own text follows too, so that reading it (a script's dump) shows what
  // is on the screen; the text message itself stays ignored.
  windows().setTitle(handle(), text_);
  // The text has no background of its own: what lies beneath is drawn again first.
  if (WinId p = parent()) {
    const Rect r = windowRect();
    const gfx::Rect under{r.left, r.top, r.right, r.bottom};
    ui::invalidate(p, &under);
  }
  invalidate();
}

intptr_t CTStatic::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgSetText:
      return 1;
    case kMsgEraseBkgnd:
      return 1;
    case kMsgPaint: {
      gfx::Canvas c = ui::beginPaint(handle());
      c.setFont(ui::fontOf(handle()));
      c.setBkMode(gfx::BkMode::Transparent);
      c.setTextColour(gfx::rgb(255, 255, 255));
      const Rect r = clientRect();
      c.drawText(text_, gfx::Rect{r.left, r.top, r.right, r.bottom}, gfx::kTextWordBreak);
      windows().validate(handle());
      return 0;
    }
  }
  return defaultProc(code, wParam, lParam);
}
