// The scroll bar and progress bar.
#include "client/cvn/engine/gui/GUIScrollBar.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

const std::u16string kDragStart = u"dnbar";
const std::u16string kLbDown = u" LB Down";

// Truncated toward zero and held to the 32-bit range.
int32_t Truncate(double v) {
  // NaN is the one value unequal to itself. It has to be caught here because clamp would hand it
  // on and its conversion to an integer is undefined.
  if (!(v == v)) return 0;
  // The clamp runs on the double, before the cast, since casting a double outside the int32_t
  // range is undefined.
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

GUIScrollBar::GUIScrollBar() {
  gated_ = true;
  // A drag follows the mouse anywhere on the screen and ends at any release.
  AddEventAction(u"LB Up", u"upbar");
  AddEventAction(u"Mouse Move", u"movebar");
}

GUIScrollBar::~GUIScrollBar() = default;

// With a maximum of 0 each input ends at 0. PlaceBar runs even for an unchanged value, which
// SetMaxValue relies on: a new maximum moves the bar although the value stays.
void GUIScrollBar::SetValue(int32_t v) {
  const int32_t old = value_;
  value_ = v < 0 ? 0 : std::min(v, maximum_);
  if (value_ != old) GetEventManager().Post(name_ + u" Value Change", {}, false);
  PlaceBar();
}

void GUIScrollBar::PlaceBar() {
  // Without a maximum the bar rests at the track's start.
  const double share = maximum_ > 0 ? double(value_) / double(maximum_) : 0.0;
  // Value 2 of 5 on a track from 10 to 110 gives 0.4 * 100 = 40, so the bar goes to 50. An end
  // offset below the start works too: the span is then negative and the bar moves backwards.
  const int32_t p = Truncate(double(barMin_) + double(Truncate(share * (double(barMax_) - double(barMin_)))));
  SceneNode* bar = Thumb();
  if (!bar) return;
  if (progress_) {
    if (horizontal_)
      bar->SetScale(float(p), 100);
    else
      bar->SetScale(100, float(p));
  } else if (horizontal_) {
    // A thumb already in place is left be: moving it runs the pointer-over test.
    if (bar->GetXf() != float(p) || bar->GetYf() != float(bar->GetY()))
      bar->SetPosition(float(p), float(bar->GetY()), kAnchorTopLeft);
  } else if (bar->GetYf() != float(p) || bar->GetXf() != float(bar->GetX())) {
    bar->SetPosition(float(bar->GetX()), float(p), kAnchorTopLeft);
  }
}

void GUIScrollBar::SetMaxValue(int32_t m) {
  maximum_ = m > 0 ? m : 0;
  if (m <= 0)
    Disable();
  else
    Enable();
  // Holds the old value to the new maximum and places the bar again. A value of 3 under a new
  // maximum of 0 becomes 0 and posts the change.
  SetValue(value_);
}

SceneNode* GUIScrollBar::Thumb() {
  // Looked up again whenever a tree changed (the thumb may be unloaded).
  const uint64_t changes = TreeChanges();
  if (thumbFoundAt_ != changes) {
    thumb_ = barName_.empty() ? nullptr : FindChild(barName_);
    // A failed lookup is remembered as well, so a missing bar is searched for again only after the
    // next tree change or SetBarName.
    thumbFoundAt_ = changes;
  }
  return thumb_;
}

void GUIScrollBar::SetBarName(const std::u16string& name) {
  // Must run while barName_ still holds the old name. Otherwise a press on the former bar would go
  // on starting drags.
  if (!barName_.empty()) RemoveEventAction(barName_ + kLbDown, kDragStart);
  barName_ = name;
  // Makes the next Thumb call search for the new name even if no tree has changed since the last
  // lookup.
  thumbFoundAt_ = UINT64_MAX;
  AddEventAction(barName_ + kLbDown, kDragStart);
}

EventBase* GUIScrollBar::Enable() {
  enabled_ = true;
  ShowImage(u"0");
  return this;
}

// OnEvent does not test enabled_, so step actions still move the value of a disabled bar.
EventBase* GUIScrollBar::Disable() {
  enabled_ = false;
  return this;
}

int32_t GUIScrollBar::MouseOnAxis() const {
  const CMouse* mouse = GetMouse();
  if (!mouse) return 0;
  return horizontal_ ? mouse->GetX() : mouse->GetY();
}

int32_t GUIScrollBar::OnEvent(const std::u16string& name, const std::u16string& argument) {
  bool deleted = false;
  const int32_t result = RunPlaneActions(name, argument, &deleted);
  // The plane's actions may have deleted this control; from here on no member may be touched in
  // that case.
  if (deleted) return result;
  const std::vector<std::u16string> words = BoundActions(name);
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word.starts_with(u"Value:")) {
      // The sum is made in double because 3 + 2147483647 would overflow int32_t. SetValue then
      // holds the result to the range.
      SetValue(Truncate(double(value_) + double(plat::wtoi(word.substr(6)))));
    } else if (progress_) {
      continue;
    } else if (word == kDragStart) {
      const SceneNode* bar = Thumb();
      const float barAt = bar ? (horizontal_ ? bar->GetScreenXf() : bar->GetScreenYf()) : 0.0f;
      dragging_ = true;
      // Where on the bar the mouse took hold: mouse at 105 and bar at 100 on screen give 5.
      // Subtracting it later keeps the bar from jumping under the pointer.
      grab_ = Truncate(double(MouseOnAxis()) - double(barAt));
    } else if (word == u"upbar") {
      dragging_ = false;
    } else if (word == u"movebar" && dragging_) {
      const float own = horizontal_ ? GetScreenXf() : GetScreenYf();
      int32_t p = Truncate(double(MouseOnAxis()) - double(grab_) - double(own));
      // std::clamp needs its lower bound first, and the two offsets may come in either order.
      p = std::clamp(p, std::min(barMin_, barMax_), std::max(barMin_, barMax_));
      // A track without length has one position: the value stays.
      if (barMax_ == barMin_) continue;
      // The inverse of PlaceBar, cut to a whole value: on a track from 10 to 110 with maximum 5,
      // position 70 gives 3, while 69 gives 2.95 and so 2. SetValue then snaps the bar to that
      // value's own place.
      SetValue(
          Truncate((double(p) - double(barMin_)) / (double(barMax_) - double(barMin_)) * double(maximum_)));
    }
  }
  return result;
}

void ReadScrollBarProperties(GUIScrollBar* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  const std::u16string context = layoutName + u" ";
  for (TiXmlElement* child = element->FirstChildElement("Property"); child;
       child = child->NextSiblingElement("Property")) {
    if (!RequireLayoutAttributes(child, context, {"horizontal", "barminoff", "barmaxoff", "maxvalue", "bar"}))
      return;
    control->SetBarOffsets(IntAttribute(child, "barminoff"), IntAttribute(child, "barmaxoff"));
    control->SetHorizontal(FlagAttribute(child, "horizontal"));
    // Without the attribute the mode stays as it was.
    if (child->Attribute("progress")) control->SetProgress(FlagAttribute(child, "progress"));
    control->SetBarName(WideAttribute(child, "bar"));
    // Comes last because it places the bar, which needs the offsets, direction, mode and bar name
    // set above.
    control->SetMaxValue(IntAttribute(child, "maxvalue"));
  }
}

}  // namespace Vorn
