// The galaxy map and the planet surface view as far as the game session uses them.
#include <algorithm>

#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/PlanetTerrain.h"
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

void PlanetTerrain::ScrollMap(int32_t dx, int32_t dy) {
  if (!shown_) return;
  x_ = std::clamp(x_ + dx, 600 - width_, 300);
  y_ = std::clamp(y_ + dy, 600 - height_, 200);
}
