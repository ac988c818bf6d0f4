// The test driver.
#include "platform/testing/TestDriver.h"

namespace plat {

// Runs on the window model's idle hook: a pass moves virtual time, then calls back, or at the
// limit posts one quit instead.
TestDriver::TestDriver() {
  windows().reset();
  windows().setIdleHook([this] { idle(); });
}

TestDriver::~TestDriver() {
  windows().reset();
}

void TestDriver::idle() {
  if (quitAfter_ >= 0 && passes_ >= quitAfter_) {
    quitAfter_ = -1;
    windows().postQuit(0);
    return;
  }
  ++passes_;
  if (msPerPass_) clock_->advanceMs(msPerPass_);
  if (onIdle_) onIdle_(passes_);
}

}  // namespace plat
