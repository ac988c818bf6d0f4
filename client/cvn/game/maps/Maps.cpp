// The world map nodes and drawings as far as the game session uses them.
#include <algorithm>

#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/PlanetTerrain.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/maps/SolarNode.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "include/common/CommandCodes.h"
#include "include/common/Protocol.h"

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

Galaxy::Galaxy() {
  RegisterCommand(cmd::kGalaxy);
}

int Galaxy::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (code != cmd::kGalaxy || !block) return -1;
  // A remainder shorter than a record is ignored.
  systems_.assign(block->length() / sizeof(StarSystemRecord), StarSystemRecord{});
  for (StarSystemRecord& system : systems_) ReadFixedRecord(system, *block);
  ClientApp* app = GetApp();
  if (app && app->Player().researchIncome == 0) guide_.Enable();
  return 0;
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

Solar::Solar(Game* game) : game_(game) {
  for (uint16_t code : {cmd::kSystemEnter, cmd::kPlanetMenu, cmd::kPlanet}) RegisterCommand(code);
}

int Solar::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (!block) return -1;
  Vorn::EventManager& events = Vorn::GetEventManager();
  switch (code) {
    case cmd::kSystemEnter: {
      StarSystemRecord system;
      InitFixedRecord(system);
      // A short body is reported by the reader and the message dropped.
      if (block->length() < sizeof system) {
        ReadFixedRecord(system, *block);
        return 0;
      }
      ClearSystem();
      ReadFixedRecord(system, *block);
      system_ = system;
      return 0;
    }
    case cmd::kPlanet: {
      // The length is checked here: a short record is refused.
      if (block->length() < sizeof(PlanetRecord)) return -1;
      PlanetRecord planet;
      ReadFixedRecord(planet, *block);
      planets_.push_back(planet);
      return 0;
    }
    case cmd::kPlanetMenu: {
      uint8_t result = 0;
      ReadFixedRecord(result, *block);  // an empty body is reported and reads as 0
      if (result != 1) {
        events.Post(u"Map_Galaxy Click", u"", false);
        return 0;
      }
      events.Post(u"Map_Solar Click", u"", false);
      events.Post(u"SolarEnter", Vorn::IntToWString(system_.index), false);
      entered_ = true;
      Enable();
      return 0;
    }
    default:
      return -1;
  }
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
