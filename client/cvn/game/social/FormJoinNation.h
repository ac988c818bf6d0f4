// The nations the player may join; so far the records it shows.
#pragma once

#include <cstdint>
#include <vector>
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormJoinNation : public ScreenState {
 public:
  void Show(const std::vector<NationRecord>& records, int32_t /*selected*/) {
    records_ = records;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  const std::vector<NationRecord>& Records() const { return records_; }

 private:
  std::vector<NationRecord> records_;
};
