// The global key bindings: the [Input] settings bind fourteen actions each to one keyboard
// key and one joystick input; the raw events of those sources become action events
// ("Attack Down", "MoveLeft", "MoveLeft Cancel" ...). The keyboard key and the joystick
// input of one action act as one switch. Alt+F4 quits, Alt+Enter toggles the borderless
// full screen and Print Screen saves the next frame.
#pragma once

#include <map>
#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class TidewellD3D;
}

class GlobalEvents : public Vorn::EventBase {
 public:
  struct Binding {
    std::u16string event;   // posted when the source event arrives
    std::u16string action;  // whose pressed state it changes
    bool down = false;      // the state the source event puts the action into
  };

  // Reads the 28 bindings of [Input]; the device is the one Alt+Enter switches.
  explicit GlobalEvents(Vorn::TidewellD3D& device);
  ~GlobalEvents() override;

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  const std::map<std::u16string, Binding>& Bindings() const { return bindings_; }
  bool IsPressed(const std::u16string& action) const;

 private:
  void BindButton(const std::u16string& source, const std::u16string& action);
  void BindMovement(const std::u16string& source, const std::u16string& action, char16_t flag);
  void Add(const std::u16string& sourceEvent, Binding binding);
  void Release(const std::u16string& action, const std::u16string& argument);

  std::map<std::u16string, Binding> bindings_;
  std::map<std::u16string, bool> pressed_;
  Vorn::TidewellD3D& device_;
};
