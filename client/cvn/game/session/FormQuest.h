// The quest window; so far the quests it was given and whether it is shown.
#pragma once

#include <vector>

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/RoundRecords.h"

class FormQuest : public ScreenState {
 public:
  void SetQuests(const std::vector<QuestRecord>& quests) { quests_ = quests; }
  const std::vector<QuestRecord>& Quests() const { return quests_; }
  void Show() { SetShown(true); }
  void Hide() { SetShown(false); }

 private:
  std::vector<QuestRecord> quests_;
};
