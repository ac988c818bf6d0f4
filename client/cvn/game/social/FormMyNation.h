// The own nation window with its vote window; so far the records they show.
#pragma once

#include <vector>

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

// The vote window: the candidates of a vote.
class FormVote : public ScreenState {
 public:
  void Show(const std::vector<MemberRecord>& candidates) {
    candidates_ = candidates;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  const std::vector<MemberRecord>& Candidates() const { return candidates_; }

 private:
  std::vector<MemberRecord> candidates_;
};

class FormMyNation : public ScreenState {
 public:
  void Show(const std::vector<NationRecord>& nations) {
    nations_ = nations;
    SetShown(true);
  }
  // Hides the window and its vote window.
  void Hide() {
    vote_.Hide();
    SetShown(false);
  }
  FormVote& Vote() { return vote_; }
  const std::vector<NationRecord>& Nations() const { return nations_; }

 private:
  std::vector<NationRecord> nations_;
  FormVote vote_;
};
