// The army's join requests; so far the records it shows.
#pragma once

#include <vector>
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormArmyRequest : public ScreenState {
 public:
  void Show(const std::vector<MemberRecord>& records) {
    records_ = records;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  const std::vector<MemberRecord>& Records() const { return records_; }

 private:
  std::vector<MemberRecord> records_;
};
