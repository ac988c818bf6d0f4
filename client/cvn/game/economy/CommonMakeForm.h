// The construction screen (buildings, demolition, research, nation research, ship
// production); so far its mode, its list position and whether it is shown.
#pragma once

#include <cstdint>
#include "client/cvn/game/session/ScreenState.h"

class CommonMakeForm : public ScreenState {
 public:
  enum Mode : int32_t { kBuildings = 1, kDemolition = 2, kResearch = 3, kNationResearch = 4, kShips = 5 };
  void Show() { SetShown(true); }
  int32_t GetMode() const { return mode_; }
  int32_t GetListScrollPos() const { return scroll_; }
  void ScrollList(int32_t delta) { scroll_ += delta; }
  // Fills the screen with the research list (mode 3) / nation research list (mode 4) and
  // shows it from the top.
  void ShowResearchList() { ShowList(kResearch); }
  void ShowNationResearchList() { ShowList(kNationResearch); }
  void Hide() { SetShown(false); }

 private:
  void ShowList(int32_t mode) {
    mode_ = mode;
    scroll_ = 0;
    SetShown(true);
  }
  int32_t mode_ = kBuildings;
  int32_t scroll_ = 0;
};
