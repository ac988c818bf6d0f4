// Tests of the window model's child windows: tree navigation, text through the window
// procedure, enabling, focus messages, routing of mouse and key input to children,
// mouse tracking, timers and waiting on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"

namespace plat {
namespace {

// Checks how the window model treats a tree of windows, using one visible pop-up, top, and
// children that the tests add with Child. The window procedures share g_seen: what they do not
// answer themselves is recorded there and passed to the default procedure. Pump delivers waiting
// messages and Seen picks out those with one code. Time is virtual, so hover and timer tests
// advance the clock themselves, and waiting moves it without a real delay.
std::vector<Msg> g_seen;

// The special procedures below end in this one, so g_seen lacks just the messages they answer
// themselves.
intptr_t Proc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  return windows().defaultProc(win, code, wp, lp);
}

// A child that lets clicks through, like a group box.
intptr_t TransparentProc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  // Makes the model look further at what lies beneath this window, so the pointer reaches a
  // sibling or the parent.
  if (code == kMsgNcHitTest) return kHtTransparent;
  return Proc(win, code, wp, lp);
}

// A window that keeps its text to itself and answers with a formatted one.
intptr_t FormattingProc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  static const std::u16string shown = u"42%";
  switch (code) {
    // Reports success without storing anything, so the title kept by the model stays empty.
    case kMsgSetText:
      return 1;
    case kMsgGetTextLength:
      return intptr_t(shown.size());
    case kMsgGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lp);
      // wp is the buffer size with room for the terminator. With 4, all three characters are
      // copied and the zero goes to index 3; with 2, only the 4 of 42% fits. The returned count
      // leaves the terminator out.
      const size_t n = std::min<size_t>(shown.size(), wp - 1);
      std::copy_n(shown.data(), n, buffer);
      buffer[n] = 0;
      return intptr_t(n);
    }
  }
  return Proc(win, code, wp, lp);
}

class WindowTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows().reset();
    g_seen.clear();
    windows().registerClass(WindowClass{u"W", 0, Proc, 0, false});
    windows().registerClass(WindowClass{u"Glass", 0, TransparentProc, 0, false});
    windows().registerClass(WindowClass{u"Fmt", 0, FormattingProc, 0, false});
    CreateParams p;
    p.className = u"W";
    // A pop-up without a frame has its client origin at its window origin. It is visible from the
    // start, so visible children can be hit without a call to show.
    p.style = kWsPopup | kWsVisible;
    // A position away from zero keeps client and screen coordinates apart, so mixing them up shows
    // in the results.
    p.x = 100;
    p.y = 50;
    p.width = 300;
    p.height = 200;
    top = windows().create(p);
  }
  void TearDown() override { windows().reset(); }

  WinId Child(int id, int x, int y, int w, int h, const char16_t* cls = u"W", uint32_t extra = 0,
              WinId parent = 0) {
    CreateParams p;
    p.className = cls;
    p.style = kWsChild | kWsVisible | extra;
    // Parent 0 stands for top, because a default argument cannot name a member of the object.
    p.parent = parent ? parent : top;
    p.controlId = id;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    return windows().create(p);
  }
  // Filters the list as it stands now and returns a copy, so it has to be called again after
  // further pumping.
  std::vector<Msg> Seen(uint32_t code) {
    std::vector<Msg> out;
    for (const Msg& m : g_seen)
      if (m.code == code) out.push_back(m);
    return out;
  }
  // Dispatches without translating, so key messages would make no characters here.
  void Pump() {
    Msg m;
    while (windows().peek(m, true)) windows().dispatch(m);
  }

  // As a member it is in place before SetUp creates the first window and stays until after the
  // reset in TearDown.
  ScopedVirtualClock clock;
  WinId top = 0;
};

TEST_F(WindowTreeTest, ChildrenKeepCreationOrderAndAreFoundById) {
  WinId a = Child(10, 0, 0, 10, 10), b = Child(11, 0, 0, 10, 10), c = Child(12, 0, 0, 10, 10);
  // Sits inside b, which lets the checks below tell direct children from deeper ones.
  WinId inner = Child(13, 0, 0, 5, 5, u"W", 0, b);
  EXPECT_EQ(windows().children(top), (std::vector<WinId>{a, b, c}));
  EXPECT_EQ(windows().firstChild(top), a);
  EXPECT_EQ(windows().nextSibling(a), b);
  EXPECT_EQ(windows().nextSibling(b), c);  // the grandchild is no sibling
  EXPECT_EQ(windows().nextSibling(c), 0u);
  EXPECT_EQ(windows().prevSibling(c), b);
  EXPECT_EQ(windows().prevSibling(a), 0u);
  EXPECT_EQ(windows().childById(top, 12), c);
  // The search by id covers direct children only; 13 belongs to b.
  EXPECT_EQ(windows().childById(top, 13), 0u);
  EXPECT_EQ(windows().topLevel(inner), top);
  EXPECT_TRUE(windows().isSelfOrDescendant(top, inner));
  EXPECT_FALSE(windows().isSelfOrDescendant(a, inner));
  // inner and b both lie at 0,0 in their parents, so only the position of top counts: 1 + 100 and
  // 2 + 50.
  EXPECT_EQ(windows().clientToScreen(inner, Point{1, 2}), (Point{101, 52}));
}

intptr_t RefusingProc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  // Answering -1 to the creation message refuses the window. The message is not recorded, since
  // Proc is not reached.
  if (code == kMsgCreate) return -1;
  return Proc(win, code, wp, lp);
}

TEST_F(WindowTreeTest, CreationIsAnnouncedAndMayBeRefused) {
  // Removes the messages from creating top, so that index 0 belongs to the new child.
  g_seen.clear();
  WinId w = Child(5, 1, 2, 3, 4);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0].code, uint32_t(kMsgCreate));
  EXPECT_EQ(windows().controlId(w), 5);
  windows().registerClass(WindowClass{u"No", 0, RefusingProc, 0, false});
  EXPECT_EQ(Child(6, 0, 0, 1, 1, u"No"), 0u);
  // A refused window must not stay behind in the tree of its parent.
  EXPECT_EQ(windows().childById(top, 6), 0u);
}

TEST_F(WindowTreeTest, TextGoesThroughTheWindowProcedure) {
  WinId plain = Child(1, 0, 0, 10, 10);
  EXPECT_TRUE(windows().setText(plain, u"Hello"));
  EXPECT_EQ(windows().text(plain), u"Hello");
  EXPECT_EQ(windows().title(plain), u"Hello");
  WinId fmt = Child(2, 0, 0, 10, 10, u"Fmt");
  EXPECT_TRUE(windows().setText(fmt, u"ignored"));
  // The title is what the model stores, while text asks the procedure. They agree for the plain
  // window and differ for this one.
  EXPECT_EQ(windows().title(fmt), u"");
  EXPECT_EQ(windows().text(fmt), u"42%");
}

TEST_F(WindowTreeTest, EnablingSendsItsMessageOnlyOnAChange) {
  WinId w = Child(1, 0, 0, 10, 10);
  // The result tells whether the window was disabled before the call: false here, then true twice.
  // The second call changes nothing and sends nothing, which leaves two messages from three calls.
  EXPECT_FALSE(windows().enable(w, false));
  EXPECT_FALSE(windows().isEnabled(w));
  EXPECT_TRUE(windows().enable(w, false));
  EXPECT_TRUE(windows().enable(w, true));
  ASSERT_EQ(Seen(kMsgEnable).size(), 2u);
  EXPECT_EQ(Seen(kMsgEnable)[1].wParam, 1u);
}

TEST_F(WindowTreeTest, FocusChangesTellBothWindows) {
  WinId a = Child(1, 0, 0, 10, 10), b = Child(2, 0, 0, 10, 10, u"W");
  windows().show(b, kSwHide);  // hidden windows take the focus too
  windows().setFocus(a);
  // Drops what giving the focus to a has sent, so only the move from a to b is counted.
  g_seen.clear();
  EXPECT_EQ(windows().setFocus(b), a);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].code, uint32_t(kMsgKillFocus));
  EXPECT_EQ(g_seen[0].win, a);
  // The window losing the focus is told which one receives it.
  EXPECT_EQ(g_seen[0].wParam, b);
  EXPECT_EQ(g_seen[1].code, uint32_t(kMsgSetFocus));
  EXPECT_EQ(g_seen[1].win, b);
  EXPECT_EQ(windows().keyTarget(top), b);
  windows().setFocus(b);  // no change, no messages
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(WindowTreeTest, MouseInputGoesToTheTopMostChildUnderThePoint) {
  // Later children lie above earlier ones. The glass covers all of top and low, high lies over
  // both, and off is disabled. Points are given in client coordinates of top.
  WinId low = Child(1, 10, 10, 100, 100);
  WinId glass = Child(2, 0, 0, 300, 200, u"Glass");
  WinId high = Child(3, 50, 50, 20, 20);
  WinId off = Child(4, 200, 10, 20, 20);
  windows().enable(off, false);
  Point local;
  EXPECT_EQ(windows().mouseTarget(top, Point{55, 56}, &local), high);
  // The point comes back relative to the window found: 55 - 50 and 56 - 50.
  EXPECT_EQ(local, (Point{5, 6}));
  EXPECT_EQ(windows().mouseTarget(top, Point{15, 15}, &local), low);   // through the glass
  EXPECT_EQ(windows().mouseTarget(top, Point{205, 15}, &local), top);  // disabled: its parent
  EXPECT_EQ(windows().mouseTarget(top, Point{5, 5}, &local), top);
  EXPECT_EQ(windows().mouseTarget(top, Point{400, 5}, &local), 0u);  // outside
  windows().setCapture(high);
  EXPECT_EQ(windows().mouseTarget(top, Point{5, 5}, &local), high);
  // Capture wins over position, so the point may lie outside the window and turn negative: 5 - 50
  // on both axes.
  EXPECT_EQ(local, (Point{-45, -45}));
  windows().releaseCapture();
  // Capture has been released first; otherwise high would still be the answer.
  windows().show(high, kSwHide);
  EXPECT_EQ(windows().mouseTarget(top, Point{55, 56}, &local), low);
  (void)glass;
}

TEST_F(WindowTreeTest, TrackingReportsHoverOnceAndLeaveWhenThePointerGoes) {
  WinId b = Child(1, 10, 10, 50, 20);
  Point local;
  // Finding the target also tells the model where the pointer is. The look-up outside b further
  // down is what brings the leave message.
  ASSERT_EQ(windows().mouseTarget(top, Point{20, 15}, &local), b);
  // Asks for both reports, with a hover time of 1 ms.
  windows().trackMouse(b, true, true, 1);
  Pump();
  EXPECT_TRUE(Seen(kMsgMouseHover).empty());  // no time has passed
  clock->advanceMs(1);
  Pump();
  ASSERT_EQ(Seen(kMsgMouseHover).size(), 1u);
  clock->advanceMs(10);
  Pump();
  EXPECT_EQ(Seen(kMsgMouseHover).size(), 1u);
  windows().mouseTarget(top, Point{200, 150}, &local);
  Pump();
  ASSERT_EQ(Seen(kMsgMouseLeave).size(), 1u);
  EXPECT_EQ(Seen(kMsgMouseLeave)[0].win, b);
  // The leave message ends the tracking, so a window that wants more reports has to ask again.
  EXPECT_EQ(windows().trackedWindow(), 0u);
}

TEST_F(WindowTreeTest, TimersFireWhenDueAfterPostedMessagesAndStopWhenKilled) {
  WinId w = Child(1, 0, 0, 10, 10);
  windows().setTimer(w, 7, 50);
  windows().post(w, kMsgUser, 0, 0);
  clock->advanceMs(49);
  // At 49 ms the posted message is delivered, but the timer of 50 ms is not due yet.
  Pump();
  EXPECT_TRUE(Seen(kMsgTimer).empty());
  clock->advanceMs(1);
  Msg m;
  ASSERT_TRUE(windows().peek(m, true));
  EXPECT_EQ(m.code, uint32_t(kMsgTimer));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(windows().peek(m, true));  // the interval starts again
  // 120 ms cover two full intervals of 50 ms, yet a single message results.
  clock->advanceMs(120);
  ASSERT_TRUE(windows().peek(m, true));  // missed intervals make one message
  EXPECT_FALSE(windows().peek(m, true));
  EXPECT_TRUE(windows().killTimer(w, 7));
  clock->advanceMs(100);
  EXPECT_FALSE(windows().peek(m, true));
  windows().setTimer(w, 8, 10);
  windows().destroy(w);
  // Destroying a window takes its timers along; this one was not killed by hand.
  EXPECT_FALSE(windows().hasTimer(w, 8));
}

TEST_F(WindowTreeTest, WaitingOnTheVirtualClockMovesItToTheNextTimer) {
  WinId w = Child(1, 0, 0, 10, 10);
  windows().setTimer(w, 1, 30);
  const uint32_t t0 = clock->millis();
  windows().waitMessage(1000);
  // The limit was 1000 ms, but the wait ends at the timer due after 30.
  EXPECT_EQ(clock->millis() - t0, 30u);
  windows().post(w, kMsgUser, 0, 0);
  windows().waitMessage(1000);  // something is queued: no wait
  EXPECT_EQ(clock->millis() - t0, 30u);
}

}  // namespace
}  // namespace plat
