// The planet window; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormPlanet : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
