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

}  // namespace plat::gfx
