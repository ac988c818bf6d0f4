// The logo screen: waits for "Start Logo", then plays the scripted splash "logo" until its
// script posts "Logo OK" or the player skips it (a mouse button, Esc or the bound Attack
// key), and hands over to the title screen.
#pragma once

#include <string>

#include "client/cvn/engine/core/EventManager.h"

class LogoSystem : public Vorn::EventBase {
 public:
  LogoSystem();
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
};
