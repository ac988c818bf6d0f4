// The screen that joins two fleets; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormFleetJoin : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
