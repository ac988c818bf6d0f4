// The army's member list; so far the records it shows.
#pragma once

#include <vector>
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormArmyMembers : public ScreenState {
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
