// The test driver: input injection for tests on a virtual clock. It resets the window
// model, installs a virtual clock for its lifetime and runs as the model's idle hook:
// each idle pass can move virtual time, run a test's callback and, after a number of
// passes, post the quit message that ends a program's main loop.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Clock.h"
#include "platform/window/InputInjector.h"

namespace plat {

class TestDriver : public InputInjector {
 public:
  TestDriver();
  ~TestDriver();

  VirtualClock& clock() { return *clock_; }
  void advanceMs(uint32_t ms) { clock_->advanceMs(ms); }

  // Idle passes: each pass moves the virtual clock by msPerPass; after n passes the
  // next empty queue yields the quit message (code 0). onIdle runs at every pass.
  void setMsPerIdlePass(uint32_t ms) { msPerPass_ = ms; }
  void quitAfterFrames(int n) { quitAfter_ = n; }
  void onIdle(std::function<void(int pass)> fn) { onIdle_ = std::move(fn); }
  int idlePasses() const { return passes_; }

 private:
  void idle();

  ScopedVirtualClock clock_;
  uint32_t msPerPass_ = 0;
  int quitAfter_ = -1;
  int passes_ = 0;
  std::function<void(int)> onIdle_;
};

}  // namespace plat
