// The star-system map: so far its drawing, its shown state, and the entry into a system:
// the system's record (command 75), its planet list (command 78) and the end of the entry
// (command 76), which shows the map and tells the listeners of "SolarEnter". The system's
// drawing, its other objects and its panels come with the map's own work.
#pragma once

#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/session/ScreenState.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/WorldRecords.h"

class Game;

class Solar : public Vorn::CmdDispatch, public Vorn::EventBase, public ScreenState {
 public:
  explicit Solar(Game* game);

  // Empties the shown system (there is none entered yet).
  void ClearSystem();
  const std::vector<PlanetRecord>& GetPlanetList() const { return planets_; }
  // Shows the star-system nodes, and enables the map's events when a system is entered.
  void Show();
  void Hide();
  SolarGraph& Graph() { return graph_; }
  // The star system shown; its index is 0 while none is.
  const StarSystemRecord& CurrentSystem() const { return system_; }

  int32_t OnEvent(const std::u16string&, const std::u16string&) override { return 0; }
  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  const StarSystemRecord& System() const { return system_; }

 private:
  Game* game_;
  SolarGraph graph_;
  StarSystemRecord system_{};
  std::vector<PlanetRecord> planets_;
  StarSystemRecord system_{};
  bool entered_ = false;
};
