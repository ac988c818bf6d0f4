// The world map nodes and drawings as far as the game session uses them.
#include <algorithm>

#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/PlanetTerrain.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/maps/SolarNode.h"

namespace {

// Moves a map node by (dx, dy), keeping x in [xLow - width, xHigh] and y in
// [yLow - height, yHigh].
void ScrollNode(Vorn::SceneNode* node, int32_t dx, int32_t dy, int32_t xLow, int32_t xHigh, int32_t yLow,
                int32_t yHigh) {
  if (!node) return;
  const int32_t w = static_cast<int32_t>(node->GetWidth());
  const int32_t h = static_cast<int32_t>(node->GetHeight());
  const int32_t x = std::clamp(node->GetX() + dx, std::min(xLow - w, xHigh), xHigh);
  const int32_t y = std::clamp(node->GetY() + dy, std::min(yLow - h, yHigh), yHigh);
  node->SetPositionInt(x, y, 0);
}

}  // namespace

bool SolarGraph::IsVisible() const {
  return root_ && root_->IsVisible();
}

void SolarGraph::Drag(int32_t dx, int32_t dy) {
  ScrollNode(root_, dx, dy, 200, 200, 200, 200);
}

void SolarNode::Build(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y, int32_t) {
  if (root_ || !parent) return;
  root_ = parent->CreateChild(u"Solar Map");
  if (!root_) return;
  parent_ = parent;
  root_->SetPriority(priority);
  root_->SetPositionInt(x, y, 0);
  root_->SetVisible(false);
  root_->CreateChild(u"SolarObjs");
  for (SolarGraph* g : graphs_) g->SetRoot(root_);
}

void SolarNode::AttachGraph(SolarGraph& graph) {
  if (std::find(graphs_.begin(), graphs_.end(), &graph) == graphs_.end()) graphs_.push_back(&graph);
  graph.SetRoot(root_);
}

void SolarNode::Unload() {
  for (SolarGraph* g : graphs_) g->SetRoot(nullptr);
  if (parent_) {
    parent_->RemoveChildByName(u"Solar Map");
    parent_->RemoveChildByName(u"SolarCtrls");
  }
  parent_ = nullptr;
  root_ = nullptr;
}

void Galaxy::BuildScene(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y) {
  if (root_ || !parent) return;
  root_ = parent->CreateChild(u"Galaxy Map");
  if (!root_) return;
  root_->SetPriority(priority);
  root_->SetPositionInt(x, y, 0);
}

bool Galaxy::IsVisible() const {
  return root_ && root_->IsVisible();
}

void Galaxy::ScrollMap(int32_t dx, int32_t dy) {
  ScrollNode(root_, dx, dy, 200, 200, 200, 200);
}

void Galaxy::Show() {
  if (root_) root_->SetVisible(true);
  Enable();
}

void Galaxy::Hide() {
  if (root_) root_->SetVisible(false);
  Disable();
}

void Galaxy::SetLegendEntry(int32_t index, int32_t cell, const std::u16string& text) {
  legend_[index] = {cell, text};
}

void Solar::Show() {
  if (entered_) Enable();
  SetShown(true);
}

void Solar::Hide() {
  SetShown(false);
}

void Solar::ClearSystem() {
  planets_.clear();
  system_ = {};
  entered_ = false;
}

void PlanetTerrain::ScrollMap(int32_t dx, int32_t dy) {
  if (!shown_) return;
  x_ = std::clamp(x_ + dx, 600 - width_, 300);
  y_ = std::clamp(y_ + dy, 600 - height_, 200);
}
