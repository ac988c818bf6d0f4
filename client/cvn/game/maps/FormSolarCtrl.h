// The side panel of the star-system map: the selected planet (picture, name, owner and army,
// area, environment, concentrations; for the player's own planets stocks, gains, research
// and the running construction and ship production with progress bars), sun, warp gate or
// treasure. The solar map node owns and loads it; the star-system screen and the battle view
// fill it. While an own planet is shown it ticks once a second to move its progress bars.
#pragma once

#include <ace/Time_Value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/Pulse.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class GUILabel;
class GUIScrollBar;
}  // namespace Vorn
class SolarGraph;

class FormSolarCtrl : public Vorn::Pulse {
 public:
  FormSolarCtrl();
  ~FormSolarCtrl() override;

  void OnTick(float elapsedSeconds) override;

  // Loads "Solar.xml" of the skin under the side-panel node, hides the panel and stops the tick.
  void Load(Vorn::SceneNode* sidePanel);
  void SetVisible(bool visible);
  bool IsVisible() const;
  // Empties the panel; with a drawing its selection marker is hidden too. Posts "SolarCtrlClear".
  void Clear(SolarGraph* drawing);
  void ShowObjectImage(const std::u16string& folder, int32_t picture);
  // fromSolar: the star-system screen shows it; inBattle: the battle view does.
  void ShowPlanetInfo(SolarGraph* drawing, const PlanetRecord* planet, bool fromSolar, bool inBattle);
  void ShowSunInfo(SolarGraph* drawing, const SunRecord* sun, const std::vector<PlanetRecord>* planets);
  void ShowWarpGateInfo(SolarGraph* drawing, const WarpGateRecord* gate, bool newbieSystem);
  void ShowTreasureInfo(SolarGraph* drawing, const TreasureRecord* treasure);
  void ShowWaitText(const std::u16string& text);
  // Forgets the panel's nodes (they went with the node tree) and stops the tick.
  void Forget();

  Vorn::SceneNode* Panel() const { return panel_; }

  // The percentage of a running job at `now`: whole seconds since its start over its whole
  // seconds, at most 100 (0 for a job that ends where it starts).
  static int32_t ProgressPercent(const ACE_Time_Value& start, const ACE_Time_Value& end,
                                 const ACE_Time_Value& now);

 private:
  Vorn::GUILabel* Label(Vorn::SceneNode* parent, const char16_t* name);
  void SetMarker(SolarGraph* drawing, int32_t cx, int32_t cy);

  Vorn::SceneNode* panel_ = nullptr;        // "SolarCtrl"
  Vorn::SceneNode* objectImage_ = nullptr;  // "ObejctImg"
  Vorn::GUILabel* labObjName_ = nullptr;
  Vorn::GUILabel* labObjOwner_ = nullptr;
  Vorn::GUILabel* labObjInfoTitle_ = nullptr;
  Vorn::GUILabel* labObjInfo_ = nullptr;
  Vorn::SceneNode* planetInfo_ = nullptr;
  Vorn::SceneNode* myPlanetInfo_ = nullptr;
  Vorn::SceneNode* resPlanetInfo_ = nullptr;
  Vorn::GUILabel* labResTiCon_ = nullptr;
  Vorn::GUILabel* labResHe3Con_ = nullptr;
  Vorn::GUILabel* labResTiGain_ = nullptr;
  Vorn::GUILabel* labResHe3Gain_ = nullptr;
  Vorn::GUILabel* labResPopGain_ = nullptr;
  Vorn::GUILabel* labResearch_ = nullptr;
  Vorn::GUILabel* labResTiHave_ = nullptr;
  Vorn::GUILabel* labResHe3Have_ = nullptr;
  Vorn::GUILabel* labResPopHave_ = nullptr;
  Vorn::GUILabel* labBuilding_ = nullptr;
  Vorn::GUILabel* labShipBuilding_ = nullptr;
  Vorn::GUILabel* labShipBuildingTitle_ = nullptr;
  Vorn::SceneNode* shipBuilding_ = nullptr;
  Vorn::SceneNode* building_ = nullptr;
  Vorn::SceneNode* finishAllBuilding_ = nullptr;
  Vorn::SceneNode* planetMgr_ = nullptr;
  Vorn::SceneNode* planetCollect_ = nullptr;
  Vorn::SceneNode* planetDeal_ = nullptr;
  Vorn::GUIScrollBar* buildingProgress_ = nullptr;
  Vorn::GUIScrollBar* shipProgress_ = nullptr;
  ACE_Time_Value constructionEnd_, constructionStart_, productionEnd_, productionStart_;
};
