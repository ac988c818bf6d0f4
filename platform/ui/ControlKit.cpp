// Shared pieces of the standard controls.
#include "platform/ui/ControlKit.h"

#include <map>

namespace plat::ui::kit {

// Gives the control procedures their shared handling of messages, parent requests and drawing. A
// procedure passes on what it has not finished itself; commonMessage returns true with `result`
// set when it has answered, or false so that the caller can go on to the default procedure. For
// painting, beginControlPaint prepares the canvas and background, and the control draws over them.
bool commonMessage(WinId win, ControlState& s, uint32_t code, uintptr_t wParam, intptr_t lParam,
                   intptr_t& result) {
  switch (code) {
    case kMsgSetFont:
      // Only the address is kept, so the font must outlive its use here. A null one makes fontOf
      // fall back to its default.
      s.font = reinterpret_cast<const gfx::Font*>(wParam);
      if (lParam) invalidate(win);
      result = 0;
      return true;
    case kMsgGetFont:
      result = intptr_t(fontHandle(s.font));
      return true;
    case kMsgSetFocus:
    case kMsgKillFocus:
      s.focus = code == kMsgSetFocus;
      invalidate(win);
      result = 0;
      return true;
    case kMsgEnable:
      invalidate(win);
      result = 0;
      return true;
    case kMsgSetText:
      // The default procedure handles the text itself; this case adds the repaint.
      result = windows().defaultProc(win, code, wParam, lParam);
      invalidate(win);
      return true;
    case kMsgEraseBkgnd:
      result = 1;
      return true;
  }
  return false;
}

void registerControl(std::u16string_view name, WndProc proc) {
  windows().registerClass(WindowClass{std::u16string(name), 0, proc, 0, true});
}

ControlPaint beginControlPaint(WinId win, uint32_t colourMessage, gfx::Colour fallback) {
  WindowSystem& ws = windows();
  ControlPaint p{beginPaint(win), toGfx(ws.clientRect(win)), 0};
  p.canvas.setFont(fontOf(win));
  p.canvas.setBkMode(gfx::BkMode::Transparent);
  // The order matters: font and background mode are set before the parent is asked, so it can
  // override them, while the grey of a disabled control comes afterwards and wins over the
  // parent's text colour.
  p.brush = askColours(win, colourMessage, p.canvas);
  eraseWith(p.canvas, p.rect, p.brush, fallback);
  if (!ws.isEnabled(win)) p.canvas.setTextColour(sysColour(SysColour::GrayText));
  return p;
}

void notifyParent(WinId win, uint32_t code) {
  WindowSystem& ws = windows();
  if (WinId parent = ws.parent(win))
    ws.send(parent, kMsgCommand, commandWParam(ws.controlId(win), code), intptr_t(win));
}

Brush askColours(WinId win, uint32_t message, gfx::Canvas& c) {
  WindowSystem& ws = windows();
  WinId parent = ws.parent(win);
  // With no parent to ask, the 0 makes eraseWith use the fallback colour.
  if (!parent) return 0;
  return ws.send(parent, message, reinterpret_cast<uintptr_t>(&c), intptr_t(win));
}

void eraseWith(gfx::Canvas& c, const gfx::Rect& r, Brush b, gfx::Colour fallback) {
  if (b == kHollowBrush) return;
  c.fill(r, isSolidBrush(b) ? brushColour(b) : fallback);
}

void sunkenBorder(gfx::Canvas& c, const gfx::Rect& r) {
  c.frame(r, sysColour(SysColour::ButtonShadow));
}

void raisedEdge(gfx::Canvas& c, const gfx::Rect& r, bool pressed) {
  const gfx::Colour light = sysColour(SysColour::ButtonHighlight), dark = sysColour(SysColour::ButtonShadow);
  const gfx::Colour topLeft = pressed ? dark : light, bottomRight = pressed ? light : dark;
  c.fill(gfx::Rect{r.left, r.top, r.right, r.top + 1}, topLeft);
  c.fill(gfx::Rect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
  // Drawn after the top and left strips, so the corners shared with them, top right and bottom
  // left, take this colour.
  c.fill(gfx::Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  c.fill(gfx::Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void checkMark(gfx::Canvas& c, const gfx::Rect& box, gfx::Colour colour) {
  const int32_t x = box.left + 3, y = box.top + gfx::heightOf(box) / 2;
  // Two strokes one pixel apart thicken the mark. In a 13-pixel box at 0,0 the first runs from
  // (3,5) to (5,7) and up to (9,3).
  for (int32_t t = 0; t < 2; ++t) {
    c.line(gfx::Point{x, y + t - 1}, gfx::Point{x + 2, y + t + 1}, colour);
    c.line(gfx::Point{x + 2, y + t + 1}, gfx::Point{box.right - 4, box.top + 3 + t}, colour);
  }
}

void dropArrow(gfx::Canvas& c, const gfx::Rect& r, gfx::Colour colour) {
  const int32_t cx = r.left + gfx::widthOf(r) / 2, cy = r.top + gfx::heightOf(r) / 2 - 1;
  // Rows 7, 5, 3 and 1 pixels wide, each centred on cx, form a triangle pointing down.
  for (int32_t i = 0; i < 4; ++i) c.fill(gfx::Rect{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, colour);
}

int32_t rowHeight(const gfx::Font& font) {
  static std::map<std::pair<std::u16string, int32_t>, int32_t> cache;
  // Bold takes the lowest bit of the size: 9 points gives 18, 9 bold gives 19.
  const auto key = std::make_pair(font.face, font.pointSize * 2 + (font.bold ? 1 : 0));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= 64) cache.clear();  // a program uses a handful of fonts
  // Measuring needs a canvas but draws nothing, so one pixel is enough.
  gfx::Bitmap one(1, 1);
  gfx::Canvas c(one);
  c.setFont(font);
  const int32_t h = c.measureText(u"Ag", 0, gfx::kTextSingleLine).height + 2;
  cache.emplace(key, h);
  return h;
}

}  // namespace plat::ui::kit
