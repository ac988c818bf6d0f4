// The ship count input of the fleet screens; so far what it was opened with (the design,
// the most ships the planet's stock pays for and the planet) and whether it is shown.
#pragma once

#include <cstdint>

#include "client/cvn/game/session/ScreenState.h"

class FormShipInput : public ScreenState {
 public:
  void Show(uint32_t designId, int32_t maximum, uint32_t planetId) {
    designId_ = designId;
    maximum_ = maximum;
    planetId_ = planetId;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  uint32_t DesignId() const { return designId_; }
  int32_t Maximum() const { return maximum_; }
  uint32_t PlanetId() const { return planetId_; }

 private:
  uint32_t designId_ = 0;
  int32_t maximum_ = 0;
  uint32_t planetId_ = 0;
};
