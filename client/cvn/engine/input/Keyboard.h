// The keyboard controller: turns key, character and input-method messages of the game
// window into queued named events. Key events carry a readable key name from the scan
// code ("Esc Key Down"); text events are joined with the event tag that the focused
// text input sets, so only that input receives them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "client/cvn/engine/input/Input.h"

namespace Vorn {

class CKeyboard : public Controller {
 public:
  CKeyboard();

  bool Create(plat::WinId window) override;
  void Update() override {}

  // Posts the message's events. False: handled (the window procedure returns 0); true:
  // the message goes on to the default window procedure.
  virtual bool OnWindowMessage(plat::WinId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual bool IsKeyDown(uint32_t vk) const;
  virtual bool IsKeyToggled(uint32_t vk) const;
  virtual const char16_t* GetImeText() const { return ime_; }
  virtual void SetEventTag(const std::u16string& tag) { tag_ = tag; }
  virtual std::u16string GetEventTag() const { return tag_; }

  // The key name for a key message's lParam (scan code in bits 16..23, extended flag in
  // bit 24); empty for a key without an entry.
  std::u16string KeyNameFromLParam(intptr_t lParam) const;

  // Cleared by the login screen while the overlay's login dialog is open.
  bool imeEventsEnabled = true;

 private:
  bool Compose(plat::WinId window);

  std::map<int32_t, std::u16string> names_;
  std::u16string tag_;
  char16_t ime_[256] = {};
  plat::WinId window_ = 0;
};

// The scan code (extended keys +256) of a key name as key events carry it ("Enter",
// "Esc", "Page Up"); -1 for a name no key has.
int32_t ScanCodeOfKeyName(std::u16string_view name);

// The process-wide keyboard controller (null until the engine installs input).
CKeyboard* GetKeyboard();
void SetKeyboard(CKeyboard* keyboard);

}  // namespace Vorn
