// Tests of the test driver: idle passes move virtual time and can end the loop.
#include "platform/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace plat {
namespace {

// Runs a message loop over the window model with the test driver behind it, checking that idle
// passes are counted, move virtual time and can inject input. The fixture makes one window whose
// procedure notes its messages in g_seen. A test configures the driver first and then calls Loop,
// because the pass limit is what posts the quit that ends it.
std::vector<Msg> g_seen;

intptr_t Proc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  return windows().defaultProc(win, code, wp, lp);
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    windows().registerClass(WindowClass{u"D", kCsDblClks, Proc, 0, false});
    CreateParams p;
    p.className = u"D";
    p.style = kWsOverlappedWindow;
    p.width = 800;
    p.height = 600;
    win = windows().create(p);
  }
  // Runs a main loop; returns the number of idle passes before the quit.
  int Loop() {
    Msg m;
    int idle = 0;
    for (;;) {
      if (windows().peek(m, true)) {
        if (m.code == kMsgQuit) return idle;
        windows().translate(m);
        windows().dispatch(m);
      } else {
        ++idle;
      }
    }
  }
  // As a member it is built before SetUp runs. Its constructor resets the window model, so the
  // window has to be created after it.
  TestDriver driver;
  WinId win = 0;
};

TEST_F(DriverTest, QuitAfterFramesRunsThatManyIdlePassesOnVirtualTime) {
  driver.setMsPerIdlePass(16);
  driver.quitAfterFrames(10);
  uint64_t t0 = driver.clock().perfCounter();
  EXPECT_EQ(Loop(), 10);
  // Ten passes of 16 ms are 160 ms, at 1000 counts per millisecond.
  EXPECT_EQ(driver.clock().perfCounter() - t0, 160000u);
}

TEST_F(DriverTest, IdleCallbackSeesEachPassAndInputPostedThereIsPumped) {
  std::vector<int> passes;
  driver.onIdle([&](int pass) {
    passes.push_back(pass);
    if (pass == 2) driver.typeAscii("x");
  });
  driver.quitAfterFrames(3);
  Loop();
  EXPECT_EQ(passes, (std::vector<int>{1, 2, 3}));
  int chars = 0;
  for (const auto& m : g_seen) chars += m.code == kMsgChar && m.wParam == 'x';
  EXPECT_EQ(chars, 1);
}

}  // namespace
}  // namespace plat
