// Tests of the window model: classes, rectangles, showing, the queue, the default
// procedure, translation and hot keys.
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/keys/Keys.h"

namespace plat {
namespace {

// Runs the shared window system behind windows() and compares the messages that reach a window
// procedure with the expected ones. RecordingProc notes a message in g_seen, then lets the default
// procedure act on it, so the list shows both what a test posted and what the model sent by
// itself. The fixture resets the model and empties the list before a test body runs. Posted
// messages arrive once Pump takes them from the queue, while calls such as show and destroy reach
// the procedure directly. A second fixture attaches a fake presenter and checks what the model
// passes on to a display.
std::vector<Msg> g_seen;

// Records before forwarding, because the default procedure may send further messages from inside
// the call. A close is therefore listed ahead of the destroy it causes.
intptr_t RecordingProc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  return windows().defaultProc(win, code, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows().reset();
    g_seen.clear();
    // A duplicate class name is refused, so this works only after the reset above has dropped the
    // class of the test before. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(windows().registerClass(WindowClass{u"Test", kCsDblClks, RecordingProc, 0, false}));
  }
  void TearDown() override { windows().reset(); }
  // Empties g_seen on the way out, so a test creates its windows first and causes the messages it
  // wants to check afterwards.
  WinId MakeWindow(int clientW = 640, int clientH = 480) {
    // CreateParams takes the outer size, so the wanted client size is grown by the frame first.
    // The style must be the one used for creation, or the client area would come out different.
    Rect outer = WindowSystem::adjustRect(Rect{0, 0, clientW, clientH}, kWsOverlappedWindow, false);
    CreateParams p;
    p.className = u"Test";
    p.title = u"t";
    p.style = kWsOverlappedWindow;
    p.width = outer.width();
    p.height = outer.height();
    WinId w = windows().create(p);
    g_seen.clear();  // the creation message
    return w;
  }
  std::vector<uint32_t> Codes() {
    std::vector<uint32_t> c;
    for (const auto& m : g_seen) c.push_back(m.code);
    return c;
  }
  // Pumps like a main loop until the queue is empty; returns the quit code or -1.
  int Pump() {
    Msg m;
    while (windows().peek(m, true)) {
      // The quit message ends the loop without being dispatched, so it does not show up in g_seen.
      // Its wParam carries the code given to postQuit.
      if (m.code == kMsgQuit) return static_cast<int>(m.wParam);
      // Comes before dispatch so that the character made from a key-down is queued by the time the
      // window handles that key.
      windows().translate(m);
      windows().dispatch(m);
    }
    return -1;
  }
};

TEST_F(WindowTest, ClassesAreUniqueAndCannotBeRemovedWhileInUse) {
  EXPECT_FALSE(windows().registerClass(WindowClass{u"Test", 0, RecordingProc, 0, false}));
  EXPECT_FALSE(windows().registerClass(WindowClass{u"NoProc", 0, nullptr, 0, false}));
  WinId w = MakeWindow();
  EXPECT_FALSE(windows().unregisterClass(u"Test"));
  windows().destroy(w);
  EXPECT_TRUE(windows().unregisterClass(u"Test"));
  CreateParams p;
  p.className = u"Test";
  // A class that is gone yields window 0, the value for no window.
  EXPECT_EQ(windows().create(p), 0u);
}

TEST_F(WindowTest, FrameMetricsAdjustBetweenClientAndOuterRectangles) {
  WinId w = MakeWindow(914, 685);
  Rect outer = windows().windowRect(w);
  // The sizing frame counts on both sides, the caption only once and only in the height.
  EXPECT_EQ(outer.width(), 914 + 2 * kSizingFrame);
  EXPECT_EQ(outer.height(), 685 + kCaptionHeight + 2 * kSizingFrame);
  EXPECT_EQ(windows().clientRect(w), (Rect{0, 0, 914, 685}));
  // A frameless pop-up has equal rectangles.
  EXPECT_EQ(WindowSystem::adjustRect(Rect{0, 0, 10, 10}, kWsPopup, false), (Rect{0, 0, 10, 10}));
}

TEST_F(WindowTest, MaximiseAndRestoreSendSizeMessagesAndKeepTheOldRectangle) {
  WinId w = MakeWindow();
  Rect before = windows().windowRect(w);
  windows().show(w, kSwShowMaximized);
  EXPECT_TRUE(windows().isMaximized(w));
  EXPECT_EQ(windows().windowRect(w).width(), windows().screenWidth());
  ASSERT_FALSE(g_seen.empty());
  // Looks at the last message only, so other messages sent while showing do not matter.
  EXPECT_EQ(g_seen.back().code, static_cast<uint32_t>(kMsgSize));
  EXPECT_EQ(g_seen.back().wParam, static_cast<uintptr_t>(kSizeMaximized));
  windows().show(w, kSwRestore);
  EXPECT_EQ(g_seen.back().wParam, static_cast<uintptr_t>(kSizeRestored));
  EXPECT_EQ(windows().windowRect(w), before);
  EXPECT_TRUE(windows().isVisible(w));
  // True comes back although the window is now hidden, so the result is not the new visibility.
  EXPECT_TRUE(windows().show(w, kSwHide));
  EXPECT_FALSE(windows().isVisible(w));
}

TEST_F(WindowTest, QuitComesAfterPostedMessagesAndDeadWindowsGetNothing) {
  WinId a = MakeWindow(), b = MakeWindow();
  // The queue is filled with 1 for a, quit, 2 for b and 3 for a. Destroying b removes 2, and quit
  // waits until 3 has been delivered, so Pump hands out 1 and 3 and then returns 7.
  windows().post(a, 0x400, 1, 0);
  windows().postQuit(7);
  windows().post(b, 0x400, 2, 0);
  windows().post(a, 0x400, 3, 0);
  windows().destroy(b);  // its queued message is dropped
  // Drops the destroy message of b, which would otherwise count among the two expected below.
  g_seen.clear();
  EXPECT_EQ(Pump(), 7);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].wParam, 1u);
  EXPECT_EQ(g_seen[1].wParam, 3u);
  EXPECT_EQ(windows().queued(), 0u);
}

TEST_F(WindowTest, CloseDestroysThroughTheDefaultProcedure) {
  WinId w = MakeWindow();
  windows().post(w, kMsgClose, 0, 0);
  Pump();
  // Compares the whole list: the default procedure answers the close by destroying the window, and
  // nothing else may arrive.
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{kMsgClose, kMsgDestroy}));
  EXPECT_FALSE(windows().isWindow(w));
}

TEST_F(WindowTest, TranslateTurnsKeyDownsIntoCharactersWithTheKeyStateOfTheirTime) {
  WinId w = MakeWindow();
  // Only queues the key. All eleven are posted before the first is taken, so translation must
  // follow the Shift and Ctrl state message by message, not the state after the last one.
  auto key = [&](uint32_t scan, bool down) {
    windows().post(w, down ? kMsgKeyDown : kMsgKeyUp, scanToVk(scan), keyLParam(scan, down));
  };
  key(kScanA, true);
  key(kScanA, false);
  key(kScanLShift, true);
  key(kScanA, true);
  key(kScanA, false);
  key(kScanLShift, false);
  key(kScanLCtrl, true);
  key(kScanA, true);
  key(kScanA, false);
  key(kScanLCtrl, false);
  key(kScanF2, true);
  Pump();
  std::u16string chars;
  for (const auto& m : g_seen)
    if (m.code == kMsgChar) chars += static_cast<char16_t>(m.wParam);
  // A alone gives a, with Shift it gives A, and with Ctrl the control character 1. Key-ups, the
  // modifiers and F2 add nothing.
  EXPECT_EQ(chars, std::u16string(u"aA\x01"));
  // The character follows its key-down directly.
  auto codes = Codes();
  // The key-up of A was already queued when the character was made, so the character must have
  // been put ahead of waiting messages.
  EXPECT_EQ(codes[0], static_cast<uint32_t>(kMsgKeyDown));
  EXPECT_EQ(codes[1], static_cast<uint32_t>(kMsgChar));
}

TEST_F(WindowTest, UnhandledImeResultBecomesCharacters) {
  WinId w = MakeWindow();
  // The text is stored first; the message posted next only flags that a result is there.
  // RecordingProc leaves it to the default procedure, which sends one character message per UTF-16
  // unit, here two.
  windows().queueImeResult(u"星系");
  windows().post(w, kMsgImeComposition, 0, kImeResultString);
  Pump();
  std::u16string chars;
  for (const auto& m : g_seen)
    if (m.code == kMsgChar) chars += static_cast<char16_t>(m.wParam);
  EXPECT_EQ(chars, u"星系");
}

TEST_F(WindowTest, HotKeysAreSystemWideAndMayFail) {
  WinId a = MakeWindow(), b = MakeWindow();
  EXPECT_TRUE(windows().registerHotKey(a, 1, 0, kVkF2));
  // Both windows use id 1, and the refusal comes from the key combination, not from the id.
  EXPECT_FALSE(windows().registerHotKey(b, 1, 0, kVkF2));  // combination taken
  EXPECT_EQ(windows().hotKeyOwner(0, kVkF2), (std::pair<WinId, int>{a, 1}));
  EXPECT_TRUE(windows().unregisterHotKey(a, 1));
  EXPECT_FALSE(windows().unregisterHotKey(a, 1));
  windows().setHotKeysAvailable(false);
  // The combination is free again since a gave it up, so only the switch above can cause this
  // failure.
  EXPECT_FALSE(windows().registerHotKey(b, 1, 0, kVkF2));
}

TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenFirst) {
  WinId top = MakeWindow();
  CreateParams p;
  p.className = u"Test";
  p.style = kWsChild | kWsVisible;
  p.parent = top;
  p.width = p.height = 10;
  WinId child = windows().create(p);
  ASSERT_NE(child, 0u);
  EXPECT_FALSE(windows().isVisible(child));  // the parent is not shown yet
  windows().show(top, kSwShow);
  EXPECT_TRUE(windows().isVisible(child));
  g_seen.clear();
  windows().destroy(top);
  // Exactly one message per window, the child's ahead of the parent's.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].win, child);
  EXPECT_EQ(g_seen[1].win, top);
}

TEST_F(WindowTest, ClipboardNeedsToBeOpenAndOpensOnceAtATime) {
  Clipboard& cb = windows().clipboard();
  EXPECT_FALSE(cb.setUnicodeText(u"x"));  // not open
  ASSERT_TRUE(cb.open());
  EXPECT_FALSE(cb.open());
  // Open but without text: the optional comes back without a value.
  EXPECT_FALSE(cb.unicodeText());
  EXPECT_TRUE(cb.empty());
  EXPECT_TRUE(cb.setUnicodeText(u"星系 fleet"));
  cb.close();
  // Asking whether there is text works on a closed clipboard, unlike reading it.
  EXPECT_TRUE(cb.hasUnicodeText());
  EXPECT_FALSE(cb.unicodeText());  // reading needs it open too
  ASSERT_TRUE(cb.open());
  EXPECT_EQ(cb.unicodeText(), std::u16string(u"星系 fleet"));
  cb.close();
}

// A presenter that records what the model tells it and stands in for a display.
struct FakePresenter : WindowPresenter {
  // Repeated reports are kept in call order, so a test can check how often the model reported and
  // not just that it did.
  std::vector<WinId> changed, destroyed, placed;
  std::vector<uint32_t> grabbed;
  // When set, a grab is refused before it is noted, so grabbed lists successful grabs only.
  bool grabFails = false;
  std::optional<std::u16string> clipboard;
  std::function<void()> onPump;
  int pumps = 0;
  void windowChanged(WinId win) override { changed.push_back(win); }
  void windowDestroyed(WinId win) override { destroyed.push_back(win); }
  void compositionWindowPlaced(WinId win) override { placed.push_back(win); }
  bool grabHotKey(uint32_t, uint32_t vk) override {
    if (grabFails) return false;
    grabbed.push_back(vk);
    return true;
  }
  // Matches by key alone and ignores the modifiers.
  void releaseHotKey(uint32_t, uint32_t vk) override { std::erase(grabbed, vk); }
  bool setClipboardText(const std::u16string& text) override {
    clipboard = text;
    return true;
  }
  std::optional<std::u16string> clipboardText() override { return clipboard; }
  void pumpEvents() override {
    // Counted before the callback runs, so the callback sees 1 during the first pump.
    ++pumps;
    if (onPump) onPump();
  }
};

class PresentedTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    windows().setPresenter(&presenter);
  }
  void TearDown() override {
    // The model outlives the fixture and holds a plain pointer to its member, so it is detached
    // before the member is destroyed, and before the reset in the base class.
    windows().setPresenter(nullptr);
    WindowTest::TearDown();
  }
  FakePresenter presenter;
};

TEST_F(PresentedTest, ThePresenterHearsOfEveryChangeOfAWindow) {
  WinId w = MakeWindow();
  windows().show(w, kSwShowDefault);
  windows().move(w, 10, 10, 300, 200);
  windows().setTitle(w, u"Corvane");
  windows().setStyle(w, windows().style(w) & ~kWsCaption);
  windows().show(w, kSwShowMaximized);
  // Six equal entries mean that the six calls made one report apiece; a missing or doubled report
  // changes the length.
  EXPECT_EQ(presenter.changed, std::vector<WinId>(6, w));  // created, shown, moved, titled, styled, maximised
  windows().setCompositionWindow(w, Point{12, 30});
  windows().setCompositionFont(w, u"SimSun", 12);
  // Input method placement is reported through its own callback, once per call.
  EXPECT_EQ(presenter.placed, (std::vector<WinId>{w, w}));  // the position, then the font
  EXPECT_EQ(windows().imeContext(w).compositionPos.x, 12);
  EXPECT_EQ(windows().imeContext(w).fontFace, u"SimSun");
  windows().destroy(w);
  EXPECT_EQ(presenter.destroyed, std::vector<WinId>{w});
}

TEST_F(PresentedTest, HotKeysAndTheClipboardAreTheDisplays) {
  WinId w = MakeWindow();
  EXPECT_TRUE(windows().registerHotKey(w, 1, 0, kVkF2));
  EXPECT_EQ(presenter.grabbed, std::vector<uint32_t>{kVkF2});
  presenter.grabFails = true;  // another program holds it
  // A refusal by the display makes the registration fail, although the model itself has no owner
  // for F4.
  EXPECT_FALSE(windows().registerHotKey(w, 2, 0, kVkF4));
  EXPECT_TRUE(windows().unregisterHotKey(w, 1));
  EXPECT_TRUE(presenter.grabbed.empty());

  Clipboard& cb = windows().clipboard();
  EXPECT_FALSE(cb.hasUnicodeText());
  presenter.clipboard = u"from another program";
  // The text was put straight into the presenter, so the model must ask the display instead of a
  // copy of its own.
  EXPECT_TRUE(cb.hasUnicodeText());
  ASSERT_TRUE(cb.open());
  EXPECT_EQ(cb.unicodeText(), std::u16string(u"from another program"));
  // Returns true while text is present: this clears the clipboard and is not a question about it.
  EXPECT_TRUE(cb.empty());
  EXPECT_TRUE(cb.setUnicodeText(u"星系"));
  cb.close();
  EXPECT_EQ(presenter.clipboard, std::u16string(u"星系"));
}

TEST_F(PresentedTest, DisplayEventsAreTakenBeforeTheIdleHookRuns) {
  WinId w = MakeWindow();
  int idles = 0;
  windows().setIdleHook([&] { ++idles; });
  presenter.onPump = [&] {
    // Posts during the first pump only, so the second peek finds an empty queue.
    if (presenter.pumps == 1) windows().post(w, kMsgKeyDown, kVkF2, 0);
  };
  Msg m;
  // The queue is empty at first, the pump posts the key-down, and peek must look again before it
  // turns to the idle hook.
  ASSERT_TRUE(windows().peek(m, true));  // the pump's message, without an idle pass
  EXPECT_EQ(m.code, static_cast<uint32_t>(kMsgKeyDown));
  EXPECT_EQ(idles, 0);
  EXPECT_FALSE(windows().peek(m, true));  // nothing waits: the pump ran, then the idle hook
  EXPECT_EQ(presenter.pumps, 2);
  EXPECT_EQ(idles, 1);
}

}  // namespace
}  // namespace plat
