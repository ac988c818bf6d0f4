// Tests of the stopwatch and of periodic pulses on the virtual clock.
#include "client/cvn/engine/core/Pulse.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Clock.h"

namespace Vorn {
namespace {

struct Ticker : Pulse {
  void OnTick(float elapsed) override {
    ticks.push_back(elapsed);
    if (onTick) onTick();
  }
  std::vector<float> ticks;
  std::function<void()> onTick;
};

class PulseTest : public ::testing::Test {
 protected:
  void TearDown() override { GetPulseManager().timeScale = 1.0f; }
  // Idle passes every `stepMs` for `totalMs`.
  void Run(int totalMs, int stepMs = 16) {
    for (int t = 0; t < totalMs; t += stepMs) {
      vc->advanceMs(stepMs);
      GetPulseManager().TickAll();
    }
  }
  plat::ScopedVirtualClock vc;
};

TEST_F(PulseTest, TimerCommandsFollowTheStopwatchRules) {
  Timer t;
  EXPECT_TRUE(t.IsStopped());
  t.Command(kTimerReset);
  vc->advanceMs(500);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAppTime), 0.5f);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetElapsedTime), 0.5f);
  vc->advanceMs(250);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetElapsedTime), 0.25f);

  // Stopped: time stands still for every query until started again.
  t.Command(kTimerStop);
  vc->advanceMs(1000);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAppTime), 0.75f);
  vc->advanceMs(1000);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAppTime), 0.75f);
  t.Command(kTimerAdvance);  // a stopped timer can be stepped by a tenth of a second
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAppTime), 0.85f);
  // Start shifts the base by the stopped time; the advanced step stays counted.
  t.Command(kTimerStart);
  vc->advanceMs(100);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAppTime), 0.95f);
  EXPECT_FLOAT_EQ(t.Command(kTimerGetAbsoluteTime), static_cast<float>(vc->perfCounter() / 1e6));
  EXPECT_FLOAT_EQ(t.Command(99), -1.0f);
}

TEST_F(PulseTest, OneSecondPulseTicksOncePerSecondWithJustOverOne) {
  Ticker p;
  p.SetInterval(1.0f);
  Run(5000);
  ASSERT_EQ(p.ticks.size(), 4u);  // due at 1.008 s, 2.016 s, ... with 16 ms steps
  for (float t : p.ticks) {
    EXPECT_GE(t, 1.0f);
    EXPECT_LT(t, 1.017f);
  }
}

TEST_F(PulseTest, TimeScaleScalesElapsedTimeButNotFrequency) {
  Ticker p;
  p.SetInterval(1.0f);
  GetPulseManager().timeScale = 2.0f;
  Run(3200);
  ASSERT_EQ(p.ticks.size(), 3u);
  for (float t : p.ticks) EXPECT_NEAR(t, 2.0f, 0.04f);
}

TEST_F(PulseTest, IdleAndNegativeIntervals) {
  struct Case {
    float interval;
    size_t ticksIn10Passes;
  } cases[] = {{0.0f, 0}, {0.000005f, 0}, {-0.000005f, 0}, {-1.0f, 10}, {0.05f, 2}};
  for (const auto& c : cases) {
    Ticker p;
    p.SetInterval(c.interval);
    Run(160);
    EXPECT_EQ(p.ticks.size(), c.ticksIn10Passes) << c.interval;
  }
}

TEST_F(PulseTest, PulseDeletingItselfRestartsTheWalkSafely) {
  auto* a = new Ticker;
  auto* doomed = new Ticker;
  Ticker c;
  a->SetInterval(0.1f);
  doomed->SetInterval(0.1f);
  c.SetInterval(0.1f);
  doomed->onTick = [&] { delete doomed; };
  vc->advanceMs(200);
  GetPulseManager().TickAll();
  // a ticked once (its restart found it not due again), c was reached after the restart.
  EXPECT_EQ(a->ticks.size(), 1u);
  EXPECT_EQ(c.ticks.size(), 1u);
  EXPECT_FALSE(GetPulseManager().Contains(doomed));
  delete a;
  EXPECT_FALSE(GetPulseManager().Contains(a));
}

TEST_F(PulseTest, PulseAddedDuringTheWalkIsUpdatedInTheSamePass) {
  Ticker a;
  std::unique_ptr<Ticker> late;
  a.SetInterval(-1.0f);
  a.onTick = [&] {
    if (!late) {
      late = std::make_unique<Ticker>();
      late->SetInterval(-1.0f);
    }
  };
  GetPulseManager().TickAll();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->ticks.size(), 1u);
}

}  // namespace
}  // namespace Vorn
