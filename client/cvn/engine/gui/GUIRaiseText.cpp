// Rising texts.
#include "client/cvn/engine/gui/GUIRaiseText.h"

#include <cstdlib>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

namespace {
constexpr float kTickInterval = 0.02f;
}

GUIRaiseText::GUIRaiseText() = default;
GUIRaiseText::~GUIRaiseText() = default;

GUIBase* GUIRaiseText::Clone(const std::u16string& name) {
  auto* copy = new GUIRaiseText();
  copy->SetName(name);
  copy->life_ = life_;
  copy->fadeStart_ = fadeStart_;
  copy->rise_ = rise_;
  copy->SetPosition(float(GetX()), float(GetY()), kAnchorTopLeft);
  return copy;
}

void GUIRaiseText::AddText(const std::u16string& text, int32_t r, int32_t g, int32_t b, bool chain) {
  // Numbering restarts only when no text is left, so a new label never takes the name of one still
  // in the queue.
  if (queue_.empty()) counter_ = 0;
  const std::u16string labelName = name_ + IntToWString(counter_);
  auto* label = static_cast<GUILabel*>(AddControl(labelName, new GUILabel()));
  if (!label) return;
  label->SetAutoSize(true);
  label->SetText(text);
  label->SetColor(r, g, b);
  label->SetPosition((float(referenceWidth_) - float(label->GetWidth())) / 2.0f, 0, kAnchorTopLeft);
  label->SetVisible(false);
  float start = 0;
  // life_ / rise_ is the time taken to rise one pixel, so a chained text runs one label height
  // behind the last. With a life of 2, a rise of 100 and a height of 20 the lag is 0.4: behind a
  // text at 0.1 it starts at -0.3.
  if (chain && !queue_.empty()) start = queue_.back().time - float(label->GetHeight()) * (life_ / rise_);
  queue_.push_back({labelName, start});
  ++counter_;
  SetInterval(kTickInterval);
}

void GUIRaiseText::AddNumber(int32_t value, int32_t r, int32_t g, int32_t b, bool chain) {
  // Widened first because the magnitude of the lowest int32_t does not fit in 32 bits.
  const int64_t magnitude = std::llabs(int64_t(value));
  const std::u16string digits = NarrowToWide(std::to_string(magnitude));
  AddText((value > 0 ? u"+ " : u"- ") + digits, r, g, b, chain);
}

void GUIRaiseText::OnTick(float elapsed) {
  // Stops the ticking once the queue has run dry; AddText starts it again.
  if (queue_.empty()) SetInterval(0);
  for (auto it = queue_.begin(); it != queue_.end();) {
    it->time += elapsed;
    SceneNode* label = FindChild(it->label);
    // A label removed from outside loses its queue entry here too.
    if (it->time >= life_ || !label) {
      if (label) RemoveChild(label);
      it = queue_.erase(it);
      continue;
    }
    // Negative times are the chained wait, during which the label stays hidden.
    if (it->time >= 0) {
      label->SetPosition(float(label->GetX()), -(it->time / life_ * rise_), kAnchorTopLeft);
      label->SetVisible(true);
      // Time is below life_ here, so the divisor is positive and the result stays under 100.
      if (it->time >= fadeStart_)
        label->SetTransparency(int32_t((it->time - fadeStart_) / (life_ - fadeStart_) * 100.0f));
    }
    ++it;
  }
}

}  // namespace Vorn
