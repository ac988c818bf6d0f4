// The galaxy map: so far its node "Galaxy Map", shown, hidden and scrolled, the legend
// entries the session sets, and the star-system list of command 70, with which it starts
// the new-player guide it owns. The icons, warps and panels come with the map's own work.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/session/NewbieHelp.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
}

class Galaxy : public Vorn::CmdDispatch, public Vorn::EventBase {
 public:
  // Its nodes belong to the parent they were built under and go with it.
  Galaxy();

  // Builds "Galaxy Map" under the parent at that priority and position, once.
  void BuildScene(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y);
  // Ends a warp selection; there is none yet.
  void CancelWarp() {}
  bool IsVisible() const;
  // Points the edge arrow at the home system; there is no star-system list yet.
  void PointArrowAtHome() {}
  // Moves the map by the offset, x kept in [200 - width, 200] and y in [200 - height, 200].
  void ScrollMap(int32_t dx, int32_t dy);
  void SetLegendEntry(int32_t index, int32_t cell, const std::u16string& text);
  void Show();
  void Hide();

  int32_t OnEvent(const std::u16string&, const std::u16string&) override { return 0; }
  // Command 70 replaces the star systems; while the player earns no research points it
  // starts the new-player guide.
  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  Vorn::SceneNode* Root() const { return root_; }
  // The star systems in the server's order; the last is the player's home system.
  const std::vector<StarSystemRecord>& StarSystems() const { return systems_; }
  NewbieHelp& Guide() { return guide_; }
  // Legend entries by index: icon cell and text.
  const std::map<int32_t, std::pair<int32_t, std::u16string>>& Legend() const { return legend_; }

 private:
  Vorn::SceneNode* root_ = nullptr;
  std::map<int32_t, std::pair<int32_t, std::u16string>> legend_;
  std::vector<StarSystemRecord> systems_;
  NewbieHelp guide_{systems_};
};
