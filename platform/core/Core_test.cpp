// Tests of the platform core: configuration, clocks, exit trap, UTF conversion.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Process.h"
#include "platform/core/Utf.h"

namespace plat {
namespace {

// Checks the core services through their public functions. Clock, exit trap, debug sink and
// configuration are state of the whole process, so each test that changes one puts it back before
// it ends.
TEST(Utf, RoundTripsBmpAndSupplementaryText) {
  std::u16string wide = u"Corvane 星系 \U0001F680";
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(wide)), wide);
  EXPECT_EQ(utf16ToUtf8(u"星"), "\xE6\x98\x9F");
}

TEST(Utf, InvalidBytesBecomeReplacementCharacters) {
  // Each rejected byte yields its own U+FFFD, because decoding resumes one byte further on; the
  // four bytes past U+10FFFF therefore give four.
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xE6\x98", u"\uFFFD\uFFFD"},                      // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Clock, VirtualClockMovesOnlyWhenAdvancedOrSleeping) {
  ScopedVirtualClock vc;
  uint64_t t0 = clock().perfCounter();
  EXPECT_EQ(clock().perfCounter(), t0);
  clock().sleepMs(30);
  // The virtual counter runs in microseconds, so 30 ms are 30000 counts.
  EXPECT_EQ(clock().perfCounter() - t0, 30000u);
  vc->advanceMs(1000);
  // 30 ms slept plus 1000 ms advanced; the time of day thus moves by one whole second.
  EXPECT_EQ(clock().millis(), 1030u);
  EXPECT_EQ(clock().timeOfDay().sec, 1767225600 + 1);
}

TEST(Clock, RealClockIsRestoredAfterScope) {
  Clock* before = &clock();
  {
    ScopedVirtualClock vc;
    EXPECT_NE(&clock(), before);
  }
  EXPECT_EQ(&clock(), before);
}

TEST(Process, ExitTrapTurnsExitIntoException) {
  ExitTrap trap;
  try {
    exitProcess(-1);
    FAIL() << "exitProcess returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, -1);
  }
}

TEST(Process, DebugOutGoesToTheSink) {
  std::u16string seen;
  setDebugSink([&](std::u16string_view t) { seen += t; });
  debugOut(u"ovk ok\n");
  // The sink refers to the local string and must be gone before that string is.
  setDebugSink(nullptr);
  EXPECT_EQ(seen, u"ovk ok\n");
}

TEST(Config, EnvironmentSelectsCodePageAndScreen) {
  setenv("CVN_ANSI_CP", "936", 1);
  setenv("CVN_SCREEN", "1024x768", 1);
  // The environment is otherwise read only once, so new values need this call.
  resetConfig();
  EXPECT_EQ(config().ansiCodePage, 936);
  EXPECT_EQ(config().screenW, 1024);
  unsetenv("CVN_ANSI_CP");
  unsetenv("CVN_SCREEN");
  // Rereads after the variables are removed, so that later tests see no trace of them.
  resetConfig();
  EXPECT_EQ(config().ansiCodePage, 65001);
}

}  // namespace
}  // namespace plat
