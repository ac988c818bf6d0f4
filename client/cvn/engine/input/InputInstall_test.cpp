// The engine root with the real input installation: typed keys and clicks travel from
// the window procedure through the controllers to named events; sound exists afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/input/InputInstall.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TestDriver.h"
#include "webpanel/testing/PanelTestKit.h"

namespace Vorn {
namespace {

// Runs the engine's own loop with a test driver in place of a display and checks the exact order
// in which one typed letter and one click come out as events. The recorder writes the bar even
// when the argument is empty, so a plain event ends in one. Process-wide state is cleared first,
// the seams are installed before the engine opens its window, and the controllers are freed after
// the engine is gone.
class Collect : public EventBase {
 public:
  explicit Collect(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    seen.push_back(name + u"|" + arg);
    return kEventContinue;
  }
  std::vector<std::u16string> seen;
};

TEST(InputInstall, KeysAndClicksReachTheirEventsThroughTheEngine) {
  const std::u16string savedFolder = plat::currentFolder();
  testing::ResetEngineProcessState();
  SetMouse(nullptr);
  GetEngineSeams() = EngineSeams{};
  plat::clearMessageBoxes();
  TempProgramDir prog;
  pnlmtest::InstallPanel(prog.host());
  prog.write("setting.ini",
             "[Video]\r\nFullScreen=0\r\n[Options]\r\nLanguage=ENG\r\n[Sound]\r\nenable=1\r\n");
  plat::TestDriver driver;
  testing::SceneDevice device{914, 685};
  testing::MemoryFiles files;
  files.add("\\UI\\Default\\mouse.xml",
            {'<', 'M', 'o', 'u', 's', 'e', 'C', 'u', 'r', 's', 'o', 'r', '/', '>'});
  // The real input seams go in first, so that the fill after them only supplies what is still
  // empty.
  InstallInputSeams();
  testing::FillEmptySeams(GetEngineSeams());  // the device, overlay and frame seams
  {
    GameEngine engine(u"1.20");
    ASSERT_TRUE(engine.CreateGameWindow(914, 685, u"Corvane - Ver 3.0", 134));
    ASSERT_TRUE(engine.InstallInput());
    EXPECT_NE(GetKeyboard(), nullptr);
    EXPECT_NE(GetMouse(), nullptr);
    EXPECT_EQ(GameEngine::GetJoy(), nullptr);  // no game controller attached
    EXPECT_NE(GetSound(), nullptr);
    // Three controllers were created, but the joystick's Create found no device and AddController
    // deleted it, which leaves the keyboard and the mouse.
    EXPECT_EQ(GetInput().ControllerCount(), 2u);

    Collect events{u"WMCHAR", u"A Key Down", u"LB Down", u"Mouse Move"};
    // The recorder is already registered and the window in front before the driver queues its
    // input.
    plat::windows().setForeground(engine.Window());
    driver.setTarget(engine.Window());
    driver.typeAscii("a");
    driver.click(30, 40);
    // Without this quit Run would not return.
    driver.quitAfterFrames(2);
    engine.Run();
    // The key event comes before its character, and the click at (30, 40) first reports the
    // pointer's move, then the button.
    EXPECT_EQ(events.seen,
              (std::vector<std::u16string>{u"A Key Down|", u"WMCHAR|a", u"Mouse Move|", u"LB Down|"}));
    EXPECT_EQ(GetMouse()->GetX(), 30);
  }
  GetInput().Free();
  DeleteSound();
  SetKeyboard(nullptr);
  SetMouse(nullptr);
  GetSceneManager().GetRoot().RemoveAllChildren();  // the cursor node takes its sprite along
  GetEngineSeams() = EngineSeams{};
  testing::ResetEngineProcessState();
  plat::setCurrentFolder(savedFolder);
}

}  // namespace
}  // namespace Vorn
