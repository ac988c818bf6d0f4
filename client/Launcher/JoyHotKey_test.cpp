// Tests of the hot-key capture edit: a released key names itself and moves the focus,
// typed characters never show, joystick buttons and axes reach only the focused edit,
// the last control keeps the focus, and the hint line follows the focus.
#include "client/Launcher/JoyHotKey.h"

#include <gtest/gtest.h>

#include "client/Launcher/testing/LauncherTestKit.h"
#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "platform/keys/Keys.h"

using namespace plat;
using namespace Vorn;

namespace {

class HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetKeyboard()) SetKeyboard(&keyboard);
    GetLanguageTable().Load(u"ENG");
    dlg =
        std::make_unique<ui::Dialog>(*ui::parseDialogTemplate("dialog 1 200 60\n"
                                                              "edit 10 0 0 40 12 tabstop\n"
                                                              "edit 11 50 0 40 12 tabstop\n"
                                                              "label 1087 0 20 150 10\n"
                                                              "button 12 100 0 40 12 tabstop\n"));
    ASSERT_TRUE(dlg->create());
    windows().show(dlg->handle(), kSwShow);
    windows().setForeground(dlg->handle());
    kit.driver.setTarget(dlg->handle());
    ASSERT_TRUE(first.subclass(dlg->item(10)));
    ASSERT_TRUE(second.subclass(dlg->item(11)));
  }
  void TearDown() override {
    dlg.reset();
    if (GetKeyboard() == &keyboard) SetKeyboard(nullptr);
  }
  void Pump() {
    LauncherTestKit::Pump(*dlg);
    GetEventManager().DispatchQueued();
  }
  WinId Focus() { return windows().focus(); }

  LauncherTestKit kit;
  CKeyboard keyboard;
  std::unique_ptr<ui::Dialog> dlg;
  CJoyHotKey first, second;
};

TEST_F(HotKeyTest, AReleasedKeyNamesItselfAndTheFocusMovesOn) {
  first.setFocus();
  kit.driver.key(kScanQ, true);
  Pump();
  EXPECT_EQ(first.text(), u"");  // not on the press
  kit.driver.key(kScanQ, false);
  Pump();
  EXPECT_EQ(first.text(), u"Q");
  EXPECT_EQ(Focus(), second.handle());
  // Keys with the extended bit have their own names.
  kit.driver.tap(kScanUp);
  Pump();
  EXPECT_EQ(second.text(), u"Up");
  EXPECT_EQ(Focus(), dlg->item(1087));  // the next window in order, whatever it is
}

TEST_F(HotKeyTest, TypedCharactersNeverShow) {
  first.setFocus();
  windows().post(first.handle(), kMsgChar, u'x', 1);
  windows().post(first.handle(), kMsgKeyDown, kVkShift, keyLParam(kScanLShift, true));
  Pump();
  EXPECT_EQ(first.text(), u"");
  EXPECT_EQ(Focus(), first.handle());
}

TEST_F(HotKeyTest, JoystickEventsGoToTheFocusedEditOnly) {
  second.setFocus();
  EXPECT_TRUE(second.HasFocus());
  EXPECT_FALSE(first.HasFocus());
  // The first edit registered first: it sees the press, lets it pass, and the second
  // takes it and keeps it from anyone after it.
  GetEventManager().Post(u"JoyPress", u"JoyB3", false);
  Pump();
  EXPECT_EQ(first.text(), u"");
  EXPECT_EQ(second.text(), u"JoyB3");
  EXPECT_EQ(first.OnEvent(u"JoyPress", u"JoyB1"), kEventContinue);
  first.setFocus();
  EXPECT_EQ(first.OnEvent(u"JoyX", u""), kEventStop);
  EXPECT_EQ(first.text(), u"JoyX");
  first.setFocus();
  GetEventManager().Post(u"JoyY", u"", false);
  Pump();
  EXPECT_EQ(first.text(), u"JoyY");
}

TEST_F(HotKeyTest, TheLastControlKeepsTheFocusAndTheHintFollowsIt) {
  // An edit with nothing after it.
  ui::Dialog lone(*ui::parseDialogTemplate("dialog 2 100 40\nlabel 1087 0 20 90 10\nedit 5 0 0 40 12\n"));
  ASSERT_TRUE(lone.create());
  CJoyHotKey last;
  ASSERT_TRUE(last.subclass(lone.item(5)));
  last.setFocus();
  EXPECT_EQ(windows().text(lone.item(1087)), GetLanguageTable().GetText(u"OPTIONS_TEXT29"));
  EXPECT_NE(windows().text(lone.item(1087)), u"");
  last.SetKey(u"JoyB11");
  EXPECT_EQ(last.text(), u"JoyB11");
  EXPECT_EQ(Focus(), last.handle());
  windows().setFocus(0);
  EXPECT_EQ(windows().text(lone.item(1087)), u"");
  EXPECT_FALSE(last.HasFocus());
}

}  // namespace
