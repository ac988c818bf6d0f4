// The star-system screen: entering a system, its objects, fleets and planet updates from the
// server, and the player's clicks on the map, its planet menu and the side panel.
#include "client/cvn/game/maps/Solar.h"

#include <ace/OS_NS_sys_time.h>
#include <algorithm>

#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/economy/ConstructionLists.h"
#include "client/cvn/game/maps/FleetCtrl.h"
#include "client/cvn/game/maps/FormSolarCtrl.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/LocalClock.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/text/LocalTime.h"
#include "server/engine/MessageBlock.h"

namespace {

// Each code listed here has its own case in OnCommand, and the constructor registers them one by
// one. Keep the two in step: a code registered without a case falls to the default and answers -1.
constexpr uint16_t kCommands[] = {
    cmd::kSystemEnter,    cmd::kPlanetMenu,  cmd::kSun,          cmd::kPlanet,      cmd::kPlanetTrust,
    cmd::kWarpGate,       cmd::kTreasure,    cmd::kBackToGalaxy, cmd::kFleet,       cmd::kFleetLeaves,
    cmd::kFleetMove,      cmd::kFleetFacing, cmd::kFleetState,   cmd::kSolarValues, cmd::kSelectFleet,
    cmd::kGiftCodeResult, cmd::kEnemyWarp,   cmd::kSolarUnused};

// Events with fixed names. Names that carry a number, such as "Planet_3 Click", are not in this
// list although OnObjectEvent takes them apart. InputPlanetName, InputGiftCode, OpenTreasures and
// FinishAllBuildingOk are handed to message boxes as their answer events, so the spelling here, at
// the box and in the handler must agree.
constexpr const char16_t* kEvents[] = {u"labObjName LB Down",
                                       u"InputPlanetName",
                                       u"OpenTreasures",
                                       u"Building Click",
                                       u"FinishAllBuilding Click",
                                       u"FinishAllBuildingOk",
                                       u"ShipBuilding Click",
                                       u"PlanetMgr Click",
                                       u"PlanetDeal Click",
                                       u"PlanetCollect Click",
                                       u"SolarObjs LB Down",
                                       u"DirectUp Click",
                                       u"DirectLeft Click",
                                       u"DirectRight Click",
                                       u"DirectDown Click",
                                       u"MoveFleet Click",
                                       u"LoadFleet Click",
                                       u"UnloadFleet Click",
                                       u"CancelWarpCD",
                                       u"ReorgFleet Click",
                                       u"JoinFleet Click",
                                       u"DisbandFleet Click",
                                       u"DisbandFleetOK",
                                       u"SelfDstFleet Click",
                                       u"SelfDstFleetOK",
                                       u"FleetColonize Click",
                                       u"BuildDeathStar Click",
                                       u"BuildStarGate Click",
                                       u"Select opTarget1",
                                       u"Select opTarget2",
                                       u"Select opTarget3",
                                       u"Select opTarget4",
                                       u"Select opTarget5",
                                       u"Select opTarget6",
                                       u"InputGiftCode",
                                       u"LB Up",
                                       u"Mouse Move",
                                       u"BtEx Click",
                                       u"ResetDevice",
                                       u"Button_PLBuild Click",
                                       u"Button_PLShip Click",
                                       u"Button_PLRes Click",
                                       u"Button_PLMgr Click",
                                       u"Button_PLTrust Click",
                                       u"Button_PLTransform Click"};

// The common dialogs the client ships; a server's gift-code prompt may name one of them.
constexpr const char* kPromptLayouts[] = {"Common.xml", "Common_Input.xml", "Common_YesNo.xml"};

// Held during a click on a sun, planet, warp gate or fleet, this key puts the object's name into
// the chat input instead of selecting the object.
constexpr uint32_t kShiftKey = 16;
// The amount one single fleet must hold; OpenTreasure does not add fleets together. Two fleets
// with 6 each do not pass, one fleet with 10 does.
constexpr int32_t kBattleTreasureHelium = 10;
// Taken from the record's own array, so the loops and bounds checks below follow the record if its
// number of slots changes.
constexpr size_t kBuildingSlots = std::size(PlanetRecord{}.buildings);

// The decimal text holds just ASCII digits and perhaps a minus sign, so widening it char by char
// gives valid UTF-16.
std::u16string Num(int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// Clamps instead of wrapping, so a far-off map position computed in 64 bits stays at the int32_t
// limit on its own side rather than changing sign.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The number inside an object's event name: the text between the prefix and the event word
// as a decimal integer; an unreadable text is 0.
int32_t ObjectNumber(const std::u16string& name, size_t prefix, size_t suffix) {
  // Without this check the length subtracted below would wrap around for a short name. For
  // "Planet_12 Click", with prefix 7 and suffix 6, the 15 characters leave the two in the middle,
  // "12".
  if (name.size() < prefix + suffix) return 0;
  const std::u16string middle = name.substr(prefix, name.size() - prefix - suffix);
  int64_t value = 0;
  size_t i = 0;
  const bool negative = !middle.empty() && middle[0] == u'-';
  if (negative) ++i;
  // Catches both an empty middle and a lone minus sign.
  if (i == middle.size()) return 0;
  for (; i < middle.size(); ++i) {
    if (middle[i] < u'0' || middle[i] > u'9') return 0;
    value = value * 10 + (middle[i] - u'0');
    // Tested after each digit, so value is at most INT32_MAX before the next multiplication and
    // the 64-bit arithmetic cannot overflow. The limit holds for the digits without their sign, so
    // "-2147483648" also gives 0.
    if (value > INT32_MAX) return 0;
  }
  return int32_t(negative ? -value : value);
}

bool Ends(const std::u16string& name, std::u16string_view suffix) {
  // The size test comes first because the start position would wrap around for a name shorter than
  // the suffix.
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Starts(const std::u16string& name, std::u16string_view prefix) {
  // compare() cuts the range at the end of the name, so a name shorter than the prefix compares as
  // different and needs no length test.
  return name.compare(0, prefix.size(), prefix) == 0;
}

// The application's clock offset in the form the record helpers take. It is zero while there is no
// application, which leaves the times in a record unshifted.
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
  // Clears the whole record first, so a caller that goes on after a short body sees zeros and not
  // stack contents. R may also be an array: for int32_t values[3] the sizes here are 12 bytes.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  if (block.length() < sizeof(R)) {
    ReadFixedRecord(record, block);  // the report
    return false;
  }
  return ReadFixedRecord(record, block);
}

// The caller gives up the block on both paths: it goes to the network, or is released here when
// there is no application. Do not touch a block after passing it in.
void Send(ACE_Message_Block* block) {
  ClientApp* app = GetApp();
  if (app)
    app->Network().Send(block);
  else
    block->release();
}

void SendId(uint16_t code, int32_t id) {
  Send(Vorn::MakeMessage(code, sizeof(int32_t), id));
}

// Null both for an id the table does not have and while there is no application, so callers test
// the result before reading from it.
const BuildingRecord* BuildingType(int32_t id) {
  ClientApp* app = GetApp();
  return app ? app->Tables().buildingTypes.Find(id) : nullptr;
}

void Post(const std::u16string& name, const std::u16string& argument = {}) {
  Vorn::GetEventManager().Post(name, argument, false);
}

}  // namespace

// ---- Planet functions ------------------------------------------------------------------

int32_t FindPlanetDockyard(const PlanetRecord& planet) {
  // The slots are filled from the front and the first 0 ends the list. The result is a slot index,
  // not a building id, so 0 is a valid find and callers must compare with >= 0.
  for (size_t i = 0; i < kBuildingSlots && planet.buildings[i] != 0; ++i) {
    const BuildingRecord* type = BuildingType(planet.buildings[i]);
    if (type && type->dockyard) return int32_t(i);
  }
  return -1;
}

std::vector<int32_t> PlanetCollectFields(int32_t planetId, std::vector<int32_t> others) {
  // The header holds at most 65,535 payload bytes.
  others.resize(std::min<size_t>(others.size(), (0xFFFF - 8) / 4));
  // Layout of the message: the menu planet's id, the number of other ids, then those ids. The
  // count is taken after the cut above. At most (65535 - 8) / 4 = 16381 ids remain, which makes
  // 16383 fields or 65532 bytes, so the size still fits the uint16_t in CollectResources. Ids
  // beyond that are dropped from the end.
  std::vector<int32_t> fields{planetId, int32_t(others.size())};
  fields.insert(fields.end(), others.begin(), others.end());
  return fields;
}

// Counts standing buildings plus new ones in the construction queue. A negative queue entry is an
// upgrade of a building that the first loop has already counted, so it is passed over. With one
// laboratory standing and a queue of another laboratory and -1, "res" gives 2. An unknown kind
// gives 0.
int32_t CountPlanetBuildingsOfKind(const PlanetRecord& planet, const std::string& kind) {
  auto serves = [&kind](int32_t id) {
    const BuildingRecord* type = BuildingType(id);
    if (!type) return false;
    if (kind == "res") return type->researchOutput > 0;
    if (kind == "dockyard") return type->dockyard != 0;
    if (kind == "he3") return type->heliumOutput > 0;
    return false;
  };
  int32_t count = 0;
  for (size_t i = 0; i < kBuildingSlots && planet.buildings[i] != 0; ++i)
    count += serves(planet.buildings[i]);
  // Unlike the slots, the queue is read to its end; an empty entry does not stop the count.
  for (int32_t entry : planet.constructionQueue)
    if (entry > 0) count += serves(entry);
  return count;
}

// Adds up the price of finishing the construction queue now, reading from the front and stopping
// at the first empty entry or the first one without a price. The planet is not const because an
// upgrade entry pointing at an empty slot is set to 0 in the caller's record.
int64_t FinishAllBuildingsPrice(PlanetRecord& planet) {
  // Taken from this machine's clock, which is the clock the planet records are moved to on
  // arrival, so it can stand beside constructionStarts.
  NetTime now{};
  const ACE_Time_Value t = ACE_OS::gettimeofday();
  now.seconds = t.sec();
  now.microseconds = int32_t(t.usec());
  int64_t sum = 0;
  for (size_t k = 0; k < std::size(planet.constructionQueue); ++k) {
    const int32_t v = planet.constructionQueue[k];
    if (v == 0) break;
    int32_t type = v;
    if (v < 0) {
      // An upgrade of slot -v - 1; a slot the planet does not have counts as empty.
      const int64_t slot = -int64_t(v) - 1;
      // An entry of -3 means slot 2. The negation above is done in 64 bits because the lowest
      // int32_t has no positive counterpart. The bounds test must stay in front of the array
      // access, as the entry comes from a server message.
      if (slot >= int64_t(kBuildingSlots) || planet.buildings[slot] == 0) {
        planet.constructionQueue[k] = 0;
        break;
      }
      const BuildingRecord* current = BuildingType(planet.buildings[slot]);
      // An upgrade is priced as the building it leads to. When there is no next level the type
      // becomes 0, and a type the table does not know is priced 0, which ends the sum below.
      type = current ? current->nextLevelId : 0;
    }
    const BuildingRecord* building = BuildingType(type);
    // Only the first entry is under construction, so it is priced from its real start time. The
    // entries behind it are priced as if they started at this moment.
    const int32_t price = building ? CalcFinishNowCost(*building, k == 0 ? planet.constructionStarts[0] : now,
                                                       planet.fastBuilding != 0)
                                   : 0;
    // The entries behind this one are left out of the sum as well, even if they would have a
    // price.
    if (price == 0) break;
    sum += price;
  }
  return sum;
}

std::u16string EnemyWarpText(const EnemyWarpRecord& warp, const Galaxy& galaxy) {
  const int64_t count = int64_t(galaxy.StarSystems().size());
  // Both indices come from the server and are used to look up systems, so they are checked against
  // the list first. While the galaxy list is still empty every warp fails this test. The empty
  // text tells OnEnemyWarp to write no chat line.
  if (warp.fromSystem < 0 || warp.fromSystem >= count || warp.toSystem < 0 || warp.toSystem >= count)
    return {};
  const StarSystemRecord& a = galaxy.GetStarSystem(warp.fromSystem);
  const StarSystemRecord& b = galaxy.GetStarSystem(warp.toSystem);
  std::u16string text = records::FieldText(a.name) + u"(" + Num(a.x) + u"," + Num(a.y) + u")" + u" " +
                        Text(u"WARP_ENEMY_S01") + u" " + records::FieldText(b.name);
  if (warp.level > 0) {
    // Hours and minutes in local time without a separator, so half past nine to a quarter past ten
    // reads "0930-1015". The level picks a language key by number: level 2 uses WARP_ENEMY_LV2.
    // Level 0 and below take the other branch and show no times.
    const std::u16string span = plat::formatLocalTime(u"%H%M", warp.firstTime) + u"-" +
                                plat::formatLocalTime(u"%H%M", warp.secondTime);
    text += u" " + Text(u"WARP_ENEMY_S02") + u" " +
            Text(Vorn::AnsiToWide("WARP_ENEMY_LV" + std::to_string(warp.level))) + u" " +
            Text(u"WARP_ENEMY_S03") + u" " + span;
  } else {
    text += u" " + Text(u"WARP_ENEMY_S04");
  }
  return text;
}

bool IsGiftPromptLayout(const std::string& name) {
  // The whole name must match, including case. OnGiftPrompt appends the name to the skin folder to
  // form a path, so a name with a folder part or another ending is turned down here.
  return std::any_of(std::begin(kPromptLayouts), std::end(kPromptLayouts),
                     [&name](const char* layout) { return name == layout; });
}

// ---- The screen ----------------------------------------------------------------------------

Solar::Solar(Game* game) : game_(game) {
  for (uint16_t code : kCommands) RegisterCommand(code);
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : kEvents) events.Register(name, this);
}

Solar::~Solar() {
  // The box hangs under the interface root and not under this screen, so it is closed here rather
  // than left open with its answer going to a screen that is gone.
  CloseDialog();
}

// The planet whose building or ship screen was opened last, which can differ from the planet of
// the menu. Null after Hide or ClearSystem. The pointer leads into the planet list, so do not keep
// it across a change of system.
const PlanetRecord* Solar::GetSelectedPlanet() const {
  if (workingPlanetIndex_ < 0 || size_t(workingPlanetIndex_) >= Planets().size()) return nullptr;
  return &Planets()[size_t(workingPlanetIndex_)];
}

// Looked up by name on each call rather than cached, because OnEntered removes and reloads the
// menu and a change of system takes it away with the object layer. Null before the first entry, so
// callers test it.
Vorn::SceneNode* Solar::PlanetMenu() const {
  return Objects() ? Objects()->FindChild(u"PMBack") : nullptr;
}

void Solar::Show() {
  SolarGraph::Show();
  if (Controls()) Controls()->SetVisible(true);
  // A system that is still loading is shown but not enabled; OnEntered enables the screen itself
  // once the server confirms the entry.
  if (entered_) Enable();
}

void Solar::Hide() {
  SolarGraph::Hide();
  if (Controls()) Controls()->SetVisible(false);
  if (game_) {
    CommonMakeForm& make = game_->MakeForm();
    // Closes the form only in its building and demolition modes. In ship mode it is left as it is.
    if (make.IsVisible() &&
        (make.GetMode() == CommonMakeForm::kBuildings || make.GetMode() == CommonMakeForm::kDemolition))
      make.Hide();
  }
  workingPlanetIndex_ = -1;
  CloseDialog();
}

void Solar::ClearSystem() {
  // Comes before the base class clears the system, while System() still holds the name of the one
  // being left. An index of 0 or below writes no line.
  if (System().index > 0)
    if (game_)
      game_->ChatWindow().AddMessage({u"LNG(CHAT_LESTCHANE) " + records::FieldText(System().name), 1, 0, 0});
  SolarGraph::ClearSystem();
  // focusPlanetId_ and focusFleetId_ are not reset here. OnSystem calls this method before
  // OnEntered reads them, so a reset would lose the object the player is to be taken to.
  entered_ = false;
  // The planet menu went with the object layer; indices into the old lists mean nothing in
  // the next system.
  menuPlanetIndex_ = -1;
  awaitingPlanetId_ = -1;
  workingPlanetIndex_ = -1;
  pendingTreasureIndex_ = 0;
  dragging_ = false;
}

// ---- Server messages -------------------------------------------------------------------------

int Solar::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (!block) return -1;
  ACE_Message_Block& b = *block;
  // A system arrives in steps: kSystemEnter clears the old one and sets up the new, the object
  // messages fill its lists, and kPlanetMenu completes the entry. The cases answer 0 even when the
  // body is too short, apart from kPlanet, which answers -1.
  switch (code) {
    case cmd::kSolarValues: {
      // Bytes after the last whole value are left unread: a body of 10 bytes gives two values and
      // leaves 2 bytes. The test for an empty list keeps memcpy from being given a null pointer.
      values_.assign(b.length() / 4, 0);
      if (!values_.empty()) std::memcpy(values_.data(), b.rd_ptr(), values_.size() * 4);
      b.rd_ptr(values_.size() * 4);
      return 0;
    }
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
      // Turned away before ReadRecord would write its report about a short body.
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
      // Shifted before the search, so the time is on the local clock both when the gate replaces a
      // held one and when it is added as new.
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
    case cmd::kBackToGalaxy:
      OnBackToGalaxy(b);
      return 0;
    case cmd::kFleet:
      OnFleet(b);
      return 0;
    case cmd::kFleetLeaves: {
      int32_t id = 0;
      if (!ReadRecord(id, b)) return 0;
      auto it = Fleets().find(id);
      // A fleet leaving by warp stays until its queued move has flown.
      if (it == Fleets().end() || !it->second.warping) RemoveFleet(id);
      return 0;
    }
    case cmd::kFleetMove: {
      int32_t values[3];
      if (!ReadRecord(values, b)) return 0;
      auto it = Fleets().find(values[0]);
      // A move for a fleet that is not on the map is dropped. The warping flag goes along with the
      // queued move, and kFleetLeaves leaves such a fleet on the map in the meantime.
      if (it != Fleets().end())
        QueueFleetMove(values[0], values[1], values[2], it->second.warping != 0, kMoveMs, kMoveMs);
      return 0;
    }
    case cmd::kFleetFacing:
    case cmd::kFleetState: {
      int32_t id = 0;
      uint8_t value = 0;
      // Two reads from one block, the four-byte id and then a single signed byte. The order
      // matters because each read moves the block on. A new state is just stored, while a new
      // facing also turns the picture.
      if (!ReadRecord(id, b) || !ReadRecord(value, b)) return 0;
      auto it = Fleets().find(id);
      if (it == Fleets().end()) return 0;
      if (code == cmd::kFleetState) {
        it->second.targetOption = int8_t(value);
        return 0;
      }
      it->second.heading = int8_t(value);
      SetFleetAngle(id, DirectionAngle(it->second.heading));
      return 0;
    }
    case cmd::kSelectFleet: {
      int32_t id = 0;
      if (!ReadRecord(id, b) || !Fleets().count(id)) return 0;
      // Handled like clicks by the player. The click on the fleet is posted first, so that
      // ClickFleet makes it the fleet shown in the panel before the loading event follows.
      Post(u"Fleet_" + Num(id) + u" Click");
      Post(u"LoadFleet Click");
      Post(u"Show LoadFleet Help");
      return 0;
    }
    case cmd::kEnemyWarp:
      OnEnemyWarp(b);
      return 0;
    case cmd::kSolarUnused: {
      int32_t ignored = 0;
      ReadRecord(ignored, b);
      return 0;
    }
    case cmd::kGiftCodeResult:
      OnGiftPrompt(b);
      return 0;
    default:
      return -1;
  }
}

void Solar::OnSystem(ACE_Message_Block& b) {
  StarSystemRecord system;
  // Read into a local record before anything is cleared, so a short message leaves the current
  // system standing. After that the order is fixed: ClearSystem writes the leaving line with the
  // old name, and the joining line follows once the new system is set up.
  if (!ReadRecord(system, b)) return;
  ClearSystem();
  SetupSystem(system, true);
  lastSystemIndex_ = system.index;
  if (game_)
    game_->ChatWindow().AddMessage({u"LNG(CHAT_JOINCHANE) " + records::FieldText(system.name), 1, 0, 0});
}

void Solar::OnEntered(ACE_Message_Block& b) {
  uint8_t result = 0;
  if (!ReadRecord(result, b)) return;
  // The planet menu scrolls with the map; a second entry without a new system replaces it.
  if (Vorn::SceneNode* objects = Objects()) {
    objects->RemoveChildByName(u"PMBack");
    if (ClientApp* app = GetApp())
      Vorn::LoadLayoutFile(objects, app->Engine().SkinFolder() + u"PlanetMenu.xml");
    // Stays hidden until ClickPlanet places it beside one of the player's planets.
    if (Vorn::SceneNode* menu = PlanetMenu()) menu->SetVisible(false);
  }
  // Any result but 1 sends the player back to the galaxy map. entered_ is then still false after a
  // fresh system, so a later Show does not enable the screen.
  if (result != 1) {
    Post(u"Map_Galaxy Click");
    return;
  }
  if (game_) game_->ShowFleetMakeButton(true);
  Post(u"Map_Solar Click");
  Post(u"SolarEnter", Num(System().index));
  // These two come after "Map_Solar Click", so the clicks they post on the planet or fleet follow
  // the switch to this screen.
  FocusPendingPlanet();
  FocusPendingFleet();
  Enable();
  entered_ = true;
  // The drawing flies the fleets on its tick.
  SetInterval(0.01f);
}

void Solar::FocusPendingPlanet() {
  const int32_t id = focusPlanetId_;
  // Taken once and cleared before the search, so the next entry does not jump again even when this
  // system has no such planet.
  focusPlanetId_ = 0;
  if (id == 0) return;
  const std::vector<PlanetRecord>& planets = Planets();
  for (size_t i = 0; i < planets.size(); ++i) {
    if (planets[i].id != id) continue;
    const DisplayState& display = GetDisplayState();
    // Shifts the map so that the object's cell lands on a fixed point of the display. At 1024 by
    // 768 that point is (1024 - 224) / 2 = 400 and (768 - 70) / 2 = 349, and the cell's own pixel
    // offset is taken off. Computed in 64 bits because the grid position comes from the server and
    // is multiplied by the cell size.
    Drag(Saturate((int64_t(display.width) - 224) / 2 - int64_t(kCell) * planets[i].gridX),
         Saturate((int64_t(display.height) - 70) / 2 - int64_t(kCell) * planets[i].gridY));
    // Planet events carry the index in the planet list; fleet events carry the fleet's id.
    Post(u"Planet_" + Num(int64_t(i)) + u" Click");
    return;
  }
}

void Solar::FocusPendingFleet() {
  const int32_t id = focusFleetId_;
  focusFleetId_ = 0;
  // As for planets, the id is used up even when the fleet is not found. The shift is worked out in
  // the same way.
  if (id == 0) return;
  auto it = Fleets().find(id);
  if (it == Fleets().end()) return;
  const DisplayState& display = GetDisplayState();
  Drag(Saturate((int64_t(display.width) - 224) / 2 - int64_t(kCell) * it->second.gridX),
       Saturate((int64_t(display.height) - 70) / 2 - int64_t(kCell) * it->second.gridY));
  Post(u"Fleet_" + Num(id) + u" Click");
}

void Solar::OnBackToGalaxy(ACE_Message_Block& b) {
  int32_t ignored[2];
  if (!ReadRecord(ignored, b)) return;
  Post(u"Map_Galaxy Click");
  // The galaxy map takes it as a click on this system's icon.
  const int64_t icon = int64_t(System().index) - (System().newbieFlag ? 1 : 0);
  Post(u"NIcon" + Num(icon) + u" Click");
}

void Solar::OnFleet(ACE_Message_Block& b) {
  FleetRecord fleet;
  if (!ReadRecord(fleet, b)) return;
  records::MoveToLocalClock(fleet, AppOffset());
  // Fleets in warp belong to the galaxy map, which does not show them yet.
  if (fleet.warping || fleet.systemIndex != System().index) return;
  const int32_t picture = FleetIconHull(fleet);
  // Looked up by id again after the commander is fetched, and no iterator is held meanwhile,
  // because messages handled during that wait can change the map. A fleet not yet on the map is
  // added with the player's nation, or 0 without an application.
  if (Fleets().count(fleet.id)) {
    const CommanderRecord* commander =
        game_ && fleet.commanderId > 0 ? &game_->Commanders().Get(fleet.commanderId) : nullptr;
    // Waiting for the commander may have delivered a message that ended the system.
    if (!Fleets().count(fleet.id)) return;
    UpdateFleet(fleet.id, picture, fleet, commander);
  } else {
    ClientApp* app = GetApp();
    AddFleet(fleet, picture, app ? app->Player().nationId : 0);
  }
}

// Takes over a planet's full record, which also answers the request sent by ClickPlanet and by the
// ship building button. Flag, halo and label are redrawn for any planet on the map; the side
// panel, the trust button and the ship list follow only for the planet being waited for.
void Solar::OnPlanetUpdate(ACE_Message_Block& b) {
  PlanetRecord planet;
  if (!ReadRecord(planet, b)) return;
  records::MoveToLocalClock(planet, AppOffset());
  std::vector<PlanetRecord>& planets = Planets();
  int32_t index = -1;
  for (size_t i = 0; i < planets.size() && index < 0; ++i)
    if (planets[i].id == planet.id) index = int32_t(i);
  if (index < 0) return;
  // Replaced in place, so the planet keeps its index, which its picture and label names and
  // menuPlanetIndex_ rely on.
  planets[size_t(index)] = planet;
  SetPlanetFlag(index, planet);
  SetPlanetHalo(index, planet);
  Vorn::SceneNode* objects = Objects();
  if (auto* label = objects ? dynamic_cast<Vorn::GUILabel*>(objects->FindChild(u"Planet_Lab_" + Num(index)))
                            : nullptr) {
    label->SetText(records::FieldText(planet.name));
    label->SetWidth(0);
    label->SetPositionInt(CellPixel(planet.gridX) + kCell / 2, CellPixel(planet.gridY) + kCell, 7);
  }
  // awaitingPlanetId_ is not cleared by the answer, so a later update of the same planet refreshes
  // the panel as well. Another own planet, a fleet or a change of system replaces it.
  if (planet.id != awaitingPlanetId_) return;
  ClearSelection();
  if (SidePanel()) SidePanel()->ShowPlanetInfo(this, &planets[size_t(index)], true, false);
  // The planet's buttons start to act on it here, not at the click, so they work with the full
  // record.
  if (IsOwn(planet.ownerId)) menuPlanetIndex_ = index;
  SetTrustButton(planet);
  // The ship production list of this planet shows its new stock and queue, scrolled as it was.
  if (!game_) return;
  CommonMakeForm& make = game_->MakeForm();
  if (make.IsVisible() && make.GetMode() == CommonMakeForm::kShips) {
    const int32_t scroll = make.GetListScrollPos();
    const PlanetRecord shown = planets[size_t(index)];  // the fill may wait for designs
    ShowShipBuildList(shown, make);
    make.ScrollList(scroll);
  }
}

// The trust button shows whether the planet is held in trust: three state pictures of the
// skin's "interface4.png" and a tip.
void Solar::SetTrustButton(const PlanetRecord& planet) {
  Vorn::SceneNode* menu = PlanetMenu();
  // ClickPlanet shows the menu before the answer arrives, so a hidden menu here means the player
  // has closed it again and there is nothing to draw.
  if (!menu || !menu->IsVisible()) return;
  auto* button = dynamic_cast<Vorn::GUIButton*>(menu->FindChild(u"Button_PLTrust"));
  ClientApp* app = GetApp();
  if (!button || !app) return;
  const std::u16string file = app->Engine().SkinFolder() + u"Img\\interface4.png";
  const bool trusted = planet.highlight != 0;
  const int32_t top = trusted ? 192 : 128;
  // State i uses a 32-pixel square whose left edge is 96, 128 or 160. The row runs from 192 to 224
  // for a planet in trust and from 128 to 160 otherwise.
  for (int32_t i = 0; i < 3; ++i)
    button->AddImageRect(file, 96 + 32 * i, 128 + 32 * i, top, top + 32, i == 0, i);
  button->SetTips(Text(trusted ? u"PLANET_CANTRUS" : u"PLANET_PLTRUST"), app->Engine().SkinFolder());
}

void Solar::OnEnemyWarp(ACE_Message_Block& b) {
  EnemyWarpRecord warp;
  if (!ReadRecord(warp, b) || !game_) return;
  const std::u16string text = EnemyWarpText(warp, game_->GalaxyMap());
  if (!text.empty()) game_->ChatWindow().AddMessage({text, kChatSystem, 0, 0});
}

// Three byte counts, then three narrow texts of exactly those lengths: the layout, the
// prompt and the context sent back with the code.
void Solar::OnGiftPrompt(ACE_Message_Block& b) {
  uint32_t lengths[3];
  if (!ReadRecord(lengths, b)) return;
  // Added in 64 bits. In 32 bits, lengths such as 4294967295, 2 and 0 would wrap to 1 and pass the
  // test below, and the copies would then read past the message.
  const uint64_t total = uint64_t(lengths[0]) + lengths[1] + lengths[2];
  if (total > b.length()) {
    Vorn::GetHtmlLog().Notice(u"Gift code prompt: %s", u"the lengths exceed the message");
    return;
  }
  std::string texts[3];
  for (int i = 0; i < 3; ++i) {
    // The texts have no terminator in the message, so each is copied by its length and the read
    // position moved on by the same amount.
    texts[i].assign(b.rd_ptr(), lengths[i]);
    b.rd_ptr(lengths[i]);
  }
  if (!IsGiftPromptLayout(texts[0])) {
    Vorn::GetHtmlLog().Notice(u"Gift code prompt: refused layout %s", Vorn::AnsiToWide(texts[0]).c_str());
    return;
  }
  // Kept until the player enters a code; SendGiftCode sends it back in front of that code. A
  // prompt refused above leaves the earlier context in place.
  giftContext_ = texts[2];
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  CloseDialog();
  dialog_ = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + Vorn::AnsiToWide(texts[0]),
      ExpandLngText(Vorn::AnsiToWide(texts[1]), false), u"InputGiftCode", u"", u"");
  dialogWindow_ = dialog_ ? dialog_->RootName() : u"";
}

// ---- The player's actions -------------------------------------------------------------------

int32_t Solar::OnEvent(const std::u16string& name, const std::u16string& argument) {
  // Mouse and gift-code events are handled here, then OnObjectEvent gets the name, and
  // OnPlanetAction only what that one does not recognise. The answer is 0 in all cases, also for a
  // name nobody handles.
  if (name == u"ResetDevice") {
    OnDeviceReset();
  } else if (name == u"Mouse Move") {
    mouseMoved_ = true;
    Vorn::CMouse* mouse = Vorn::GetMouse();
    if (dragging_ && mouse) {
      // Drag takes the distance since the last event, so the position is stored again after each
      // step. From x = 100 to x = 112 the map moves by 12.
      Drag(Saturate(int64_t(mouse->GetX()) - lastMouseX_), Saturate(int64_t(mouse->GetY()) - lastMouseY_));
      lastMouseX_ = mouse->GetX();
      lastMouseY_ = mouse->GetY();
    }
  } else if (name == u"SolarObjs LB Down") {
    dragging_ = true;
    // Remembers where the button went down; otherwise the first move would be measured from the
    // end of the previous drag and the map would jump.
    if (Vorn::CMouse* mouse = Vorn::GetMouse()) {
      lastMouseX_ = mouse->GetX();
      lastMouseY_ = mouse->GetY();
    }
    BeginDrag();
    Vorn::GetSceneManager().SetMouseCursor(u"move");
  } else if (name == u"LB Up") {
    Vorn::GetSceneManager().SetMouseCursor(u"std");
    dragging_ = false;
  } else if (name == u"InputGiftCode") {
    if (!argument.empty()) SendGiftCode(argument);
  } else if (!OnObjectEvent(name)) {
    OnPlanetAction(name, argument);
  }
  return 0;
}

// Clicks on the map's objects and the planets' hover look; false for other events.
bool Solar::OnObjectEvent(const std::u16string& name) {
  Vorn::SceneNode* objects = Objects();
  if (Starts(name, u"Mouse Enter Planet_") || Starts(name, u"Mouse Exit Planet_")) {
    const bool enter = Starts(name, u"Mouse Enter ");
    // The prefixes "Mouse Enter Planet_" and "Mouse Exit Planet_" are 19 and 18 characters long.
    // The rest is used as text to find the halo's back and front nodes, so it is not turned into a
    // number.
    const std::u16string i = name.substr(enter ? 19 : 18);
    Vorn::SceneNode* back = objects ? objects->FindChild(u"Planet_HaloB_" + i) : nullptr;
    Vorn::SceneNode* front = objects ? objects->FindChild(u"Planet_HaloF_" + i) : nullptr;
    for (auto [node, transparency] : {std::pair{back, 90}, std::pair{front, 50}}) {
      if (!node) continue;
      // Leaving the planet sets both values back to 0, whatever they were before the pointer came
      // in.
      node->SetBlendMode(enter ? 4 : 0);
      node->SetTransparency(enter ? transparency : 0);
    }
    return true;
  }
  // A double click does not reach the single-click branches below: " LB DClick" has a D before
  // "Click", so it does not end in " Click".
  if (Starts(name, u"Treasure_") && Ends(name, u" LB DClick")) {
    OpenTreasure(ObjectNumber(name, 9, 10));
    return true;
  }
  if (!Ends(name, u" Click")) return false;
  constexpr size_t kClick = 6;  // " Click"
  Vorn::CKeyboard* keyboard = Vorn::GetKeyboard();
  const bool shift = keyboard && keyboard->IsKeyDown(kShiftKey);
  if (Starts(name, u"Sun_")) {
    const int32_t i = ObjectNumber(name, 4, kClick);
    // An index outside the list counts as handled, so the event does not go on to OnPlanetAction.
    // The planet, gate and treasure branches do the same.
    if (i < 0 || size_t(i) >= Suns().size()) return true;
    if (shift) return AppendToChatInput(records::FieldText(Suns()[size_t(i)].name));
    ClearSelection();
    HidePlanetMenu();
    if (SidePanel()) SidePanel()->ShowSunInfo(this, &Suns()[size_t(i)], &Planets());
    // With no menu planet, the planet buttons do nothing until a planet's record arrives again.
    menuPlanetIndex_ = -1;
  } else if (Starts(name, u"Planet_")) {
    const int32_t i = ObjectNumber(name, 7, kClick);
    if (i < 0 || size_t(i) >= Planets().size()) return true;
    if (shift) return AppendToChatInput(records::FieldText(Planets()[size_t(i)].name));
    ClickPlanet(i);
  } else if (Starts(name, u"Warp_")) {
    const int32_t i = ObjectNumber(name, 5, kClick);
    if (i < 0 || size_t(i) >= WarpGates().size()) return true;
    if (shift) return AppendToChatInput(records::FieldText(WarpGates()[size_t(i)].name));
    ClearSelection();
    HidePlanetMenu();
    if (SidePanel()) SidePanel()->ShowWarpGateInfo(this, &WarpGates()[size_t(i)], System().newbieFlag != 0);
    menuPlanetIndex_ = -1;
  } else if (Starts(name, u"Treasure_")) {
    const int32_t i = ObjectNumber(name, 9, kClick);
    if (i < 0 || size_t(i) >= Treasures().size()) return true;
    ClearSelection();
    HidePlanetMenu();
    if (SidePanel()) SidePanel()->ShowTreasureInfo(this, &Treasures()[size_t(i)]);
    menuPlanetIndex_ = -1;
  } else if (Starts(name, u"Fleet_")) {
    const int32_t id = ObjectNumber(name, 6, kClick);
    auto it = Fleets().find(id);
    // True on either side: an unknown fleet is simply swallowed, and AppendToChatInput returns
    // true.
    if (shift) return it == Fleets().end() || AppendToChatInput(records::FieldText(it->second.name));
    ClickFleet(id);
  } else {
    return false;
  }
  return true;
}

// Returns true even without an input box, so that the click handlers can return its result
// directly as "handled".
bool Solar::AppendToChatInput(const std::u16string& text) {
  Vorn::GUIEditBox* input = game_ ? game_->ChatWindow().GetInputBox() : nullptr;
  if (input) input->SetText(input->GetText() + text);
  return true;
}

void Solar::ClickPlanet(int32_t index) {
  const PlanetRecord& planet = Planets()[size_t(index)];
  if (!IsOwn(planet.ownerId)) {
    ClearSelection();
    HidePlanetMenu();
    if (SidePanel()) SidePanel()->ShowPlanetInfo(this, &planet, true, false);
    return;
  }
  // The player's planet: its full record comes with command 93, which makes it the menu
  // planet.
  awaitingPlanetId_ = planet.id;
  if (SidePanel()) SidePanel()->ShowWaitText(u"PLANET DATA LOADING...");
  SendId(cmd::kPlanetData, planet.id);
  Vorn::SceneNode* menu = PlanetMenu();
  if (!menu) return;
  // A second click on the same planet closes its menu. menuPlanetIndex_ is set when the answer
  // arrives, so a click repeated before that places the menu again instead of closing it.
  if (menu->IsVisible() && index == menuPlanetIndex_) {
    menu->SetVisible(false);
    return;
  }
  // In the map's own pixels, 40 up and to the left of the planet's cell. The menu is a child of
  // the object layer, so it needs no correction for scrolling.
  menu->SetPositionInt(CellPixel(planet.gridX) - 40, CellPixel(planet.gridY) - 40, 0);
  menu->SetVisible(true);
}

void Solar::ClickFleet(int32_t id) {
  ClearSelection();
  HidePlanetMenu();
  auto it = Fleets().find(id);
  if (it == Fleets().end() || !FleetPanel()) return;
  FleetPanel()->shownFleetId = id;
  const CommanderRecord* commander =
      game_ && it->second.commanderId > 0 ? &game_->Commanders().Get(it->second.commanderId) : nullptr;
  // Waiting for the commander may have delivered a message that removed the fleet.
  it = Fleets().find(id);
  if (it == Fleets().end()) return;
  FleetPanel()->ShowFleetInfo(this, &it->second, commander);
  menuPlanetIndex_ = -1;
  // Without this, an answer still under way for a planet clicked earlier would replace the fleet
  // in the side panel.
  awaitingPlanetId_ = -1;
}

void Solar::HidePlanetMenu() {
  if (Vorn::SceneNode* menu = PlanetMenu()) menu->SetVisible(false);
}

void Solar::OpenTreasure(int32_t index) {
  if (index < 0 || size_t(index) >= Treasures().size()) return;
  const TreasureRecord& treasure = Treasures()[size_t(index)];
  const std::string key = records::FieldText(treasure.descriptionKey);
  // This branch returns on every path, so a battle treasure in a newbie system is opened without
  // the honour question below, even if it has a price.
  if (System().newbieFlag && key.starts_with("TRE_BATTLE_")) {
    // A battle treasure of a newbie system needs helium-3 in some fleet on the map.
    if (Fleets().empty()) return Notice(u"TRE_WN_HNSHIPS");
    const bool fuelled = std::any_of(Fleets().begin(), Fleets().end(),
                                     [](const auto& f) { return f.second.helium >= kBattleTreasureHelium; });
    if (!fuelled) return Notice(u"TRE_WN_HNOTHE3");
    return SendId(cmd::kOpenTreasure, int32_t(treasure.id));
  }
  if (treasure.honourPrice > 0) {
    // Remembered while the question is open; the "OpenTreasures" event sends the request if the
    // player agrees. A treasure without a price is requested at once.
    pendingTreasureIndex_ = index;
    std::u16string text = Text(u"TRE_WN_HONORUS");
    Vorn::ReplaceString(text, u"%honor", Num(treasure.honourPrice), 0);
    return Ask(text, u"OpenTreasures");
  }
  SendId(cmd::kOpenTreasure, int32_t(treasure.id));
}

// Ownership is tested on each call because an update can give the planet to someone else while it
// is still the menu planet.
PlanetRecord* Solar::OwnMenuPlanet() {
  if (menuPlanetIndex_ < 0 || size_t(menuPlanetIndex_) >= Planets().size()) return nullptr;
  PlanetRecord& planet = Planets()[size_t(menuPlanetIndex_)];
  return IsOwn(planet.ownerId) ? &planet : nullptr;
}

// The planet menu, the side panel's planet buttons and the construction screen's switch;
// false for other events.
bool Solar::OnPlanetAction(const std::u16string& name, const std::u16string& argument) {
  // Actions that change or collect from the planet test own, while others need just a valid menu
  // planet. Both pointers lead into the planet list and are meant for this one event.
  const bool hasMenuPlanet = menuPlanetIndex_ >= 0 && size_t(menuPlanetIndex_) < Planets().size();
  PlanetRecord* menuPlanet = hasMenuPlanet ? &Planets()[size_t(menuPlanetIndex_)] : nullptr;
  PlanetRecord* own = OwnMenuPlanet();
  if (name == u"OpenTreasures") {
    // The bounds are tested again because the treasure list can have changed while the question
    // was open.
    if (pendingTreasureIndex_ >= 0 && size_t(pendingTreasureIndex_) < Treasures().size())
      SendId(cmd::kOpenTreasure, int32_t(Treasures()[size_t(pendingTreasureIndex_)].id));
  } else if (name == u"Button_PLBuild Click") {
    // The planet menu's buttons are passed on under the side panel's event names, so both ways end
    // in the same branch. Tests that belong to the menu button, such as the dockyard for ships,
    // are made before passing on.
    Post(u"Building Click");
  } else if (name == u"Button_PLShip Click") {
    if (!menuPlanet) return true;
    if (FindPlanetDockyard(*menuPlanet) >= 0)
      Post(u"ShipBuilding Click");
    else
      Notice(u"PLANET_HNTDOCK");
  } else if (name == u"Button_PLRes Click") {
    Post(u"PlanetCollect Click");
  } else if (name == u"Button_PLMgr Click") {
    if (!menuPlanet) return true;
    if (menuPlanet->fastBuilding)
      Notice(u"PLANET_DEATHTR");
    else
      Post(u"PlanetMgr Click");
  } else if (name == u"Button_PLTrust Click") {
    if (menuPlanet) SendId(cmd::kPlanetTrustRequest, menuPlanet->id);
  } else if (name == u"Button_PLTransform Click") {
    if (menuPlanet) SendId(cmd::kPlanetTransform, menuPlanet->id);
  } else if (name == u"Building Click") {
    if (!menuPlanet) return true;
    // Keeps the planet for the screen being opened; GetSelectedPlanet reads this index.
    workingPlanetIndex_ = menuPlanetIndex_;
    if (game_) game_->UnloadForms(false);
    HidePlanetMenu();
    NoScreen(u"planet surface");
  } else if (name == u"ShipBuilding Click") {
    if (!menuPlanet) return true;
    workingPlanetIndex_ = menuPlanetIndex_;
    if (game_) {
      game_->UnloadForms(false);
      // An empty list until command 93 answers with the planet's full record.
      CommonMakeForm& make = game_->MakeForm();
      make.Load();
      make.ClearLists();
      make.SetCaption(Text(u"SHIPB_UI_TITLE"));
      make.SetMode(CommonMakeForm::kShips);
      make.Show();
    }
    // Set before the request. OnPlanetUpdate fills the list when the answer arrives for this id
    // and the form is still visible in ship mode, which is why the form is shown first.
    awaitingPlanetId_ = menuPlanet->id;
    SendId(cmd::kPlanetData, menuPlanet->id);
  } else if (name == u"BtEx Click") {
    if (!menuPlanet || !game_) return true;
    workingPlanetIndex_ = menuPlanetIndex_;
    const CommonMakeForm& make = game_->MakeForm();
    // Passed on as a switch to the designs only while the form shows ships; in its other modes the
    // button does nothing here.
    if (make.IsVisible() && make.GetMode() == CommonMakeForm::kShips) Post(u"BtDesign Click");
  } else if (name == u"PlanetCollect Click") {
    if (own) CollectResources();
  } else if (name == u"PlanetMgr Click" || name == u"PlanetDeal Click") {
    if (!own) return true;
    if (game_) game_->UnloadForms(false);
    NoScreen(name == u"PlanetMgr Click" ? u"planet manager" : u"planet trade");
  } else if (name == u"labObjName LB Down") {
    if (own) AskPlanetName();
  } else if (name == u"InputPlanetName") {
    if (own && !argument.empty()) RenamePlanet(argument);
  } else if (name == u"FinishAllBuilding Click") {
    if (menuPlanet) FinishAllBuildings();
  } else if (name == u"FinishAllBuildingOk") {
    // Sends the planet's id alone. The price shown in the question is not part of the request.
    if (menuPlanet) SendId(cmd::kFinishAllBuildings, menuPlanet->id);
  } else {
    return false;
  }
  return true;
}

void Solar::FinishAllBuildings() {
  // Needs a valid menuPlanetIndex_, which OnPlanetAction has tested. The held record itself is
  // passed, so queue entries that the price function empties stay empty in the list.
  const int64_t sum = FinishAllBuildingsPrice(Planets()[size_t(menuPlanetIndex_)]);
  if (sum <= 0) return Notice(u"PLANET_BD_WINF");
  std::u16string text = Text(u"PLANET_BD_WIAL");
  Vorn::ReplaceString(text, u"%honor", Num(sum), 0);
  Ask(text, u"FinishAllBuildingOk");
}

void Solar::CollectResources() {
  // The caller has made sure that the menu planet is the player's. Its id goes first in the
  // message and it is left out of the others; with no other own planet there is nothing to collect
  // and a notice appears instead.
  const int32_t menuId = Planets()[size_t(menuPlanetIndex_)].id;
  std::vector<int32_t> ids;
  for (size_t i = 0; i < Planets().size(); ++i)
    if (int32_t(i) != menuPlanetIndex_ && IsOwn(Planets()[i].ownerId)) ids.push_back(Planets()[i].id);
  if (ids.empty()) return Notice(u"PLANET_WN_NOOP");
  const std::vector<int32_t> fields = PlanetCollectFields(menuId, std::move(ids));
  SendGameMessage(cmd::kPlanetCollect, fields.data(), uint16_t(fields.size() * 4));
}

void Solar::AskPlanetName() {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  const std::u16string current = records::FieldText(Planets()[size_t(menuPlanetIndex_)].name);
  CloseDialog();
  dialog_ = Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(),
                                                   app->Engine().SkinFolder() + u"Common_Input.xml",
                                                   Text(u"PLANET_WN_RENM"), u"InputPlanetName");
  dialogWindow_ = dialog_ ? dialog_->RootName() : u"";
  if (Vorn::GUIEditBox* input = dialog_ ? dialog_->InputBox() : nullptr) {
    // The limit covers typing, and the current name is cut to the same length before it is filled
    // in.
    input->SetMaxChars(kNameInputChars);
    input->SetText(current.substr(0, kNameInputChars));
    input->MoveCaretToEnd();
  }
}

void Solar::RenamePlanet(const std::u16string& name) {
  ClientApp* app = GetApp();
  // A name containing a listed word is refused with a notice and nothing is sent.
  if (app && app->Words().Contains(name, 0)) return Notice(u"NWCHR_INPUTILG");
  const int32_t id = Planets()[size_t(menuPlanetIndex_)].id;
  // Four bytes for the id and two for each UTF-16 unit of the name. The name field has a fixed
  // size, so a longer name is cut to kNameUnits before it is written.
  ACE_Message_Block* block = Vorn::MakeMessage(cmd::kRenamePlanet, uint16_t(4 + 2 * kNameUnits), id);
  Vorn::WriteWString(*block, name.substr(0, kNameUnits), kNameUnits);
  Send(block);
}

void Solar::SendGiftCode(const std::u16string& code) {
  std::u16string text = code;
  // The bar separates the context from the code in the message, so bars typed by the player become
  // spaces. Context "c7" and code "AB|12" are sent as "c7|AB 12".
  std::replace(text.begin(), text.end(), u'|', u' ');
  Send(Vorn::MakeWStringMessage(cmd::kGiftCode, Vorn::AnsiToWide(giftContext_) + u"|" + text));
}

// ---- Message boxes ---------------------------------------------------------------------------

void Solar::Notice(const std::u16string& key) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  // The screen tracks one box at a time, so a notice closes a question that is still open, and
  // that question stays unanswered.
  CloseDialog();
  dialog_ = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml", Text(key), u"");
  dialogWindow_ = dialog_ ? dialog_->RootName() : u"";
}

void Solar::Ask(const std::u16string& text, const std::u16string& yesEvent) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  CloseDialog();
  // yesEvent comes back through OnEvent, so it must be one of the names in kEvents. The action
  // itself is carried out there and not here.
  dialog_ = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common_YesNo.xml", text, yesEvent);
  dialogWindow_ = dialog_ ? dialog_->RootName() : u"";
}

void Solar::CloseDialog() {
  ClientApp* app = GetApp();
  // The player may have closed the box already, and then dialog_ must not be used. The window's
  // name, stored when the box was opened, tells whether it is still under the interface root. Both
  // members are reset in either case.
  if (dialog_ && app && app->InterfaceRoot() && app->InterfaceRoot()->FindChild(dialogWindow_))
    dialog_->Close();
  dialog_ = nullptr;
  dialogWindow_.clear();
}

void Solar::NoScreen(const char16_t* screen) {
  Vorn::GetHtmlLog().Notice(u"Star-system screen: the %s screen is not built yet", screen);
  Notice(u"GAME_NOSCREEN");
}
