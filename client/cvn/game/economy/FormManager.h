// The planet and fleet managers; so far the requests of their lists.
#pragma once

#include <cstdint>

#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/CommandCodes.h"

class FormManager : public ScreenState {
 public:
  enum List : int32_t { kPlanets = 1, kFleets = 2 };
  // Asks the server for the planets (command 82) or the fleets (command 86); the answer
  // opens the manager.
  void RequestList(int32_t kind) {
    if (kind == kPlanets) SendGameInt(cmd::kRequestPlanets, 0);
    if (kind == kFleets) SendGameInt(cmd::kRequestFleets, 0);
  }
  void Hide() { SetShown(false); }
};
