// The process clock: real or virtual.
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

namespace plat {

// Real time comes from the steady clock for intervals and the system clock for the time of day;
// virtual time comes from one microsecond counter. Both are reached through a single atomic
// pointer, which tests swap. A reference obtained before a swap still refers to the earlier clock.
uint64_t RealClock::perfCounter() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint32_t RealClock::millis() {
  // Wraps after about 49.7 days, so compare ticks by unsigned difference.
  return static_cast<uint32_t>(perfCounter() / 1000000ull);
}

void RealClock::sleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TimeOfDay RealClock::timeOfDay() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  return TimeOfDay{us / 1000000, static_cast<int32_t>(us % 1000000)};
}

VirtualClock::VirtualClock(int64_t startEpochSec) : startEpochSec_(startEpochSec) {}

TimeOfDay VirtualClock::timeOfDay() {
  // Loaded once, so that seconds and microseconds belong to the same instant.
  uint64_t us = micros_.load();
  return TimeOfDay{startEpochSec_ + static_cast<int64_t>(us / 1000000), static_cast<int32_t>(us % 1000000)};
}

namespace {
// Never destroyed: worker threads may still read the time while the process ends.
RealClock& realClock() {
  static RealClock* c = new RealClock;
  return *c;
}
std::atomic<Clock*>& current() {
  static std::atomic<Clock*> c{&realClock()};
  return c;
}
}  // namespace

Clock& clock() {
  return *current().load();
}

Clock* installClock(Clock* c) {
  // Null is replaced before the exchange, so clock() can dereference without a check.
  return current().exchange(c ? c : &realClock());
}

}  // namespace plat
