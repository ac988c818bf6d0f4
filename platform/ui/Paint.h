// Painting of the drawn windows: every top-level window made by this layer has a
// surface, the picture of its client area. Invalidated parts are recomposed in a paint
// pass: each window that overlaps them, parents before children and siblings in
// creation order, first gets kMsgEraseBkgnd (wParam: its canvas) and then kMsgPaint, in
// which beginPaint() gives it the same canvas, clipped to its client area and the part
// being painted. The running backend shows each changed surface (a backend with a display
// puts it in the window); headless tests read the surface or listen for changes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/canvas/Canvas.h"
#include "platform/window/WindowSystem.h"

namespace plat::ui {

// System colours of the drawn controls.
enum class SysColour {
  ButtonFace,
  ButtonText,
  ButtonShadow,
  ButtonHighlight,
  Window,
  WindowText,
  Highlight,
  HighlightText,
  GrayText,
  ActiveCaption,
  CaptionText
};
gfx::Colour sysColour(SysColour c);

// Brushes as colour requests answer them (0: the control's own default).
using Brush = intptr_t;
constexpr Brush kHollowBrush = intptr_t(2) << 32;
constexpr Brush solidBrush(gfx::Colour c) {
  return (intptr_t(1) << 32) | intptr_t(c & 0xFFFFFF);
}
bool isSolidBrush(Brush b);
gfx::Colour brushColour(Brush b);

// Gives a top-level window a surface (its client size); the layer's dialogs do this.
void addSurface(WinId top);
void removeSurface(WinId top);
// The picture of a top-level window's client area; null when it has none.
const gfx::Bitmap* surface(WinId top);
// A surface's picture as a frame (opaque 0xAARRGGBB pixels), as backends show and save it.
gfx::Image imageOf(const gfx::Bitmap& bitmap);

// Marks a part of a window (client coordinates; null: all of it) for painting.
void invalidate(WinId win, const gfx::Rect* part = nullptr);
// Paints the invalid parts of every surface now.
void paintPending();
// Whether any surface has parts waiting to be painted.
bool paintIsPending();

// In kMsgPaint: the canvas of the pass; outside a pass, a canvas that draws straight
// onto the window's part of its surface.
gfx::Canvas beginPaint(WinId win);
// A canvas on the window's part of its surface, clipped to its client area and those of
// its ancestors (a scratch bitmap when it has no surface).
gfx::Canvas windowCanvas(WinId win);

// The window's client rectangle in the coordinates of its top-level window's client area.
gfx::Rect rectInTop(WinId win);

// Inverts the one-pixel outline of a rectangle, as dragging draws it: on a window
// (client coordinates) or, for window 0, on the screen (screen coordinates). It shows
// where the window has a surface; the screen and windows without one keep no picture,
// so there it is only noted. Every outline is noted for listeners (tests).
struct Outline {
  WinId on = 0;
  gfx::Rect rect;
};
void xorOutline(WinId on, const gfx::Rect& r);
void setOutlineListener(std::function<void(const Outline&)> listener);

// Told after each pass which part of which surface changed (the presenter shows it).
void setSurfaceListener(
    std::function<void(WinId top, const gfx::Bitmap&, const gfx::Rect& changed)> listener);

}  // namespace plat::ui
