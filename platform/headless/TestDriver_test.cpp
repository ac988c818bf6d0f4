// Tests of the headless test driver: input reaches the queue in the forms a program
// sees, idle passes move virtual time and can end the loop.
#include "platform/headless/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys/Keys.h"

namespace plat {
namespace {

// Drives a window through TestDriver and checks the messages its procedure records. The fixture
// registers a class and creates the window, each test queues input and arms the quit, and Loop
// pumps until that quit arrives. Expectations are then read from the global record, which SetUp
// empties for the next test. Loop has no other way out, so a test must arm the quit before calling
// it.
std::vector<Msg> g_seen;

intptr_t Proc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  // Forwarding keeps the default handling, which the F10 test relies on for its system menu
  // request.
  return windows().defaultProc(win, code, wp, lp);
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    // Without kCsDblClks the driver would post a second quick press as an ordinary one.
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
  std::vector<uint32_t> Codes(uint32_t lo, uint32_t hi) {
    std::vector<uint32_t> c;
    for (const auto& m : g_seen)
      if (m.code >= lo && m.code <= hi) c.push_back(m.code);
    return c;
  }
  // Built with the fixture, before SetUp runs, so the reset in its constructor cannot erase the
  // class and window made there.
  TestDriver driver;
  WinId win = 0;
};

TEST_F(DriverTest, QuitAfterFramesRunsThatManyIdlePassesOnVirtualTime) {
  driver.setMsPerIdlePass(16);
  driver.quitAfterFrames(10);
  uint64_t t0 = driver.clock().perfCounter();
  EXPECT_EQ(Loop(), 10);
  // Ten passes of 16 ms make 160 ms, at 1000 counts per millisecond. The call that posts the quit
  // leaves the clock alone.
  EXPECT_EQ(driver.clock().perfCounter() - t0, 160000u);
}

TEST_F(DriverTest, TypingGoesThroughKeysAndTranslation) {
  driver.typeAscii("Hi!");
  // The idle hook runs when the queue is empty, so a limit of 0 still lets the queued input drain
  // before the loop ends.
  driver.quitAfterFrames(0);
  Loop();
  std::u16string chars;
  for (const auto& m : g_seen)
    if (m.code == kMsgChar) chars += static_cast<char16_t>(m.wParam);
  EXPECT_EQ(chars, u"Hi!");
}

TEST_F(DriverTest, AltAndF10ArriveAsSystemKeysAndPrintScreenOnlyAsKeyUp) {
  driver.tap(kScanF10);
  driver.key(kScanLAlt, true);
  driver.tap(kScanA);
  driver.key(kScanLAlt, false);
  driver.tap(kScanPrintScreen);
  driver.quitAfterFrames(0);
  Loop();
  std::vector<uint32_t> expected = {kMsgSysKeyDown, kMsgSysKeyUp,                // F10
                                    kMsgSysKeyDown,                              // Alt
                                    kMsgSysKeyDown, kMsgSysChar,  kMsgSysKeyUp,  // Alt+A
                                    kMsgSysKeyUp,                                // Alt
                                    kMsgKeyUp};                                  // Print Screen
  EXPECT_EQ(Codes(kMsgKeyDown, kMsgSysChar), expected);
  EXPECT_EQ(g_seen.back().wParam, static_cast<uintptr_t>(kVkSnapshot));
  EXPECT_EQ(windows().systemMenuRequests(), 1);  // F10 reached the default procedure
}

TEST_F(DriverTest, DoubleClickNeedsTheClassStyleTimeAndDistance) {
  driver.doubleClick(10, 10);
  driver.advanceMs(600);
  // The pair before this has been used up, so this press starts a new one.
  driver.click(10, 10);
  driver.click(30, 10);  // too far from the previous press
  driver.quitAfterFrames(0);
  Loop();
  std::vector<uint32_t> expected = {kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, kMsgLButtonUp,
                                    kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDown,   kMsgLButtonUp};
  EXPECT_EQ(Codes(kMsgLButtonDown, kMsgLButtonDblClk), expected);
}

TEST_F(DriverTest, HotKeyGoesToItsOwnerEvenWithoutTheForeground) {
  ASSERT_TRUE(windows().registerHotKey(win, 1, 0, kVkF2));
  // This queues its own kMsgNcActivate first, which is why the hot key is looked for at the end of
  // the record.
  driver.setForeground(false);
  EXPECT_EQ(windows().foreground(), 0u);
  driver.hotkeyF2();
  driver.quitAfterFrames(0);
  Loop();
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().code, static_cast<uint32_t>(kMsgHotKey));
  EXPECT_EQ(g_seen.back().wParam, 1u);
  EXPECT_EQ(static_cast<uint32_t>(g_seen.back().lParam) >> 16, static_cast<uint32_t>(kVkF2));
}

}  // namespace
}  // namespace plat
