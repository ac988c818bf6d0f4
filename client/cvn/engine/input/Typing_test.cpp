// End to end through the window system: the test driver types a sentence and commits
// input-method text; the window procedure hands the messages to the keyboard controller
// the way the game window does; the named events arrive in order with their arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "platform/keys/Keys.h"
#include "platform/testing/TestDriver.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {
namespace {

// Checks the named events a CKeyboard produces, by two routes. The first test sends typed keys and
// committed text through the window system's queue, where Proc passes them to the keyboard that
// gKeyboard points to; the second calls OnWindowMessage directly, one input-method case at a time.
// In both, a Collector records the events once DispatchQueued delivers them. Each Collector lives
// on its test's stack, so the test unregisters it before returning.
CKeyboard* gKeyboard = nullptr;

intptr_t Proc(plat::WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  // Each range also takes in the codes between its ends, as Windows numbers them: key up lies
  // between key down and char, end of composition between start and composition.
  const bool keyboardMessage = (m >= plat::kMsgKeyDown && m <= plat::kMsgChar) ||
                               (m >= plat::kMsgSysKeyDown && m <= plat::kMsgSysChar) ||
                               (m >= plat::kMsgImeStartComposition && m <= plat::kMsgImeComposition);
  // A false result means the keyboard has dealt with the message, so it ends here with 0;
  // everything else, also while gKeyboard is null, gets the default handling.
  if (keyboardMessage && gKeyboard && !gKeyboard->OnWindowMessage(w, m, wp, lp)) return 0;
  return plat::windows().defaultProc(w, m, wp, lp);
}

class Collector : public EventBase {
 public:
  // The bar keeps name and argument apart in one string; an event without an argument ends in the
  // bar, as in "ReturnedChat|".
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    seen.push_back(name + u"|" + arg);
    return kEventContinue;
  }
  std::vector<std::u16string> seen;
};

TEST(Typing, ASentenceAndChineseTextArriveInOrder) {
  plat::TestDriver driver;
  plat::WindowClass cls;
  cls.name = u"TypingTest";
  cls.proc = &Proc;
  cls.style = plat::kCsDblClks;
  ASSERT_TRUE(plat::windows().registerClass(cls));
  plat::CreateParams p;
  p.className = u"TypingTest";
  p.width = 320;
  p.height = 200;
  plat::WinId win = plat::windows().create(p);
  plat::windows().show(win, plat::kSwShow);
  plat::windows().setForeground(win);
  driver.setTarget(win);

  CKeyboard keyboard;
  keyboard.Create(win);
  // The tag is part of each event name: WMCHAR + edChat, edChat + IME, and Return + edChat, which
  // only looks like the word Returned.
  keyboard.SetEventTag(u"edChat");
  gKeyboard = &keyboard;
  Collector text;
  GetEventManager().Register(u"WMCHARedChat", &text);
  GetEventManager().Register(u"edChatIME", &text);
  GetEventManager().Register(u"ReturnedChat", &text);

  driver.typeAscii("Hi, Bo!");
  driver.imeCommit(u"星系");
  driver.tap(plat::kScanEnter);
  plat::Msg msg;
  while (plat::windows().peek(msg, true) && msg.code != plat::kMsgQuit) {
    plat::windows().translate(msg);
    plat::windows().dispatch(msg);
    // Checked after the dispatch, so character messages that translate posted for the last key
    // still get their turn.
    if (plat::windows().queued() == 0) break;
  }
  GetEventManager().DispatchQueued();

  std::vector<std::u16string> expected;
  // One event per character, so seven here; with the two below, the comparison covers nine events
  // and their order.
  for (char16_t c : std::u16string(u"Hi, Bo!")) expected.push_back(u"WMCHARedChat|" + std::u16string(1, c));
  expected.push_back(u"edChatIME|星系");
  expected.push_back(u"ReturnedChat|");
  EXPECT_EQ(text.seen, expected);
  EXPECT_EQ(std::u16string(keyboard.GetImeText()), u"星系");
  GetEventManager().Unregister(u"WMCHARedChat", &text);
  GetEventManager().Unregister(u"edChatIME", &text);
  GetEventManager().Unregister(u"ReturnedChat", &text);
  // The keyboard dies with this test, so Proc must not keep a pointer to it.
  gKeyboard = nullptr;
}

// The input-method messages one at a time: what each posts, what it answers the window
// procedure, and the switch the login screen turns off while the overlay's dialog is open.
TEST(Typing, InputMethodMessagesAndTheirSwitch) {
  plat::TestDriver driver;
  plat::WindowClass cls;
  cls.name = u"ImeTest";
  cls.proc = &Proc;
  ASSERT_TRUE(plat::windows().registerClass(cls));
  plat::CreateParams p;
  p.className = u"ImeTest";
  plat::WinId win = plat::windows().create(p);
  CKeyboard keyboard;
  keyboard.Create(win);
  keyboard.SetEventTag(u"edName");
  Collector seen;
  for (const char16_t* name : {u"edNameIME_STARTCOMP", u"edNameIME_ENDCOMP", u"edNameIME", u"IME"})
    GetEventManager().Register(name, &seen);
  auto send = [&](uint32_t message, intptr_t lParam, const std::u16string& result) {
    // The keyboard reads the committed text from the window's input context, so it has to be set
    // before the message.
    plat::windows().imeContext(win).result = result;
    bool passOn = keyboard.OnWindowMessage(win, message, 0, lParam);
    GetEventManager().DispatchQueued();
    return passOn;
  };
  const std::u16string longText(300, u'星');
  // The cases share one keyboard and run in order, so imeText carries over: the 300-character
  // result is cut to 255, and that text stays through the end message and the disabled cases until
  // 月 replaces it. While disabled, the keyboard passes each message on and posts nothing.
  struct Case {
    bool enabled;
    uint32_t message;
    intptr_t lParam;
    std::u16string result;
    bool passOn;
    std::vector<std::u16string> events;
    std::u16string imeText;  // the result buffer afterwards
  } cases[] = {
      {true, plat::kMsgImeStartComposition, 0, u"", true, {u"edNameIME_STARTCOMP|"}, u""},
      {true, plat::kMsgImeComposition, 0, u"未完", true, {}, u""},  // no result yet
      {true, plat::kMsgImeComposition, plat::kImeResultString, u"星系", false, {u"edNameIME|星系"}, u"星系"},
      {true, plat::kMsgImeComposition, plat::kImeResultString, u"", false, {}, u""},
      {true,
       plat::kMsgImeComposition,
       plat::kImeResultString,
       longText,
       false,
       {u"edNameIME|" + longText.substr(0, 255)},
       longText.substr(0, 255)},
      {true, plat::kMsgImeEndComposition, 0, u"", true, {u"edNameIME_ENDCOMP|"}, longText.substr(0, 255)},
      {false, plat::kMsgImeStartComposition, 0, u"", true, {}, longText.substr(0, 255)},
      {false, plat::kMsgImeComposition, plat::kImeResultString, u"月", true, {}, longText.substr(0, 255)},
      {false, plat::kMsgImeEndComposition, 0, u"", true, {}, longText.substr(0, 255)},
      {true, plat::kMsgImeComposition, plat::kImeResultString, u"月", false, {u"edNameIME|月"}, u"月"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.message << " enabled " << c.enabled << " length " << c.result.size());
    keyboard.imeEventsEnabled = c.enabled;
    seen.seen.clear();
    EXPECT_EQ(send(c.message, c.lParam, c.result), c.passOn);
    EXPECT_EQ(seen.seen, c.events);
    EXPECT_EQ(std::u16string(keyboard.GetImeText()), c.imeText);
    // At the full 255 characters the last index must still hold the terminator.
    EXPECT_EQ(keyboard.GetImeText()[255], u'\0');
  }
  // Without a game window there is no input context to read: the message goes on.
  CKeyboard windowless;
  windowless.Create(0);
  windowless.SetEventTag(u"edName");
  seen.seen.clear();
  EXPECT_TRUE(windowless.OnWindowMessage(0, plat::kMsgImeComposition, 0, plat::kImeResultString));
  GetEventManager().DispatchQueued();
  EXPECT_TRUE(seen.seen.empty());
  for (const char16_t* name : {u"edNameIME_STARTCOMP", u"edNameIME_ENDCOMP", u"edNameIME", u"IME"})
    GetEventManager().Unregister(name, &seen);
}

}  // namespace
}  // namespace Vorn
