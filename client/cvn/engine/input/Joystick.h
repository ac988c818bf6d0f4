// The game-controller device controller: opens the attached controller chosen by
// [Input] Joystick in buffered mode and, once per idle pass, turns its buffered changes
// into queued named events: 32 buttons ("JoyPress", "JoyB<n> Down", "JoyB<n> Up") and the
// X and Y axes in three zones ("JoyX", "JoyXR", "JoyXC", ...). The engine root keeps the
// process-wide one (GameEngine::SetJoy / GetJoy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/input/Input.h"
#include "platform/joy/Joystick.h"

namespace Vorn {

class CJoy : public Controller {
 public:
  bool Create(plat::WinId window) override;
  void Update() override;
  void ReleaseDevice() override;
  virtual bool IsButtonDown(uint32_t button) const;

  const std::vector<std::u16string>& ControllerNames() const { return names_; }
  int8_t X() const { return x_; }
  int8_t Y() const { return y_; }

 private:
  bool Fail(const char16_t* line);
  void OnEntry(const plat::joy::Entry& e);
  void FromImmediateState();
  void Reacquire();

  int8_t x_ = 0;
  int8_t y_ = 0;
  int32_t enumerated_ = 0;
  std::vector<std::u16string> names_;
  bool buttons_[32] = {};
  std::unique_ptr<plat::joy::Device> device_;
};

}  // namespace Vorn
