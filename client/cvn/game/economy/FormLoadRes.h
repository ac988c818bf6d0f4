// The loading screen of a fleet's cargo; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormLoadRes : public ScreenState {
 public:
  void Hide() { SetShown(false); }
};
