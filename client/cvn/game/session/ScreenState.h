// The shown state of an in-game screen and what it was last shown with, for the screens
// whose own layout and behaviour come later: showing and hiding them is already what the
// session and the tests see.
#pragma once

#include <vector>

class ScreenState {
 public:
  bool IsVisible() const { return shown_; }

 protected:
  void SetShown(bool shown) { shown_ = shown; }

 private:
  bool shown_ = false;
};

// A screen that shows a list of records: what it was last shown with.
template <typename R>
class RecordListScreen : public ScreenState {
 public:
  void Show(const std::vector<R>& records) {
    records_ = records;
    SetShown(true);
  }
  void Hide() { SetShown(false); }
  const std::vector<R>& Records() const { return records_; }

 private:
  std::vector<R> records_;
};
