// The edge arrow: a pulsing arrow at the edge of the galaxy view pointing at a star system
// that lies outside the visible part of the map, with a short label naming it.
#pragma once

#include <string>

#include "client/cvn/engine/core/Pulse.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class Sprite;
class GUILabel;
}  // namespace Vorn
class Galaxy;

class Arrow : public Vorn::Pulse {
 public:
  // The galaxy whose systems the arrow points at; it must outlive the arrow.
  explicit Arrow(const Galaxy& galaxy);
  ~Arrow() override;

  // Builds "M874_Arrow" under the interface root, hidden; nothing when that node exists.
  void Build(Vorn::SceneNode* ui);
  // Points at a system of the galaxy (an index past the end takes the last one) and labels
  // it with the prefix followed by its name.
  void PointAt(int32_t index, const std::u16string& prefix);
  // Hides the arrow and makes it idle.
  void Hide();
  bool IsShown() const { return shown_; }
  // Places, turns and pulses the arrow while it is shown.
  void OnTick(float elapsedSeconds) override;

  Vorn::SceneNode* Node() const { return node_; }
  const StarSystemRecord& Target() const { return target_; }

 private:
  const Galaxy& galaxy_;
  Vorn::SceneNode* node_ = nullptr;
  Vorn::Sprite* sprite_ = nullptr;
  Vorn::Sprite* sprite2_ = nullptr;
  Vorn::GUILabel* label_ = nullptr;
  StarSystemRecord target_{};
  Vorn::SceneNode* back_ = nullptr;
  bool shown_ = false;
};
