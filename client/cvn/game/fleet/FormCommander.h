// The commander screen; so far its page and whether it is shown.
#pragma once

#include <cstdint>
#include "client/cvn/game/session/ScreenState.h"

class FormCommander : public ScreenState {
 public:
  // Shows the page (-1: the first, or the page shown before).
  void Show(int32_t page) {
    if (page >= 0) page_ = page;
    SetShown(true);
  }
  int32_t CurrentPage() const { return page_; }
  void Hide() { SetShown(false); }

 private:
  int32_t page_ = 0;
};
