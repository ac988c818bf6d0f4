// Rising texts: short coloured texts that rise from the node's position, fade out and
// disappear, one after another (the battle screen's damage numbers). Each text is a
// label child made for it; the node ticks only while texts are on their way.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUIBase.h"

namespace Vorn {

class GUIRaiseText : public Pulse, public GUIBase {
 public:
  GUIRaiseText();
  ~GUIRaiseText() override;

  // A new raise text with the same life, fade start and rise, at this node's position.
  GUIBase* Clone(const std::u16string& name) override;
  void OnTick(float elapsedSeconds) override;

  // A chained text starts when the one before it has risen by one label height.
  void AddText(const std::u16string& text, int32_t r, int32_t g, int32_t b, bool chain);
  // "+ <value>" above 0, otherwise "- <absolute value>".
  void AddNumber(int32_t value, int32_t r, int32_t g, int32_t b, bool chain);

  void SetLife(float seconds) { life_ = seconds; }
  void SetFadeStart(float seconds) { fadeStart_ = seconds; }
  void SetRise(float pixels) { rise_ = pixels; }
  float GetLife() const { return life_; }
  float GetFadeStart() const { return fadeStart_; }
  float GetRise() const { return rise_; }
  size_t Pending() const { return queue_.size(); }

 private:
  struct Entry {
    std::u16string label;  // the label's name among the node's children
    float time;            // seconds since its start; negative while it waits
  };

  std::deque<Entry> queue_;
  int32_t counter_ = 0;
  int32_t referenceWidth_ = 51;
  float life_ = 1.0f;
  float fadeStart_ = 0.5f;
  float rise_ = 100.0f;
};

}  // namespace Vorn
