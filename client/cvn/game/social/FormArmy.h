// The own army window; so far the record it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormArmy : public ScreenState {
 public:
  void Show(const ArmyRecord& army) {
    army_ = army;
    SetShown(true);
  }
  const ArmyRecord& Army() const { return army_; }
  void Hide() { SetShown(false); }

 private:
  ArmyRecord army_{};
};
