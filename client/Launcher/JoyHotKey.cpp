// The hot-key capture edit.
#include "client/Launcher/JoyHotKey.h"

#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/util/LanguageTable.h"

using namespace plat;
// The engine's services (named events, keyboard names, language texts).
using namespace Vorn;

// Turns one released key, joystick button or axis movement into the edit's text. Keyboard keys
// come in as window messages and joystick input as named events, and both paths end in SetKey. The
// flag that the focus messages keep decides whether either path accepts anything.
CJoyHotKey::CJoyHotKey() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"JoyPress", this);
  events.Register(u"JoyX", this);
  events.Register(u"JoyY", this);
}

void CJoyHotKey::SetKey(const std::u16string& name) {
  setText(name);
  // Moving the focus makes the kill-focus case clear focus_, so one input fills one edit. With no
  // next sibling the focus stays, and the next input replaces the text.
  if (WinId next = windows().nextSibling(handle())) windows().setFocus(next);
}

int32_t CJoyHotKey::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (!focus_) return Vorn::kEventContinue;
  if (name == u"JoyPress")
    SetKey(argument);
  else if (name == u"JoyX" || name == u"JoyY")
    SetKey(name);
  return Vorn::kEventStop;
}

intptr_t CJoyHotKey::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  switch (code) {
    case kMsgKeyUp:
    case kMsgSysKeyUp:
      if (!focus_) break;
      // The whole lParam is passed because its extended bit tells keys such as Up apart.
      if (Vorn::CKeyboard* keyboard = Vorn::GetKeyboard()) SetKey(keyboard->KeyNameFromLParam(lParam));
      return 0;
    case kMsgChar:
      return 0;  // typed characters never reach the text
    case kMsgSetFocus: {
      const intptr_t r = defaultProc(code, wParam, lParam);
      focus_ = true;
      if (WinId hint = ws.childById(parent(), kHotKeyHintId))
        ws.setText(hint, GetLanguageTable().GetText(u"OPTIONS_TEXT29"));
      return r;
    }
    case kMsgKillFocus: {
      const intptr_t r = defaultProc(code, wParam, lParam);
      focus_ = false;
      if (WinId hint = ws.childById(parent(), kHotKeyHintId)) ws.setText(hint, u"");
      return r;
    }
  }
  return defaultProc(code, wParam, lParam);
}
