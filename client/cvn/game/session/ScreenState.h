// The shown state of an in-game screen and what it was last shown with, for the screens
// whose own layout and behaviour come later: showing and hiding them is already what the
// session and the tests see.
#pragma once

class ScreenState {
 public:
  bool IsVisible() const { return shown_; }

 protected:
  void SetShown(bool shown) { shown_ = shown; }

 private:
  bool shown_ = false;
};
