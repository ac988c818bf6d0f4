// Tests of the engine root on the headless window model: window size and sizing limits,
// the skin check, the close handler, the F2 hot key, the idle-pass order, F10, and the
// main loop delivering events from other threads and ticks on virtual time.
#include "client/cvn/engine/core/GameEngine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/FrameCallbacks.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/fs/PathMap.h"
#include "platform/keys/Keys.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TestDriver.h"
#include "stubs/crash/Crash.h"
#include "webpanel/lmieclient/PNLMIEClient.h"
#include "webpanel/testing/PanelTestKit.h"

namespace Vorn {
namespace {

// These tests run one engine against a scripted driver on the headless window model. SetUp resets
// the process-wide state, empties the seams and writes fresh settings, and TearDown undoes this so
// that tests stay independent. A test first assigns the seams it wants to watch, then builds the
// engine, scripts the driver's idle passes and calls Run, which returns once a quit or a closed
// window ends the loop. Seams must be assigned before MakeShownEngine, because it fills only those
// that are still empty.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = plat::currentFolder();
    testing::ResetEngineProcessState();
    GetEngineSeams() = EngineSeams{};
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    pnlmtest::InstallPanel(prog.host());
    prog.write("setting.ini", "[Video]\r\nFullScreen=0\r\n[Options]\r\nLanguage=ENG\r\n");
    prog.write("Lng/ENG.ini", "[lng]\r\nSYSTEM_FST_BOS=Press F2 again to bring the game back.\r\n");
  }
  void TearDown() override {
    // The crash reporter goes first, while the engine bound to it still exists. The seams are
    // emptied only after the engine is gone.
    Crash::Uninstall();
    engine.reset();
    GetEngineSeams() = EngineSeams{};
    // Delivers what a test left queued, so that it cannot reach the listeners of the next test.
    // The idle-order test, for one, ends with an event still waiting.
    GetEventManager().DispatchQueued();
    plat::setCurrentFolder(savedFolder);
  }
  GameEngine& MakeEngine() {
    engine = std::make_unique<GameEngine>(u"1.20");
    return *engine;
  }
  // Gives an engine with a visible window and input installed. The checks are EXPECT because a
  // fatal ASSERT cannot be used in a function that returns a value.
  GameEngine& MakeShownEngine() {
    GameEngine& e = MakeEngine();
    EXPECT_TRUE(e.CreateGameWindow(914, 685, u"Corvane - Ver 3.0", 134));
    testing::FillEmptySeams(GetEngineSeams());
    EXPECT_TRUE(e.InstallInput());
    return e;
  }

  // Members are destroyed in reverse order, so an engine that still exists goes before the driver
  // and the program folder it works with.
  TempProgramDir prog;
  plat::TestDriver driver;
  std::unique_ptr<GameEngine> engine;
  std::u16string savedFolder;
};

TEST_F(EngineTest, WindowIsAtLeastTheMinimumSizeAndCannotBeSizedBelowIt) {
  GameEngine& e = MakeEngine();
  // The request of 800 by 600 is raised to the minimum client area of 914 by 685. A second
  // creation is refused, and the title check below shows that the first window is left as it was.
  ASSERT_TRUE(e.CreateGameWindow(800, 600, u"Corvane - Ver 3.0", 134));
  EXPECT_EQ(e.ClientWidth(), 914);
  EXPECT_EQ(e.ClientHeight(), 685);
  EXPECT_FALSE(e.CreateGameWindow(1024, 768, u"again", 134));
  plat::Rect outer = plat::windows().windowRect(e.Window());
  // The sizing limits apply to the outer rectangle, frame included, so the expected values use the
  // measured outer size and not 914 by 685.
  const int w = outer.width(), h = outer.height();
  EXPECT_EQ(plat::windows().title(e.Window()), u"Corvane - Ver 3.0");
  EXPECT_TRUE(plat::windows().style(e.Window()) & plat::kWsClipChildren);
  EXPECT_FALSE(plat::windows().isVisible(e.Window()));  // shown only by InstallInput

  driver.setTarget(e.Window());
  // The dragged edge gives way and the opposite one stays put. Dragging the left edge to 300 with
  // the right one at 310 proposes a width of 10, so the left edge moves back to 310 - w. For a
  // corner this holds on both axes.
  struct Case {
    uint32_t edge;
    plat::Rect proposed, expected;
  } cases[] = {
      {plat::kSzLeft, {300, 0, 310, h}, {310 - w, 0, 310, h}},
      {plat::kSzRight, {0, 0, 10, h}, {0, 0, w, h}},
      {plat::kSzTop, {0, 500, w, 510}, {0, 510 - h, w, 510}},
      {plat::kSzBottom, {0, 0, w, 10}, {0, 0, w, h}},
      {plat::kSzTopLeft, {100, 100, 110, 110}, {110 - w, 110 - h, 110, 110}},
      {plat::kSzBottomRight, {0, 0, 1, 1}, {0, 0, w, h}},
      {plat::kSzBottomRight, {0, 0, w + 50, h + 40}, {0, 0, w + 50, h + 40}},  // larger: unchanged
  };
  for (const auto& c : cases) {
    plat::Rect r = driver.sizing(c.edge, c.proposed);
    EXPECT_EQ(r, c.expected) << "edge " << c.edge;
  }
}

// The skin named in the settings is used only if its config.ini carries the version text given to
// the engine. An older version or a missing file leads to the Default folder.
TEST_F(EngineTest, SkinFolderNeedsAMatchingClientVersion) {
  struct Case {
    const char* config;  // nullptr: no config.ini
    std::u16string folder;
  } cases[] = {
      {"[UI]\r\nclient_version=1.20\r\n", u"\\UI\\Blue\\"},
      {"[UI]\r\nclient_version=1.19\r\n", u"\\UI\\Default\\"},
      {nullptr, u"\\UI\\Default\\"},
  };
  prog.write("setting.ini", "[Options]\r\nLanguage=ENG\r\nSkin=Blue\r\n");
  for (const auto& c : cases) {
    // Removes the file of the previous round, otherwise the nullptr case would still find version
    // 1.19 and not test a missing file.
    std::filesystem::remove(prog.hostPath("UI/Blue/config.ini"));
    if (c.config) prog.write("UI/Blue/config.ini", c.config);
    // A local engine, so that each round reads the skin anew in the constructor and is torn down
    // before the next one.
    GameEngine e(u"1.20");
    EXPECT_EQ(e.SkinFolder(), c.folder);
  }
}

TEST_F(EngineTest, WindowCreationFailsWithoutThePanelConfiguration) {
  // The file has to be gone before the window is created, since that is the step that fails
  // without it and leaves no service panel behind.
  std::filesystem::remove(prog.hostPath("LMConfig.dat"));
  GameEngine& e = MakeEngine();
  EXPECT_FALSE(e.CreateGameWindow(914, 685, u"Corvane - Ver 3.0", 134));
  EXPECT_EQ(GameEngine::ServicePanel(), nullptr);
}

TEST_F(EngineTest, CloseHandlerDecidesWhetherTheWindowCloses) {
  GameEngine& e = MakeShownEngine();
  int asked = 0;
  bool allow = false;
  GameEngine::SetCloseHandler([&] {
    ++asked;
    return allow;
  });
  // Passes count from 1. The close in pass 1 is refused and the loop goes on; the one in pass 3 is
  // granted and ends the loop before a fourth pass, hence two questions and three passes.
  driver.onIdle([&](int pass) {
    if (pass == 1) driver.close();  // refused
    if (pass == 3) {
      allow = true;
      driver.close();
    }
  });
  e.Run();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(plat::windows().isWindow(e.Window()));
  EXPECT_EQ(driver.idlePasses(), 3);
  // Run unregistered the hot key and posted a second quit.
  EXPECT_EQ(plat::windows().hotKeyOwner(0, plat::kVkF2).first, 0u);
  // The queue still holds a quit after the loop has returned. A test that calls Run again must
  // clear the queue first, or that quit would end the new run.
  plat::Msg m;
  ASSERT_TRUE(plat::windows().peek(m, true));
  EXPECT_EQ(m.code, static_cast<uint32_t>(plat::kMsgQuit));
}

TEST_F(EngineTest, F2HidesAndShowsTheWindowAndShowsTheNoticeOnlyOnce) {
  GameEngine& e = MakeShownEngine();
  ASSERT_TRUE(e.HotKeyRegistered());
  ASSERT_TRUE(plat::windows().isVisible(e.Window()));
  driver.setForeground(false);  // another program has the focus: the hot key still works
  // Visibility is sampled before the key press of the same pass, so each press shows up one pass
  // later: three presses give shown, hidden, shown, hidden.
  std::vector<bool> visible;
  driver.onIdle([&](int pass) {
    visible.push_back(plat::windows().isVisible(e.Window()));
    if (pass <= 3) driver.hotkeyF2();
  });
  driver.quitAfterFrames(4);
  e.Run();
  EXPECT_EQ(visible, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(GameEngine::WindowVisible());
  // The window was hidden twice, by the first and the third press, yet only one box appeared. The
  // stored setting checked below is what remembers this beyond the run.
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"System");
  EXPECT_EQ(boxes[0].text, u"Press F2 again to bring the game back.");
  EXPECT_EQ(ReadSetting(Setting::kLastF2), u"1");

  // A later run on the same machine never shows the notice again.
  plat::clearMessageBoxes();
  plat::windows().clearQueue();  // the quit that the first run left
  // Presses are counted separately because the driver's pass number carries on from the first run.
  // The window starts hidden here, so the first press shows it and the second hides it, which is
  // the case that could bring the notice back.
  int presses = 0;
  driver.onIdle([&](int) {
    if (++presses <= 2) driver.hotkeyF2();
  });
  // The limit is counted from the driver's start and not from this call of Run, so the passes
  // already made are added.
  driver.quitAfterFrames(driver.idlePasses() + 3);
  e.Run();
  EXPECT_TRUE(plat::messageBoxes().empty());
}

TEST_F(EngineTest, CrashReportCarriesTheWindowTitleTheLogAndTheSettings) {
  GameEngine& e = MakeEngine();
  ASSERT_TRUE(e.CreateGameWindow(914, 685, u"Corvane - Ver 3.0", 134));
  // Writes the report directly, with the signal number as its cause, so the process does not have
  // to crash.
  std::u16string folder = Crash::WriteReport(SIGSEGV);
  ASSERT_FALSE(folder.empty());
  auto host = plat::PathMap::toHost(folder);
  ASSERT_TRUE(host);
  std::ifstream in(*host / "report.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("title: Corvane - Ver 3.0 Crash Report"), std::string::npos);
  EXPECT_NE(text.find("file: log.htm (Log File)"), std::string::npos);
  EXPECT_NE(text.find("file: setting.ini (Setting INI File)\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(*host / "setting.ini"));
  // The report lies in the program folder, which the engine made the current folder.
  EXPECT_EQ(host->parent_path().parent_path(), prog.host());
}

TEST_F(EngineTest, HotKeyThatCannotBeRegisteredIsRemembered) {
  // Must come before the window is created, because the key is registered there. A refused key
  // does not make the creation fail; it is only recorded.
  plat::windows().setHotKeysAvailable(false);
  GameEngine& e = MakeEngine();
  ASSERT_TRUE(e.CreateGameWindow(914, 685, u"t", 134));
  EXPECT_FALSE(e.HotKeyRegistered());
}

TEST_F(EngineTest, IdlePassRunsInputTicksEventsCallbacksAndRenderingInThatOrder) {
  std::vector<std::string> order;
  EngineSeams& seams = GetEngineSeams();
  seams.updateInput = [&] { order.push_back("input"); };
  seams.renderFrame = [&] { order.push_back("render"); };
  struct Tick : Pulse {
    std::vector<std::string>* order;
    void OnTick(float) override { order->push_back("tick"); }
  } tick;
  // The pulse registered itself when it was constructed, so it needs no further set-up than its
  // target and an interval.
  tick.order = &order;
  tick.SetInterval(-1.0f);  // due on every pass
  struct Listener : EventBase {
    std::vector<std::string>* order;
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      order->push_back("event");
      return 0;
    }
  } listener;
  listener.order = &order;
  GetEventManager().Register(u"Frame Event", &listener);
  // Posted before the loop starts, so that the first pass already has an event to deliver. The
  // event of the second pass comes from the callback of the first.
  GetEventManager().Post(u"Frame Event", u"", false);
  static std::vector<std::string>* s_order = &order;
  // The callback is written without captures and reaches the list through a static pointer. The
  // initialiser above runs only once per process, so this assignment is needed when the test is
  // repeated and the list has a new address.
  s_order = &order;
  GetFrameCallbacks().Set(&order, [](void*) {
    s_order->push_back("callback");
    GetEventManager().Post(u"Frame Event", u"", false);  // delivered in the next pass
  });

  GameEngine& e = MakeShownEngine();
  driver.quitAfterFrames(2);
  e.Run();
  // The callback is keyed by the address of a local variable and has to be removed before that
  // variable goes away.
  GetFrameCallbacks().Remove(&order);
  std::vector<std::string> pass = {"input", "tick", "event", "callback", "render"};
  std::vector<std::string> expected = pass;
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(order, expected);
}

// Runs the loop twice on one window, first without input installed and then with it. The keyboard
// seam is set from the start, so the zero count of the first run comes from the missing
// installation and not from an empty seam.
TEST_F(EngineTest, KeyboardMessagesWaitForTheKeyboardAndF10NeverOpensTheSystemMenu) {
  int keyboardCalls = 0;
  GetEngineSeams().keyboardMessage = [&](plat::WinId, uint32_t, uintptr_t, intptr_t) {
    ++keyboardCalls;
    return true;  // not handled: the default path follows
  };
  GameEngine& e = MakeEngine();
  ASSERT_TRUE(e.CreateGameWindow(914, 685, u"t", 134));
  driver.setTarget(e.Window());
  driver.tap(plat::kScanA);  // before InstallInput: swallowed, its character too
  driver.quitAfterFrames(1);
  e.Run();
  EXPECT_EQ(keyboardCalls, 0);

  // Drops the quit left by the first run, which would otherwise end the second one early.
  plat::windows().clearQueue();
  testing::FillEmptySeams(GetEngineSeams());
  ASSERT_TRUE(e.InstallInput());
  driver.tap(plat::kScanF10);
  driver.key(plat::kScanLAlt, true);
  driver.tap(plat::kScanF10);
  driver.key(plat::kScanLAlt, false);
  driver.quitAfterFrames(driver.idlePasses() + 1);
  e.Run();
  // F10 down and up, Alt down, F10 down and up, Alt up make six messages. The seam lets every one
  // through to the default path, so it is the engine that keeps the system menu shut, for F10
  // alone and together with Alt.
  EXPECT_EQ(keyboardCalls, 6);
  EXPECT_EQ(plat::windows().systemMenuRequests(), 0);
}

TEST_F(EngineTest, CursorOutsideTheClientAreaPostsUnActivate) {
  struct Counter : EventBase {
    int count = 0;
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      ++count;
      return 0;
    }
  } counter;
  GetEventManager().Register(u"UnActivate", &counter);
  std::vector<bool> deviceCursor;
  GetEngineSeams().showDeviceCursor = [&](bool show) { deviceCursor.push_back(show); };
  GameEngine& e = MakeShownEngine();
  // The client area turns the device cursor on and posts nothing. The caption and the border each
  // turn it off and post one event, which gives the count of two.
  driver.setCursorHit(plat::kHtClient);
  driver.setCursorHit(plat::kHtCaption);
  driver.setCursorHit(plat::kHtBorder);
  driver.quitAfterFrames(1);
  e.Run();
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(deviceCursor, (std::vector<bool>{true, false, false}));
}

TEST_F(EngineTest, MaximiseAndRestoreResetTheDeviceOnce) {
  int resets = 0;
  GetEngineSeams().resetDevice = [&] { ++resets; };
  GameEngine& e = MakeShownEngine();
  driver.setTarget(e.Window());
  // No Run is needed, as the reset has happened by the time the driver call returns. The second
  // maximise changes nothing and must not reset the device again.
  driver.maximize();
  driver.maximize();
  EXPECT_EQ(resets, 1);
  driver.restore();
  EXPECT_EQ(resets, 2);
}

TEST_F(EngineTest, FailedInputInstallationsReportFailureButAMissingJoystickDoesNot) {
  // A failed initialisation stops before the controllers are created, so no joystick appears. A
  // failing keyboard or mouse makes the installation fail but leaves the joystick in place. A
  // failing joystick is dropped and the installation still succeeds.
  struct Case {
    const char* failing;
    bool result;
    bool joystick;  // a joystick is installed afterwards
  } cases[] = {{"init", false, false},
               {"Keyboard", false, true},
               {"Mouse", false, true},
               {"Joy", true, false},
               {"", true, true}};
  int joy = 1;
  // A made-up address that the test only compares and never follows.
  auto* stick = reinterpret_cast<CJoy*>(&joy);
  for (const auto& c : cases) {
    // The joystick is process-wide, so without this reset the "init" expectation could be met or
    // missed because of an earlier round.
    testing::ResetEngineProcessState();
    std::string failing = c.failing;
    GetEngineSeams().initInput = [&](plat::WinId) { return failing != "init"; };
    GetEngineSeams().createControllers = [&] { GameEngine::SetJoy(stick); };
    GetEngineSeams().addController = [&](const std::u16string& name) {
      return std::string(name.begin(), name.end()) != failing;
    };
    testing::FillEmptySeams(GetEngineSeams());
    GameEngine e(u"1.20");
    EXPECT_EQ(e.InstallInput(), c.result) << c.failing;
    EXPECT_EQ(GameEngine::GetJoy(), c.joystick ? stick : nullptr) << c.failing;
  }
}

TEST_F(EngineTest, AnEmptySeamFailsTheInputInstallationLoudly) {
  testing::FillEmptySeams(GetEngineSeams());
  // Cleared in the opposite order to their declaration, which shows that the list follows the
  // declaration and not the order of clearing.
  GetEngineSeams().renderFrame = nullptr;
  GetEngineSeams().overlayRender = nullptr;
  EXPECT_EQ(MissingSeams(GetEngineSeams()), (std::vector<std::string>{"overlayRender", "renderFrame"}));
  prog.write("Lng/ENG.ini", "[lng]\r\nDInput_Err_Msg=No input\r\nDInput_Err_Ttl=Input\r\n");
  GameEngine& e = MakeEngine();
  ASSERT_TRUE(e.CreateGameWindow(914, 685, u"t", 134));
  EXPECT_FALSE(e.InstallInput());
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"No input");
  // The check for empty seams comes before the window is shown, so a wiring fault leaves only the
  // error box on the screen.
  EXPECT_FALSE(plat::windows().isVisible(e.Window()));
}

// The main loop with everything at once: four threads post named events while the loop
// runs; a pulse ticks on virtual time; F2 hides and shows the window; the close handler
// first refuses and then lets the window close, which ends the loop.
TEST_F(EngineTest, MainLoopDeliversThreadEventsTicksHotKeysAndHonoursTheCloseHandler) {
  GameEngine& e = MakeShownEngine();
  driver.setMsPerIdlePass(16);

  // The list needs no lock: the workers only post, while delivery and the idle callback that reads
  // the size both happen on the thread that runs the loop.
  struct Receiver : EventBase {
    std::vector<std::u16string> args;
    int32_t OnEvent(const std::u16string&, const std::u16string& arg) override {
      args.push_back(arg);
      return 0;
    }
  } receiver;
  GetEventManager().Register(u"Worker Done", &receiver);

  struct Ticker : Pulse {
    std::vector<float> ticks;
    void OnTick(float elapsed) override { ticks.push_back(elapsed); }
  } ticker;
  ticker.SetInterval(0.1f);

  int closeAsked = 0;
  // The count goes up before the comparison, so the first question gives 1 and is refused, and the
  // second gives 2 and is granted.
  GameEngine::SetCloseHandler([&] { return ++closeAsked > 1; });

  constexpr int kThreads = 4, kPerThread = 2000;
  // Holds the workers back until the first idle pass, so that their 8000 posts really overlap with
  // the running loop.
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        std::string s = std::to_string(t) + ":" + std::to_string(i);
        GetEventManager().Post(u"Worker Done", std::u16string(s.begin(), s.end()), false);
      }
    });

  std::vector<bool> visibleAt;
  int closedAtPass = 0;
  driver.onIdle([&](int pass) {
    if (pass == 1) go = true;
    if (pass == 10 || pass == 20) {
      driver.hotkeyF2();
      visibleAt.push_back(plat::windows().isVisible(e.Window()));
    }
    if (pass == 30) driver.close();  // refused by the handler
    // The pass that posts the close runs no idle pass of its own: keep it off the
    // pulse's due passes so that the tick count below is exact.
    if (pass > 40 && pass % 7 == 1 && !closedAtPass && receiver.args.size() == kThreads * kPerThread) {
      // Also serves as the guard that posts the close only once. The earliest possible pass is 43,
      // and it waits longer if events are still outstanding, because closing ends their delivery.
      closedAtPass = pass;
      driver.close();
    }
  });
  e.Run();
  // Joining is required before the vector is destroyed, since destroying a joinable thread ends
  // the program.
  for (auto& w : workers) w.join();

  EXPECT_EQ(closeAsked, 2);
  EXPECT_FALSE(plat::windows().isWindow(e.Window()));
  EXPECT_EQ(visibleAt, (std::vector<bool>{true, false}));  // seen before each press took effect
  // This is the engine's own flag, which the second key press set back to visible. It keeps its
  // value although the window no longer exists.
  EXPECT_TRUE(GameEngine::WindowVisible());
  const auto boxes = plat::takeMessageBoxes();  // the first hiding explains the key once
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"System");

  // Every event once, in posting order per thread.
  ASSERT_EQ(receiver.args.size(), static_cast<size_t>(kThreads * kPerThread));
  // Holds the next number expected from each thread. Threads may interleave freely, but "2:0" must
  // come before "2:1". With the total already checked, a lost or doubled event would break the
  // sequence.
  std::vector<int> next(kThreads, 0);
  for (const auto& arg : receiver.args) {
    std::string s(arg.begin(), arg.end());
    int t = std::stoi(s.substr(0, s.find(':')));
    ASSERT_EQ(std::stoi(s.substr(s.find(':') + 1)), next[t]);
    ++next[t];
  }

  // 16 ms per pass: the 0.1 s pulse is due every 7th pass (112 ms).
  int passes = driver.idlePasses();
  EXPECT_EQ(passes, closedAtPass);
  // Integer division counts the completed groups of seven passes: closing at pass 43 gives 6
  // ticks. Six passes make only 96 ms, and the 12 ms beyond the interval are not carried over, so
  // the spacing stays at 112 ms.
  EXPECT_EQ(static_cast<int>(ticker.ticks.size()), passes / 7);
  for (float t : ticker.ticks) EXPECT_NEAR(t, 0.112f, 0.0005f);
}

}  // namespace
}  // namespace Vorn
