// Areas of rectangles.
#include "platform/canvas/Region.h"

#include <algorithm>

namespace plat::gfx {

// Keeps a list of rectangles in which none lies inside another, and answers overlap, point and
// bounding queries by scanning it. Rectangles may still overlap in part, so their areas cannot
// simply be summed. The two free functions build rectangle lists of their own, from bitmap rows
// and from cutting one rectangle out of another.
void Region::add(const Rect& r) {
  if (isEmpty(r)) return;
  for (const Rect& held : rects_)
    if (sameRect(intersect(held, r), r)) return;
  // Rectangles the new one covers go.
  std::erase_if(rects_, [&](const Rect& held) { return sameRect(intersect(held, r), held); });
  rects_.push_back(r);
}

bool Region::intersects(const Rect& r) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const Rect& held) { return !isEmpty(intersect(held, r)); });
}

bool Region::contains(int32_t x, int32_t y) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const Rect& held) { return gfx::contains(held, x, y); });
}

Rect Region::bounds() const {
  // An empty region gives an empty rectangle.
  Rect b;
  for (const Rect& r : rects_) b = unite(b, r);
  return b;
}

std::vector<Rect> colourKeyRuns(const Bitmap& bitmap, Colour key, int32_t width, int32_t height,
                                Point offset) {
  std::vector<Rect> runs;
  const uint32_t keyPixel = toPixel(key);
  const int32_t rows = std::min(height, bitmap.height()), cols = std::min(width, bitmap.width());
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* row = bitmap.row(y);
    // First column of the open run. A key pixel closes the run and moves start past itself, so
    // neighbouring key pixels produce no empty rectangles.
    int32_t start = 0;
    for (int32_t x = 0; x < cols; ++x) {
      // The top byte of a pixel is unused and must not affect the match.
      if ((row[x] & 0xFFFFFF) != keyPixel) continue;
      if (x > start) runs.push_back(Rect{offset.x + start, offset.y + y, offset.x + x, offset.y + y + 1});
      start = x + 1;
    }
    if (cols > start) runs.push_back(Rect{offset.x + start, offset.y + y, offset.x + cols, offset.y + y + 1});
  }
  return runs;
}

std::vector<Rect> subtractNested(const Rect& outer, const Rect& in) {
  std::vector<Rect> out;
  // Clipping first keeps the four strips within outer even when the given rectangle sticks out of
  // it.
  const Rect inner = intersect(outer, in);
  if (isEmpty(inner)) {
    if (!isEmpty(outer)) out.push_back(outer);
    return out;
  }
  auto keep = [&](Rect r) {
    if (!isEmpty(r)) out.push_back(r);
  };
  // Top and bottom strips take the full width and the side strips only inner's rows, so no pieces
  // overlap.
  keep(Rect{outer.left, outer.top, outer.right, inner.top});
  keep(Rect{outer.left, inner.top, inner.left, inner.bottom});
  keep(Rect{inner.right, inner.top, outer.right, inner.bottom});
  keep(Rect{outer.left, inner.bottom, outer.right, outer.bottom});
  return out;
}

}  // namespace plat::gfx
