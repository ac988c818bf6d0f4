// The input service, the keyboard controller and the joystick controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/Joystick.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "platform/joy/Joystick.h"
#include "platform/keys/Keys.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

// Records every event delivered to the names it listens to, in delivery order.
class Recorder : public EventBase {
 public:
  void Listen(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    seen.push_back(arg.empty() ? name : name + u"(" + arg + u")");
    return kEventContinue;
  }
  std::vector<std::u16string> seen;
};

// A controller that records its calls.
class Probe : public Controller {
 public:
  Probe(std::vector<std::string>& log, std::string name, bool ok)
      : log_(log), name_(std::move(name)), ok_(ok) {}
  ~Probe() override { log_.push_back("delete " + name_); }
  bool Create(plat::WinId) override { return ok_; }
  void Update() override { log_.push_back("update " + name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool ok_;
};

TEST(Input, ControllersRegisterOnlyWithAnInterfaceAndUpdateInOrder) {
  std::vector<std::string> log;
  Input input;
  EXPECT_FALSE(input.AddController(u"Keyboard", std::make_unique<Probe>(log, "early", true)));
  EXPECT_EQ(log, std::vector<std::string>{"delete early"});
  EXPECT_EQ(input.ControllerCount(), 0u);

  ASSERT_TRUE(input.Init(1));
  EXPECT_TRUE(input.AddController(u"Keyboard", std::make_unique<Probe>(log, "k", true)));
  EXPECT_TRUE(input.AddController(u"Mouse", std::make_unique<Probe>(log, "m", true)));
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
  plat::joy::hub().setInitFails(false);
  ASSERT_EQ(plat::messageBoxes().size(), 1u);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { keyboard.Create(0); }
  // Posts a key message through the controller and delivers the queue.
  void Key(uint32_t message, uint32_t vk, uint32_t scan) {
    keyboard.OnWindowMessage(
        0, message, vk,
        plat::keyLParam(scan, !(message == plat::kMsgKeyUp || message == plat::kMsgSysKeyUp)));
    GetEventManager().DispatchQueued();
  }
  void Char(char16_t c) {
    keyboard.OnWindowMessage(0, plat::kMsgChar, c, 0);
    GetEventManager().DispatchQueued();
  }
  CKeyboard keyboard;
  Recorder rec;
};

TEST_F(KeyboardTest, KeysPostTheirCodeAndTheirName) {
  rec.Listen({u"Key Down", u"A Key Down", u"Key Up", u"A Key Up", u"Alt Key Down", u"F10 Key Down",
              u" Key Down", u"Num Enter Key Down", u"Ctrl Key Down"});
  Key(plat::kMsgKeyDown, 65, plat::kScanA);
  Key(plat::kMsgKeyUp, 65, plat::kScanA);
  Key(plat::kMsgSysKeyDown, 121, 0x44);
  Key(plat::kMsgKeyDown, 0, 0x55);         // no entry: " Key Down"
  Key(plat::kMsgKeyDown, 13, 0x1C + 256);  // numeric-pad Enter
  Key(plat::kMsgKeyDown, 17, 0x1D + 256);  // right Ctrl reports "Ctrl"
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"Key Down(65)", u"A Key Down", u"Key Up(65)", u"A Key Up",
                                                   u"Key Down(121)", u"F10 Key Down", u"Key Down(0)",
                                                   u" Key Down", u"Key Down(13)", u"Num Enter Key Down",
                                                   u"Key Down(17)", u"Ctrl Key Down"}));
}

TEST_F(KeyboardTest, TextEventsCarryTheFocusTag) {
  keyboard.SetEventTag(u"zeName");
  rec.Listen({u"WMCHARzeName", u"Ctrl+CzeName", u"ReturnzeName", u"Prnt Scrn Key Up", u"BackspacezeName"});
  Char(u'a');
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

TEST_F(KeyboardTest, UnheardEventsGoToTheDefaultProcedure) {
  EXPECT_TRUE(keyboard.OnWindowMessage(0, plat::kMsgChar, 'q', 0));
  rec.Listen({u"WMCHAR"});
  EXPECT_FALSE(keyboard.OnWindowMessage(0, plat::kMsgChar, 'q', 0));
  GetEventManager().DispatchQueued();
}

TEST(JoystickController, ButtonsAndAxesBecomeEvents) {
  plat::WindowSystem& ws = plat::windows();
  ws.reset();
  plat::WindowClass cls;
  cls.name = u"JoyTest";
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
  plat::joy::hub().detachAll();
  plat::joy::hub().attach(pad);

  CJoy joy;
  ASSERT_TRUE(joy.Create(win));
  Recorder rec;
  rec.Listen({u"JoyPress", u"JoyB0 Down", u"JoyB0 Up", u"JoyB31 Down", u"JoyX", u"JoyXR", u"JoyXC", u"JoyYT",
              u"JoyY"});
  pad->button(0, true);
  pad->axis(127, 0);
  pad->axis(10, -100);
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
  EXPECT_EQ(rec.seen, (std::vector<std::u16string>{u"JoyPress(JoyB0)", u"JoyB0 Down"}));
  plat::joy::hub().detachAll();
  ws.reset();
}

TEST(JoystickController, TheChosenControllerMustExist) {
  plat::joy::hub().detachAll();
  plat::joy::hub().attach(std::make_shared<plat::joy::VirtualPad>(u"Only"));
  CJoy joy;
  // [Input] Joystick defaults to 1; ask for the second of one controller through a pad
  // that fails its first step instead of writing a settings file here.
  auto pad = std::make_shared<plat::joy::VirtualPad>(u"Broken");
  pad->failDataFormat = true;
  plat::joy::hub().detachAll();
  plat::joy::hub().attach(pad);
  EXPECT_FALSE(joy.Create(0));
  EXPECT_EQ(joy.ControllerNames(), std::vector<std::u16string>{u"Broken"});
  plat::joy::hub().detachAll();
  CJoy none;
  EXPECT_FALSE(none.Create(0));
  none.Update();  // without a device: nothing
}

}  // namespace
}  // namespace Vorn
