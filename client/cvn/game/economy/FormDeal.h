// The trade window between two fleets; so far whether it is open.
#pragma once

#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/CommandCodes.h"

class FormDeal : public ScreenState {
 public:
  // Removes the window when it is open and tells the server the trade ended.
  void Close() {
    if (!IsVisible()) return;
    SetShown(false);
    SendGameInt(cmd::kTradeCancel, 0);
  }
};
