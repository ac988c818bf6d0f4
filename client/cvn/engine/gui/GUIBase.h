// The base of every GUI control: a scene node placed by position expressions (pixels or
// percentages of the back buffer, evaluated again whenever the control is placed again,
// so percentage-placed controls follow a change of resolution), that adds named child
// controls with a logged report of duplicate names and announces its destruction with
// the event "<name> UnLoad". Controls start hidden.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/scene/SceneNode.h"

namespace Vorn {

// Placements are kept within this many pixels of the origin on each axis, so that no
// layout value, however large, can overflow the integer positions of the scene.
inline constexpr double kMaxControlPosition = 1000000.0;

class GUIBase : public SceneNode {
 public:
  GUIBase();
  ~GUIBase() override;

  // While the control holds no expression these place it as a scene node does; with
  // an expression they ignore their arguments and evaluate the expression again.
  void SetPosition(float x, float y, int32_t anchor) override;
  void SetPositionInt(int32_t x, int32_t y, int32_t anchor) override;

  // Places the control at the two texts (a number of pixels, or a number followed by
  // "%" meaning that percentage of the back buffer's width or height) with the anchor.
  // When either text is a percentage both texts are kept for later placements.
  virtual void SetPositionExpr(std::string x, std::string y, int32_t anchor);
  // A copy of the control under a new name (each kind decides what it copies).
  virtual GUIBase* Clone(const std::u16string& name) = 0;
  // Adds the node as the named child; null (after two red log lines, the offered node
  // deleted) when the name is taken or the node is null.
  virtual SceneNode* AddControl(const std::u16string& name, SceneNode* node);

  int32_t GetAnchor() const { return anchor_; }
  const std::string& GetXExpr() const { return xExpr_; }
  const std::string& GetYExpr() const { return yExpr_; }

 protected:
  int32_t anchor_ = 0;
  std::string xExpr_;
  std::string yExpr_;
};

// Adds a control to any parent node (the interface root is a plain node): on a name the
// parent already has, the node's red log line, the control deleted, the second red line
// "该界面控件名已经存在：<name>" and null.
SceneNode* AddNamedControl(SceneNode& parent, const std::u16string& name, SceneNode* node);

// The value of one position text against a back-buffer extent: a text ending in "%"
// is that percentage of the extent, any other text its leading number (no number: 0).
float EvaluatePositionText(const std::string& text, int32_t extent);

}  // namespace Vorn
