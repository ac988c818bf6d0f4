// The star-system screen: the system the player is in, drawn by its star-system drawing. It
// receives the system, its objects, the fleets' moves and the planet updates from the
// server, enters the system, and answers the player's clicks: selections in the side panel
// and the fleet panel, the planet menu of the player's own planets with their actions,
// renaming, treasures, dragging the map and the gift code. The fleet commands and target
// modes are not there yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class GUI_CommonDialog;
}  // namespace Vorn
class Galaxy;
class Game;

class Solar : public Vorn::CmdDispatch, public SolarGraph {
 public:
  // Fleets fly a server-announced move in 0.5 s and turn for 0.5 s on each end.
  static constexpr int32_t kMoveMs = 500;
  // The rename box takes at most 13 characters; command 137 carries 15 units.
  static constexpr uint32_t kNameInputChars = 13;
  static constexpr size_t kNameUnits = 15;

  explicit Solar(Game* game);
  ~Solar() override;

  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void Show() override;
  void Hide() override;
  void ClearSystem() override;

  const std::vector<PlanetRecord>& GetPlanetList() const { return Planets(); }
  // The planet the construction actions work on, or null.
  const PlanetRecord* GetSelectedPlanet() const;
  const std::map<int32_t, FleetRecord>& GetObjectMap() const { return Fleets(); }
  SolarGraph& Graph() { return *this; }

  // A planet or fleet to centre and click once the next system is entered (0: none).
  void SetFocusPlanet(int32_t id) { focusPlanetId_ = id; }
  void SetFocusFleet(int32_t id) { focusFleetId_ = id; }
  void FocusPendingPlanet();
  void FocusPendingFleet();

  bool IsEntered() const { return entered_; }
  int32_t MenuPlanetIndex() const { return menuPlanetIndex_; }
  int32_t AwaitingPlanetId() const { return awaitingPlanetId_; }
  int32_t WorkingPlanetIndex() const { return workingPlanetIndex_; }
  int32_t PendingTreasureIndex() const { return pendingTreasureIndex_; }
  const std::vector<uint32_t>& Values() const { return values_; }
  const std::string& GiftContext() const { return giftContext_; }
  bool IsDragging() const { return dragging_; }
  // The planet menu's root "PMBack" while a system is entered, else null.
  Vorn::SceneNode* PlanetMenu() const;

 private:
  void OnSystem(ACE_Message_Block& block);
  void OnEntered(ACE_Message_Block& block);
  void OnBackToGalaxy(ACE_Message_Block& block);
  void OnFleet(ACE_Message_Block& block);
  void OnPlanetUpdate(ACE_Message_Block& block);
  void OnEnemyWarp(ACE_Message_Block& block);
  void OnGiftPrompt(ACE_Message_Block& block);
  void SetTrustButton(const PlanetRecord& planet);

  bool OnObjectEvent(const std::u16string& name);
  bool OnPlanetAction(const std::u16string& name, const std::u16string& argument);
  void ClickPlanet(int32_t index);
  void ClickFleet(int32_t id);
  void OpenTreasure(int32_t index);
  void FinishAllBuildings();
  void CollectResources();
  void AskPlanetName();
  void RenamePlanet(const std::u16string& name);
  void SendGiftCode(const std::u16string& code);
  void HidePlanetMenu();
  bool AppendToChatInput(const std::u16string& text);
  // The menu planet when it is the player's, else null.
  PlanetRecord* OwnMenuPlanet();

  // Message boxes: a notice, a question whose yes posts the event, the text input.
  void Notice(const std::u16string& key);
  void Ask(const std::u16string& text, const std::u16string& yesEvent);
  void CloseDialog();
  // A screen the action opens is not built yet: a notice and a log line.
  void NoScreen(const char16_t* screen);

  Game* game_;
  int32_t menuPlanetIndex_ = -1;
  int32_t awaitingPlanetId_ = -1;
  int32_t workingPlanetIndex_ = -1;
  int32_t pendingTreasureIndex_ = 0;
  std::vector<uint32_t> values_;
  bool entered_ = false;
  int32_t focusPlanetId_ = 0;
  int32_t focusFleetId_ = 0;
  int32_t lastSystemIndex_ = 0;
  std::string giftContext_;
  bool dragging_ = false;
  int32_t lastMouseX_ = 0, lastMouseY_ = 0;
  bool mouseMoved_ = false;
  // The one pending message box, kept by its window's name (its buttons delete it).
  Vorn::GUI_CommonDialog* dialog_ = nullptr;
  std::u16string dialogWindow_;
};

// The first building slot (of the first 100, up to the first empty one) whose type has a
// dockyard, or -1.
int32_t FindPlanetDockyard(const PlanetRecord& planet);
// The fields of command 140, collecting resources onto a planet: its id, the count and the
// ids of the planets giving them (as many as a message holds).
std::vector<int32_t> PlanetCollectFields(int32_t planetId, std::vector<int32_t> others);
// The buildings of the first 100 slots (up to the first empty one) and the new buildings of
// the construction queue whose type serves the kind: "res" (research output), "dockyard"
// or "he3" (helium-3 output); any other kind counts nothing.
int32_t CountPlanetBuildingsOfKind(const PlanetRecord& planet, const std::string& kind);
// The honour price of finishing the planet's whole construction queue at once, the first
// entry from its start time, the later ones from now. An upgrade of an empty (or
// nonexistent) slot ends the walk and is cleared from the record.
int64_t FinishAllBuildingsPrice(PlanetRecord& planet);
// The text of the enemy warp notice (command 88); empty when a system index is outside
// the galaxy's list.
std::u16string EnemyWarpText(const EnemyWarpRecord& warp, const Galaxy& galaxy);
// Whether a server-named layout is one of the common dialogs the client ships (a bare file
// name: no folder, drive or parent parts).
bool IsGiftPromptLayout(const std::string& name);
