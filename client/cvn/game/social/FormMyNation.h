// The own nation window with its vote window; so far the records they show.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

// The vote window: the candidates of a vote.
class FormVote : public RecordListScreen<MemberRecord> {};

class FormMyNation : public RecordListScreen<NationRecord> {
 public:
  // Hides the window and its vote window.
  void Hide() {
    vote_.Hide();
    RecordListScreen::Hide();
  }
  FormVote& Vote() { return vote_; }

 private:
  FormVote vote_;
};
