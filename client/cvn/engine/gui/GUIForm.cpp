// The framed form.
#include "client/cvn/engine/gui/GUIForm.h"

#include <tinyxml.h>

#include <algorithm>

#include "client/cvn/engine/xml/LayoutAttributes.h"

namespace Vorn {

namespace {

// Arranges nine child nodes as a frame whose corners keep their size while edges and middle
// stretch. The children are found by the form's name plus a word from kPartWords, whose order must
// match this enum. Sizes may arrive before the children exist: they are only stored until the
// form's Load event finds the parts, and from then on each SetFrame or SetImageSize lays the frame
// out again.
enum Part {
  kTopLeft,
  kTopMiddle,
  kTopRight,
  kMiddleLeft,
  kMiddleMiddle,
  kMiddleRight,
  kBottomLeft,
  kBottomMiddle,
  kBottomRight
};

// These parts must be planes, since only a plane can be given an image size; a corner may be any
// scene node.
bool Stretched(int part) {
  return part == kTopMiddle || part == kMiddleLeft || part == kMiddleMiddle || part == kMiddleRight ||
         part == kBottomMiddle;
}

}  // namespace

GUIForm::GUIForm() = default;
GUIForm::~GUIForm() = default;

void GUIForm::SetName(const std::u16string& name) {
  GUIPlane::SetName(name);
  GetEventManager().Register(name + u" Load", this);
}

bool GUIForm::FindParts() {
  // The first missing or unsuitable part ends the search, and partsFound_ then keeps its earlier
  // value.
  for (int i = 0; i < 9; ++i) {
    SceneNode* part = FindChild(name_ + kPartWords[i]);
    if (!part || (Stretched(i) && !dynamic_cast<GUIPlane*>(part))) return false;
  }
  partsFound_ = true;
  return true;
}

void GUIForm::SetFrame(int32_t width, int32_t height, int32_t cornerWidth, int32_t cornerHeight) {
  // Zero or less means "keep the stored value", so callers can change some sizes and leave the
  // rest.
  if (width > 0) frameWidth_ = width;
  if (height > 0) frameHeight_ = height;
  if (cornerWidth > 0) cornerWidth_ = cornerWidth;
  if (cornerHeight > 0) cornerHeight_ = cornerHeight;
  if (frameWidth_ >= 1 && frameHeight_ >= 1 && cornerWidth_ >= 1 && cornerHeight_ >= 1 && partsFound_)
    LayOut();
}

// Resizes the whole frame, whatever image index is given; the corners stay as they are.
void GUIForm::SetImageSize(int32_t, int32_t width, int32_t height) {
  SetFrame(width, height, cornerWidth_, cornerHeight_);
}

void GUIForm::LayOut() {
  SceneNode* parts[9];
  for (int i = 0; i < 9; ++i) {
    // A part removed since the load leaves the frame as it is.
    parts[i] = FindChild(name_ + kPartWords[i]);
    if (!parts[i]) return;
  }
  // 64-bit values keep 2 * c from overflowing. A 100 by 60 frame with 10 by 8 corners gets an 80
  // by 44 middle, its right column at x 90 and its bottom row at y 52.
  const int64_t w = frameWidth_, h = frameHeight_, c = cornerWidth_, r = cornerHeight_;
  // Edges of a frame narrower than its two corners get no length rather than a negative one.
  const int32_t innerW = int32_t(std::max<int64_t>(0, w - 2 * c));
  const int32_t innerH = int32_t(std::max<int64_t>(0, h - 2 * r));
  auto place = [&](int part, int64_t x, int64_t y) {
    parts[part]->SetPosition(float(x), float(y), kAnchorTopLeft);
  };
  auto stretch = [&](int part, int32_t width, int32_t height) {
    if (auto* plane = dynamic_cast<GUIPlane*>(parts[part])) plane->SetImageSize(0, width, height);
  };
  place(kTopLeft, 0, 0);
  stretch(kTopMiddle, innerW, cornerHeight_);
  place(kTopMiddle, c, 0);
  place(kTopRight, w - c, 0);
  stretch(kMiddleLeft, cornerWidth_, innerH);
  place(kMiddleLeft, 0, r);
  stretch(kMiddleMiddle, innerW, innerH);
  place(kMiddleMiddle, c, r);
  stretch(kMiddleRight, cornerWidth_, innerH);
  place(kMiddleRight, w - c, r);
  place(kBottomLeft, 0, h - r);
  stretch(kBottomMiddle, innerW, cornerHeight_);
  place(kBottomMiddle, c, h - r);
  place(kBottomRight, w - c, h - r);
  // Placed again so that the form's bounds follow the new parts.
  SetPosition(float(GetX()), float(GetY()), kAnchorTopLeft);
}

int32_t GUIForm::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == name_ + u" Load") {
    FindParts();
    // Passing the stored sizes back changes none of them; it triggers the layout that had to wait
    // for the parts.
    SetFrame(frameWidth_, frameHeight_, cornerWidth_, cornerHeight_);
  }
  return RunPlaneActions(name, argument, nullptr);
}

void ReadFormProperties(GUIForm* control, TiXmlElement* element, const std::u16string&) {
  if (!control || !element) return;
  int32_t values[4] = {};
  static constexpr const char* kNames[4] = {"width", "height", "cornerwidth", "cornerheight"};
  for (TiXmlElement* profile = element->FirstChildElement("Profile"); profile;
       profile = profile->NextSiblingElement("Profile"))
    for (int i = 0; i < 4; ++i)
      if (profile->Attribute(kNames[i])) values[i] = IntAttribute(profile, kNames[i]);
  // Attributes that were absent are still 0 and leave the form's value alone; with several Profile
  // elements the last one naming an attribute wins.
  control->SetFrame(values[0], values[1], values[2], values[3]);
}

}  // namespace Vorn
