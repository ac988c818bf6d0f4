// The star-system screen: the system the player is in, drawn by its star-system drawing. So
// far it receives the system, its objects and the fleets' moves from the server, enters the
// system, and shows what the player clicks in the side panel and the fleet panel; the
// planet menu, planet actions and fleet commands come with the screen's own work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/WorldRecords.h"

class Game;

class Solar : public Vorn::CmdDispatch, public SolarGraph {
 public:
  explicit Solar(Game* game);
  ~Solar() override;

  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void Show() override;
  void Hide() override;
  void ClearSystem() override;

  const std::vector<PlanetRecord>& GetPlanetList() const { return Planets(); }
  SolarGraph& Graph() { return *this; }
  bool IsEntered() const { return entered_; }
  int32_t AwaitingPlanetId() const { return awaitingPlanetId_; }

 private:
  void OnSystem(ACE_Message_Block& block);
  void OnEntered(ACE_Message_Block& block);
  void OnFleet(ACE_Message_Block& block);
  void OnPlanetUpdate(ACE_Message_Block& block);
  void ClickPlanet(int32_t index);
  void ClickFleet(int32_t id);

  Game* game_;
  int32_t menuPlanetIndex_ = -1;
  int32_t awaitingPlanetId_ = -1;
  int32_t workingPlanetIndex_ = -1;
  bool entered_ = false;
  int32_t lastSystemIndex_ = 0;
};

// The first building slot (up to the first empty one) whose type has a dockyard, or -1.
int32_t FindPlanetDockyard(const PlanetRecord& planet);
