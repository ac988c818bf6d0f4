// The system window (settings, activities, log-out); so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormSystem : public ScreenState {
 public:
  // Shows the window, or refreshes it when it is shown.
  void Show() { SetShown(true); }
  void Hide() { SetShown(false); }
};
