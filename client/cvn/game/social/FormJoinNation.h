// The nations the player may join; so far the records it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormJoinNation : public RecordListScreen<NationRecord> {
 public:
  // The nations, with the one selected at first (0: none).
  void Show(const std::vector<NationRecord>& nations, int32_t /*selected*/) {
    RecordListScreen::Show(nations);
  }
};
