// Whole-program scripts on the engine's main loop: a click on a node by name, waiting for
// the event it causes, typed keys reaching their events, the scene dumped as text and
// the presented frame saved; a failed wait and an unknown node name the failing step.
#include "client/cvn/engine/gui/ScriptVerbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/EngineLoopKit.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"
#include "platform/testing/TestDriver.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using Names = std::vector<std::u16string>;

// The engine root with real input on a 640 x 480 device, a screen loaded from a layout
// under the interface root "UI", and a script run from the idle pass.
class ScriptedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddPicture("\\t\\b.bmp", 32);
    ASSERT_TRUE(LoadLayoutText(loop.Ui(), u"\\t\\Screen.xml", R"(<UI>
      <Button name="Ok" left="100" top="60" align="lefttop"><Image img="\t\b.bmp"/><Visible value="1"/>
        <SubLayers><Label name="OkText" penetr="1"><RECT left="0" top="0" right="30" bottom="30"/><Text>Okay</Text><Visible value="1"/></Label></SubLayers>
      </Button>
      <Label name="Cap"><RECT left="10" top="10" right="200" bottom="30"/><Text>Hello "you"</Text></Label>
      <Plane name="Hidden" left="300" top="300" align="lefttop"><Image img="\t\b.bmp"/></Plane>
      <EditBox name="Name" left="100" top="200" align="lefttop"><Image img="\t\b.bmp"/><Visible value="1"/></EditBox>
    </UI>)"));
    GetEventManager().DispatchQueued();
  }
  std::unique_ptr<plat::ScriptRunner> Run(const std::string& script) { return loop.Run(script); }
  std::string Temp(const std::string& name) { return (world.Dir().host() / name).string(); }

  plat::TestDriver driver;
  testing::GuiWorld world{640, 480};
  testing::EngineLoop loop{world};
};

TEST_F(ScriptedEngine, ClickNodeWaitDumpShotTypeAndQuit) {
  EventRecorder events{u"WMCHAR", u"Enter Key Down"};
  const std::string dump = Temp("scene.txt"), shot = Temp("frame.png");
  // "O*" finds "Ok" by wildcard.
  auto runner = Run("# a comment\n\nwaitnode Ok 1\nwaitgone Hidden 1\nclicknode O*\nwait Ok Click 5\ndump " +
                    dump + "\nshot " + shot + "\ntype a!\nkey Enter\nwait Enter Key Down\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  EXPECT_TRUE(runner->finished());
  EXPECT_EQ(events.seen, (Names{u"WMCHAR|a", u"WMCHAR|!", u"Enter Key Down"}));
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("  UI (0, 0) "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("    Ok (100, 60) 32x32 visible\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("    Cap (10, 10) 190x20 visible text=\"Hello \\\"you\\\"\"\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("    Hidden (300, 300) 32x32 hidden\n"), std::string::npos) << text.str();
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
}

// The click's events are dispatched before the next step types: the keys reach the box the
// click focused, also when the two steps follow each other at once.
TEST_F(ScriptedEngine, KeysTypedRightAfterAClickReachTheBoxItFocused) {
  auto runner = Run("clicknode Name\ntype Nova\nwait WMCHARName 5\nsleep 0.2\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  auto* box = dynamic_cast<GUIEditBox*>(loop.Ui()->FindChild(u"Name"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), u"Nova");
}

// A label is clicked by its text, with wildcards (here the button's caption); a hidden one
// is not found.
TEST_F(ScriptedEngine, ClickLabelClicksTheLabelWithThatText) {
  auto runner = Run("clicklabel Ok?y\nwait Ok Click 5\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  loop.Ui()->FindChild(u"Cap")->SetVisible(false);
  runner = Run("clicklabel Hello*\n");
  EXPECT_EQ(runner->failure(), "test.script line 1: clicklabel Hello*: no shown label with that text");
}

// A click made while a step holds Ctrl sees it held; a posted event reaches its listeners.
TEST_F(ScriptedEngine, KeyDownHoldsAKeyAcrossAClickAndPostQueuesAnEvent) {
  struct CtrlAtClick : EventBase {
    CtrlAtClick() { GetEventManager().Register(u"Ok Click", this); }
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      held.push_back(plat::windows().asyncKeyDown(plat::kVkControl));
      return 0;
    }
    std::vector<bool> held;
  } clicks;
  EventRecorder events{u"Chosen Row 3"};
  auto runner =
      Run("keydown Ctrl\nclicknode Ok\nwait Ok Click 5\nkeyup Ctrl\nclicknode Ok\nwait Ok Click 5\n"
          "post Chosen Row 3\nwait Chosen Row 3 5\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  EXPECT_EQ(clicks.held, (std::vector<bool>{true, false}));
  EXPECT_EQ(events.seen, Names{u"Chosen Row 3"});
}

TEST_F(ScriptedEngine, AFailedStepNamesItsLine) {
  const struct {
    std::string script;
    std::string failure;
  } cases[] = {
      {"wait Never Comes 0.5\nquit\n",
       "test.script line 1: wait Never Comes 0.5: the event did not come within"},
      {"waitnode Hidden 0.2\n",
       "test.script line 1: waitnode Hidden 0.2: no shown scene node of that name within"},
      {"\nclicknode Hidden\n", "test.script line 2: clicknode Hidden: no shown scene node of that name"},
      {"clicknode Hid*\n", "test.script line 1: clicknode Hid*: no shown scene node of that name"},
      {"waitgone Ok 0.2\n",
       "test.script line 1: waitgone Ok 0.2: a scene node of that name is still shown within"},
      {"clicknode Nobody\n", "test.script line 1: clicknode Nobody: no shown scene node of that name"},
      {"key Hyper\n", "test.script line 1: key Hyper: no key of that name"},
      {"keydown Hyper\n", "test.script line 1: keydown Hyper: no key of that name"},
      {"post\n", "test.script line 1: post: expected an event name"},
      {"click 10\n", "test.script line 1: click 10: expected two whole numbers, X and Y"},
      {"fly away\n", "test.script line 1: fly away: unknown verb"},
      {"sleep\n", "test.script line 1: sleep: expected a number of seconds up to 3600"},
      {"sleep 2s\n", "test.script line 1: sleep 2s: expected a number of seconds up to 3600"},
  };
  for (const auto& c : cases) {
    auto runner = Run(c.script);
    EXPECT_EQ(runner->failure().substr(0, c.failure.size()), c.failure);
  }
}

TEST_F(ScriptedEngine, ASleepLetsItsTimePass) {
  const uint32_t start = plat::clock().millis();
  auto runner = Run("sleep 2.5\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  EXPECT_GE(plat::clock().millis() - start, 2500u);
  EXPECT_LT(plat::clock().millis() - start, 4000u);
}

TEST(ScriptText, TrailingNumbersAndSteps) {
  EXPECT_EQ(plat::SplitTrailingNumber("Login Load 12.5"),
            std::make_pair(std::string("Login Load"), std::optional(12.5)));
  EXPECT_EQ(plat::SplitTrailingNumber("Login Load"),
            std::make_pair(std::string("Login Load"), std::optional<double>()));
  EXPECT_EQ(plat::SplitTrailingNumber("Wave2 Load x3").second, std::nullopt);
  plat::ScriptRunner runner("  wait   A B  \r\n#x\n\nquit", "s");
  ASSERT_EQ(runner.steps().size(), 2u);
  EXPECT_EQ(runner.steps()[0].verb, "wait");
  EXPECT_EQ(runner.steps()[0].argument, "A B");
  EXPECT_EQ(runner.steps()[1].line, 4);
}

}  // namespace
}  // namespace Vorn
