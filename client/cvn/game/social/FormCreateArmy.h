// The army founding window; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormCreateArmy : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
