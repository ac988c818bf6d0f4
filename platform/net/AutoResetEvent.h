// An automatic-reset event: set wakes one waiter and clears itself as that waiter
// leaves. Used by worker threads that sleep between rounds and are woken to stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySet) : set_(initiallySet) {}

  void set() {
    {
      std::lock_guard<std::mutex> lock(m_);
      set_ = true;
    }
    cv_.notify_one();
  }

  // Waits until set, at most `ms` milliseconds (negative: no limit). True when it was
  // set; the event is then clear again.
  bool wait(int ms) {
    std::unique_lock<std::mutex> lock(m_);
    if (ms < 0) {
      cv_.wait(lock, [this] { return set_; });
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; })) {
      return false;
    }
    set_ = false;
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_;
};

}  // namespace plat
