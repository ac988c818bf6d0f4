// Tests of the options dialog on its built-in template, headless: what it shows for the
// settings it reads (defaults, clamped volumes, unknown resolutions, languages and skins
// without names), what OK and Cancel write, the window-mode rule, the joystick list and
// its polling timer feeding the key edits, no graphics system, and compacting the
// package.
#include "client/Launcher/Options.h"

#include <gtest/gtest.h>

#include "client/Launcher/testing/LauncherTestKit.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "platform/core/Config.h"
#include "platform/gfx/Device.h"
#include "platform/joy/Joystick.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Automation.h"

using namespace plat;
using namespace Vorn;

namespace {

// Each test writes its settings first, then opens the dialog, works its controls through the
// automation calls and reads the settings back. Settings, message boxes, joysticks and graphics
// are shared by the whole process, so the fixture puts them in a known state around each test.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config().langAbbrev = u"ENG";
    // Boxes left from before would spoil the tests that expect exactly one.
    clearMessageBoxes();
    // Loaded before any dialog exists, because Init takes its texts from this table.
    GetLanguageTable().Load(u"ENG");
  }
  void TearDown() override {
    // The dialog goes first, while the devices and the configuration it uses are still in place.
    dlg.reset();
    joy::hub().detachAll();
    gfx::resetEnvironment();
    resetConfig();
  }
  // Opens the dialog as the launcher does and brings it to the front.
  void Open() {
    // Assigning alone would construct the new dialog before the old one is destroyed.
    dlg.reset();  // one options dialog at a time, as in the launcher
    dlg = std::make_unique<COptions>();
    // Creates the dialog without a modal loop, so the test stays in control and handles messages
    // through Pump.
    ASSERT_TRUE(dlg->create()) << dlg->error();
    windows().show(dlg->handle(), kSwShow);
    // The automation calls take only a control id and act on the dialog in the foreground.
    windows().setForeground(dlg->handle());
    kit.driver.setTarget(dlg->handle());
    Pump();
  }
  void Pump() { LauncherTestKit::Pump(*dlg); }
  // A failed assertion leaves only this helper; the test itself goes on.
  void Press(int id) {
    std::string error;
    ASSERT_TRUE(ui::pressControl(id, &error)) << error;
    Pump();
  }
  std::u16string Setting(const char16_t* section, const char16_t* key) {
    // The marker tells a key that was never written from one that holds its default.
    return ReadSetting(section, key, u"<missing>");
  }
  // The id has to name a control of the dialog in front, as the text is taken without asking
  // whether there is one.
  std::u16string Shown(int id) { return *ui::controlText(id); }
  void Write(const char16_t* section, const char16_t* key, const char16_t* value) {
    WriteSetting(section, key, value);
  }

  // Declared before the dialog, so it is destroyed after it.
  LauncherTestKit kit;
  std::unique_ptr<COptions> dlg;
};

// Starts without written settings, so each value read back must have come from a default shown in
// a control and then been written by onOk.
TEST_F(OptionsTest, OkWithoutTouchingWritesEveryKeyWithItsDefault) {
  Open();
  EXPECT_EQ(windows().text(dlg->handle()), u"Options");
  EXPECT_EQ(Shown(1001), u"Defrag and Compress Game Files make loading fastest");
  Press(ui::kIdOk);
  ASSERT_TRUE(dlg->ended());
  EXPECT_EQ(dlg->result(), ui::kIdOk);
  // Walks the dialog's own table, so a new key row is covered without a change here.
  for (const COptions::KeyRow& row : COptions::kKeyRows) {
    EXPECT_EQ(Setting(u"Input", row.keyboardKey), row.keyboardDefault);
    EXPECT_EQ(Setting(u"Input", row.joystickKey), row.joystickDefault);
  }
  EXPECT_EQ(Setting(u"Video", u"Adapter"), u"0");
  EXPECT_EQ(Setting(u"Video", u"ScreenWidth"), u"800");
  EXPECT_EQ(Setting(u"Video", u"ScreenHeight"), u"600");
  EXPECT_EQ(Setting(u"Video", u"SaveSize"), u"0");
  EXPECT_EQ(Setting(u"Video", u"FullScreen"), u"0");
  EXPECT_EQ(Setting(u"Options", u"Language"), u"ENG");  // preselected by the default
  EXPECT_EQ(Setting(u"Options", u"Skin"), u"Default");  // preselected by the default
  EXPECT_EQ(Setting(u"Sound", u"mixrate"), u"22050");
  EXPECT_EQ(Setting(u"Sound", u"channels"), u"16");
  EXPECT_EQ(Setting(u"Sound", u"Musicvol"), u"70");
  EXPECT_EQ(Setting(u"Sound", u"Soundvol"), u"70");
  EXPECT_EQ(Setting(u"Input", u"Joystick"), u"<missing>");  // OK leaves it alone
}

TEST_F(OptionsTest, ShowsWhatTheSettingsSayWithinTheirLimits) {
  // Values outside the limits: the volumes lie beyond 0 to 100, no resolution is 999 wide and 33
  // is not a channel count on offer.
  Write(u"Sound", u"Musicvol", u"150");
  Write(u"Sound", u"Soundvol", u"-5");
  Write(u"Video", u"ScreenWidth", u"999");
  Write(u"Sound", u"mixrate", u"44100");
  Write(u"Sound", u"channels", u"33");
  Write(u"Options", u"Language", u"ENG");
  Write(u"Input", u"LA1", u"Space");
  Open();
  // Asks the slider itself, which shows that the value was limited on opening and not just when
  // written.
  EXPECT_EQ(windows().send(dlg->item(COptions::kMusicSlider), ui::kTbmGetPos, 0, 0), 100);
  EXPECT_EQ(windows().send(dlg->item(COptions::kSoundSlider), ui::kTbmGetPos, 0, 0), 0);
  EXPECT_EQ(Shown(COptions::kResolutionList), u"800 x 600");
  EXPECT_EQ(Shown(COptions::kMixRateList), u"44100");
  EXPECT_EQ(Shown(COptions::kChannelsList), u"16");
  EXPECT_EQ(windows().text(dlg->item(1071)), u"Space");
  // Two language files, the first without its name: one entry, the configured one.
  EXPECT_EQ(dlg->LanguageCodes(), std::vector<std::u16string>{u"ENG"});
  EXPECT_EQ(Shown(COptions::kLanguageList), u"English");
  // Two skins, one without its name.
  EXPECT_EQ(dlg->SkinNames(), std::vector<std::u16string>{u"Default"});
  EXPECT_EQ(Shown(COptions::kSkinList), u"Default skin");
  // OK replaces the odd values in the settings with what the controls show.
  Press(ui::kIdOk);
  EXPECT_EQ(Setting(u"Sound", u"Musicvol"), u"100");
  EXPECT_EQ(Setting(u"Sound", u"Soundvol"), u"0");
  EXPECT_EQ(Setting(u"Video", u"ScreenWidth"), u"800");
  EXPECT_EQ(Setting(u"Video", u"ScreenHeight"), u"600");
  EXPECT_EQ(Setting(u"Options", u"Language"), u"ENG");
  EXPECT_EQ(Setting(u"Input", u"LA1"), u"Space");
}

TEST_F(OptionsTest, WhatThePlayerChoosesIsWritten) {
  // No skin folder has this name, so the list opens without a selection.
  Write(u"Options", u"Skin", u"Nowhere");
  Open();
  EXPECT_EQ(Shown(COptions::kSkinList), u"");  // no such skin: nothing selected
  std::string error;
  // Rows count from 0: row 2 is 1280 x 960, and row 1 below is 44100 and then 32.
  ASSERT_TRUE(ui::chooseRow(COptions::kResolutionList, 2, &error)) << error;
  ASSERT_TRUE(ui::chooseRow(COptions::kMixRateList, 1, &error)) << error;
  ASSERT_TRUE(ui::chooseRow(COptions::kChannelsList, 1, &error)) << error;
  ASSERT_TRUE(ui::slideTo(COptions::kMusicSlider, 40, &error)) << error;
  Pump();
  // Pressed twice to see the list go off and come back; the full-screen box must then switch it
  // off by itself.
  Press(COptions::kSaveSize);
  EXPECT_FALSE(windows().isEnabled(dlg->item(COptions::kResolutionList)));
  Press(COptions::kSaveSize);
  EXPECT_TRUE(windows().isEnabled(dlg->item(COptions::kResolutionList)));
  Press(COptions::kFullScreen);
  EXPECT_FALSE(windows().isEnabled(dlg->item(COptions::kResolutionList)));
  Press(ui::kIdOk);
  EXPECT_EQ(Setting(u"Video", u"ScreenWidth"), u"1280");  // still written while disabled
  EXPECT_EQ(Setting(u"Video", u"ScreenHeight"), u"960");
  EXPECT_EQ(Setting(u"Video", u"FullScreen"), u"1");
  EXPECT_EQ(Setting(u"Video", u"SaveSize"), u"0");
  EXPECT_EQ(Setting(u"Sound", u"mixrate"), u"44100");
  EXPECT_EQ(Setting(u"Sound", u"channels"), u"32");
  // A slide may land one step beside the position asked for.
  EXPECT_NEAR(ReadSettingInt(u"Sound", u"Musicvol", u"0"), 40, 1);
  EXPECT_EQ(Setting(u"Options", u"Skin"), u"Default");  // nothing selected
}

// No box is pressed here: Init itself must apply the mode after it sets the check mark.
TEST_F(OptionsTest, TheWindowModeSettingsDisableTheResolutionsWhenTheDialogOpens) {
  Write(u"Video", u"SaveSize", u"1");
  Open();
  EXPECT_EQ(windows().send(dlg->item(COptions::kSaveSize), ui::kBmGetCheck, 0, 0), 1);
  EXPECT_FALSE(windows().isEnabled(dlg->item(COptions::kResolutionList)));
}

TEST_F(OptionsTest, TheJoystickListIsSortedAndChoosingWritesTheControllersNumberAtOnce) {
  auto zeta = std::make_shared<joy::VirtualPad>(u"Zeta Pad");
  auto alpha = std::make_shared<joy::VirtualPad>(u"Alpha Pad");
  // The order of attaching gives the numbers: Zeta Pad is 1 and Alpha Pad is 2, the reverse of
  // their order in the list.
  joy::hub().attach(zeta);
  joy::hub().attach(alpha);
  Write(u"Input", u"Joystick", u"1");
  Open();
  ASSERT_TRUE(dlg->Joystick());
  ui::ComboBox list;
  // A second object on the dialog's own control, so the test can read the entries and select one.
  list.attach(dlg->item(COptions::kJoystickList));
  ASSERT_EQ(list.getCount(), 2);
  EXPECT_EQ(list.getLbText(0), u"Alpha Pad");
  EXPECT_EQ(Shown(COptions::kJoystickList), u"Zeta Pad");  // the first controller found
  // The list is hidden from the player; a choice arrives as the list's notice.
  list.setCurSel(0);
  // The notice goes through onCommand to OnJoystickSelected, which writes the number kept with
  // entry 0, not its position.
  windows().send(dlg->handle(), kMsgCommand, ui::commandWParam(COptions::kJoystickList, ui::kCbnSelChange),
                 intptr_t(list.handle()));
  EXPECT_EQ(Setting(u"Input", u"Joystick"), u"2");
  Press(ui::kIdCancel);
  EXPECT_EQ(dlg->result(), ui::kIdCancel);
  // The number from before the dialog opened is back, although the choice had already been
  // written.
  EXPECT_EQ(Setting(u"Input", u"Joystick"), u"1");
}

TEST_F(OptionsTest, WithoutInputDevicesTheJoystickListStaysEmpty) {
  joy::hub().attach(std::make_shared<joy::VirtualPad>(u"Pad"));
  // A pad is attached, so the empty list can only come from the failing start of the input
  // devices. The switch is turned off again once the dialog is open.
  joy::hub().setInitFails(true);
  Open();
  joy::hub().setInitFails(false);
  EXPECT_EQ(dlg->Joystick(), nullptr);
  EXPECT_EQ(windows().send(dlg->item(COptions::kJoystickList), ui::kCbGetCount, 0, 0), 0);
  const auto boxes = takeMessageBoxes();
  // One failure must give one box, not one for each device or timer tick.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The input devices cannot be used.");
  // A joystick that is not attached: the service refuses the controller too.
  Press(ui::kIdCancel);
  // Only one pad is attached, so number 3 does not exist. The devices work this time, yet the
  // dialog must open without a controller.
  Write(u"Input", u"Joystick", u"3");
  Open();
  EXPECT_EQ(dlg->Joystick(), nullptr);
  Press(ui::kIdOk);
  // OK does not write the joystick, so a number without a device survives.
  EXPECT_EQ(Setting(u"Input", u"Joystick"), u"3");
}

// Uses the modal loop instead of Open, because the timer has to fire by itself while the loop
// runs.
TEST_F(OptionsTest, TheTimerPollsTheJoystickIntoTheFocusedKeyEdit) {
  auto pad = std::make_shared<joy::VirtualPad>(u"Pad");
  joy::hub().attach(pad);
  dlg = std::make_unique<COptions>();
  std::u16string hint, captured;
  int focusAfter = 0;
  // Passes 1 to 30 span about 290 ms, which leaves room for five ticks of the 50 ms timer.
  kit.driver.setMsPerIdlePass(10);
  kit.driver.onIdle([&](int pass) {
    if (pass == 1) {
      // The key edits are hidden from the player; a focus given by code still works.
      windows().setFocus(dlg->item(1082));  // Special, joystick
      // Taking the focus makes the key edit show its hint in control 1087, so it is read before
      // the button goes down.
      hint = windows().text(dlg->item(1087));
      // Pressed only once the edit has the focus, since the focused edit is the one that takes the
      // press.
      pad->button(3, true);
    }
    if (pass == 30) {
      captured = windows().text(dlg->item(1082));
      focusAfter = windows().controlId(windows().focus());
      // Ends the modal loop; without it runModal below would not return.
      ui::pressControl(ui::kIdOk);
    }
  });
  EXPECT_EQ(dlg->runModal(), ui::kIdOk);
  EXPECT_EQ(hint, GetLanguageTable().GetText(u"OPTIONS_TEXT29"));
  EXPECT_EQ(captured, u"JoyB3");
  // JoyB3 is also this edit's default, so the focus moving on to the next row's edit is the sign
  // that the press was taken.
  EXPECT_EQ(focusAfter, 1083);
  EXPECT_EQ(Setting(u"Input", u"Special2"), u"JoyB3");
  EXPECT_EQ(GetInput().ControllerCount(), 0u);  // freed with the dialog
}

TEST_F(OptionsTest, NoGraphicsSystemShowsTheBoxAndWritesNoAdapter) {
  // Set before Open, because the adapters are listed while the dialog initialises.
  gfx::environment().failCreateSystem = true;
  Open();
  const auto boxes = takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The display cannot be used for the game.");
  EXPECT_EQ(boxes[0].caption, u"Display");
  EXPECT_EQ(windows().send(dlg->item(COptions::kAdapterList), ui::kCbGetCount, 0, 0), 0);
  Press(ui::kIdOk);
  // An empty list has no selection, and onOk writes that -1 as it is.
  EXPECT_EQ(Setting(u"Video", u"Adapter"), u"-1");
}

TEST_F(OptionsTest, TheAdaptersAreListedByNameAndTheConfiguredOneSelected) {
  gfx::environment().adapterCount = 2;
  gfx::environment().adapterDescriptions = {"Screen One", "Screen Two"};
  // Adapters count from 0, unlike joysticks, so 1 is the second name.
  Write(u"Video", u"Adapter", u"1");
  Open();
  EXPECT_EQ(Shown(COptions::kAdapterList), u"Screen Two");
}

TEST_F(OptionsTest, TheCompactButtonCompactsThePackage) {
  Open();
  Press(COptions::kDefragButton);
  // Both files of the package must be there after compacting, and the dialog must still be open.
  EXPECT_TRUE(kit.dir.exists("cvn.dat"));
  EXPECT_TRUE(kit.dir.exists("cvn.idx"));
  EXPECT_FALSE(dlg->ended());
}

}  // namespace
