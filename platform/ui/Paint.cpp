// Surfaces of the drawn windows and the paint pass.
#include "platform/ui/Paint.h"

#include <map>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/canvas/Region.h"

namespace plat::ui {

namespace {

// Keeps a bitmap for each registered top-level window and repaints the parts that have gone stale.
// Stale parts come from two sources: rectangles that invalidate() adds to a surface's dirty
// region, and marks in the window model that collectInvalid() gathers when a pass starts.
// paintPending() has paintTree() send the erase and paint messages down the window tree, then the
// result goes to the listener and the backend. One shared state object holds the surfaces and the
// canvas of the running pass, which is where beginPaint() finds it.
struct Surface {
  gfx::Bitmap bitmap;
  gfx::Region dirty;  // client coordinates of the top-level window
};

struct PaintState {
  std::map<WinId, Surface> surfaces;
  std::function<void(WinId, const gfx::Bitmap&, const gfx::Rect&)> listener;
  // The window being painted and its canvas, while a pass runs.
  WinId painting = 0;
  gfx::Canvas* canvas = nullptr;
};

PaintState& state() {
  static PaintState s;
  return s;
}

// Tells the listener (tests) what changed, and shows the whole picture on a backend with a
// display; the headless backend keeps no frames, so nothing is converted for it.
void surfaceChanged(WinId top, const gfx::Bitmap& bitmap, const gfx::Rect& area) {
  if (gfx::isEmpty(area)) return;
  if (state().listener) state().listener(top, bitmap, area);
  if (runningBackendName() != "headless") backend().presentFrame(top, imageOf(bitmap));
}

gfx::Rect toGfx(const Rect& r) {
  return gfx::Rect{r.left, r.top, r.right, r.bottom};
}

// Paints `win` and its children where they meet `area` (top-level coordinates), inside
// the parent's clip.
void paintTree(gfx::Bitmap& bitmap, WinId win, const gfx::Rect& area, const gfx::Rect& parentClip) {
  WindowSystem& ws = windows();
  const gfx::Rect rect = rectInTop(win);
  const gfx::Rect clip = gfx::intersect(gfx::intersect(rect, parentClip), area);
  // With nothing to draw inside the area the descent ends here: children are clipped to this
  // window, so they would have nothing to draw either.
  if (gfx::isEmpty(clip)) {
    ws.validate(win);
    return;
  }
  gfx::Canvas canvas(bitmap, gfx::Point{rect.left, rect.top}, clip);
  PaintState& st = state();
  // The outer values come back after the two sends, so a pass nested inside a handler leaves
  // beginPaint() with the right canvas once it returns. This happens before the children are
  // visited, as each sets its own.
  const WinId outerWin = std::exchange(st.painting, win);
  gfx::Canvas* outerCanvas = std::exchange(st.canvas, &canvas);
  ws.send(win, kMsgEraseBkgnd, reinterpret_cast<uintptr_t>(&canvas), 0);
  ws.send(win, kMsgPaint, 0, 0);
  st.painting = outerWin;
  st.canvas = outerCanvas;
  ws.validate(win);
  for (WinId child : ws.children(win))
    if (ws.style(child) & kWsVisible) paintTree(bitmap, child, area, gfx::intersect(rect, parentClip));
}

// Adds the rectangles of windows the window model marked invalid (moved, shown, their
// text set) to the surface's dirty region.
void collectInvalid(WinId win, gfx::Region& dirty) {
  WindowSystem& ws = windows();
  // A hidden child hides its subtree, so the walk stops there. A window without a parent gets
  // through even when hidden; the callers check its visibility first.
  if (!(ws.style(win) & kWsVisible) && ws.parent(win)) return;
  if (ws.needsPaint(win)) dirty.add(rectInTop(win));
  for (WinId child : ws.children(win)) collectInvalid(child, dirty);
}

// Covers windows the paint walk did not reach. A mark left on a visible one would be collected
// again, and paintIsPending() would stay true after the pass.
void validateTree(WinId win) {
  windows().validate(win);
  for (WinId child : windows().children(win)) validateTree(child);
}

void paintSurface(WinId top, Surface& s) {
  WindowSystem& ws = windows();
  const Rect client = ws.clientRect(top);
  if (s.bitmap.width() != client.width() || s.bitmap.height() != client.height()) {
    s.bitmap = gfx::Bitmap(client.width(), client.height(), gfx::toPixel(sysColour(SysColour::ButtonFace)));
    s.dirty.add(s.bitmap.bounds());
  }
  collectInvalid(top, s.dirty);
  if (s.dirty.empty()) return;
  // One rectangle spans all dirty parts: if (0, 0, 10, 10) and (90, 90, 100, 100) are dirty, the
  // area is (0, 0, 100, 100).
  const gfx::Rect area = gfx::intersect(s.dirty.bounds(), s.bitmap.bounds());
  // Cleared before painting, so that what a handler invalidates during the pass stays dirty for
  // the next one.
  s.dirty.clear();
  if (!gfx::isEmpty(area)) paintTree(s.bitmap, top, area, s.bitmap.bounds());
  // Windows wholly outside their parents were not reached; they need nothing either.
  validateTree(top);
  surfaceChanged(top, s.bitmap, area);
}

}  // namespace

gfx::Colour sysColour(SysColour c) {
  switch (c) {
    case SysColour::ButtonFace:
      return gfx::rgb(240, 240, 240);
    case SysColour::ButtonText:
    case SysColour::WindowText:
    case SysColour::CaptionText:
      return gfx::rgb(0, 0, 0);
    case SysColour::ButtonShadow:
      return gfx::rgb(160, 160, 160);
    case SysColour::ButtonHighlight:
    case SysColour::Window:
    case SysColour::HighlightText:
      return gfx::rgb(255, 255, 255);
    case SysColour::Highlight:
      return gfx::rgb(0, 120, 215);
    case SysColour::GrayText:
      return gfx::rgb(109, 109, 109);
    case SysColour::ActiveCaption:
      return gfx::rgb(153, 180, 209);
  }
  return 0;
}

// The upper 32 bits tell the kinds apart: solidBrush() puts 1 there, kHollowBrush has 2 and the
// default brush 0. Check this before brushColour(), which ignores those bits and returns a number
// for any brush.
bool isSolidBrush(Brush b) {
  return (b >> 32) == 1;
}
gfx::Colour brushColour(Brush b) {
  return gfx::Colour(b & 0xFFFFFF);
}

void addSurface(WinId top) {
  state().surfaces[top];
}

void removeSurface(WinId top) {
  state().surfaces.erase(top);
}

gfx::Image imageOf(const gfx::Bitmap& bitmap) {
  gfx::Image image;
  image.width = uint32_t(bitmap.width());
  image.height = uint32_t(bitmap.height());
  image.pixels.reserve(bitmap.pixels().size());
  for (uint32_t p : bitmap.pixels()) image.pixels.push_back(p | 0xFF000000u);
  return image;
}

const gfx::Bitmap* surface(WinId top) {
  auto it = state().surfaces.find(top);
  return it == state().surfaces.end() ? nullptr : &it->second.bitmap;
}

// Screen positions serve as the common ground: a client origin at (130, 90) under a top-level one
// at (100, 50) gives an offset of (30, 40). The result is not clipped to the parents.
gfx::Rect rectInTop(WinId win) {
  WindowSystem& ws = windows();
  const WinId top = ws.topLevel(win);
  const Point a = ws.clientToScreen(win, Point{});
  const Point b = ws.clientToScreen(top, Point{});
  const Rect c = ws.clientRect(win);
  return gfx::offset(toGfx(c), a.x - b.x, a.y - b.y);
}

void invalidate(WinId win, const gfx::Rect* part) {
  WindowSystem& ws = windows();
  if (!ws.isWindow(win)) return;
  auto it = state().surfaces.find(ws.topLevel(win));
  if (it == state().surfaces.end()) {
    // Without a surface there is no dirty region to add to, so the window model takes the mark,
    // for the whole window even if a part was given.
    ws.invalidate(win);
    return;
  }
  const gfx::Rect rect = rectInTop(win);
  it->second.dirty.add(part ? gfx::intersect(gfx::offset(*part, rect.left, rect.top), rect) : rect);
}

void paintPending() {
  PaintState& st = state();
  // A painted window may destroy or create others: walk a copy of the keys.
  std::vector<WinId> tops;
  for (const auto& [top, s] : st.surfaces) tops.push_back(top);
  for (WinId top : tops) {
    auto it = st.surfaces.find(top);
    if (it == st.surfaces.end()) continue;
    // A surface whose window is gone is dropped here. A hidden window keeps its dirty region until
    // a pass finds it visible.
    if (!windows().isWindow(top)) {
      st.surfaces.erase(it);
      continue;
    }
    if (windows().isVisible(top)) paintSurface(top, it->second);
  }
}

bool paintIsPending() {
  for (auto& [top, s] : state().surfaces) {
    if (!windows().isWindow(top) || !windows().isVisible(top)) continue;
    if (!s.dirty.empty()) return true;
    gfx::Region r;
    collectInvalid(top, r);
    if (!r.empty()) return true;
  }
  return false;
}

gfx::Canvas beginPaint(WinId win) {
  PaintState& st = state();
  if (st.painting == win && st.canvas) return *st.canvas;
  return windowCanvas(win);
}

gfx::Canvas windowCanvas(WinId win) {
  WindowSystem& ws = windows();
  auto it = state().surfaces.find(ws.topLevel(win));
  if (it == state().surfaces.end()) {
    // Static because the returned canvas draws on it after this function ends. The next call for a
    // window without a surface replaces it.
    static gfx::Bitmap scratch;
    const Rect c = ws.clientRect(win);
    scratch = gfx::Bitmap(c.width(), c.height());
    return gfx::Canvas(scratch);
  }
  gfx::Rect clip = rectInTop(win);
  for (WinId p = ws.parent(win); p; p = ws.parent(p)) clip = gfx::intersect(clip, rectInTop(p));
  const gfx::Rect rect = rectInTop(win);
  return gfx::Canvas(it->second.bitmap, gfx::Point{rect.left, rect.top}, clip);
}

void setSurfaceListener(std::function<void(WinId, const gfx::Bitmap&, const gfx::Rect&)> listener) {
  state().listener = std::move(listener);
}

namespace {
std::function<void(const Outline&)>& outlineListener() {
  static std::function<void(const Outline&)> listener;
  return listener;
}
}  // namespace

void xorOutline(WinId on, const gfx::Rect& r) {
  const WinId top = on ? windows().topLevel(on) : 0;
  auto it = state().surfaces.find(top);
  if (top && it != state().surfaces.end()) {
    gfx::Canvas c = windowCanvas(on);
    // Drawing the same outline a second time restores the pixels, so a drag can erase its old
    // outline without a paint pass.
    c.xorFrame(r);
    const gfx::Rect inTop = rectInTop(on);
    const gfx::Rect changed =
        gfx::intersect(gfx::offset(r, inTop.left, inTop.top), it->second.bitmap.bounds());
    surfaceChanged(top, it->second.bitmap, changed);
  }
  if (outlineListener()) outlineListener()(Outline{on, r});
}

void setOutlineListener(std::function<void(const Outline&)> listener) {
  outlineListener() = std::move(listener);
}

}  // namespace plat::ui
