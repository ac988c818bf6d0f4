// The edge arrow of the maps, which points at a place outside the view; so far built and
// idle.
#pragma once

class Arrow {
 public:
  void Build() { built_ = true; }
  // Hides the arrow and marks it idle.
  void Hide() { idle_ = true; }
  bool IsIdle() const { return idle_; }

 private:
  bool built_ = false;
  bool idle_ = true;
};
