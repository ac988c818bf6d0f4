// The input service and the controller base.
#include "client/cvn/engine/input/Input.h"

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "platform/joy/Joystick.h"

namespace Vorn {

// Keeps the named controllers in registration order and polls them in that order. Init has to
// succeed first: until then AddController refuses its controller and destroys it. Free releases
// the devices before it deletes the controllers, and both Init and the destructor go through it.
Controller::~Controller() = default;

Input::~Input() {
  Free();
}

bool Input::Init(plat::WinId window) {
  Free();
  window_ = window;
  if (!plat::joy::hub().init()) {
    ShowErrorBox(GetLanguageTable().GetText(u"DInput_Err_Msg"),
                 GetLanguageTable().GetText(u"DInput_Err_Ttl"));
    GetHtmlLog().ErrorText(u"<li>Unable to create DirectInput.");
    return false;
  }
  available_ = true;
  GetHtmlLog().InfoText(u"<li>DirectInput created OK");
  return true;
}

bool Input::AddController(const std::u16string& name, std::unique_ptr<Controller> controller) {
  if (!controller) return false;
  if (!available_) return false;  // the controller is deleted with the pointer
  controller->name_ = name;
  // A pointer to the service's flag, not a copy, so a controller notices a later Free; set before
  // Create, which may already ask for it.
  controller->available_ = &available_;
  if (!controller->Create(window_)) return false;
  controllers_.push_back(std::move(controller));
  return true;
}

void Input::Update() {
  for (auto& c : controllers_) c->Update();
}

void Input::Free() {
  GetHtmlLog().InfoText(u"<li>Free Input 释放输入设备.");
  for (auto& c : controllers_) c->ReleaseDevice();
  controllers_.clear();
  available_ = false;
}

Controller* Input::Find(const std::u16string& name) const {
  // Duplicate names are accepted on registration; the earliest one is found.
  for (const auto& c : controllers_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

Input& GetInput() {
  static Input input;
  return input;
}

}  // namespace Vorn
