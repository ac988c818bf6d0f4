// The planet surface view: so far whether it is open and its scroll position.
#pragma once

#include <cstdint>

class PlanetTerrain {
 public:
  bool IsShown() const { return shown_; }
  void Close() { shown_ = false; }
  // Scrolls the open view, x kept in [600 - width, 300] and y in [600 - height, 200].
  void ScrollMap(int32_t dx, int32_t dy);

 private:
  bool shown_ = false;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};
