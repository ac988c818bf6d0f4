// The input service: owns the input interface and the ordered list of named device
// controllers, and polls them once per idle pass. Keyboard and mouse controllers are fed
// with window messages by the game window's procedure; the joystick polls its device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/WindowSystem.h"

namespace Vorn {

class Controller {
 public:
  Controller() = default;
  virtual ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Opens the controller's device (if any) for the window. False: not usable.
  virtual bool Create(plat::WinId window) = 0;
  virtual void Update() = 0;
  virtual void ReleaseDevice() {}

  const std::u16string& Name() const { return name_; }
  // Whether the input interface of the service exists (what controllers create devices
  // through); always the service's current state.
  bool InputAvailable() const { return available_ && *available_; }

 private:
  friend class Input;
  std::u16string name_;
  const bool* available_ = nullptr;
};

class Input {
 public:
  Input() = default;
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Frees everything, keeps the window and creates the input interface. On failure: the
  // error box "DInput_Err_Msg"/"DInput_Err_Ttl" and a red log line; false.
  virtual bool Init(plat::WinId window);
  // Registers a controller under a name. Without an input interface, or when the
  // controller's Create fails, the controller is deleted and the result is false.
  virtual bool AddController(const std::u16string& name, std::unique_ptr<Controller> controller);
  // Polls every controller in registration order.
  virtual void Update();
  // Deletes every controller and releases the input interface.
  virtual void Free();

  bool Available() const { return available_; }
  plat::WinId Window() const { return window_; }
  size_t ControllerCount() const { return controllers_.size(); }
  Controller* Find(const std::u16string& name) const;

 private:
  plat::WinId window_ = 0;
  bool available_ = false;
  std::vector<std::unique_ptr<Controller>> controllers_;
};

// The process-wide input service, created on first use.
Input& GetInput();

}  // namespace Vorn
