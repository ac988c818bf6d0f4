// Time for the whole process: performance counter, millisecond ticks, sleeping and the
// time of day. One clock serves the process; tests install a VirtualClock whose time
// moves only when told to (or when the program sleeps or presents a frame).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace plat {

struct TimeOfDay {
  int64_t sec = 0;   // seconds since 1970-01-01 UTC
  int32_t usec = 0;  // microseconds within the second
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t perfCounter() = 0;
  virtual uint64_t perfFrequency() = 0;
  virtual uint32_t millis() = 0;  // milliseconds since an arbitrary start, wrapping
  virtual void sleepMs(uint32_t ms) = 0;
  virtual TimeOfDay timeOfDay() = 0;
};

// The real clock: steady counter in nanoseconds, wall time from the system.
class RealClock final : public Clock {
 public:
  uint64_t perfCounter() override;
  uint64_t perfFrequency() override { return 1000000000ull; }
  uint32_t millis() override;
  void sleepMs(uint32_t ms) override;
  TimeOfDay timeOfDay() override;
};

// A clock that moves only when advanced. Sleeping advances it by the slept time.
// Thread-safe; the counter runs in microseconds.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t startEpochSec = 1767225600 /* 2026-01-01 */);
  uint64_t perfCounter() override { return micros_.load(); }
  uint64_t perfFrequency() override { return 1000000ull; }
  uint32_t millis() override { return static_cast<uint32_t>(micros_.load() / 1000); }
  void sleepMs(uint32_t ms) override { advanceMs(ms); }
  TimeOfDay timeOfDay() override;
  void advanceMs(uint64_t ms) { micros_ += ms * 1000; }
  void advanceUs(uint64_t us) { micros_ += us; }

 private:
  int64_t startEpochSec_;
  std::atomic<uint64_t> micros_{0};
};

// The clock of the process (the real one unless a test installed another).
Clock& clock();

// Installs a clock for the process and returns the previous one; nullptr restores the
// real clock. The caller keeps ownership of the installed clock.
Clock* installClock(Clock* c);

// Installs a VirtualClock for the lifetime of this object (tests).
class ScopedVirtualClock {
 public:
  ScopedVirtualClock() : prev_(installClock(&clock_)) {}
  ~ScopedVirtualClock() { installClock(prev_); }
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
  Clock* prev_;
};

}  // namespace plat
