// The engine on a real display: under a virtual X server the test starts, the game window
// appears through the GTK backend with the scene's frame, and a key and a click made with
// an outside tool reach the keyboard and mouse controllers as their named events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/input/InputInstall.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/backend/Backend.h"
#include "platform/fs/PathMap.h"
#include "platform/gtk/GtkBackend.h"
#include "platform/shell/Shell.h"
#include "platform/testing/Xvfb.h"
#include "webpanel/testing/PanelTestKit.h"

namespace Vorn {
namespace {

// Drives the engine against a real GTK window on a virtual display and checks that input made by
// an outside tool comes out as named events. The recorder stores each event as its name, a bar and
// its argument, then calls a hook, which is how the test learns that the last expected event has
// come. The backend must start before the window is created and stops after everything that used
// it. Engine state is process-wide, so the test resets it before and after.
class Collect : public EventBase {
 public:
  explicit Collect(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    seen.push_back(name + u"|" + arg);
    // The hook runs after the entry is stored, so a count taken inside it includes the current
    // event.
    if (onSeen) onSeen();
    return kEventContinue;
  }
  std::vector<std::u16string> seen;
  std::function<void()> onSeen;
};

// Runs the window's messages and frames until `done` or five seconds.
bool RunUntil(const std::function<bool()>& done) {
  plat::WindowSystem& ws = plat::windows();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each round empties the message queue, renders one frame and then asks the condition, so a
  // paint caused by that frame may only be seen a round later. The short sleep leaves processor
  // time to the display server.
  while (std::chrono::steady_clock::now() < deadline) {
    plat::Msg m;
    while (ws.peek(m, true)) {
      ws.translate(m);
      ws.dispatch(m);
    }
    GetSceneManager().RenderFrame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(GtkInput, AKeyAndAClickOnTheDisplayReachTheControllers) {
  plat::testing::Xvfb display;
  ASSERT_TRUE(display.ok()) << display.error();
  // Must come before the backend starts, because GTK connects to the display this process points
  // at.
  display.useForThisProcess();
  ::setenv("NO_AT_BRIDGE", "1", 1);
  std::string error;
  ASSERT_TRUE(plat::startBackend("gtk", error)) << error;
  auto* gtk = dynamic_cast<plat::GtkBackend*>(&plat::backend());
  ASSERT_NE(gtk, nullptr);

  const std::u16string savedFolder = plat::currentFolder();
  testing::ResetEngineProcessState();
  SetMouse(nullptr);
  GetEngineSeams() = EngineSeams{};
  TempProgramDir prog;
  pnlmtest::InstallPanel(prog.host());
  prog.write("setting.ini", "[Video]\r\nFullScreen=0\r\n[Options]\r\nLanguage=ENG\r\n");
  testing::MemoryFiles files;
  files.add("\\UI\\Default\\mouse.xml",
            {'<', 'M', 'o', 'u', 's', 'e', 'C', 'u', 'r', 's', 'o', 'r', '/', '>'});
  InstallInputSeams();
  testing::FillEmptySeams(GetEngineSeams());
  {
    GameEngine engine(u"1.20");
    ASSERT_TRUE(engine.CreateGameWindow(320, 240, u"Corvane - Ver 3.0", 134));
    // The device takes the client area the window really got, which need not be the 320 x 240
    // asked for.
    testing::SceneDevice device{plat::windows().clientRect(engine.Window()).width(),
                                plat::windows().clientRect(engine.Window()).height()};
    ASSERT_TRUE(engine.InstallInput());
    plat::windows().show(engine.Window(), plat::kSwShow);
    plat::windows().setForeground(engine.Window());
    // X refuses the focus to a window that is not yet viewable, so the tool may only run after a
    // frame was painted.
    ASSERT_TRUE(RunUntil([&] { return gtk->framesPainted() > 0; })) << "no frame reached the window";
    const std::string id = std::to_string(gtk->nativeWindow(engine.Window()));

    Collect events{u"A Key Down", u"WMCHAR", u"LB Down"};
    // The sync option makes xdotool wait until the focus has changed; without it the key could go
    // out before the window can receive it.
    ASSERT_EQ(display.run({"xdotool", "windowfocus", "--sync", id, "key", "a"}), 0);
    ASSERT_EQ(display.run({"xdotool", "mousemove", "--window", id, "30", "40", "click", "1"}), 0);
    // The controllers turn the window's messages into events in the engine's own loop; it
    // ends once the three events came, or after ten seconds.
    std::atomic<bool> done{false};
    // Run blocks this thread until a quit message arrives, so a second thread has to post it,
    // either on the flag or at the deadline.
    std::thread stopper([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plat::windows().postQuit(0);
    });
    events.onSeen = [&] {
      if (events.seen.size() >= 3) done = true;
    };
    engine.Run();
    // Frees the stopper at once if the loop ended for another reason; it must be joined before the
    // flag it reads goes out of scope.
    done = true;
    stopper.join();
    EXPECT_EQ(events.seen, (std::vector<std::u16string>{u"A Key Down|", u"WMCHAR|a", u"LB Down|"}));
    ASSERT_NE(GetMouse(), nullptr);
    EXPECT_EQ(GetMouse()->GetX(), 30);
    EXPECT_EQ(GetMouse()->GetY(), 40);
  }
  GetInput().Free();
  DeleteSound();
  // The keyboard and mouse globals are plain pointers to controllers that the service has just
  // deleted, so they are cleared here.
  SetKeyboard(nullptr);
  SetMouse(nullptr);
  GetSceneManager().GetRoot().RemoveAllChildren();
  GetEngineSeams() = EngineSeams{};
  testing::ResetEngineProcessState();
  plat::setCurrentFolder(savedFolder);
  plat::stopBackend();
}

}  // namespace
}  // namespace Vorn
