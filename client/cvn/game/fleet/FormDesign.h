// The ship design screen; so far its page, its pending request and whether it is shown.
#pragma once

#include <cstdint>
#include "client/cvn/game/session/ScreenState.h"

class FormDesign : public ScreenState {
 public:
  // Shows the page (-1: the page shown before) and ends a pending "Show Design" request.
  void Show(int32_t page) {
    if (page >= 0) page_ = page;
    pending_ = false;
    SetShown(true);
  }
  int32_t CurrentPage() const { return page_; }
  bool IsPending() const { return pending_; }
  void SetPending() { pending_ = true; }
  void Hide() { SetShown(false); }

 private:
  int32_t page_ = 0;
  bool pending_ = false;
};
