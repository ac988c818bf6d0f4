// Tests of the global key bindings: keyboard and joystick sources of one action act as
// one switch, movement axes release both directions, settings rebind keys, and the three
// system keys.
#include "client/cvn/game/shell/GlobalEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "platform/fs/Files.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"
#include "tools/mkdata/SpriteFiles.h"

namespace {

using shelltest::ProgramFolder;

// Records every action event the bindings post.
class Actions : public Vorn::EventBase {
 public:
  Actions() {
    for (const char16_t* action : {u"MoveUp", u"MoveDown", u"MoveLeft", u"MoveRight", u"Attack", u"Cancel",
                                   u"Special", u"Menu", u"LPage1", u"Start"}) {
      for (const char16_t* tail : {u"", u" Cancel", u" Down", u" Up"})
        Vorn::GetEventManager().Register(std::u16string(action) + tail, this);
    }
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override {
    seen.push_back(name + (argument.empty() ? u"" : u"|" + argument));
    return 0;
  }
  std::vector<std::u16string> seen;
};

class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProgramFolder::Dir().read("setting.ini");
    plat::windows().reset();
  }
  void TearDown() override {
    ProgramFolder::Dir().write("setting.ini", saved);
    plat::windows().reset();
  }
  // Posts each raw event immediately, as the input controllers' events arrive.
  void Raw(std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names) Vorn::GetEventManager().Post(n, u"", true);
  }

  std::string saved;
  Vorn::TidewellD3D device;
};

TEST_F(BindingsTest, KeyAndJoystickButtonOfOneActionActAsOneSwitch) {
  GlobalEvents bindings(device);
  Actions actions;
  Raw({u"L Key Down", u"L Key Down"});  // held key repeats: one press
  EXPECT_EQ(actions.seen, (std::vector<std::u16string>{u"Attack Down"}));
  Raw({u"JoyB1 Down"});  // the other source while held: nothing
  Raw({u"JoyB1 Up"});    // releasing either source ends the action
  Raw({u"L Key Up"});
  EXPECT_EQ(actions.seen, (std::vector<std::u16string>{u"Attack Down", u"Attack Up"}));
  EXPECT_FALSE(bindings.IsPressed(u"Attack"));
  Raw({u"JoyB11 Down", u"H Key Up"});
  EXPECT_EQ(actions.seen.back(), u"Start Up");
}

TEST_F(BindingsTest, AnAxisBackAtCentreReleasesOnlyThePressedDirections) {
  GlobalEvents bindings(device);
  Actions actions;
  Raw({u"JoyYT", u"JoyYC", u"JoyXL", u"D Key Down", u"JoyXC"});
  EXPECT_EQ(actions.seen, (std::vector<std::u16string>{u"MoveUp", u"MoveUp Cancel", u"MoveLeft", u"MoveRight",
                                                       u"MoveLeft Cancel", u"MoveRight Cancel"}));
  Raw({u"W Key Down", u"W Key Up", u"W Key Up"});
  EXPECT_EQ(actions.seen.back(), u"MoveUp Cancel");
  EXPECT_EQ(actions.seen.size(), 8u);
}

TEST_F(BindingsTest, SettingsRebindKeysAndALaterBindingOfTheSameKeyWins) {
  Vorn::WriteSetting(u"Input", u"Attack1", u"K");
  Vorn::WriteSetting(u"Input", u"Menu2", u"JoyB9");
  Vorn::WriteSetting(u"Input", u"MoveLeft1", u"Left");
  GlobalEvents bindings(device);
  Actions actions;
  // Attack1 and Cancel1 both name K; Cancel is bound later and keeps the key.
  Raw({u"K Key Down", u"K Key Up", u"L Key Down", u"JoyB9 Down", u"JoyB0 Down", u"Left Key Down"});
  EXPECT_EQ(actions.seen,
            (std::vector<std::u16string>{u"Cancel Down", u"Cancel Up", u"Menu Down", u"MoveLeft"}));
  Vorn::GetEventManager().Post(u"JoyB1 Down", u"7", true);  // the argument travels along
  EXPECT_EQ(actions.seen.back(), u"Attack Down|7");
}

TEST_F(BindingsTest, AltF4QuitsAltEnterTogglesTheScreenAndPrintScreenSavesTheNextFrame) {
  Vorn::CKeyboard keyboard;
  Vorn::SetKeyboard(&keyboard);
  GlobalEvents bindings(device);
  plat::windows().clearQueue();

  Raw({u"F4 Key Down", u"Enter Key Down"});  // without Alt: nothing
  plat::Msg msg;
  EXPECT_FALSE(plat::windows().peek(msg, false));
  const bool borderless = Vorn::IsBorderlessScreen();

  plat::windows().setAsyncKey(plat::kVkMenu, true);
  Raw({u"Enter Key Down"});
  EXPECT_NE(Vorn::IsBorderlessScreen(), borderless);
  Raw({u"Enter Key Down"});
  EXPECT_EQ(Vorn::IsBorderlessScreen(), borderless);
  Raw({u"F4 Key Down"});
  ASSERT_TRUE(plat::windows().peek(msg, true));
  EXPECT_EQ(msg.code, plat::kMsgQuit);
  plat::windows().setAsyncKey(plat::kVkMenu, false);

  Raw({u"Prnt Scrn Key Up"});
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  EXPECT_TRUE(scene.ScreenshotPending());
  EXPECT_NE(scene.ScreenshotPath().find(u"\\Screenshots\\CVN"), std::u16string::npos);
  // The next frame is saved, with the game's mark on it.
  Vorn::testing::SceneDevice screen{32, 32};
  Vorn::testing::MemoryFiles files;
  files.add("\\Pic\\cvmark\\mark.stx", mkdata::MakeStx(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)));
  scene.RenderFrame();
  EXPECT_FALSE(scene.ScreenshotPending());
  EXPECT_TRUE(plat::files::exists(scene.ScreenshotPath()));
  Vorn::SetKeyboard(nullptr);
}

}  // namespace
