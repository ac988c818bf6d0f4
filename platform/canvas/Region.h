// An area made of rectangles, as windows collect the parts of themselves that need
// painting. Rectangles that lie inside one already held are not added again.
#pragma once

#include <vector>

#include "platform/canvas/Bitmap.h"

namespace plat::gfx {

class Region {
 public:
  void add(const Rect& r);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  bool intersects(const Rect& r) const;
  bool contains(int32_t x, int32_t y) const;
  Rect bounds() const;
  const std::vector<Rect>& rects() const { return rects_; }

 private:
  std::vector<Rect> rects_;
};

// The window shape a skin gives: over rows [0, min(height, bitmap height)) and columns
// [0, min(width, bitmap width)), each run of pixels that are not the key colour as a
// rectangle one row high, moved by `offset`. Parts outside the bitmap are left out.
std::vector<Rect> colourKeyRuns(const Bitmap& bitmap, Colour key, int32_t width, int32_t height,
                                Point offset);
// `outer` without `inner` (inner lying within outer), as at most four rectangles: what
// combining the two by exclusive-or leaves.
std::vector<Rect> subtractNested(const Rect& outer, const Rect& inner);

}  // namespace plat::gfx
