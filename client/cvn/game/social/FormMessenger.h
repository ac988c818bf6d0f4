// The friends and mails window; so far whether it is shown.
#pragma once

#include "client/cvn/game/session/ScreenState.h"

class FormMessenger : public ScreenState {
 public:
  void Show() { SetShown(true); }
  void Hide() { SetShown(false); }
};
