// The fleet panel of the star-system map: the selected fleet's commander portrait, name and
// level, its name and owner, the owner's army, its cargo and target option, and for the
// player's own fleets the colonize, unload, death-star and star-gate buttons. The solar map
// node holds and loads it; the star-system screen and the battle view fill it; the screens
// that open for the shown fleet switch its actions off while they are open.
#pragma once

#include <cstdint>

#include "include/common/CommanderRecords.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class GUILabel;
class GUIOptional;
}  // namespace Vorn
class SolarGraph;

struct FleetCtrl {
  Vorn::SceneNode* panel = nullptr;    // "FleetCtrl"
  Vorn::SceneNode* buttons = nullptr;  // "FleetCtrlButtons"
  Vorn::SceneNode* image = nullptr;    // "FleetImg"
  Vorn::GUILabel* labName = nullptr;
  Vorn::GUILabel* labOwner = nullptr;
  Vorn::GUILabel* labInfo = nullptr;
  Vorn::SceneNode* armyInfo = nullptr;  // "FleetArmyInfo"
  Vorn::SceneNode* armyBack = nullptr;
  Vorn::SceneNode* armyImage = nullptr;
  Vorn::SceneNode* armyPoint = nullptr;
  Vorn::GUILabel* labArmyName = nullptr;
  Vorn::GUILabel* labTitanium = nullptr;
  Vorn::GUILabel* labHelium = nullptr;
  Vorn::GUILabel* labPopulation = nullptr;
  Vorn::GUIOptional* target = nullptr;  // "opTarget1", leader of the target options
  Vorn::SceneNode* colonize = nullptr;
  Vorn::SceneNode* unload = nullptr;
  Vorn::SceneNode* deathStar = nullptr;
  Vorn::SceneNode* starGate = nullptr;
  int32_t shownFleetId = -1;

  // Loads "FleetCtrl.xml" of the skin under the side-panel node and hides the panel.
  void Load(Vorn::SceneNode* sidePanel);
  void SetVisible(bool visible);
  bool IsVisible() const;
  // Shows or hides the command buttons and lets the target option be changed or not.
  void SetActive(bool on);
  // Fills and shows the panel for the fleet; its commander may be null (no portrait).
  void ShowFleetInfo(SolarGraph* drawing, const FleetRecord* fleet, const CommanderRecord* commander);
};
