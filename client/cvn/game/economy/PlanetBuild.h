// The building choice of the planet view; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class PlanetBuild : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
