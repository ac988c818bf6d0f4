// The node tree of the star-system map, built once and shared: "Solar Map" with the two
// endless star fields, the cloud layer, the object layer "SolarObjs" and the name and help
// labels, and beside it "SolarCtrls" with the side panel and the fleet panel. The star-system
// screen and the battle view are attached to it and draw into the same nodes, one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/FleetCtrl.h"
#include "client/cvn/game/maps/FormSolarCtrl.h"

namespace Vorn {
class SceneNode;
class GUILabel;
}  // namespace Vorn
class SolarGraph;

class SolarNode : public Vorn::EventBase {
 public:
  SolarNode();
  ~SolarNode() override;

  // Answers "ResetDevice": the side-panel node goes to the right edge, the help label takes
  // the width left of it.
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  // Builds the tree under the parent, once in the node's life.
  virtual void Build(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y, bool noPanelLayerKey);
  // Removes "Solar Map" and "SolarCtrls" from the parent and takes the nodes away from the
  // panels and the attached drawings; nothing when not built. The drawings must outlive it
  // or be unloaded first.
  void Unload();
  // Gives the drawing the panels and the nodes.
  void AttachGraph(SolarGraph* graph);

  Vorn::SceneNode* Root() const { return root_; }
  Vorn::SceneNode* Controls() const { return controls_; }
  FormSolarCtrl& SidePanel() { return sidePanel_; }
  FleetCtrl& FleetPanel() { return fleetPanel_; }

 private:
  Vorn::SceneNode* parent_ = nullptr;
  Vorn::SceneNode* root_ = nullptr;
  Vorn::SceneNode* objects_ = nullptr;
  Vorn::GUILabel* nameLabel_ = nullptr;
  Vorn::GUILabel* helpLabel_ = nullptr;
  Vorn::SceneNode* backLayer1_ = nullptr;
  Vorn::SceneNode* backLayer2_ = nullptr;
  Vorn::SceneNode* cloudLayer_ = nullptr;
  Vorn::SceneNode* controls_ = nullptr;
  FormSolarCtrl sidePanel_;
  FleetCtrl fleetPanel_;
  std::vector<SolarGraph*> graphs_;
  bool built_ = false;  // a node set is built once in the owner's life
};
