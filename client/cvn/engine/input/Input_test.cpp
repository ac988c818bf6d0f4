// The input service, the keyboard controller and the joystick controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/Joystick.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/joy/Joystick.h"
#include "platform/keys/Keys.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

// Records every event delivered to the names it listens to, in delivery order.
class Recorder : public EventBase {
 public:
  // Names are given per test, after the fixture has already built the recorder.
  void Listen(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    // The argument goes in brackets only when there is one: "Key Down" with 65 becomes "Key
    // Down(65)", while "A Key Down" stays as it is.
    seen.push_back(arg.empty() ? name : name + u"(" + arg + u")");
    return kEventContinue;
  }
  std::vector<std::u16string> seen;
};

// A controller that records its calls.
class Probe : public Controller {
 public:
  // The probe's own name is separate from the one it is registered under: "k" is added as
  // "Keyboard". The flag decides what Create returns, which lets a test make a registration fail.
  Probe(std::vector<std::string>& log, std::string name, bool ok)
      : log_(log), name_(std::move(name)), ok_(ok) {}
  // Makes the moment of deletion visible, so the tests can check who owns a controller and for how
  // long.
  ~Probe() override { log_.push_back("delete " + name_); }
  bool Create(plat::WinId) override { return ok_; }
  void Update() override { log_.push_back("update " + name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool ok_;
};

TEST(Input, ControllersRegisterOnlyWithAnInterfaceAndUpdateInOrder) {
  // Declared before the service and so destroyed after it, because the probes write to it from
  // their destructors.
  std::vector<std::string> log;
  Input input;
  // No Init yet: the service refuses, and the probe dies with the pointer that was passed in.
  EXPECT_FALSE(input.AddController(u"Keyboard", std::make_unique<Probe>(log, "early", true)));
  EXPECT_EQ(log, std::vector<std::string>{"delete early"});
  EXPECT_EQ(input.ControllerCount(), 0u);

  ASSERT_TRUE(input.Init(1));
  EXPECT_TRUE(input.AddController(u"Keyboard", std::make_unique<Probe>(log, "k", true)));
  EXPECT_TRUE(input.AddController(u"Mouse", std::make_unique<Probe>(log, "m", true)));
  // Create fails, so this probe is deleted at once; clearing the log next drops its entry and
  // leaves only the updates to compare.
  EXPECT_FALSE(input.AddController(u"Joy", std::make_unique<Probe>(log, "j", false)));
  log.clear();
  input.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"update k", "update m"}));
  EXPECT_EQ(input.Find(u"Joy"), nullptr);

  log.clear();
  ASSERT_TRUE(input.Init(1));  // a second Init frees what the first registered
  EXPECT_EQ(log, (std::vector<std::string>{"delete k", "delete m"}));
  EXPECT_EQ(input.ControllerCount(), 0u);
}

TEST(Input, AFailedInterfaceShowsTheBoxAndLogs) {
  plat::clearMessageBoxes();
  plat::joy::hub().setInitFails(true);
  Input input;
  EXPECT_FALSE(input.Init(1));
  // The hub is shared by the whole process, so the fault is switched off right after the one call
  // that needs it.
  plat::joy::hub().setInitFails(false);
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"E_rr_oR");  // the language text of "DInput_Err_Msg", absent here
}

class KeyboardTest : public ::testing::Test {
 protected:
  // The controller is driven directly, without a service or a window.
  void SetUp() override { keyboard.Create(0); }
  // Posts a key message through the controller and delivers the queue.
  void Key(uint32_t message, uint32_t vk, uint32_t scan) {
    // The last argument tells whether the key is down: true for both kinds of press, false for the
    // two release messages.
    keyboard.OnWindowMessage(
        0, message, vk,
        plat::keyLParam(scan, !(message == plat::kMsgKeyUp || message == plat::kMsgSysKeyUp)));
    GetEventManager().DispatchQueued();
  }
  void Char(char16_t c) {
    keyboard.OnWindowMessage(0, plat::kMsgChar, c, 0);
    GetEventManager().DispatchQueued();
  }
  // Declared before the recorder; both are made anew for each test, so no event tag carries over.
  CKeyboard keyboard;
  Recorder rec;
};

// Each key message posts two events: a general one with the virtual key code, then one named after
// the key. The name follows the scan code, not the virtual key.
TEST_F(KeyboardTest, KeysPostTheirCodeAndTheirName) {
  rec.Listen({u"Key Down", u"A Key Down", u"Key Up", u"A Key Up", u"Alt Key Down", u"F10 Key Down",
              u" Key Down", u"Num Enter Key Down", u"Ctrl Key Down"});
  Key(plat::kMsgKeyDown, 65, plat::kScanA);
  Key(plat::kMsgKeyUp, 65, plat::kScanA);
  // A system key message is reported like an ordinary one. "Alt Key Down" is listened to as well,
  // and its absence shows that F10 is not taken for Alt.
  Key(plat::kMsgSysKeyDown, 121, 0x44);
  Key(plat::kMsgKeyDown, 0, 0x55);         // no entry: " Key Down"
  // Adding 256 marks the key as an extended one: 0x1C alone is the main Enter, 0x11C the one on
  // the numeric pad.
  Key(plat::kMsgKeyDown, 13, 0x1C + 256);  // numeric-pad Enter
  Key(plat::kMsgKeyDown, 17, 0x1D + 256);  // right Ctrl reports "Ctrl"
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"Key Down(65)", u"A Key Down", u"Key Up(65)", u"A Key Up",
                                                   u"Key Down(121)", u"F10 Key Down", u"Key Down(0)",
                                                   u" Key Down", u"Key Down(13)", u"Num Enter Key Down",
                                                   u"Key Down(17)", u"Ctrl Key Down"}));
}

TEST_F(KeyboardTest, TextEventsCarryTheFocusTag) {
  // The tag is appended to the names of text events, so "WMCHAR" becomes "WMCHARzeName" and only
  // listeners of the focused control hear it.
  keyboard.SetEventTag(u"zeName");
  rec.Listen({u"WMCHARzeName", u"Ctrl+CzeName", u"ReturnzeName", u"Prnt Scrn Key Up", u"BackspacezeName"});
  Char(u'a');
  // Control characters get names of their own instead of WMCHAR: 3 is Ctrl+C, 13 Return and 8
  // Backspace.
  Char(3);
  Char(13);
  Char(8);
  Char(27);                              // Escape: nothing
  Char(200);                             // non-ASCII arrives through the input method
  Key(plat::kMsgKeyUp, 44, 0x37 + 256);  // print screen: no tag
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"WMCHARzeName(a)", u"Ctrl+CzeName", u"ReturnzeName",
                                                   u"BackspacezeName", u"Prnt Scrn Key Up"}));
  EXPECT_FALSE(keyboard.OnWindowMessage(0, plat::kMsgSysChar, 'a', 0));  // swallowed
  EXPECT_TRUE(keyboard.OnWindowMessage(0, plat::kMsgChar, 27, 0));       // to the default procedure
}

// The same character gets two answers: true while nobody listens for WMCHAR, false once a listener
// is registered.
TEST_F(KeyboardTest, UnheardEventsGoToTheDefaultProcedure) {
  EXPECT_TRUE(keyboard.OnWindowMessage(0, plat::kMsgChar, 'q', 0));
  rec.Listen({u"WMCHAR"});
  EXPECT_FALSE(keyboard.OnWindowMessage(0, plat::kMsgChar, 'q', 0));
  // The accepted character is still queued; delivering it here keeps it from reaching a later
  // test.
  GetEventManager().DispatchQueued();
}

TEST(JoystickController, ButtonsAndAxesBecomeEvents) {
  plat::WindowSystem& ws = plat::windows();
  ws.reset();
  plat::WindowClass cls;
  cls.name = u"JoyTest";
  // Nothing here depends on the window's own behaviour; it exists because the joystick can only be
  // read while its window is in front.
  cls.proc = [](plat::WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return plat::windows().defaultProc(w, m, wp, lp);
  };
  ws.registerClass(cls);
  plat::CreateParams p;
  p.className = u"JoyTest";
  p.width = p.height = 64;
  plat::WinId win = ws.create(p);
  ws.setForeground(win);
  auto pad = std::make_shared<plat::joy::VirtualPad>(u"Pad");
  // The hub may still hold pads from an earlier test, and the controller would pick the first in
  // the list.
  plat::joy::hub().detachAll();
  plat::joy::hub().attach(pad);

  CJoy joy;
  ASSERT_TRUE(joy.Create(win));
  Recorder rec;
  rec.Listen({u"JoyPress", u"JoyB0 Down", u"JoyB0 Up", u"JoyB31 Down", u"JoyX", u"JoyXR", u"JoyXC", u"JoyYT",
              u"JoyY"});
  pad->button(0, true);
  // X leaves the centre, which posts "JoyX" and then "JoyXR"; Y stays at 0 and posts nothing.
  pad->axis(127, 0);
  // An X of 10 still counts as centred, so only "JoyXC" follows, without a second "JoyX". Y goes
  // to -100 and posts "JoyY" and "JoyYT".
  pad->axis(10, -100);
  // A release posts only the button's own event; "JoyPress" belongs to presses.
  pad->button(0, false);
  pad->button(31, true);
  pad->button(32, true);  // not one of the 32 buttons
  joy.Update();
  GetEventManager().DispatchQueued();
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"JoyPress(JoyB0)", u"JoyB0 Down", u"JoyX", u"JoyXR",
                                                   u"JoyXC", u"JoyY", u"JoyYT", u"JoyB0 Up",
                                                   u"JoyPress(JoyB31)", u"JoyB31 Down"}));
  EXPECT_TRUE(joy.IsButtonDown(31));
  EXPECT_FALSE(joy.IsButtonDown(40));
  EXPECT_TRUE(joy.IsButtonDown(31 + 256));  // only the low byte counts

  // Overflow: the immediate state gives the button changes, without "JoyPress".
  rec.seen.clear();
  // Twenty alternating moves fill the device's buffer before the button changes. The axis events
  // are listened to, so the empty list below also shows that lost moves are not posted afterwards.
  for (int i = 0; i < 20; ++i) pad->axis(i % 2 ? 100 : -100, 0);
  pad->button(5, true);
  joy.Update();
  GetEventManager().DispatchQueued();
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{}));  // JoyB5 is not listened to...
  EXPECT_TRUE(joy.IsButtonDown(5));                      // ...but its state was taken

  // Background: the poll fails, re-acquiring fails, nothing is posted; back in front, events resume.
  ws.setForeground(0);
  pad->button(0, true);
  joy.Update();
  ws.setForeground(win);
  joy.Update();  // re-acquires
  pad->button(0, true);
  joy.Update();
  GetEventManager().DispatchQueued();
  // Button 0 was pressed twice, but one press is expected: the one made in the background is lost.
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"JoyPress(JoyB0)", u"JoyB0 Down"}));
  // Pads and windows are process-wide, so both are cleared for the tests that follow.
  plat::joy::hub().detachAll();
  ws.reset();
}

// The process's log opens in a program folder that lasts as long as the test program.
class LogFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    // The first call of GetHtmlLog opens the log in the program folder current at that time. Doing
    // it here, before any test makes a folder of its own, keeps the log from disappearing with
    // that test's folder.
    dir_ = std::make_unique<TempProgramDir>();
    GetHtmlLog();
  }
  void TearDown() override { dir_.reset(); }
  static std::string Log() { return dir_->read("Log.htm"); }

 private:
  // Static, because the tests read the log through the class name; valid between SetUp and
  // TearDown.
  static inline std::unique_ptr<TempProgramDir> dir_;
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
[[maybe_unused]] auto* const kLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

// The joystick's settings: a program folder of the test's own.
class JoystickSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::joy::hub().detachAll();
    // The log grows over the whole run, so the length at the start separates this test's lines
    // from earlier ones.
    logStart = LogFolder::Log().size();
  }
  void TearDown() override { plat::joy::hub().detachAll(); }
  std::shared_ptr<plat::joy::VirtualPad> Attach(const char16_t* name) {
    // Shared ownership: the hub lists the pad while the test keeps a handle to press its buttons.
    auto pad = std::make_shared<plat::joy::VirtualPad>(name);
    plat::joy::hub().attach(pad);
    return pad;
  }
  // Replaces the whole settings file; call it before Create, which reads the choice.
  void Choose(const char* value) {
    prog.write("setting.ini", std::string("[Input]\r\nJoystick=") + value + "\r\n");
  }
  std::string LogAdded() const { return LogFolder::Log().substr(logStart); }

  TempProgramDir prog;
  size_t logStart = 0;
};

TEST_F(JoystickSetup, TheSettingChoosesTheControllerByItsPlaceInTheList) {
  auto first = Attach(u"First");
  auto second = Attach(u"Second");
  // Places count from 1, so "2" means the second pad attached.
  Choose("2");
  CJoy joy;
  ASSERT_TRUE(joy.Create(0));
  EXPECT_EQ(joy.ControllerNames(), (std::vector<std::u16string>{u"First", u"Second"}));
  first->button(1, true);  // not the chosen controller: nothing arrives
  second->button(2, true);
  joy.Update();
  EXPECT_FALSE(joy.IsButtonDown(1));
  EXPECT_TRUE(joy.IsButtonDown(2));

  struct Case {
    const char* setting;  // nullptr: no settings file, so "1"
    int pads;
    bool created;
  } cases[] = {{nullptr, 1, true}, {"1", 2, true},  {"3", 2, false},
               {"2", 1, false},    {"0", 1, false}, {"x", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "none");
    plat::joy::hub().detachAll();
    for (int i = 0; i < c.pads; ++i) Attach(i ? u"Second" : u"First");
    // The file written by the first part of the test is still there, so the case without settings
    // has to delete it.
    if (c.setting)
      Choose(c.setting);
    else
      std::filesystem::remove(prog.hostPath("setting.ini"));
    CJoy other;
    // Several cases log the same line; searching from this length on ignores those of earlier
    // cases.
    size_t before = LogFolder::Log().size();
    EXPECT_EQ(other.Create(0), c.created);
    EXPECT_EQ(other.ControllerNames().size(), static_cast<size_t>(c.pads));  // the walk always ends
    const bool logged =
        LogFolder::Log().find("Unable to create DirectInput Joystick device.", before) != std::string::npos;
    EXPECT_EQ(logged, !c.created);
  }
}

TEST_F(JoystickSetup, EachFailingStepIsLoggedAndLeavesNoDevice) {
  struct Case {
    // A pointer to a member lets one loop switch on a different fault of the pad in each case.
    bool plat::joy::VirtualPad::*fault;
    const char* line;
  } cases[] = {
      {&plat::joy::VirtualPad::failDataFormat, "<li>Unable to set the Joystick data format."},
      {&plat::joy::VirtualPad::failCooperative, "<li>Unable to set the Joystick cooperative level."},
      {&plat::joy::VirtualPad::failEnumerateAxes, "<li>Unable to Set the Joystick XY Range."},
      {&plat::joy::VirtualPad::failBufferSize, "<li>Unable to set the Joystick Property to BUFFERED DEVICE."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    plat::joy::hub().detachAll();
    auto pad = Attach(u"Pad");
    (*pad).*c.fault = true;
    size_t before = LogFolder::Log().size();
    CJoy joy;
    EXPECT_FALSE(joy.Create(0));
    const std::string added = LogFolder::Log().substr(before);
    // Checks the red colour together with the text, so the line must have been logged as an error.
    EXPECT_NE(added.find("color=\"#FF0000\">\n" + std::string(c.line) + "\n"), std::string::npos) << added;
    // The pad itself still works, so a controller that had kept it would see this press.
    pad->button(0, true);
    joy.Update();  // no device: nothing is read
    EXPECT_FALSE(joy.IsButtonDown(0));
  }
  // These failures go to the log alone, unlike a failed Input::Init, which also shows a box.
  EXPECT_TRUE(plat::messageBoxes().empty());
}

TEST_F(JoystickSetup, AnAxisRangeThatCannotBeSetEndsTheWalkButNotTheCreation) {
  auto pad = Attach(u"Pad");
  {
    CJoy joy;
    ASSERT_TRUE(joy.Create(0));
    EXPECT_EQ(pad->axisRangeCalls(), 2);  // X and Y
  }
  auto stubborn = std::make_shared<plat::joy::VirtualPad>(u"Stubborn");
  stubborn->failAxisRange = true;
  plat::joy::hub().detachAll();
  plat::joy::hub().attach(stubborn);
  CJoy joy;
  EXPECT_TRUE(joy.Create(0));
  EXPECT_EQ(stubborn->axisRangeCalls(), 1);  // the first failure stops the walk
  // A range that cannot be set is silent, while failing to list the axes at all is logged and
  // stops the creation.
  EXPECT_EQ(LogAdded().find("Unable"), std::string::npos);
}

}  // namespace
}  // namespace Vorn
