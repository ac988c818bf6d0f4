// Picture buttons.
#include "client/Launcher/GrpButton.h"

#include "platform/ui/Dialog.h"

using namespace plat;

void CGrpButton::SetBitmap(State state, gfx::Bitmap bitmap) {
  bitmaps_[state] = std::move(bitmap);
  invalidate();
}

void CGrpButton::setCheck(int check) {
  check = check ? 1 : 0;
  if (check_ == check) return;
  check_ = check;
  invalidate();
}

void CGrpButton::onSubclassed() {
  radio_ = (style() & ui::kBsTypeMask) == ui::kBsAutoRadioButton;
  send(ui::kBmSetStyle, ui::kBsOwnerDraw, 1);
}

intptr_t CGrpButton::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgMouseMove:
      if (!tracking_) {
        tracking_ = windows().trackMouse(handle(), true, true, 1);
      }
      break;
    case kMsgMouseHover:
      hover_ = true;
      invalidate();
      return 0;
    case kMsgMouseLeave:
      hover_ = false;
      tracking_ = false;
      invalidate();
      return 0;
    case ui::kBmSetCheck:
      setCheck(int(wParam));
      return 0;
    case ui::kBmGetCheck:
      return check_;
    case ui::kMsgReflectDrawItem:
      if (const auto* item = reinterpret_cast<const plat::DrawItem*>(lParam)) DrawItem(*item);
      return 1;
  }
  return defaultProc(code, wParam, lParam);
}

// The other picture buttons of the group lose their check: earlier siblings up to and
// including the first that starts a group or is a tab stop, later ones up to the next
// such sibling.
void CGrpButton::ClearGroup() {
  WindowSystem& ws = windows();
  auto clear = [&](WinId w) {
    if ((ws.style(w) & ui::kBsTypeMask) == ui::kBsOwnerDraw) ws.send(w, ui::kBmSetCheck, 0, 0);
  };
  if (!(style() & kWsGroup)) {
    for (WinId w = ws.prevSibling(handle()); w; w = ws.prevSibling(w)) {
      clear(w);
      if (ws.style(w) & (kWsGroup | kWsTabStop)) break;
    }
  }
  for (WinId w = ws.nextSibling(handle()); w; w = ws.nextSibling(w)) {
    if (ws.style(w) & (kWsGroup | kWsTabStop)) break;
    clear(w);
  }
}

void CGrpButton::DrawItem(const plat::DrawItem& item) {
  if (bitmaps_[kNormal].empty()) return;
  const bool pressed = (item.state & kOdsSelected) || check_;
  const gfx::Bitmap* b = &bitmaps_[kDisabled];
  if (pressed)
    b = &bitmaps_[kPressed];
  else if (check_ == 1)
    b = &bitmaps_[kPressed];
  else if (hover_)
    b = &bitmaps_[kHover];
  else if (isEnabled())
    b = &bitmaps_[kNormal];
  if (pressed && radio_) {
    setCheck(1);
    ClearGroup();
  }
  // Nothing to draw for a state without a picture. Otherwise the button takes the
  // picture's size (its place and order stay); a missing picture leaves the size alone,
  // so that the button can be drawn again once it has one.
  if (b->empty()) return;
  const Rect r = windowRect();
  if (r.width() != b->width() || r.height() != b->height()) move(r.left, r.top, b->width(), b->height());
  auto* canvas = static_cast<gfx::Canvas*>(item.surface);
  canvas->stretch(*b, b->bounds(), gfx::Rect{item.left, item.top, item.right, item.bottom});
}
