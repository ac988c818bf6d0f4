// The planet trade window; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormPlanetTrade : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
