// Areas of rectangles.
#include "platform/canvas/Region.h"

#include <algorithm>

namespace plat::gfx {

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
  Rect b;
  for (const Rect& r : rects_) b = unite(b, r);
  return b;
}

}  // namespace plat::gfx
