// The star-system drawing: objects on the grid, fleet flights, the selection marker and the
// slow layers of a drag.
#include "client/cvn/game/maps/SolarGraph.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/FleetCtrl.h"
#include "client/cvn/game/maps/FormSolarCtrl.h"
#include "client/cvn/game/maps/MapGeometry.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr char16_t kIconSheet[] = u"\\Map\\Galaxy\\icon.stx";

// Node, event and picture names are all built with this, so methods that look up a node later must
// compose its name exactly as the method that made it did.
std::u16string Num(int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The key is widened one char at a time, which is right only for plain ASCII keys.
std::u16string Text(const char* key) {
  std::u16string k;
  for (const char* p = key; *p; ++p) k += char16_t(*p);
  return Vorn::GetLanguageTable().GetText(k);
}

// Callers add or multiply in 64 bits and clamp here, so an extreme value sticks at the limit
// instead of wrapping: 2147483647 + 10 stays 2147483647.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A one-frame sprite cut from a rectangle of a picture, registered under its name.
Vorn::Sprite* MakeRectSprite(const std::u16string& name, const std::u16string& file, int32_t left,
                             int32_t right, int32_t top, int32_t bottom) {
  // The new sprite is handed to the scene manager, and callers go on with the pointer AddSprite
  // returns, which they test for null.
  auto* sprite = new Vorn::Sprite();
  sprite->LoadRect(file, left, right, top, bottom, false, false);
  return Vorn::GetSceneManager().AddSprite(name, sprite);
}

// A child node of the object layer at a pixel position.
Vorn::SceneNode* MakeNode(Vorn::SceneNode* parent, const std::u16string& name, int32_t x, int32_t y) {
  if (!parent) return nullptr;
  Vorn::SceneNode* node = parent->CreateChild(name);
  if (node) node->SetPositionInt(x, y, 0);
  return node;
}

Vorn::SceneNode* Find(Vorn::SceneNode* parent, const std::u16string& name) {
  return parent ? parent->FindChild(name) : nullptr;
}

// Null while there is no client application; callers then treat nothing as the player's own.
PlayerRecord* Player() {
  ClientApp* app = GetApp();
  return app ? &app->Player() : nullptr;
}

}  // namespace

// The pulse's constructor put the drawing on the tick list; its interval decides whether it
// ticks (0 until a system is entered).
SolarGraph::SolarGraph() {
  InitFixedRecord(system_);
}

SolarGraph::~SolarGraph() = default;

// The 64-bit parameter keeps the product of any int32 cell and the cell size from overflowing
// before it is clamped.
int32_t SolarGraph::CellPixel(int64_t cell) {
  // Maps have 21 cells; a server's cell far off the map still lands at a finite place.
  return int32_t(std::clamp<int64_t>(cell * kCell, -1000000, 1000000));
}

// Owner 0 means unowned, so it is ruled out first; otherwise a player record whose id is still 0
// would match every unowned planet.
bool SolarGraph::IsOwn(int32_t ownerId) const {
  const PlayerRecord* p = Player();
  return p && ownerId != 0 && ownerId == p->playerId;
}

// Only stores the pointers: the nodes are not owned here, and the methods below test the ones they
// use for null. The frame and the marker appear in the object layer only once ClearSystem has run
// with that layer set.
void SolarGraph::SetNodes(Vorn::SceneNode* root, Vorn::SceneNode* objects, Vorn::GUILabel* nameLabel,
                          Vorn::GUILabel* helpLabel, Vorn::SceneNode* controls, Vorn::SceneNode* backLayer1,
                          Vorn::SceneNode* backLayer2, Vorn::SceneNode* cloudLayer) {
  root_ = root;
  objects_ = objects;
  nameLabel_ = nameLabel;
  helpLabel_ = helpLabel;
  controls_ = controls;
  backLayer1_ = backLayer1;
  backLayer2_ = backLayer2;
  cloudLayer_ = cloudLayer;
}

bool SolarGraph::IsVisible() const {
  return root_ && root_->IsVisible();
}

void SolarGraph::Show() {
  if (root_) root_->SetVisible(true);
}

void SolarGraph::Hide() {
  if (root_) root_->SetVisible(false);
}

// Hides the panels and the marker but keeps selectedId_, so SetFleetPosition still carries the
// hidden marker along with that fleet.
void SolarGraph::ClearSelection() {
  if (sidePanel_) sidePanel_->SetVisible(false);
  if (fleetPanel_) fleetPanel_->SetVisible(false);
  if (Vorn::SceneNode* marker = SelectionMarker()) marker->SetVisible(false);
}

// Brings the drawing back to an empty system and has to run before the next system's objects are
// added: their node names restart at number 0, and the lists must be empty for list index and name
// to agree.
void SolarGraph::ClearSystem() {
  suns_.clear();
  treasures_.clear();
  planets_.clear();
  gates_.clear();
  fleets_.clear();
  InitFixedRecord(system_);
  if (objects_) {
    // This also removes the frame lines and the selection marker, which are children of the same
    // layer, so MakeFrame has to come after it.
    objects_->RemoveAllChildren();
    objects_->SetPositionInt(0, 0, 0);
  }
  if (cloudLayer_) cloudLayer_->RemoveAllSprites();
  if (nameLabel_) nameLabel_->SetText(u"");
  if (helpLabel_) helpLabel_->SetText(Text("SOLAR_NOSELECT"));
  // AddFleet and AddPlanet raise these counters with each object, so they restart here for the
  // next system.
  fleetPriority_ = kFleetPriorityStart;
  otherFleetPriority_ = kOtherFleetPriority;
  planetPriority_ = kPlanetPriorityStart;
  if (sidePanel_) sidePanel_->SetVisible(false);
  if (fleetPanel_) fleetPanel_->SetVisible(false);
  SetInterval(0);
  // A flight left in the queue could otherwise move a fleet with the same id in the next system.
  moves_.clear();
  MakeFrame();
}

// The bottom and right lines of the system's frame and the selection marker.
void SolarGraph::MakeFrame() {
  if (!objects_) return;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  // Both lines are cut from the same one-pixel rectangle of the icon sheet and stretched along one
  // axis: this one horizontally, the next one vertically.
  Vorn::Sprite* line3 = MakeRectSprite(u"Line_Star3", kIconSheet, 7, 8, 25, 26);
  if (line3) line3->SetScale(94600, 100), line3->SetTransparency(50);
  Vorn::Sprite* line4 = MakeRectSprite(u"Line_Star4", kIconSheet, 7, 8, 25, 26);
  if (line4) line4->SetScale(100, 94500), line4->SetTransparency(50);
  Vorn::Sprite* select = scene.CreateSprite(u"SelectSolarSP", u"\\Map\\select.stx", 4, 4, false);
  if (select) select->PlayFrames(0.1f, 0, 4, 0, 0);
  Vorn::SceneNode* line3Node = objects_->CreateChild(u"Line3Node");
  Vorn::SceneNode* line4Node = objects_->CreateChild(u"Line4Node");
  Vorn::SceneNode* marker = objects_->CreateChild(u"SelectSolarNode");
  if (line3Node && line3) line3Node->AttachSprite(line3);
  if (line4Node && line4) line4Node->AttachSprite(line4);
  if (marker) {
    if (select) marker->AttachSprite(select);
    marker->SetVisible(false);
  }
  // The horizontal line goes to the bottom edge and the vertical one to the right edge, both
  // kCells * kCell pixels from the layer's origin.
  for (auto [node, x, y] :
       {std::tuple{line3Node, 0, kCells * kCell}, std::tuple{line4Node, kCells * kCell, 0}}) {
    if (!node) continue;
    node->SetPositionInt(x, y, 0);
    node->SetPriority(kFramePriority);
  }
}

// Call it after ClearSystem, which resets system_, and before adding objects: planet flags read
// the nation from system_, and gate labels read its newbie flag.
void SolarGraph::SetupSystem(const StarSystemRecord& system, bool showHelp) {
  system_ = system;
  if (nameLabel_) nameLabel_->SetText(records::FieldText(system_.name));
  if (helpLabel_) helpLabel_->SetText(u"");
  // A picture number of 0 or less means the system has no cloud; the empty layer is still
  // positioned below.
  if (cloudLayer_ && system_.cloudPicture > 0) {
    Vorn::SceneManager& scene = Vorn::GetSceneManager();
    if (Vorn::Sprite* cloud =
            scene.CreateSSprite(u"SolarCloudSP", u"\\Map\\Clouds\\" + Num(system_.cloudPicture) + u".spt"))
      cloudLayer_->AttachSprite(cloud);
    // The sum is made in 64 bits, so a huge size from the server cannot overflow; a cloudSize of
    // 20 gives a scale of 100.
    const float size = float(int64_t(system_.cloudSize) + 80);
    cloudLayer_->SetScale(size, size);
    cloudLayer_->SetTextureFilter(2, 2, 1);
    cloudLayer_->SetTransparency(50);
  }
  if (cloudLayer_) {
    const DisplayState& display = GetDisplayState();
    // The percentages are drawn towards the middle first, then applied to the display size less a
    // fixed margin. With a width of 1024 and cloudX 100, px is 75 and the cloud lands at 816 * 75
    // / 100 = 612.
    const int64_t px = CloudPercent(system_.cloudX);
    const int64_t py = CloudPercent(system_.cloudY);
    cloudLayer_->SetPosition(float((int64_t(display.width) - 208) * px / 100),
                             float((int64_t(display.height) - 32) * py / 100), 2);
  }
  const PlayerRecord* player = Player();
  // The hint appears only while the player's research income is 0, and only if the caller asks for
  // it.
  if (showHelp && player && player->researchIncome == 0)
    if (Game* game = GetGame())
      game->ChatWindow().ShowAnnouncement(Text("SOLAR_HELPRDRG"), 255, 255, 255, 255, 255, 0, true);
}

// Halves the distance from 50, so 0 becomes 25, 20 becomes 35 and 100 becomes 75. The division
// drops the remainder, so 49 and 51 both give 50. Values outside 0 to 100 are not clamped.
int64_t SolarGraph::CloudPercent(int32_t p) {
  const int64_t v = p;
  if (v < 50) return 50 - (50 - v) / 2;
  if (v > 50) return 50 + (v - 50) / 2;
  return v;
}

// Shared by every kind of object. Prefix and number form the node's name, for example "Planet_3",
// and its events are "Planet_3 Click" and "Planet_3 LB Down", registered for this object. The
// number is a list index for suns, planets, gates and treasures, but the fleet's id for fleets.
// Returns null without an object layer; an empty label makes no text node.
Vorn::GUIButton* SolarGraph::AddObjectButton(const std::u16string& prefix, int32_t number,
                                             const std::u16string& folder, int32_t picture,
                                             const std::u16string& label, int32_t cx, int32_t cy) {
  if (!objects_) return nullptr;
  const std::u16string name = prefix + Num(number);
  auto* button = static_cast<Vorn::GUIButton*>(objects_->AddChild(name, new Vorn::GUIButton()));
  if (!button) return nullptr;
  button->EnableMouse(true);
  button->SetVisible(true);
  button->AddEventAction(u"Mouse Enter " + name, u"Blend:2x");
  button->AddEventAction(u"Mouse Exit " + name, u"Blend:Norm");
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(name + u" Click", this);
  events.Register(name + u" LB Down", this);
  // A missing icon leaves a button without a picture; release() passes the sprite on to the scene
  // manager.
  if (std::unique_ptr<Vorn::Sprite> icon = MakeIconSprite(folder, picture, kCell, kCell))
    if (Vorn::Sprite* s = Vorn::GetSceneManager().AddSprite(name + u"0", icon.release()))
      button->AttachSprite(s);
  const int32_t x = CellPixel(cx), y = CellPixel(cy);
  button->SetPositionInt(x, y, 0);
  if (!label.empty()) {
    auto* text = new Vorn::GUILabel();
    text->SetAutoSize(true);
    text->SetText(label);
    if (objects_->AddChild(prefix + u"Lab_" + Num(number), text)) {
      text->SetVisible(true);
      text->SetPositionInt(x + kCell / 2, y + kCell, 7);
    }
  }
  return button;
}

// The list size before the push serves as the number, so the sun's name and its place in suns_
// agree.
void SolarGraph::AddSun(const SunRecord& sun) {
  AddObjectButton(u"Sun_", int32_t(suns_.size()), u"\\Map\\Sun\\", sun.picture, records::FieldText(sun.name),
                  sun.gridX, sun.gridY);
  suns_.push_back(sun);
}

// A planet that is not shown gets neither nodes nor an index. If the first of three planets is
// hidden, the second becomes Planet_0, so the index counts shown planets and not the server's
// order.
void SolarGraph::AddPlanet(const PlanetRecord& planet) {
  if (planet.shown == 0) return;
  const int32_t i = int32_t(planets_.size());
  const std::u16string name = u"Planet_" + Num(i);
  const int32_t x = CellPixel(planet.gridX), y = CellPixel(planet.gridY);
  MakeNode(objects_, u"Planet_HaloB_" + Num(i), x, y);
  Vorn::GUIButton* button = AddObjectButton(u"Planet_", i, u"\\Map\\Planet\\", planet.picture,
                                            records::FieldText(planet.name), planet.gridX, planet.gridY);
  Vorn::SceneNode* front = MakeNode(objects_, u"Planet_HaloF_" + Num(i), x, y);
  Vorn::SceneNode* flag = MakeNode(objects_, u"Planet_Flag_" + Num(i), x + 29, y + 29);
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"Mouse Enter " + name, this);
  events.Register(u"Mouse Exit " + name, this);
  // Each of the player's planets gets a priority one higher than the one before, shared by its
  // button, front halo and flag; the back halo keeps its default.
  if (IsOwn(planet.ownerId)) {
    ++planetPriority_;
    for (Vorn::SceneNode* node : {static_cast<Vorn::SceneNode*>(button), front, flag})
      if (node) node->SetPriority(planetPriority_);
  }
  // Flag and halo are attached to nodes found by name, so both calls must follow the MakeNode
  // calls above.
  SetPlanetFlag(i, planet);
  SetPlanetHalo(i, planet);
  planets_.push_back(planet);
}

// Can be called again after a change of owner: the old sprite is removed first, and an unowned
// planet is left without a flag.
void SolarGraph::SetPlanetFlag(int32_t index, const PlanetRecord& planet) {
  const std::u16string name = u"Planet_Flag_" + Num(index);
  Vorn::SceneNode* node = Find(objects_, name);
  if (!node) return;
  node->RemoveAllSprites();
  if (planet.ownerId == 0) return;
  Vorn::Sprite* flag = MakeRectSprite(name, kIconSheet, 0, 16, 0, 16);
  if (!flag) return;
  node->AttachSprite(flag);
  // The offset picks the flag on the icon sheet. A planet that is not the player's takes it from
  // the system's nation, not from its owner: nation 2 gives 16 * 2 + 16 = 48.
  if (IsOwn(planet.ownerId))
    flag->SetUVOffset(16, 28);
  else
    flag->SetUVOffset(Saturate(16 * int64_t(system_.nationId) + 16), 28);
}

// The back halo uses one picture for all levels, while the front one is chosen by the halo number.
// An unowned planet or a halo of 0 or less shows neither.
void SolarGraph::SetPlanetHalo(int32_t index, const PlanetRecord& planet) {
  const std::u16string backName = u"Planet_HaloB_" + Num(index);
  const std::u16string frontName = u"Planet_HaloF_" + Num(index);
  Vorn::SceneNode* back = Find(objects_, backName);
  Vorn::SceneNode* front = Find(objects_, frontName);
  if (!back) return;
  const int32_t h = planet.halo;
  if (planet.ownerId != 0 && h > 0) {
    // The back node's tag remembers the halo on display, so an update with the same number does
    // not restart the animation. The other branch clears the tag, so that a halo that returns is
    // built again.
    if (back->Tag() == Num(h)) return;
    back->RemoveAllSprites();
    if (front) front->RemoveAllSprites();
    Vorn::SceneManager& scene = Vorn::GetSceneManager();
    if (Vorn::ACSprite* s = scene.CreateACSprite(backName, u"\\Map\\Planet\\halo.xac")) back->AttachSprite(s);
    if (front)
      if (Vorn::ACSprite* s = scene.CreateACSprite(frontName, u"\\Map\\Planet\\halo" + Num(h) + u".xac"))
        front->AttachSprite(s);
    back->PlayAnimation(u"Play", 0);
    if (front) front->PlayAnimation(u"Play", 0);
    back->Tag() = Num(h);
  } else {
    back->RemoveAllSprites();
    if (front) front->RemoveAllSprites();
    back->Tag().clear();
  }
}

// As with planets, a gate that is not shown takes no index.
void SolarGraph::AddWarpGate(const WarpGateRecord& gate) {
  if (gate.shown == 0) return;
  const std::u16string name = records::FieldText(gate.name);
  const std::u16string label =
      system_.newbieFlag ? ExpandLngText(name, false) : Text("WARP_TARPREFIX") + u" " + name;
  AddObjectButton(u"Warp_", int32_t(gates_.size()), u"\\Map\\Warp\\", gate.picture, label, gate.gridX,
                  gate.gridY);
  gates_.push_back(gate);
}

void SolarGraph::AddTreasure(const TreasureRecord& treasure) {
  const int32_t n = int32_t(treasures_.size());
  AddObjectButton(u"Treasure_", n, u"\\Map\\Treasure\\", treasure.picture,
                  ExpandLngText(records::FieldText(treasure.name), false), treasure.gridX, treasure.gridY);
  Vorn::GetEventManager().Register(u"Treasure_" + Num(n) + u" LB DClick", this);
  treasures_.push_back(treasure);
}

// Fleets are named and stored by id, because they come and go while a system is open and an index
// would shift. The button gets no text label; the ship count is a label node of its own.
void SolarGraph::AddFleet(const FleetRecord& fleet, int32_t picture, int32_t nationId) {
  const std::u16string id = Num(fleet.id);
  Vorn::GUIButton* button =
      AddObjectButton(u"Fleet_", fleet.id, u"\\Map\\Ship\\", picture, u"", fleet.gridX, fleet.gridY);
  // The counter rises for every fleet, but only the player's own take it for button and number;
  // all others share otherFleetPriority_.
  ++fleetPriority_;
  const int32_t x = CellPixel(fleet.gridX), y = CellPixel(fleet.gridY);
  auto* number = new Vorn::GUILabel();
  number->SetAutoSize(true);
  number->SetTextInt(FleetShipCount(fleet));
  Vorn::SceneNode* label = objects_ ? objects_->AddChild(u"Fleet_Number_" + id, number) : nullptr;
  // Without an object layer nothing takes over the new label, so it is freed here.
  if (!objects_) delete number;
  const bool own = IsOwn(fleet.ownerId);
  const int32_t priority = own ? fleetPriority_ : otherFleetPriority_;
  if (button) button->SetPriority(priority);
  if (label) label->SetPriority(priority);
  const PlayerRecord* player = Player();
  // Another player's fleet of the player's own nation gets no flag. Without a player record no
  // fleet gets one.
  if (own || (player && nationId != player->nationId)) {
    const std::u16string flagName = u"Fleet_Flag_" + id;
    if (Vorn::SceneNode* flagNode = MakeNode(objects_, flagName, x + 37, y + 37)) {
      if (Vorn::Sprite* flag = MakeRectSprite(flagName, kIconSheet, 0, 8, 0, 8)) {
        flagNode->AttachSprite(flag);
        flag->SetUVOffset(Saturate(8 * int64_t(nationId) + 24), 20);
      }
      flagNode->SetPriority(fleetPriority_);
    }
  }
  if (label) {
    label->SetVisible(true);
    label->SetPositionInt(x + 2, y + 30, 0);
  }
  fleets_[fleet.id] = fleet;
  if (button) button->SetRotation(DirectionAngle(fleet.heading));
}

// Replaces picture, ship count, heading and record of a known fleet; an unknown id is ignored. The
// nodes are not moved: a new cell only enters the record, where the next QueueFleetMove takes it
// as its start.
void SolarGraph::UpdateFleet(int32_t fleetId, int32_t picture, const FleetRecord& fleet,
                             const CommanderRecord* commander) {
  auto it = fleets_.find(fleetId);
  if (it == fleets_.end()) return;
  const std::u16string name = u"Fleet_" + Num(fleetId);
  Vorn::SceneNode* button = Find(objects_, name);
  if (button) {
    button->RemoveAllSprites();
    if (std::unique_ptr<Vorn::Sprite> icon = MakeIconSprite(u"\\Map\\Ship\\", picture, kCell, kCell))
      if (Vorn::Sprite* s = Vorn::GetSceneManager().AddSprite(name + u"0", icon.release()))
        button->AttachSprite(s);
  }
  if (auto* number = dynamic_cast<Vorn::GUILabel*>(Find(objects_, u"Fleet_Number_" + Num(fleetId))))
    number->SetTextInt(FleetShipCount(fleet));
  it->second = fleet;
  if (button) button->SetRotation(DirectionAngle(fleet.heading));
  // The panel is given the address of the entry in fleets_, a map, so it stays valid until that
  // fleet is erased.
  if (fleetPanel_ && fleetPanel_->IsVisible() && fleetPanel_->shownFleetId == fleetId)
    fleetPanel_->ShowFleetInfo(this, &it->second, commander);
}

// Leaves moves_ alone, because OnTick calls this while it walks that map. Moves still queued for
// the fleet are dropped there when their time is up.
void SolarGraph::RemoveFleet(int32_t fleetId) {
  auto it = fleets_.find(fleetId);
  if (it == fleets_.end()) return;
  const std::u16string id = Num(fleetId);
  if (objects_) {
    objects_->RemoveChildByName(u"Fleet_" + id);
    objects_->RemoveChildByName(u"Fleet_Number_" + id);
    objects_->RemoveChildByName(u"Fleet_Flag_" + id);
  }
  fleets_.erase(it);
  if (fleetPanel_ && fleetPanel_->shownFleetId == fleetId) fleetPanel_->SetVisible(false);
  if (selectedId_ > 0 && selectedId_ == fleetId) HideSelectionMarker();
}

// Codes 1, 2 and 3 are a quarter turn, a half turn and a quarter turn the other way; any other
// code counts as 0.
float SolarGraph::DirectionAngle(int32_t code) {
  switch (code) {
    case 1:
      return kPi / 2;
    case 2:
      return kPi;
    case 3:
      return -kPi / 2;
    default:
      return 0;
  }
}

void SolarGraph::SetFleetAngle(int32_t fleetId, float radians) {
  if (Vorn::SceneNode* button = Find(objects_, u"Fleet_" + Num(fleetId))) button->SetRotation(radians);
}

// The flag and number offsets must match those in AddFleet, or they would jump when a flight
// starts. The marker follows only if this fleet is the selected object.
void SolarGraph::SetFleetPosition(int32_t fleetId, float x, float y) {
  const std::u16string id = Num(fleetId);
  if (Vorn::SceneNode* n = Find(objects_, u"Fleet_" + id)) n->SetPosition(x, y, 0);
  if (Vorn::SceneNode* n = Find(objects_, u"Fleet_Flag_" + id)) n->SetPosition(x + 37, y + 37, 0);
  if (Vorn::SceneNode* n = Find(objects_, u"Fleet_Number_" + id)) n->SetPosition(x + 2, y + 30, 0);
  if (selectedId_ > 0 && selectedId_ == fleetId)
    if (Vorn::SceneNode* marker = SelectionMarker()) marker->SetPosition(x - 10, y - 10, 0);
}

// The record jumps to the target cell at once while the drawing catches up in OnTick. A second
// move queued during the first therefore starts where the first one ends. The record's heading is
// not changed, so the fleet turns back to it after each flight.
void SolarGraph::QueueFleetMove(int32_t fleetId, int32_t cellX, int32_t cellY, bool removeAfter,
                                int32_t travelMs, int32_t turnMs) {
  auto it = fleets_.find(fleetId);
  if (it == fleets_.end()) return;
  FleetRecord& fleet = it->second;
  FleetMove m;
  m.fleetId = fleetId;
  m.startX = CellPixel(fleet.gridX);
  m.startY = CellPixel(fleet.gridY);
  m.targetX = CellPixel(cellX);
  m.targetY = CellPixel(cellY);
  m.startHeading = DirectionAngle(fleet.heading);
  // The fleet turns the short way to face its target.
  const float a = AngleTo(float(fleet.gridX), float(fleet.gridY), float(cellX), float(cellY));
  // Whole turns are added until the angle is within half a turn of the start. From heading pi, an
  // angle of -pi/2 is 3pi/2 away and becomes 3pi/2, a quarter turn. The result may lie outside -pi
  // to pi and must stay so, since OnTick interpolates between the two values.
  float t = -(a + kPi);
  while (t - m.startHeading > kPi) t -= kTwoPi;
  while (t - m.startHeading < -kPi) t += kTwoPi;
  m.travelHeading = t;
  // Must follow the reads above, which need the old cell for the start position and the angle.
  fleet.gridX = cellX;
  fleet.gridY = cellY;
  m.removeAfter = removeAfter;
  m.travelTime = float(travelMs) / 1000.0f;
  m.turnTime = turnMs > 0 ? float(turnMs) / 1000.0f : 0.0f;
  moves_[fleetId].push_back(m);
}

// Different fleets fly at the same time, the moves of one fleet one after another. With turn time
// R and travel time T, a move turns until R, flies until R + T and turns back until T + 2R; for
// 0.5 s each that is 0.5, 1.0 and 1.5 s.
void SolarGraph::OnTick(float dt) {
  for (auto q = moves_.begin(); q != moves_.end();) {
    std::deque<FleetMove>& queue = q->second;
    while (!queue.empty()) {
      FleetMove& m = queue.front();
      m.elapsed += dt;
      const float R = m.turnTime, T = m.travelTime, e = m.elapsed;
      if (e >= T + 2 * R) {
        // The fleet may have been removed during its flight. Otherwise it is set exactly on its
        // target, as the last tick before the end usually falls short of it.
        auto f = fleets_.find(m.fleetId);
        if (f != fleets_.end()) {
          SetFleetPosition(m.fleetId, float(m.targetX), float(m.targetY));
          SetFleetAngle(m.fleetId, DirectionAngle(f->second.heading));
          // Comes last because it erases the record that f points to; m belongs to moves_ and
          // stays valid for the pop below.
          if (m.removeAfter) RemoveFleet(m.fleetId);
        }
        queue.pop_front();  // the next move of this fleet starts in the same tick
        continue;
      }
      if (e >= T + R) {
        SetFleetPosition(m.fleetId, float(m.targetX), float(m.targetY));
        // Turns back to the starting heading. With R and T both 0.5 and e at 1.25, the fraction is
        // 0.25 / 0.5, half of the turn.
        if (R > 0)
          SetFleetAngle(m.fleetId, m.travelHeading + (m.startHeading - m.travelHeading) * (e - R - T) / R);
      } else if (e >= R) {
        SetFleetAngle(m.fleetId, m.travelHeading);
        // T cannot be 0 here, since e is at least R and below T + R. With both times 0.5 and e at
        // 0.75, k is 0.5 and the fleet is halfway.
        const float k = (e - R) / T;
        SetFleetPosition(m.fleetId, float(m.startX) + float(m.targetX - m.startX) * k,
                         float(m.startY) + float(m.targetY - m.startY) * k);
      } else {
        SetFleetAngle(m.fleetId, m.startHeading + (m.travelHeading - m.startHeading) * e / R);
      }
      break;
    }
    // A finished queue is removed; erase returns the next entry, so the walk goes on safely.
    q = queue.empty() ? moves_.erase(q) : std::next(q);
  }
}

// The id is stored even if there is no marker node. SetFleetPosition and RemoveFleet compare it
// with fleet ids, and only when it is above 0.
void SolarGraph::ShowSelectionMarker(int32_t x, int32_t y, int32_t objectId) {
  if (Vorn::SceneNode* marker = SelectionMarker()) {
    marker->SetPositionInt(x, y, 0);
    marker->SetVisible(true);
  }
  selectedId_ = objectId;
}

void SolarGraph::HideSelectionMarker() {
  if (Vorn::SceneNode* marker = SelectionMarker()) marker->SetVisible(false);
}

// Looked up each time: the star-system screen and the battle view share the object layer,
// and either one's ClearSystem makes the marker anew.
Vorn::SceneNode* SolarGraph::SelectionMarker() const {
  return objects_ ? objects_->FindChild(u"SelectSolarNode") : nullptr;
}

// Must run before the first Drag of a gesture: it notes where the slow layers stand and zeroes the
// distance that PlaceSlowLayers measures from there.
void SolarGraph::BeginDrag() {
  for (auto [layer, x, y] :
       {std::tuple{backLayer1_, &back1X_, &back1Y_}, std::tuple{backLayer2_, &back2X_, &back2Y_},
        std::tuple{cloudLayer_, &cloudX_, &cloudY_}}) {
    *x = layer ? layer->GetX() : 0;
    *y = layer ? layer->GetY() : 0;
  }
  dragX_ = dragY_ = 0;
}

// The map's origin is kept between 200 minus its size and 200 on each axis, so it cannot be
// dragged out of reach. With a width of 1000, x stays from -800 to 200. A step that hits a limit,
// such as 190 + 20, puts the map at 200 and adds nothing to dragX_.
void SolarGraph::Drag(int32_t dx, int32_t dy) {
  if (!objects_) return;
  const int64_t w = objects_->GetWidth(), h = objects_->GetHeight();
  int64_t x = int64_t(objects_->GetX()) + dx, y = int64_t(objects_->GetY()) + dy;
  bool blockX = false, blockY = false;
  if (x < 200 - w) x = 200 - w, blockX = true;
  if (y < 200 - h) y = 200 - h, blockY = true;
  if (x > 200) x = 200, blockX = true;
  if (y > 200) y = 200, blockY = true;
  objects_->SetPositionInt(int32_t(x), int32_t(y), 0);
  if (!blockX) dragX_ = Saturate(int64_t(dragX_) + dx);
  if (!blockY) dragY_ = Saturate(int64_t(dragY_) + dy);
  PlaceSlowLayers(!blockX, !blockY);
}

// The star fields follow the drag at a half and a quarter of its distance, the cloud at a
// quarter; an axis on which the map stopped leaves them where they are.
void SolarGraph::PlaceSlowLayers(bool moveX, bool moveY) {
  // Positions come from the start of the drag and the total distance, not from single steps, so
  // division loses nothing over time: ten steps of 1 pixel move a quarter-speed layer by 10 / 4 =
  // 2, where single steps would each give 0.
  for (auto [layer, ox, oy, div] :
       {std::tuple{backLayer1_, back1X_, back1Y_, 2}, std::tuple{backLayer2_, back2X_, back2Y_, 4},
        std::tuple{cloudLayer_, cloudX_, cloudY_, 4}}) {
    if (!layer || (!moveX && !moveY)) continue;
    const int32_t x = moveX ? Saturate(int64_t(ox) + dragX_ / div) : layer->GetX();
    const int32_t y = moveY ? Saturate(int64_t(oy) + dragY_ / div) : layer->GetY();
    layer->SetPositionInt(x, y, 0);
  }
}
