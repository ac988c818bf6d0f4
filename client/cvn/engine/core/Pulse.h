// Periodic ticks: objects derived from Vorn::Pulse carry a stopwatch and an interval in
// seconds; the process-wide PulseManager walks every live pulse once per idle pass of
// the main loop and tells each due one how much time has passed, times a global time
// scale. Timer is the stopwatch, also used elsewhere in the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

namespace Vorn {

enum TimerCommand : int32_t {
  kTimerReset = 0,
  kTimerStart = 1,
  kTimerStop = 2,
  kTimerAdvance = 3,
  kTimerGetAbsoluteTime = 4,
  kTimerGetAppTime = 5,  // running time since the base time
  kTimerGetElapsedTime = 6,
};

// A stopwatch on the performance counter of the platform clock. While a stop time is
// set, time stands still for every command except start and absolute.
class Timer {
 public:
  float Command(int32_t command);
  bool IsStopped() const { return stopped_; }

 private:
  float CounterCommand(int32_t command);
  float MillisCommand(int32_t command);

  bool initialised_ = false;
  bool usesPerfCounter_ = false;
  bool stopped_ = true;
  int64_t ticksPerSecond_ = 0;
  int64_t stopTime_ = 0, lastElapsedTime_ = 0, baseTime_ = 0;
  double absoluteTime_ = 0, elapsedTime_ = 0;
  int64_t now_ = 0;
  // Fallback without a performance counter: the same quantities in seconds.
  double lastElapsedSec_ = 0, baseSec_ = 0, stopSec_ = 0;
};

class Pulse {
 public:
  Pulse();
  virtual ~Pulse();
  Pulse(const Pulse&) = delete;
  Pulse& operator=(const Pulse&) = delete;

  virtual void Unregister();
  virtual void SetInterval(float seconds);
  virtual void Update();
  virtual void OnTick(float elapsedSeconds) = 0;

  float Interval() const { return interval_; }
  Timer& GetTimer() { return timer_; }

 private:
  Timer timer_;
  float interval_ = 0;
};

class PulseManager {
 public:
  void Add(Pulse* pulse);
  void Remove(Pulse* pulse);
  void TickAll();
  bool Contains(const Pulse* pulse) const;
  size_t Count() const { return pulses_.size(); }

  float timeScale = 1.0f;  // multiplies the elapsed time handed to OnTick

 private:
  bool changed_ = false;
  std::list<Pulse*> pulses_;
};

// The process-wide manager, created on first use.
PulseManager& GetPulseManager();

}  // namespace Vorn
