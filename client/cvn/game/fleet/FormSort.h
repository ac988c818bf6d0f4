// The ranking lists; so far whether they are shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormSort : public ScreenState {
 public:
  void Show() { SetShown(true); }
  void Hide() { SetShown(false); }
};
