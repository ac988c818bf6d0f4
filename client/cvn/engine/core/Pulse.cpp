// The stopwatch, periodic pulses and their manager.
#include "client/cvn/engine/core/Pulse.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"

namespace Vorn {

namespace {
// Calls back registered objects at their own intervals, measured by a stopwatch that can be
// stopped and stepped. A pulse joins the process-wide list when constructed and leaves it when
// destroyed. TickAll walks that list, and each Update compares the pulse's own running time with
// its interval, restarts the stopwatch and calls OnTick with the scaled time. Nothing here takes a
// lock, so pulses must be created, ticked and destroyed on one thread.
constexpr float kIdleInterval = 0.00001f;
}

// ---- Timer --------------------------------------------------------------------------

float Timer::Command(int32_t command) {
  // The clock source is chosen at the first command and kept, since times from the two sources
  // cannot be mixed. A frequency of zero selects the millisecond fallback.
  if (!initialised_) {
    initialised_ = true;
    ticksPerSecond_ = static_cast<int64_t>(plat::clock().perfFrequency());
    usesPerfCounter_ = ticksPerSecond_ > 0;
  }
  return usesPerfCounter_ ? CounterCommand(command) : MillisCommand(command);
}

float Timer::CounterCommand(int32_t command) {
  // A non-zero stop time replaces the clock reading, which freezes all queries. Start needs the
  // real time to measure how long the stop lasted.
  if (stopTime_ != 0 && command != kTimerStart && command != kTimerGetAbsoluteTime)
    now_ = stopTime_;
  else
    now_ = static_cast<int64_t>(plat::clock().perfCounter());
  const double freq = static_cast<double>(ticksPerSecond_);
  switch (command) {
    case kTimerGetElapsedTime:
      elapsedTime_ = static_cast<double>(now_ - lastElapsedTime_) / freq;
      lastElapsedTime_ = now_;
      return static_cast<float>(elapsedTime_);
    case kTimerGetAbsoluteTime:
      absoluteTime_ = static_cast<double>(now_) / freq;
      return static_cast<float>(absoluteTime_);
    case kTimerReset:
      baseTime_ = now_;
      lastElapsedTime_ = now_;
      stopTime_ = 0;
      stopped_ = false;
      return 0;
    case kTimerStart:
      // Moves the base by the length of the stop. Stopped at 750 ms and started at 2750 ms, the
      // base moves by 2000 and the running time continues from 750. An advance of 100 ms in
      // between shortens the move to 1900, so it continues from 850.
      if (stopped_) baseTime_ += now_ - stopTime_;
      stopTime_ = 0;
      lastElapsedTime_ = now_;
      stopped_ = false;
      return 0;
    case kTimerStop:
      stopTime_ = now_;
      lastElapsedTime_ = now_;
      stopped_ = true;
      return 0;
    case kTimerAdvance:
      stopTime_ += ticksPerSecond_ / 10;
      return 0;
    case kTimerGetAppTime:
      return static_cast<float>(static_cast<double>(now_ - baseTime_) / freq);
    default:
      return -1.0f;
  }
}

float Timer::MillisCommand(int32_t command) {
  double now = stopSec_ != 0 && command != kTimerStart && command != kTimerGetAbsoluteTime
                   ? stopSec_
                   : plat::clock().millis() * 0.001;
  absoluteTime_ = now;
  switch (command) {
    case kTimerGetElapsedTime:
      elapsedTime_ = now - lastElapsedSec_;
      lastElapsedSec_ = now;
      return static_cast<float>(elapsedTime_);
    case kTimerGetAbsoluteTime:
      return static_cast<float>(now);
    case kTimerReset:
      baseSec_ = lastElapsedSec_ = now;
      stopSec_ = 0;
      stopped_ = false;
      return 0;
    case kTimerStart:
      if (stopped_) baseSec_ += now - stopSec_;
      stopSec_ = 0;
      lastElapsedSec_ = now;
      stopped_ = false;
      return 0;
    case kTimerStop:
      stopSec_ = lastElapsedSec_ = now;
      stopped_ = true;
      return 0;
    case kTimerAdvance:
      stopSec_ += 0.1;
      return 0;
    case kTimerGetAppTime:
      return static_cast<float>(now - baseSec_);
    default:
      return -1.0f;
  }
}

// ---- Pulse --------------------------------------------------------------------------

Pulse::Pulse() {
  GetPulseManager().Add(this);
}

Pulse::~Pulse() {
  Unregister();
}

void Pulse::Unregister() {
  GetPulseManager().Remove(this);
}

void Pulse::SetInterval(float seconds) {
  interval_ = seconds;
  // Start comes first to release a stopped timer. Reset alone would take the frozen stop time as
  // its base, and the first tick would come too early.
  timer_.Command(kTimerStart);
  timer_.Command(kTimerReset);
}

void Pulse::Update() {
  // Intervals around zero, of either sign, switch the pulse off. A clearly negative one such as -1
  // passes this test and is due at every update.
  if (std::fabs(interval_) <= kIdleInterval) return;
  float t = timer_.Command(kTimerGetAppTime);
  if (interval_ <= t) {
    // The restart must precede OnTick, which may delete this pulse; no member is touched
    // afterwards.
    timer_.Command(kTimerReset);
    OnTick(t * GetPulseManager().timeScale);
  }
}

// ---- PulseManager -------------------------------------------------------------------

PulseManager& GetPulseManager() {
  static PulseManager manager;
  return manager;
}

void PulseManager::Add(Pulse* pulse) {
  // Appending leaves the changed mark alone, so a pulse added during a walk is still reached in
  // that walk.
  if (!Contains(pulse)) pulses_.push_back(pulse);
}

void PulseManager::Remove(Pulse* pulse) {
  if (pulses_.empty()) return;
  auto it = std::find(pulses_.begin(), pulses_.end(), pulse);
  if (it == pulses_.end()) return;
  pulses_.erase(it);
  changed_ = true;
}

bool PulseManager::Contains(const Pulse* pulse) const {
  return std::find(pulses_.begin(), pulses_.end(), pulse) != pulses_.end();
}

void PulseManager::TickAll() {
  // A pulse removed during the walk (often the one ticking, closing its screen) ends
  // the walk, which starts again from the first pulse without touching the removed one.
  bool again = true;
  while (again) {
    again = false;
    changed_ = false;
    for (auto it = pulses_.begin(); it != pulses_.end(); ++it) {
      (*it)->Update();
      // Leaves before the iterator is advanced, because its element may be the erased one. Pulses
      // that ticked before the restart have a fresh stopwatch and are not due again, except those
      // with a negative interval, which tick once more.
      if (changed_) {
        again = true;
        break;
      }
    }
  }
}

}  // namespace Vorn
