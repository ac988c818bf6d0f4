// The scroll bar and progress bar: an integer value between 0 and a maximum, shown by a
// child control, the bar. In scroll mode the bar moves along the track between two
// offsets and can be dragged with the mouse; in progress mode it is stretched instead
// (the two offsets are then scale percents). Every change of the value posts
// "<name> Value Change". Step buttons drive it with the action "Value:<delta>".
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/gui/GUIPlane.h"

class TiXmlElement;

namespace Vorn {

class GUIScrollBar : public GUIPlane {
 public:
  GUIScrollBar();
  ~GUIScrollBar() override;

  // Held to [0, maximum]; a change posts "<name> Value Change"; the bar is placed or
  // stretched again in any case.
  void SetValue(int32_t value);
  int32_t GetValue() const { return value_; }
  // A maximum of 0 or less disables the bar (value 0); a positive one enables it.
  void SetMaxValue(int32_t maximum);
  int32_t GetMaxValue() const { return maximum_; }
  // Names the child that is the bar; a press on it starts a drag.
  void SetBarName(const std::u16string& name);
  const std::u16string& GetBarName() const { return barName_; }

  void SetProgress(bool on) { progress_ = on; }
  bool IsProgress() const { return progress_; }
  void SetHorizontal(bool on) { horizontal_ = on; }
  bool IsHorizontal() const { return horizontal_; }
  void SetBarOffsets(int32_t minimum, int32_t maximum) { barMin_ = minimum, barMax_ = maximum; }
  int32_t GetBarMinOffset() const { return barMin_; }
  int32_t GetBarMaxOffset() const { return barMax_; }
  bool IsDragging() const { return dragging_; }

  // The listener part: only the enabled state; the listener keeps receiving events.
  EventBase* Enable() override;
  EventBase* Disable() override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  void PlaceBar();
  SceneNode* Thumb();
  int32_t MouseOnAxis() const;

  bool dragging_ = false;
  int32_t grab_ = 0;
  int32_t value_ = 0;
  int32_t maximum_ = 0;
  std::u16string barName_;
  SceneNode* thumb_ = nullptr;  // the node named barName_ when the trees were as counted
  uint64_t thumbFoundAt_ = UINT64_MAX;
  bool progress_ = false;
  bool horizontal_ = false;
  int32_t barMin_ = 0;
  int32_t barMax_ = 0;
};

// The layout's ScrollBar Property: horizontal, barminoff, barmaxoff, maxvalue and bar
// (required), progress (optional). An incomplete Property ends the reading.
void ReadScrollBarProperties(GUIScrollBar* control, TiXmlElement* element, const std::u16string& layoutName);

}  // namespace Vorn
