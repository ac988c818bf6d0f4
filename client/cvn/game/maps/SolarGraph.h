// A star-system drawing: one system's suns, planets with halos and owner flags, warp gates,
// treasures and fleets as clickable pictures on a grid of 45-pixel cells, over two star
// fields and a cloud that follow a drag more slowly than the map. It keeps the records of
// what it draws, flies fleets between cells (turn, flight, turn back) and shows a selection
// marker. The star-system screen and the battle view derive from it and draw into the one
// node tree that the solar map node builds; the derived class receives the server's
// messages and the objects' events.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "include/common/CommanderRecords.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class GUIButton;
class GUILabel;
}  // namespace Vorn
class FormSolarCtrl;
struct FleetCtrl;

// One queued movement of one fleet, in pixels of the object layer.
struct FleetMove {
  int32_t fleetId = 0;
  int32_t startX = 0, startY = 0, targetX = 0, targetY = 0;
  float startHeading = 0;   // radians
  float travelHeading = 0;  // radians, within pi of the start heading
  float elapsed = 0;        // seconds
  bool removeAfter = false;
  float travelTime = 0;  // seconds
  float turnTime = 0;    // seconds, for each of the two turns
};

class SolarGraph : public Vorn::Pulse, public Vorn::EventBase {
 public:
  static constexpr int32_t kCell = 45;   // pixels of a grid cell
  static constexpr int32_t kCells = 21;  // cells on each side
  static constexpr int32_t kFleetPriorityStart = 5000;
  static constexpr int32_t kOtherFleetPriority = 1000;
  static constexpr int32_t kPlanetPriorityStart = 4500;
  static constexpr int32_t kFramePriority = -99999999;

  SolarGraph();
  ~SolarGraph() override;

  void OnTick(float elapsedSeconds) override;
  virtual void Show();
  virtual void Hide();
  virtual void SetNodes(Vorn::SceneNode* root, Vorn::SceneNode* objects, Vorn::GUILabel* nameLabel,
                        Vorn::GUILabel* helpLabel, Vorn::SceneNode* controls, Vorn::SceneNode* backLayer1,
                        Vorn::SceneNode* backLayer2, Vorn::SceneNode* cloudLayer);
  virtual void ClearSystem();
  // Called on "ResetDevice" by the star-system screen; the drawing needs nothing then.
  virtual void OnDeviceReset() {}
  virtual void BeginDrag();
  virtual void Drag(int32_t dx, int32_t dy);
  // The picture button prefix + number with its label under it, at cell (cx, cy); null when
  // the name is taken.
  virtual Vorn::GUIButton* AddObjectButton(const std::u16string& prefix, int32_t number,
                                           const std::u16string& folder, int32_t picture,
                                           const std::u16string& label, int32_t cx, int32_t cy);

  // Gives the drawing its panels (the solar map node does, before SetNodes).
  void SetPanels(FormSolarCtrl* side, FleetCtrl* fleet) { sidePanel_ = side, fleetPanel_ = fleet; }
  FormSolarCtrl* SidePanel() const { return sidePanel_; }
  FleetCtrl* FleetPanel() const { return fleetPanel_; }

  bool IsVisible() const;
  void ClearSelection();
  // Starts a system on a cleared drawing.
  void SetupSystem(const StarSystemRecord& system, bool showHelp);
  void AddSun(const SunRecord& sun);
  void AddPlanet(const PlanetRecord& planet);
  void AddWarpGate(const WarpGateRecord& gate);
  void AddTreasure(const TreasureRecord& treasure);
  void SetPlanetFlag(int32_t index, const PlanetRecord& planet);
  void SetPlanetHalo(int32_t index, const PlanetRecord& planet);
  void AddFleet(const FleetRecord& fleet, int32_t picture, int32_t nationId);
  void UpdateFleet(int32_t fleetId, int32_t picture, const FleetRecord& fleet,
                   const CommanderRecord* commander);
  void RemoveFleet(int32_t fleetId);
  static float DirectionAngle(int32_t code);
  void SetFleetAngle(int32_t fleetId, float radians);
  void SetFleetPosition(int32_t fleetId, float x, float y);
  void QueueFleetMove(int32_t fleetId, int32_t cellX, int32_t cellY, bool removeAfter, int32_t travelMs,
                      int32_t turnMs);
  void ShowSelectionMarker(int32_t x, int32_t y, int32_t objectId);
  void HideSelectionMarker();

  // A cloud's per cent of the view, moved halfway towards 50 (0..100 land in 25..75).
  static int64_t CloudPercent(int32_t percent);
  // The pixel of a cell's edge, kept within the scene's range for cells no map has.
  static int32_t CellPixel(int64_t cell);

  const StarSystemRecord& System() const { return system_; }
  const std::vector<SunRecord>& Suns() const { return suns_; }
  const std::vector<PlanetRecord>& Planets() const { return planets_; }
  std::vector<PlanetRecord>& Planets() { return planets_; }
  const std::vector<WarpGateRecord>& WarpGates() const { return gates_; }
  std::vector<WarpGateRecord>& WarpGates() { return gates_; }
  const std::vector<TreasureRecord>& Treasures() const { return treasures_; }
  const std::map<int32_t, FleetRecord>& Fleets() const { return fleets_; }
  std::map<int32_t, FleetRecord>& Fleets() { return fleets_; }
  const std::map<int32_t, std::deque<FleetMove>>& Moves() const { return moves_; }
  int32_t SelectedId() const { return selectedId_; }
  Vorn::SceneNode* Root() const { return root_; }
  Vorn::SceneNode* Objects() const { return objects_; }
  Vorn::SceneNode* Controls() const { return controls_; }
  Vorn::GUILabel* HelpLabel() const { return helpLabel_; }
  Vorn::SceneNode* SelectionMarker() const;

 protected:
  bool IsOwn(int32_t ownerId) const;

 private:
  void MakeFrame();
  void PlaceSlowLayers(bool moveX, bool moveY);

  // Nodes (owned by the scene).
  Vorn::SceneNode* root_ = nullptr;
  Vorn::SceneNode* objects_ = nullptr;
  Vorn::GUILabel* nameLabel_ = nullptr;
  Vorn::GUILabel* helpLabel_ = nullptr;
  int32_t selectedId_ = 0;
  Vorn::SceneNode* backLayer1_ = nullptr;
  Vorn::SceneNode* backLayer2_ = nullptr;
  Vorn::SceneNode* cloudLayer_ = nullptr;
  Vorn::SceneNode* controls_ = nullptr;
  // Drag origins of the slow layers and the drag totals.
  int32_t back1X_ = 0, back1Y_ = 0, back2X_ = 0, back2Y_ = 0, cloudX_ = 0, cloudY_ = 0;
  int32_t dragX_ = 0, dragY_ = 0;
  // What is drawn.
  StarSystemRecord system_;
  std::vector<SunRecord> suns_;
  std::vector<PlanetRecord> planets_;
  std::vector<WarpGateRecord> gates_;
  std::map<int32_t, FleetRecord> fleets_;
  std::vector<TreasureRecord> treasures_;
  int32_t fleetPriority_ = kFleetPriorityStart;
  int32_t otherFleetPriority_ = kOtherFleetPriority;
  int32_t planetPriority_ = kPlanetPriorityStart;
  std::map<int32_t, std::deque<FleetMove>> moves_;
  FormSolarCtrl* sidePanel_ = nullptr;
  FleetCtrl* fleetPanel_ = nullptr;
};
