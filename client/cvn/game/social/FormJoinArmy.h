// The armies the player may join; so far the records it shows.
#pragma once

#include <vector>
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormJoinArmy : public ScreenState {
 public:
  void Show(const std::vector<ArmyRecord>& records) {
    records_ = records;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  const std::vector<ArmyRecord>& Records() const { return records_; }

 private:
  std::vector<ArmyRecord> records_;
};
