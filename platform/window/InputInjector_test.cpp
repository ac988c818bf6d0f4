// Tests of input injection: keys, text, mouse and the hot key reach the queue in the
// forms a program sees.
#include "platform/window/InputInjector.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"

namespace plat {
namespace {

// Checks which messages a window procedure receives for injected input. The fixture creates one
// window whose procedure logs a message and hands it to the default procedure; the tests inject
// input, pump the queue and compare the log or the input-method context. The log and the window
// system are shared by the whole process, so both are cleared before a test starts.
std::vector<Msg> g_seen;

intptr_t Proc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  return windows().defaultProc(win, code, wp, lp);
}

class InjectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    // Comes before registerClass(), which refuses a name that is still taken.
    windows().reset();
    windows().registerClass(WindowClass{u"D", kCsDblClks, Proc, 0, false});
    CreateParams p;
    p.className = u"D";
    p.style = kWsOverlappedWindow;
    p.width = 800;
    p.height = 600;
    // As the first top-level window it becomes the foreground window, which is how an injector
    // without a target reaches it.
    win = windows().create(p);
  }
  void TearDown() override { windows().reset(); }
  // Pumps the queue until it is empty.
  void Loop() {
    Msg m;
    while (windows().peek(m, true)) {
      // Translation comes before dispatch, yet the character is still handled after its key-down:
      // it waits at the front of the queue.
      windows().translate(m);
      windows().dispatch(m);
    }
  }
  std::vector<uint32_t> Codes(uint32_t lo, uint32_t hi) {
    std::vector<uint32_t> c;
    for (const auto& m : g_seen)
      if (m.code >= lo && m.code <= hi) c.push_back(m.code);
    return c;
  }
  ScopedVirtualClock clock;
  InputInjector input;
  WinId win = 0;
};

TEST_F(InjectorTest, TypingGoesThroughKeysAndTranslation) {
  // Mixes characters with and without Shift, so a Shift released too late or too early would
  // change the text.
  input.typeAscii("Hi!");
  Loop();
  std::u16string chars;
  for (const auto& m : g_seen)
    if (m.code == kMsgChar) chars += static_cast<char16_t>(m.wParam);
  EXPECT_EQ(chars, u"Hi!");
}

TEST_F(InjectorTest, AltAndF10ArriveAsSystemKeysAndPrintScreenOnlyAsKeyUp) {
  input.tap(kScanF10);
  input.key(kScanLAlt, true);
  input.tap(kScanA);
  input.key(kScanLAlt, false);
  input.tap(kScanPrintScreen);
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

TEST_F(InjectorTest, DoubleClickNeedsTheClassStyleTimeAndDistance) {
  input.doubleClick(10, 10);
  clock->advanceMs(600);
  // The second press ended a pair, so this one starts anew. The next follows at once but 20 pixels
  // away, beyond the limit of 4, and is single too.
  input.click(10, 10);
  input.click(30, 10);  // too far from the previous press
  Loop();
  std::vector<uint32_t> expected = {kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, kMsgLButtonUp,
                                    kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDown,   kMsgLButtonUp};
  EXPECT_EQ(Codes(kMsgLButtonDown, kMsgLButtonDblClk), expected);
}

TEST_F(InjectorTest, HotKeyGoesToItsOwnerEvenWithoutTheForeground) {
  ASSERT_TRUE(windows().registerHotKey(win, 1, 0, kVkF2));
  // Leaves no foreground window, so the hot key can arrive only through its registration.
  input.setForeground(false);
  EXPECT_EQ(windows().foreground(), 0u);
  input.hotkeyF2();
  Loop();
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().code, static_cast<uint32_t>(kMsgHotKey));
  EXPECT_EQ(g_seen.back().wParam, 1u);
  EXPECT_EQ(static_cast<uint32_t>(g_seen.back().lParam) >> 16, static_cast<uint32_t>(kVkF2));
}

TEST_F(InjectorTest, ScriptedCompositionReachesTheContextAsEachMessageIsTaken) {
  input.imeStart();
  input.imeCompose(u"xing");
  input.imeCompose(u"星");
  input.imeResult(u"星系");
  input.imeEnd();
  struct Seen {
    uint32_t code;
    std::u16string composition, result;
  };
  std::vector<Seen> seen;
  Msg m;
  // Loop() would not do here: the context has to be read after peek() has filled it and before
  // dispatch() lets the default procedure empty the result.
  while (windows().peek(m, true)) {
    const ImeContext& ime = windows().imeContext(win);
    seen.push_back({m.code, ime.composition, ime.result});
    windows().dispatch(m);
  }
  // Five messages were injected. The two characters are posted while the result is dispatched,
  // when the end message is already queued, so they come after it.
  ASSERT_EQ(seen.size(), 7u);  // the unhandled result also became two characters
  EXPECT_EQ(seen[0].code, static_cast<uint32_t>(kMsgImeStartComposition));
  EXPECT_EQ(seen[1].composition, u"xing");
  EXPECT_EQ(seen[2].composition, u"星");
  EXPECT_EQ(seen[3].result, u"星系");
  EXPECT_EQ(seen[3].composition, u"");  // the result replaces the composition
  EXPECT_EQ(seen[4].code, static_cast<uint32_t>(kMsgImeEndComposition));
  EXPECT_EQ(seen[5].code, static_cast<uint32_t>(kMsgChar));
  EXPECT_EQ(seen[5].result, u"");  // the default procedure took it
}

}  // namespace
}  // namespace plat
