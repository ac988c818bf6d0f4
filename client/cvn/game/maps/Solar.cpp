// The star-system screen: entering a system, its objects and fleets from the server, and the
// player's clicks on the map's objects.
#include "client/cvn/game/maps/Solar.h"

#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/FleetCtrl.h"
#include "client/cvn/game/maps/FormSolarCtrl.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/LocalClock.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr uint16_t kCommands[] = {cmd::kSystemEnter, cmd::kPlanetMenu, cmd::kSun,        cmd::kPlanet,
                                  cmd::kPlanetTrust, cmd::kWarpGate,   cmd::kTreasure,   cmd::kFleet,
                                  cmd::kFleetLeaves, cmd::kFleetMove,  cmd::kFleetFacing};

// Fleets fly a server-announced move in 0.5 s and turn for 0.5 s on each end.
constexpr int32_t kMoveMs = 500;

std::u16string Num(int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The number inside an object's event name: the text between the prefix and the event word
// as a decimal integer; an unreadable text is 0.
int32_t ObjectNumber(const std::u16string& name, size_t prefix, size_t suffix) {
  if (name.size() < prefix + suffix) return 0;
  const std::u16string middle = name.substr(prefix, name.size() - prefix - suffix);
  int64_t value = 0;
  size_t i = 0;
  const bool negative = !middle.empty() && middle[0] == u'-';
  if (negative) ++i;
  if (i == middle.size()) return 0;
  for (; i < middle.size(); ++i) {
    if (middle[i] < u'0' || middle[i] > u'9') return 0;
    value = value * 10 + (middle[i] - u'0');
    if (value > INT32_MAX) return 0;
  }
  return int32_t(negative ? -value : value);
}

records::ClockOffset AppOffset() {
  ClientApp* app = GetApp();
  const ACE_Time_Value offset = app ? app->ClockOffset() : ACE_Time_Value::zero;
  records::ClockOffset o;
  o.seconds = offset.sec();
  o.microseconds = int32_t(offset.usec());
  return o;
}

// One record; a shorter body is reported to ".\error.log" and the message dropped.
template <typename R>
bool ReadRecord(R& record, ACE_Message_Block& block) {
  InitFixedRecord(record);
  if (block.length() < sizeof(R)) {
    ReadFixedRecord(record, block);  // the report
    return false;
  }
  return ReadFixedRecord(record, block);
}

template <typename V>
bool ReadValue(V& value, ACE_Message_Block& block) {
  std::memset(static_cast<void*>(&value), 0, sizeof value);
  if (block.length() < sizeof(V)) {
    ReadFixedRecord(value, block);
    return false;
  }
  return ReadFixedRecord(value, block);
}

void AddChatLine(Game* game, const std::u16string& text) {
  if (game) game->ChatWindow().AddMessage({text, 1, 0, 0});
}

}  // namespace

int32_t FindPlanetDockyard(const PlanetRecord& planet) {
  ClientApp* app = GetApp();
  if (!app) return -1;
  for (int32_t i = 0; i < 100 && planet.buildings[i] != 0; ++i) {
    const BuildingRecord* type = app->Tables().buildingTypes.Find(planet.buildings[i]);
    if (type && type->dockyard) return i;
  }
  return -1;
}

Solar::Solar(Game* game) : game_(game) {
  for (uint16_t code : kCommands) RegisterCommand(code);
  Vorn::GetEventManager().Register(u"ResetDevice", this);
}

Solar::~Solar() = default;

void Solar::Show() {
  SolarGraph::Show();
  if (Controls()) Controls()->SetVisible(true);
  if (entered_) Enable();
}

void Solar::Hide() {
  SolarGraph::Hide();
  if (Controls()) Controls()->SetVisible(false);
  workingPlanetIndex_ = -1;
}

void Solar::ClearSystem() {
  if (System().index > 0) AddChatLine(game_, u"LNG(CHAT_LESTCHANE) " + records::FieldText(System().name));
  SolarGraph::ClearSystem();
  entered_ = false;
}

int Solar::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (!block) return -1;
  ACE_Message_Block& b = *block;
  switch (code) {
    case cmd::kSystemEnter:
      OnSystem(b);
      return 0;
    case cmd::kPlanetMenu:
      OnEntered(b);
      return 0;
    case cmd::kSun: {
      SunRecord sun;
      if (ReadRecord(sun, b)) AddSun(sun);
      return 0;
    }
    case cmd::kPlanet: {
      if (b.length() < sizeof(PlanetRecord)) return -1;
      PlanetRecord planet;
      ReadRecord(planet, b);
      records::MoveToLocalClock(planet, AppOffset());
      AddPlanet(planet);
      return 0;
    }
    case cmd::kPlanetTrust:
      OnPlanetUpdate(b);
      return 0;
    case cmd::kWarpGate: {
      WarpGateRecord gate;
      if (!ReadRecord(gate, b)) return 0;
      records::ShiftTime(gate.coolDownStart, AppOffset());
      for (WarpGateRecord& held : WarpGates())
        if (held.id == gate.id) {
          held = gate;  // its picture and label stay as drawn
          return 0;
        }
      AddWarpGate(gate);
      return 0;
    }
    case cmd::kTreasure: {
      TreasureRecord treasure;
      if (ReadRecord(treasure, b)) AddTreasure(treasure);
      return 0;
    }
    case cmd::kFleet:
      OnFleet(b);
      return 0;
    case cmd::kFleetLeaves: {
      int32_t id = 0;
      if (!ReadValue(id, b)) return 0;
      auto it = Fleets().find(id);
      // A fleet leaving by warp stays until its queued move has flown.
      if (it == Fleets().end() || !it->second.warping) RemoveFleet(id);
      return 0;
    }
    case cmd::kFleetMove: {
      int32_t values[3];
      if (!ReadValue(values, b)) return 0;
      auto it = Fleets().find(values[0]);
      if (it != Fleets().end())
        QueueFleetMove(values[0], values[1], values[2], it->second.warping != 0, kMoveMs, kMoveMs);
      return 0;
    }
    case cmd::kFleetFacing: {
      int32_t id = 0;
      uint8_t direction = 0;
      if (!ReadValue(id, b) || !ReadValue(direction, b)) return 0;
      auto it = Fleets().find(id);
      if (it == Fleets().end()) return 0;
      it->second.heading = int8_t(direction);
      SetFleetAngle(id, DirectionAngle(it->second.heading));
      return 0;
    }
    default:
      return -1;
  }
}

void Solar::OnSystem(ACE_Message_Block& b) {
  StarSystemRecord system;
  if (!ReadRecord(system, b)) return;
  ClearSystem();
  SetupSystem(system, true);
  lastSystemIndex_ = system.index;
  AddChatLine(game_, u"LNG(CHAT_JOINCHANE) " + records::FieldText(system.name));
}

void Solar::OnEntered(ACE_Message_Block& b) {
  uint8_t result = 0;
  if (!ReadValue(result, b)) return;
  Vorn::EventManager& events = Vorn::GetEventManager();
  if (result != 1) {
    events.Post(u"Map_Galaxy Click", u"", false);
    return;
  }
  events.Post(u"Map_Solar Click", u"", false);
  events.Post(u"SolarEnter", Num(System().index), false);
  Enable();
  entered_ = true;
  SetInterval(0.01f);
}

void Solar::OnFleet(ACE_Message_Block& b) {
  FleetRecord fleet;
  if (!ReadRecord(fleet, b)) return;
  records::MoveToLocalClock(fleet, AppOffset());
  if (fleet.warping || fleet.systemIndex != System().index) return;
  const int32_t picture = FleetIconHull(fleet);
  if (Fleets().count(fleet.id)) {
    const CommanderRecord* commander =
        game_ && fleet.commanderId > 0 ? &game_->Commanders().Get(fleet.commanderId) : nullptr;
    UpdateFleet(fleet.id, picture, fleet, commander);
  } else {
    ClientApp* app = GetApp();
    AddFleet(fleet, picture, app ? app->Player().nationId : 0);
  }
}

void Solar::OnPlanetUpdate(ACE_Message_Block& b) {
  PlanetRecord planet;
  if (!ReadRecord(planet, b)) return;
  records::MoveToLocalClock(planet, AppOffset());
  std::vector<PlanetRecord>& planets = Planets();
  int32_t index = -1;
  for (size_t i = 0; i < planets.size(); ++i)
    if (planets[i].id == planet.id) index = int32_t(i);
  if (index < 0) return;
  planets[index] = planet;
  SetPlanetFlag(index, planet);
  SetPlanetHalo(index, planet);
  Vorn::SceneNode* objects = Objects();
  if (auto* label = objects ? dynamic_cast<Vorn::GUILabel*>(objects->FindChild(u"Planet_Lab_" + Num(index)))
                            : nullptr) {
    label->SetText(records::FieldText(planet.name));
    label->SetWidth(0);
    label->SetPositionInt(CellPixel(planet.gridX) + kCell / 2, CellPixel(planet.gridY) + kCell, 7);
  }
  if (planet.id != awaitingPlanetId_) return;
  ClearSelection();
  if (SidePanel()) SidePanel()->ShowPlanetInfo(this, &planets[index], true, false);
  if (IsOwn(planet.ownerId)) menuPlanetIndex_ = index;
}

int32_t Solar::OnEvent(const std::u16string& name, const std::u16string&) {
  if (name == u"ResetDevice") {
    OnDeviceReset();
    return 0;
  }
  Vorn::SceneNode* objects = Objects();
  if (Vorn::WildcardMatch(name, u"Mouse Enter Planet_*") ||
      Vorn::WildcardMatch(name, u"Mouse Exit Planet_*")) {
    const bool enter = name.compare(0, 12, u"Mouse Enter ") == 0;
    const std::u16string i = name.substr(enter ? 19 : 18);
    Vorn::SceneNode* back = objects ? objects->FindChild(u"Planet_HaloB_" + i) : nullptr;
    Vorn::SceneNode* front = objects ? objects->FindChild(u"Planet_HaloF_" + i) : nullptr;
    for (auto [node, transparency] : {std::pair{back, 90}, std::pair{front, 50}}) {
      if (!node) continue;
      node->SetBlendMode(enter ? 4 : 0);
      node->SetTransparency(enter ? transparency : 0);
    }
    return 0;
  }
  if (!Vorn::WildcardMatch(name, u"* Click")) return 0;
  constexpr size_t kClick = 6;  // " Click"
  if (Vorn::WildcardMatch(name, u"Sun_* Click")) {
    const int32_t i = ObjectNumber(name, 4, kClick);
    if (i < 0 || size_t(i) >= Suns().size()) return 0;
    ClearSelection();
    if (SidePanel()) SidePanel()->ShowSunInfo(this, &Suns()[i], &Planets());
    menuPlanetIndex_ = -1;
  } else if (Vorn::WildcardMatch(name, u"Planet_* Click")) {
    ClickPlanet(ObjectNumber(name, 7, kClick));
  } else if (Vorn::WildcardMatch(name, u"Warp_* Click")) {
    const int32_t i = ObjectNumber(name, 5, kClick);
    if (i < 0 || size_t(i) >= WarpGates().size()) return 0;
    ClearSelection();
    if (SidePanel()) SidePanel()->ShowWarpGateInfo(this, &WarpGates()[i], System().newbieFlag != 0);
    menuPlanetIndex_ = -1;
  } else if (Vorn::WildcardMatch(name, u"Treasure_* Click")) {
    const int32_t i = ObjectNumber(name, 9, kClick);
    if (i < 0 || size_t(i) >= Treasures().size()) return 0;
    ClearSelection();
    if (SidePanel()) SidePanel()->ShowTreasureInfo(this, &Treasures()[i]);
    menuPlanetIndex_ = -1;
  } else if (Vorn::WildcardMatch(name, u"Fleet_* Click")) {
    ClickFleet(ObjectNumber(name, 6, kClick));
  }
  return 0;
}

void Solar::ClickPlanet(int32_t index) {
  if (index < 0 || size_t(index) >= Planets().size()) return;
  const PlanetRecord& planet = Planets()[index];
  if (IsOwn(planet.ownerId)) {
    // The player's planet: its full record comes with command 93.
    awaitingPlanetId_ = planet.id;
    if (SidePanel()) SidePanel()->ShowWaitText(u"PLANET DATA LOADING...");
    if (ClientApp* app = GetApp()) {
      ACE_Message_Block* block = Vorn::MakeMessageBlock(cmd::kPlanetData, sizeof(int32_t));
      Vorn::WriteBytes(*block, &planet.id, sizeof(int32_t));
      app->Network().Send(block);
    }
    return;
  }
  ClearSelection();
  if (SidePanel()) SidePanel()->ShowPlanetInfo(this, &planet, true, false);
}

void Solar::ClickFleet(int32_t id) {
  ClearSelection();
  auto it = Fleets().find(id);
  if (it == Fleets().end() || !FleetPanel()) return;
  FleetPanel()->shownFleetId = id;
  const CommanderRecord* commander =
      game_ && it->second.commanderId > 0 ? &game_->Commanders().Get(it->second.commanderId) : nullptr;
  FleetPanel()->ShowFleetInfo(this, &it->second, commander);
  menuPlanetIndex_ = -1;
  awaitingPlanetId_ = -1;
}
