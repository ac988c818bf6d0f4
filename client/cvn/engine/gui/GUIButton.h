// The push button: a plane with an enabled state, four state images by suffix ("0"
// normal, "1" and "2" the hover and pressed looks that layouts show and hide, "3"
// disabled) and a one-pixel press effect on its children. Clicks come from the plane's
// mouse handling and are posted as "<name> Click". While disabled a button receives no
// event at all.
#pragma once

#include "client/cvn/engine/gui/GUIPlane.h"

namespace Vorn {

class GUIButton : public GUIPlane {
 public:
  GUIButton();
  ~GUIButton() override;

  // Moves every child one pixel right and down / left and up (children placed by
  // percentage expressions stay where their expressions put them).
  virtual void PressChildren();
  virtual void ReleaseChildren();

  // The listener part: Enable shows only image "0", Disable only image "3".
  EventBase* Enable() override;
  EventBase* Disable() override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  void MoveChildren(float dx, float dy);
};

}  // namespace Vorn
