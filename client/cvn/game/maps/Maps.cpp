// The planet surface view as far as the game session uses it.
#include <algorithm>

#include "client/cvn/game/maps/PlanetTerrain.h"

void PlanetTerrain::ScrollMap(int32_t dx, int32_t dy) {
  if (!shown_) return;
  x_ = std::clamp(x_ + dx, 600 - width_, 300);
  y_ = std::clamp(y_ + dy, 600 - height_, 200);
}
