// The galaxy map's warps: planning a fleet's warp (path, direct and star-gate jump, with
// its cost and duration) and following the player's fleets in warp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/MapGeometry.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/net/records/RecordValues.h"
#include "include/common/CommandCodes.h"
#include "platform/core/Clock.h"

namespace {

constexpr char16_t kIconSheet[] = u"\\Map\\Galaxy\\icon.stx";
constexpr char16_t kShipIcons[] = u"\\Pic\\SShip\\";
constexpr int32_t kShipIconWidth = 32, kShipIconHeight = 16;
// Set on the whole map while a warp or jump is being chosen; ClearSelectionScene puts the value
// back to 0.
constexpr int32_t kDimmed = 70;
// The hops one search may go from its starting system. A click adds at most this many legs;
// RedrawPath then searches again from the new end, so longer paths grow click by click.
constexpr int32_t kSearchDepth = 10;
constexpr uint32_t kLinearFilter = 2, kWrap = 1;
// A fleet record holds at most this many legs.
constexpr size_t kMaxLegs = sizeof(FleetRecord::route) / sizeof(FleetRecord::route[0]);

// std::to_string yields only ASCII digits and a minus sign, so widening it character by character
// is exact.
std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A double truncated towards zero and held far inside 128 bits (NaN gives 0).
__int128 TruncWide(double v) {
  // Only NaN differs from itself. It has to go first, because std::clamp would let it through and
  // casting it to an integer is undefined.
  if (!(v == v)) return 0;
  // Far below 2^127 (about 1.7e38), so the cast is defined and the sums in WarpSeconds keep ample
  // headroom.
  constexpr double kLimit = 1e30;
  return static_cast<__int128>(std::clamp(v, -kLimit, kLimit));
}

// Brings a 128-bit result back to 64 bits by saturating, where a plain cast would wrap a huge
// duration into a negative one.
int64_t HoldTo64(__int128 v) {
  return int64_t(std::clamp<__int128>(v, INT64_MIN, INT64_MAX));
}

// Wall-clock time with its fraction, on the same scale as a fleet's warpStart, so TrackWarpFleet
// can subtract the two.
double NowSeconds() {
  const plat::TimeOfDay now = plat::clock().timeOfDay();
  return double(now.sec) + double(now.usec) / 1e6;
}

}  // namespace

// Sums in 128 bits so that extreme round values cannot overflow on the way. With base 3600, 900
// per 45 units, a reduction of 90 and the boost, legs of 90 and 45 units give 3600 + 1800 + 900 =
// 6300, less 270 = 6030, times 0.8 = 4824.
int64_t WarpSeconds(const WarpTimeRule& rule, const std::vector<float>& legs) {
  __int128 t = rule.baseSeconds;
  double distance = 0;
  for (float leg : legs) {
    if (leg < 0) {
      // An unknown leg adds the time for 45 units directly, and its 45 units also count towards
      // the reduction below.
      t += rule.secondsPer45;
      distance += 45.0;
    } else {
      // Each leg is truncated on its own, so fractions of a second do not add up across legs: 1000
      // per 45 units over 100 units is 2222.2 and counts as 2222.
      t += TruncWide(double(rule.secondsPer45) / 45.0 * leg);
      distance += leg;
    }
  }
  // Unlike the leg times, the reduction is taken once over the whole distance and truncated once.
  t -= TruncWide(double(rule.reductionPer45) / 45.0 * distance);
  // The boost comes after the reduction and shortens the base time too: 2000 seconds without legs
  // become 1600.
  if (rule.boosted) t = TruncWide(0.8 * double(t));
  // The minimum also catches a total that a large reduction or negative round values pushed below
  // zero.
  return std::max<int64_t>(HoldTo64(t), kMinWarpSeconds);
}

// Counts the whole legs that fit into the elapsed time. A path of n systems has n - 1 legs, so
// callers take the fleet as under way only while Leg() + 1 is below the path's size.
int64_t WarpFleetEntry::Leg() const {
  // A warp that arrives no later than it departs is over at once.
  if (!(secondsPerLeg > 0) || !std::isfinite(secondsPerLeg)) return int64_t(path.size());
  const double j = std::floor(double(elapsed) / double(secondsPerLeg));
  // Clamped while still a double, since a huge quotient would not fit the integer. With four
  // systems and 100 seconds per leg, 99 seconds give 0, 100 give 1 and a billion give 4.
  return int64_t(std::clamp(j, 0.0, double(path.size())));
}

// ---- Fleets in warp ---------------------------------------------------------------------

int32_t Galaxy::CountWarpLegs(const FleetRecord& fleet) {
  return records::RouteLength(fleet);
}

void Galaxy::TrackWarpFleet(const FleetRecord& fleet) {
  const int32_t legs = CountWarpLegs(fleet);
  // Also keeps the division by the number of legs below from dividing by zero.
  if (legs == 0) return;
  const std::u16string name = u"WIcon" + Num(fleet.id);
  auto known = std::find_if(warpFleets_.begin(), warpFleets_.end(),
                            [&](const WarpFleetEntry& e) { return e.fleetId == fleet.id; });
  // A system outside the list stands for the last one.
  const int32_t from = IsValidIndex(fleet.systemIndex) ? fleet.systemIndex : int32_t(systems_.size()) - 1;
  // A new fleet gets its icon; so does a known one whose icon went with a rebuild.
  if (map_ && !map_->FindChild(name)) {
    if (Vorn::SceneNode* icon = map_->CreateChild(name)) {
      // The sprite carries the node's name plus "0", which keeps sprite names unique per fleet.
      SetFleetPicture(icon, name + u"0", fleet);
      icon->SetVisible(true);
      PlaceAtSystem(icon, from);
    }
  }

  WarpFleetEntry entry;
  entry.fleetId = fleet.id;
  entry.node = name;
  entry.path.reserve(size_t(legs) + 1);
  // The system left goes in front of the route, so entry j and entry j + 1 are the two ends of leg
  // j.
  entry.path.push_back(from);
  entry.path.insert(entry.path.end(), fleet.route, fleet.route + legs);
  const double departure = double(fleet.warpStart.seconds) + double(fleet.warpStart.microseconds) / 1e6;
  // A departure still ahead of the local clock counts as zero elapsed. From here on MoveWarpFleets
  // advances the value by tick time and does not read the clock again.
  entry.elapsed = float(std::max(0.0, NowSeconds() - departure));
  // Whole milliseconds from the departure to five seconds after the arrival, per leg.
  const double ms = std::trunc((double(fleet.warpArrival) - departure + 5.0) * 1000.0);
  // All legs get the same time, whatever their length. Departure 1000, arrival 1595 and three legs
  // give 600 seconds in all and 200 per leg.
  entry.secondsPerLeg = float(ms / 1000.0 / legs);

  // A known fleet is replaced in place and keeps its position, because MoveWarpFleets removes
  // entries from warpFleets_ and the warp list by the same index.
  if (known == warpFleets_.end()) {
    warpFleets_.push_back(std::move(entry));
    warpList_.AddFleet(fleet);
  } else {
    *known = std::move(entry);
    warpList_.UpdateFleet(fleet);
  }
}

int32_t Galaxy::GetWarpNextSystem(int32_t fleetId) const {
  for (const WarpFleetEntry& e : warpFleets_) {
    if (e.fleetId != fleetId) continue;
    // On path {1, 2, 3, 4} a fleet on leg 1 flies from 2 to 3, so entry 2, system 3, is next.
    const int64_t next = e.Leg() + 1;
    return next < int64_t(e.path.size()) ? e.path[size_t(next)] : 0;
  }
  return 0;
}

void Galaxy::MoveWarpFleets(float elapsedSeconds) {
  // k moves on only when a fleet stays; after an erase the following fleet has moved into position
  // k.
  for (size_t k = 0; k < warpFleets_.size();) {
    WarpFleetEntry& e = warpFleets_[k];
    e.elapsed += elapsedSeconds;
    Vorn::SceneNode* node = map_ ? map_->FindChild(e.node) : nullptr;
    const int64_t leg = e.Leg();
    const bool underWay = node && leg + 1 < int64_t(e.path.size());
    if (underWay) {
      const int32_t a = e.path[size_t(leg)], b = e.path[size_t(leg) + 1];
      // A leg from or to a system outside the list leaves the icon where it is.
      if (IsValidIndex(a) && IsValidIndex(b)) {
        const StarSystemRecord& from = systems_[size_t(a)];
        const StarSystemRecord& to = systems_[size_t(b)];
        // The share of the current leg already flown: 130 seconds elapsed at 100 per leg is leg 1
        // and part 0.3.
        const double part = (double(e.elapsed) - double(leg) * e.secondsPerLeg) / e.secondsPerLeg;
        // The shift of 8 matches PlaceAtSystem, so the icon starts a leg exactly where it would
        // stand at the system.
        const double x = double(from.x) - 8 + part * (double(to.x) - double(from.x));
        const double y = double(from.y) + part * (double(to.y) - double(from.y));
        node->SetPosition(float(x), float(y), 0);
      }
      ++k;
      continue;
    }
    // Arrived, or a rebuild of the map took its icon.
    if (node) map_->RemoveChild(node);
    // Both lists drop the same position together; if only one did, every later fleet would be
    // paired with the wrong row.
    warpList_.RemoveAt(int32_t(k));
    warpFleets_.erase(warpFleets_.begin() + std::ptrdiff_t(k));
  }
}

void Galaxy::PlaceAtSystem(Vorn::SceneNode* node, int32_t index) {
  if (!node || !IsValidIndex(index)) return;
  const StarSystemRecord& s = systems_[size_t(index)];
  // Widened before subtracting, so a coordinate near INT32_MIN cannot overflow.
  node->SetPosition(float(int64_t(s.x) - 8), float(s.y), 0);
}

void Galaxy::SetFleetPicture(Vorn::SceneNode* node, const std::u16string& spriteName,
                             const FleetRecord& fleet) {
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  // A name already in the scene keeps its present picture. To show another fleet under the same
  // name, the old sprite must be removed first, as BeginWarp does.
  if (!node || scene.HasSprite(spriteName)) return;
  std::unique_ptr<Vorn::Sprite> picture =
      MakeIconSprite(kShipIcons, FleetIconHull(fleet), kShipIconWidth, kShipIconHeight);
  // release() gives up ownership here: the scene receives the raw pointer, and the node is
  // attached to the sprite the scene returns.
  if (Vorn::Sprite* sprite = scene.AddSprite(spriteName, picture.release())) node->AttachSprite(sprite);
}

// ---- Warp planning ----------------------------------------------------------------------

int32_t Galaxy::PlayerNation() const {
  ClientApp* app = GetApp();
  // Any nation id below 1 is folded to 0, the value IsOwnNation uses for ownerless systems as
  // well.
  return app && app->Player().nationId > 0 ? app->Player().nationId : 0;
}

int32_t Galaxy::PlayerRank() const {
  ClientApp* app = GetApp();
  return app ? app->Player().nationRank : 0;
}

// Owner ids below 1 mean no owner.
bool Galaxy::IsOwnNation(const StarSystemRecord& system) const {
  // For a player without a nation both sides are 0, so ownerless systems count as own: BeginJump
  // gives them the tripled range and RankTooLow applies their minimum rank.
  return std::max(system.nationId, 0) == PlayerNation();
}

bool Galaxy::IsForeign(const StarSystemRecord& system) const {
  // An ownerless system is never foreign, while for a player without a nation every owned system
  // is.
  return system.nationId > 0 && system.nationId != PlayerNation();
}

bool Galaxy::RankTooLow(const StarSystemRecord& system) const {
  // The minimum rank binds only members of the owning nation; other nations' systems are governed
  // by openFlag instead.
  return IsOwnNation(system) && PlayerRank() < system.minimumRank;
}

int32_t Galaxy::WarpCost(const FleetRecord& fleet, int64_t legs) const {
  records::DesignCache* designs = game_ ? &game_->Designs() : nullptr;
  const records::DesignLookup lookup = [designs](int32_t id) -> const ShipDesign* {
    return designs ? &designs->Get(id) : nullptr;
  };
  return int32_t(records::WarpCost(fleet, lookup, legs));
}

int64_t Galaxy::WarpDuration(const FleetRecord& fleet, const std::vector<int32_t>* path, bool newbie) const {
  WarpTimeRule rule;
  // Without a game the round's times stay 0, and WarpSeconds then returns its minimum.
  if (game_) {
    rule.baseSeconds = game_->Round().warpBaseSeconds;
    rule.secondsPer45 = game_->Round().warpSecondsPer45;
  }
  // An empty fleet has no design to shorten the warp.
  const int32_t reduction = FleetMinDesignValue(fleet);
  // INT32_MAX is what an empty fleet yields; taken as a reduction it would cancel nearly the whole
  // warp.
  rule.reductionPer45 = reduction == INT32_MAX ? 0 : reduction;
  if (ClientApp* app = GetApp())
    rule.boosted = records::IsEffectActive(app->Player(), kEffectFastWarp, plat::clock().timeOfDay().sec);
  std::vector<float> legs;
  if (newbie) {
    legs.push_back(kUnknownLeg);
  } else if (path) {
    // The first leg is measured from fleet.systemIndex and not from warpStart_, which is why
    // RedrawPath changes that field for a fleet already in warp.
    int32_t previous = fleet.systemIndex;
    for (int32_t c : *path) {
      if (IsValidIndex(previous) && IsValidIndex(c)) {
        const StarSystemRecord& a = systems_[size_t(previous)];
        const StarSystemRecord& b = systems_[size_t(c)];
        legs.push_back(Distance(float(a.x), float(a.y), float(b.x), float(b.y)));
      } else {
        legs.push_back(kUnknownLeg);
      }
      previous = c;
    }
  }
  return WarpSeconds(rule, legs);
}

// Resets only what is drawn. The selection flags, the path and the targets stay as they are and
// are the caller's to change.
void Galaxy::ClearSelectionScene() {
  if (map_) map_->SetTransparency(0);
  if (light_) {
    light_->StopColorPulse();
    light_->RemoveAllChildren();
  }
  if (fleetPic_) fleetPic_->RemoveAllSprites();
}

// The map dims every child but the links, the name label and the fleet's picture.
void Galaxy::DimMap() {
  if (!map_) return;
  // Has to run before MakeWarpLight, which brings single icons back to full strength; dimming
  // afterwards would hide them again.
  map_->SetTransparency(kDimmed);
  for (const char16_t* name : {u"GalaxyLinks", u"LabelSolar", u"FleetPic"})
    if (Vorn::SceneNode* node = map_->FindChild(name)) node->SetTransparency(0);
}

void Galaxy::PulseLights() {
  if (light_) light_->StartColorPulse(0.01f, 255, 255, 255, 255, 255, 255, 0, 50);
}

Vorn::SceneNode* Galaxy::MakeWarpLight(int32_t index) {
  if (!IsValidIndex(index) || !light_) return nullptr;
  const std::u16string name = u"NIcon" + Num(index);
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  // The first light of a system wins and later calls return null. RedrawPath relies on this: it
  // lights the path in green first, and the search after it cannot recolour those systems.
  if (scene.HasSprite(name + u"light")) return nullptr;
  if (Vorn::SceneNode* icon = map_ ? map_->FindChild(name) : nullptr) icon->SetTransparency(0);
  Vorn::SceneNode* node = light_->CreateChild(name + u"light");
  if (!node) return nullptr;
  const StarSystemRecord& s = systems_[size_t(index)];
  node->SetPosition(float(int64_t(s.x) - 11), float(int64_t(s.y) - 7), 0);
  auto* sprite = new Vorn::Sprite();
  sprite->LoadRect(kIconSheet, 225, 256, 0, 31, false, false);
  if (Vorn::Sprite* light = scene.AddSprite(name + u"light", sprite)) {
    light->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
    light->SetScale(110, 110);
    node->AttachSprite(light);
  }
  return node;
}

void Galaxy::BeginWarp(int32_t start, const FleetRecord& fleet) {
  if (systems_.empty()) return;
  accessPanel_.Show(false);
  // Any start outside the list, a negative one included, becomes the last system; ClampSystemIndex
  // would turn a negative one into the first.
  const int32_t s = IsValidIndex(start) ? start : int32_t(systems_.size()) - 1;
  // Lights left from an earlier selection would still hold their names, and MakeWarpLight would
  // then refuse to create new ones.
  if (selecting_ || jumpSelecting_) ClearSelectionScene();
  warpPath_.clear();
  warpList_.Show(false);
  DimMap();
  selecting_ = true;
  jumpSelecting_ = false;
  warpStart_ = s;
  // A destination equal to the start means none is chosen yet; SendWarp checks for that.
  warpDestination_ = s;
  warpFleet_ = fleet;
  reach_.clear();
  jumpTargets_.clear();
  const StarSystemRecord& origin = systems_[size_t(s)];
  if (fleetPic_) {
    // Frees the fixed sprite name, without which SetFleetPicture would keep the previous fleet's
    // picture.
    fleetPic_->RemoveAllSprites();
    SetFleetPicture(fleetPic_, u"WarpSetFleet", fleet);
    PlaceAtSystem(fleetPic_, s);
  }

  if (origin.newbieFlag != 0) {
    // A direct warp to one of the nation's systems; the arrow shows the nearest gate.
    warpPanel_.SetInfo(true, WarpCost(fleet, 1), fleet.helium, WarpDuration(fleet, nullptr, true), 0, false);
    const int32_t nation = PlayerNation();
    bool found = false;
    float best = 0;
    for (size_t i = 0; i < systems_.size(); ++i) {
      const StarSystemRecord& target = systems_[i];
      // Without a nation no system qualifies, so the nation is tested for 0 before the ids are
      // compared.
      if (target.hidden != 0 || nation == 0 || target.nationId != nation || RankTooLow(target)) continue;
      // Indexing creates an empty entry. A direct warp has no hops, so being a key is all that
      // marks the system as a target.
      reach_[int32_t(i)];
      Vorn::SceneNode* light = MakeWarpLight(int32_t(i));
      if (target.gateValue > 0) {
        const float d = IntDistance(origin.x, origin.y, target.x, target.y);
        // Strictly nearer, so of two gates at equal distance the one earlier in the list keeps the
        // arrow.
        if (!found || d < best) {
          found = true;
          best = d;
          if (arrow_) arrow_->PointAt(int32_t(i), Vorn::GetLanguageTable().GetText(u"FLEET_HOWWARP4"));
        }
      } else if (light) {
        light->SetColor(0, 0, 0);
      }
    }
    if (game_)
      game_->ChatWindow().ShowAnnouncement(Vorn::GetLanguageTable().GetText(u"WARP_WN_HIGHLG"), 255, 255, 255,
                                           255, 255, 0, true);
  } else {
    warpPanel_.SetInfo(false, WarpCost(fleet, 0), fleet.helium, 0, 0, false);
    // The empty entry counts as length 0, which no path can beat, so the search never leads back
    // through the start.
    reach_[s];
    // A fleet re-planned in warp cannot leave a foreign system it may not pass.
    const bool held = fleet.warping != 0 && origin.openFlag != 1 && IsForeign(origin);
    // Direct neighbours are expanded without asking reach_. One that an earlier branch reached
    // over two hops is thereby overwritten with its one-hop path.
    for (int32_t t : origin.links)
      if (t != 0 && !held) ExpandWarpPaths(t, kSearchDepth, {});
  }
  PulseLights();
  // Stops PointArrowAtHome from claiming the edge arrow while a warp is being planned.
  homeArrowPending_ = false;
}

// A depth-first search that stores in reach_ the shortest hops found to each system. The path is
// passed by value, so each branch extends its own copy.
void Galaxy::ExpandWarpPaths(int32_t system, int32_t depth, std::vector<int32_t> path) {
  // A search begun at depth 10 stores paths of one to ten hops; the call for an eleventh hop
  // returns here.
  if (depth <= 0 || !IsValidIndex(system)) return;
  path.push_back(system);
  reach_[system] = path;
  const StarSystemRecord& v = systems_[size_t(system)];
  // A system above the player's rank gets no light and cannot be clicked as a stop, yet it stays
  // in reach_ and the search continues through it.
  if (!RankTooLow(v)) MakeWarpLight(system);
  // A foreign system can be entered but not crossed.
  if (v.openFlag != 1 && IsForeign(v)) return;
  // Only a strictly shorter path searches on from a system already reached: one of equal
  // length would walk every shortest path of a dense galaxy, too many to count.
  for (int32_t u : v.links) {
    // Links are filled from the front and 0 marks the end, so system 0 cannot be a link's target
    // here.
    if (u == 0) break;
    auto known = reach_.find(u);
    // With u known over three hops and a path of two, going on would only equal it and is skipped;
    // from a path of one it takes two hops and is searched again.
    if (known != reach_.end() && known->second.size() <= path.size() + 1) continue;
    ExpandWarpPaths(u, depth - 1, path);
  }
}

void Galaxy::ClickWhileSelecting(int32_t index) {
  // A copy, because BeginWarp takes the fleet by reference and assigns warpFleet_ itself.
  const FleetRecord fleet = warpFleet_;
  // Each valid click restarts the selection, which turns the formerly chosen system's light back
  // before the new one is marked. A click on the start or on no target falls through to the tests
  // below.
  if (systems_[size_t(warpStart_)].newbieFlag != 0 && reach_.count(index)) {
    BeginWarp(warpStart_, fleet);
    warpPanel_.ShowOkButton();
    if (RankTooLow(systems_[size_t(index)])) return;
    // The existing light must go first, or MakeWarpLight would return null and the system would
    // not turn green.
    if (light_) light_->RemoveChildByName(u"NIcon" + Num(index) + u"light");
    if (Vorn::SceneNode* light = MakeWarpLight(index)) light->SetColor(0, 255, 0);
    warpDestination_ = index;
    PulseLights();
    return;
  }
  if (index == warpStart_) {
    BeginWarp(warpStart_, fleet);
    return;
  }
  auto onPath = std::find(warpPath_.begin(), warpPath_.end(), index);
  if (onPath != warpPath_.end()) {
    // A click on a system of the path cuts off what follows it: {3, 5, 8} clicked at 5 becomes {3,
    // 5}.
    warpPath_.erase(onPath + 1, warpPath_.end());
  } else {
    auto hops = reach_.find(index);
    // Empty hops belong to the start and the path's own systems, which cannot be added twice.
    if (hops == reach_.end() || hops->second.empty() || RankTooLow(systems_[size_t(index)])) return;
    // A fleet record carries no more legs than this.
    if (warpPath_.size() + hops->second.size() > kMaxLegs) return;
    // The hops are copied before RedrawPath clears reach_, which holds them.
    warpPath_.insert(warpPath_.end(), hops->second.begin(), hops->second.end());
  }
  RedrawPath();
}

void Galaxy::RedrawPath() {
  if (light_) light_->RemoveAllChildren();
  DimMap();
  reach_.clear();
  // Empty entries for the start and the path block the new search from crossing them, so a path
  // never visits a system twice.
  reach_[warpStart_];
  for (int32_t p : warpPath_) reach_[p];
  int32_t previous = warpStart_;
  for (int32_t p : warpPath_) {
    if (Vorn::SceneNode* light = MakeWarpLight(p)) light->SetColor(0, 255, 0);
    // A link is drawn once per pair, under the name of whichever direction came first, so both
    // names are tried.
    for (const std::u16string& name :
         {u"NLine" + Num(previous) + u"to" + Num(p), u"NLine" + Num(p) + u"to" + Num(previous)}) {
      auto line = lines_.find(name);
      if (line == lines_.end()) continue;
      // lines_ gives the tile node that holds the line; the line itself is its child of the same
      // name.
      if (Vorn::SceneNode* node = line->second->FindChild(name)) node->SetTransparency(0);
      break;
    }
    previous = p;
  }

  // A fleet in warp leaves from the next system it reaches, a base time later.
  FleetRecord fleet = warpFleet_;
  int64_t offset = 0;
  if (fleet.warping != 0) {
    fleet.systemIndex = GetWarpNextSystem(fleet.id);
    offset = game_ ? game_->Round().warpBaseSeconds : 0;
  }
  // Subtracted in 128 bits and held at 0: 6300 seconds less a base time of 3600 show as 2700.
  const int64_t seconds =
      std::max<int64_t>(HoldTo64(__int128(WarpDuration(fleet, &warpPath_, false)) - offset), 0);
  const int32_t cost = WarpCost(fleet, int64_t(warpPath_.size()));
  const int32_t end = warpPath_.empty() ? warpStart_ : warpPath_.back();
  const StarSystemRecord& last = systems_[size_t(end)];
  if (last.openFlag != 1 && IsForeign(last)) {
    // Nothing lies beyond a foreign system.
    warpPanel_.SetInfo(false, cost, warpFleet_.helium, seconds, last.nationId, true);
  } else {
    for (int32_t u : last.links) {
      if (u == 0) continue;
      auto known = reach_.find(u);
      // Searches afresh from the end of the path with an empty prefix, so the stored hops are just
      // what a click appends. Known systems with empty hops are the start or the path and are left
      // out.
      if (known == reach_.end() || !known->second.empty()) ExpandWarpPaths(u, kSearchDepth, {});
    }
    warpPanel_.SetInfo(false, cost, warpFleet_.helium, seconds, 0, true);
  }
  PulseLights();
}

void Galaxy::HoverWhileSelecting(int32_t index) {
  if (index == warpStart_ || std::find(warpPath_.begin(), warpPath_.end(), index) != warpPath_.end()) return;
  const StarSystemRecord& system = systems_[size_t(index)];
  auto hops = reach_.find(index);
  // The same test as a click's.
  const bool addable = systems_[size_t(warpStart_)].newbieFlag != 0
                           ? hops != reach_.end()
                           : hops != reach_.end() && !hops->second.empty() && !RankTooLow(system);
  if (!addable) Vorn::GetSceneManager().SetMouseCursor(u"stop");
}

void Galaxy::SendWarp(bool loot) {
  if (arrow_) arrow_->Hide();
  // The arrow is hidden even when nothing is being selected; the message needs a running
  // selection.
  if (!selecting_) return;
  if (systems_[size_t(warpStart_)].newbieFlag != 0) {
    if (warpDestination_ == warpStart_) return;  // no destination chosen yet
    uint8_t body[9];
    const uint8_t yes = 1;
    std::memcpy(body, &warpFleet_.id, 4);
    body[4] = yes;
    // The id takes bytes 0 to 3 and the flag byte 4, so the destination starts at the unaligned
    // offset 5 and is copied bytewise.
    std::memcpy(body + 5, &warpDestination_, 4);
    SendGameMessage(cmd::kWarp, body, sizeof body);
  } else {
    if (warpPath_.empty()) return;  // nowhere to go yet
    // Five bytes of head and four per leg. ClickWhileSelecting caps the path at what a fleet
    // record holds, 200 legs or 805 bytes, so the 16-bit size below is enough.
    std::vector<uint8_t> body(5 + 4 * warpPath_.size());
    std::memcpy(body.data(), &warpFleet_.id, 4);
    body[4] = loot ? 0 : 1;
    std::memcpy(body.data() + 5, warpPath_.data(), 4 * warpPath_.size());
    SendGameMessage(warpFleet_.warping != 0 ? cmd::kWarp2 : cmd::kWarp, body.data(), uint16_t(body.size()));
  }
  // Reached only after a message went out; the early returns above leave the selection open for
  // the player to finish.
  CancelWarp();
}

void Galaxy::CancelButton() {
  if (arrow_) arrow_->Hide();
  // A fleet in the system on screen goes back there; the session then cancels.
  if (game_ && game_->SolarMap().Fleets().count(warpFleet_.id)) {
    Vorn::GetEventManager().Post(u"Map_Solar Click", u"", false);
    return;
  }
  CancelWarp();
}

// Leaves warpFleet_ and jumpTargets_ untouched, and ClickWhileJumping reads both after calling
// this.
void Galaxy::CancelWarp() {
  warpPanel_.Show(false);
  warpList_.Show(true);
  selecting_ = false;
  jumpSelecting_ = false;
  ClearSelectionScene();
}

void Galaxy::BeginJump(const FleetRecord& fleet, int32_t start, int32_t range) {
  if (systems_.empty()) return;
  const int32_t s = IsValidIndex(start) ? start : int32_t(systems_.size()) - 1;
  ClearSelectionScene();
  warpPath_.clear();
  reach_.clear();
  jumpTargets_.clear();
  DimMap();
  warpFleet_ = fleet;
  warpStart_ = s;
  selecting_ = false;
  jumpSelecting_ = true;
  const StarSystemRecord& origin = systems_[size_t(s)];
  std::set<int32_t> linked;
  for (int32_t t : origin.links)
    if (t != 0) linked.insert(t);
  for (size_t m = 0; m < systems_.size(); ++m) {
    const StarSystemRecord& target = systems_[m];
    if (target.hidden != 0 || int32_t(m) == s || linked.count(int32_t(m))) continue;
    // Computed as double, so tripling a large range cannot overflow an int32_t.
    const double allowed = IsOwnNation(target) ? 3.0 * range : double(range);
    // The limit itself is outside: with a range of 500 a foreign system at exactly 500 is no
    // target, while one of the player's nation is up to just below 1500.
    if (double(IntDistance(origin.x, origin.y, target.x, target.y)) >= allowed) continue;
    jumpTargets_.insert(int32_t(m));
    MakeWarpLight(int32_t(m));
  }
  PulseLights();
}

void Galaxy::ClickWhileJumping(int32_t index) {
  // The selection ends whichever system was clicked; a click on no target just returns to the
  // star-system screen.
  CancelWarp();
  if (jumpTargets_.count(index)) {
    const int32_t body[2] = {warpFleet_.id, index};
    SendGameMessage(cmd::kGalaxyCommand, body, sizeof body);
  } else {
    Vorn::GetEventManager().Post(u"Map_Solar Click", u"", false);
  }
}
