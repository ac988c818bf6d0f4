// An edit that records one input as a key name instead of taking typed text: while it
// has the focus, the next released keyboard key, pressed joystick button or moved
// joystick axis becomes its text ("Q", "JoyB3", "JoyX"), and the focus moves on to the
// next control. Joystick events arrive as named events while the owner pumps the input
// devices and the event queue; a focused edit keeps the event from the receivers after
// it, an unfocused one lets it pass.
#pragma once

#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "platform/ui/Controls.h"

class CJoyHotKey : public plat::ui::Edit, public Vorn::EventBase {
 public:
  CJoyHotKey();

  // Sets the text and gives the focus to the next control of the parent, if any.
  virtual void SetKey(const std::u16string& name);
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  bool HasFocus() const { return focus_; }

 protected:
  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

 private:
  bool focus_ = false;
};

// The id of the options dialog's hint line, which names the key edits' purpose while one
// of them has the focus.
inline constexpr int kHotKeyHintId = 1087;
