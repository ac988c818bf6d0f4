// The GUI control base.
#include "client/cvn/engine/gui/GUIBase.h"

#include <algorithm>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/HtmlLog.h"

namespace Vorn {

namespace {

// Turns position texts into pixels and lets percentage placements follow the display size.
// SetPositionExpr measures both texts against the back buffer, stores them when either ends in a
// percent sign and hands the numbers to SceneNode; a later SetPosition then goes back through it
// with the stored texts. AddNamedControl adds children and logs a refusal, and the destructor
// queues the unload event.
bool IsPercent(const std::string& text) {
  return !text.empty() && text.back() == '%';
}

// The decimal number at the start of a text: blanks, optional sign, digits, optional
// fraction. Anything else ends it; no digits give 0.
double LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  // Past 1e12 further digits are still read but no longer counted, so the value stays finite and a
  // decimal point after them is still found.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 1e12) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return negative ? -value : value;
}

}  // namespace

float EvaluatePositionText(const std::string& text, int32_t extent) {
  double v = LeadingNumber(text);
  if (IsPercent(text)) v = v / 100.0 * double(extent);
  return float(std::clamp(v, -kMaxControlPosition, kMaxControlPosition));
}

GUIBase::GUIBase() {
  visible_ = false;
}

GUIBase::~GUIBase() {
  GetEventManager().Post(name_ + u" UnLoad", {}, false);
}

void GUIBase::SetPosition(float x, float y, int32_t anchor) {
  if (xExpr_.empty() && yExpr_.empty()) {
    SceneNode::SetPosition(x, y, anchor);
    return;
  }
  // The stored texts go by value, so the clearing at the start of SetPositionExpr cannot empty
  // them before they are evaluated.
  SetPositionExpr(xExpr_, yExpr_, anchor_);
}

void GUIBase::SetPositionInt(int32_t x, int32_t y, int32_t anchor) {
  SetPosition(float(x), float(y), anchor);
}

void GUIBase::SetPositionExpr(std::string x, std::string y, int32_t anchor) {
  xExpr_.clear();
  yExpr_.clear();
  anchor_ = anchor;
  const DisplayState& display = GetDisplayState();
  const float px = EvaluatePositionText(x, display.width);
  const float py = EvaluatePositionText(y, display.height);
  // Both texts are kept even if one is plain pixels: "50%" with "20" gives 400 and 20 once the
  // width is 800.
  if (IsPercent(x) || IsPercent(y)) {
    xExpr_ = std::move(x);
    yExpr_ = std::move(y);
  }
  SceneNode::SetPosition(px, py, anchor);
}

SceneNode* AddNamedControl(SceneNode& parent, const std::u16string& name, SceneNode* node) {
  SceneNode* added = parent.AddChild(name, node);
  if (!added) GetHtmlLog().Error(u"该界面控件名已经存在：%s", name.c_str());
  return added;
}

SceneNode* GUIBase::AddControl(const std::u16string& name, SceneNode* node) {
  return AddNamedControl(*this, name, node);
}

}  // namespace Vorn
