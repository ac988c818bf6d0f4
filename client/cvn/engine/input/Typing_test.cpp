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

CKeyboard* gKeyboard = nullptr;

intptr_t Proc(plat::WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  const bool keyboardMessage = (m >= plat::kMsgKeyDown && m <= plat::kMsgChar) ||
                               (m >= plat::kMsgSysKeyDown && m <= plat::kMsgSysChar) ||
                               (m >= plat::kMsgImeStartComposition && m <= plat::kMsgImeComposition);
  if (keyboardMessage && gKeyboard && !gKeyboard->OnWindowMessage(w, m, wp, lp)) return 0;
  return plat::windows().defaultProc(w, m, wp, lp);
}

class Collector : public EventBase {
 public:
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
    if (plat::windows().queued() == 0) break;
  }
  GetEventManager().DispatchQueued();

  std::vector<std::u16string> expected;
  for (char16_t c : std::u16string(u"Hi, Bo!")) expected.push_back(u"WMCHARedChat|" + std::u16string(1, c));
  expected.push_back(u"edChatIME|");
  expected.push_back(u"ReturnedChat|");
  EXPECT_EQ(text.seen, expected);
  EXPECT_EQ(std::u16string(keyboard.GetImeText()), u"星系");
  GetEventManager().Unregister(u"WMCHARedChat", &text);
  GetEventManager().Unregister(u"edChatIME", &text);
  GetEventManager().Unregister(u"ReturnedChat", &text);
  gKeyboard = nullptr;
}

}  // namespace
}  // namespace Vorn
