// The fleet screen; so far the planets and the fleet it was opened for.
#pragma once

#include <vector>
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/WorldRecords.h"

class FormFleet : public ScreenState {
 public:
  // Opens the fleet, or a new, empty one when there is none.
  void Show(const std::vector<PlanetRecord>& planets, const FleetRecord* fleet) {
    planets_ = planets;
    newFleet_ = fleet == nullptr;
    SetShown(true);
  }
  bool IsNewFleet() const { return newFleet_; }
  void Hide() { SetShown(false); }

 private:
  std::vector<PlanetRecord> planets_;
  bool newFleet_ = false;
};
