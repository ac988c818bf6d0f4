// The push button.
#include "client/cvn/engine/gui/GUIButton.h"

#include <vector>

namespace Vorn {

// Adds an enabled state, state images and a press effect to the plane. OnEvent first applies the
// button's own bound words, then leaves the same event to the plane's actions; disabling also goes
// through EventBase, which stops further events.
GUIButton::GUIButton() {
  gated_ = true;
}

GUIButton::~GUIButton() = default;

void GUIButton::MoveChildren(float dx, float dy) {
  for (auto& [name, child] : children_)
    child->SetPosition(float(child->GetX()) + dx, float(child->GetY()) + dy, kAnchorTopLeft);
}

void GUIButton::PressChildren() {
  MoveChildren(1, 1);
}

void GUIButton::ReleaseChildren() {
  MoveChildren(-1, -1);
}

EventBase* GUIButton::Enable() {
  EventBase::Enable();
  enabled_ = true;
  SetImageShown(u"0", true);
  for (const char16_t* s : {u"1", u"2", u"3"}) SetImageShown(s, false);
  return this;
}

EventBase* GUIButton::Disable() {
  EventBase::Disable();
  enabled_ = false;
  for (const char16_t* s : {u"0", u"1", u"2"}) SetImageShown(s, false);
  SetImageShown(u"3", true);
  return this;
}

int32_t GUIButton::OnEvent(const std::u16string& name, const std::u16string& argument) {
  const std::vector<std::u16string> words = BoundActions(name);
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word == u"c_d") {
      // Tested before RunPlaneActions handles the event, so IsPressed still tells the state before
      // it, and a second release of one press shifts nothing again.
      if (!IsPressed() && enabled_) PressChildren();
    } else if (word == u"c_u" || word == u"c_c") {
      if (IsPressed() && enabled_) ReleaseChildren();
    }
  }
  return RunPlaneActions(name, argument, nullptr);
}

}  // namespace Vorn
