// The galaxy map: every star system of the server's galaxy as a clickable icon styled from
// its record (owner, marks, battle, highlight), one line per link, over a slowly turning
// starfield with a legend and a coordinate read-out. It keeps the star-system list of
// commands 70 to 74, scrolls while dragged, enters a system on a click (command 127) and
// points the edge arrow at the home system, the last of the list. Fleets leave a system by
// warp: the player picks a chain of systems here (or, out of a newcomers' system, one
// system of the nation; with a star gate, any system in its radius) and the map sends the
// warp. The player's fleets in warp glide over the map and count down in the warp list.
// Nation officers set who may warp into the nation's systems in the access panel.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/game/maps/FormAccessCtrl.h"
#include "client/cvn/game/maps/FormWarpList.h"
#include "client/cvn/game/maps/WarpCtrl.h"
#include "client/cvn/game/session/NewbieHelp.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class Sprite;
class GUILabel;
}  // namespace Vorn
class Arrow;
class Game;

// What a warp's duration is made of: the round's base time and time per 45 map units, the
// fleet's smallest reduction per 45 units, and whether the player's warp boost runs.
struct WarpTimeRule {
  int64_t baseSeconds = 0;
  int64_t secondsPer45 = 0;
  int32_t reductionPer45 = 0;
  bool boosted = false;
};
inline constexpr int64_t kMinWarpSeconds = 900;
// A leg whose length is not known (a system outside the list, or the one step out of a
// newcomers' system): it counts as 45 units.
inline constexpr float kUnknownLeg = -1.0f;
// The duration in seconds of a warp over legs of the given lengths (map units), at least
// kMinWarpSeconds.
int64_t WarpSeconds(const WarpTimeRule& rule, const std::vector<float>& legs);

// A fleet of the player in warp as the map follows it.
struct WarpFleetEntry {
  int32_t fleetId = 0;
  std::vector<int32_t> path;  // the system it left, then its legs
  float secondsPerLeg = 0;
  float elapsed = 0;    // seconds since its departure, on the scaled time of the ticks
  std::u16string node;  // "WIcon" + id
  // The leg under way (0 for the first); past the path once the fleet has arrived.
  int64_t Leg() const;
};

class Galaxy : public Vorn::CmdDispatch, public Vorn::EventBase, public Vorn::Pulse {
 public:
  static constexpr int32_t kLegendRows = 15;
  static constexpr int32_t kTileWidth = 800, kTileHeight = 600;

  // `game` (may be null in tests) is asked for the round mode, the star-system screen, the
  // battle view and the main screen's buttons; the nodes belong to the parent they are
  // built under.
  explicit Galaxy(Game* game = nullptr);
  ~Galaxy() override;

  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  // Moves the icons of the fleets in warp and twinkles the star layer.
  void OnTick(float elapsedSeconds) override;

  // Builds the backgrounds, the legend, the read-out, "Galaxy Map" and "GalaxyCtrls" under
  // the parent, once; the map goes to (x, y + 10).
  void BuildScene(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y);
  // Replaces the map's content with icons and links of the star-system list.
  void Rebuild();
  // One line between systems a and b, once per pair; nothing for an index outside the list.
  void DrawLink(int32_t a, int32_t b);
  // Sets the look of a system's icon from its record and the marks; nothing without a sprite.
  void StyleIcon(const StarSystemRecord& record, Vorn::Sprite* sprite);
  // Replaces legend row `row` (0 to 14) with an icon cell and a text.
  void SetLegendEntry(int32_t row, int32_t cell, const std::u16string& text);
  void Show();
  // Hides the nodes; the listener stays enabled.
  void Hide();
  bool IsVisible() const;
  // Moves the map by the offset, x kept in [200 - width, 200] and y in [200 - height, 200].
  void ScrollMap(int32_t dx, int32_t dy);
  // Points the edge arrow at the home system while a rebuild asked for it and the arrow is
  // not shown.
  void PointArrowAtHome();

  // ---- Fleets in warp
  // Adds or re-times a fleet of the player in warp (a fleet record with the in-warp flag);
  // a record without legs is ignored.
  void TrackWarpFleet(const FleetRecord& fleet);
  // The next system on the fleet's warp path; 0 for a fleet not tracked or arrived.
  int32_t GetWarpNextSystem(int32_t fleetId) const;
  // The leading non-zero entries of the fleet's warp path, at most 200.
  static int32_t CountWarpLegs(const FleetRecord& fleet);
  const std::vector<WarpFleetEntry>& WarpFleets() const { return warpFleets_; }
  FormWarpList& WarpList() { return warpList_; }

  // ---- Warp planning
  // Starts selecting the warp of a fleet from a system (clamped to the list): out of a
  // newcomers' system the nation's systems light up for a direct warp, else the systems
  // the fleet can reach hop by hop. The star-system screen calls it for its warp command,
  // the warp list for a fleet re-planned in warp.
  void BeginWarp(int32_t start, const FleetRecord& fleet);
  // Starts a star-gate jump of the fleet from a system to any unlinked system within the
  // range (three times the range for the nation's own systems).
  void BeginJump(const FleetRecord& fleet, int32_t start, int32_t range);
  // Ends any selection and puts the map back; the game session calls it when the player
  // leaves the galaxy.
  void CancelWarp();
  // The helium-3 a warp of the fleet over `legs` legs costs, at most INT32_MAX.
  int32_t WarpCost(const FleetRecord& fleet, int64_t legs) const;
  // The warp's duration in seconds from the fleet's system over the path (none: the one
  // step out of a newcomers' system).
  int64_t WarpDuration(const FleetRecord& fleet, const std::vector<int32_t>* path, bool newbie) const;
  bool IsSelecting() const { return selecting_; }
  bool IsJumpSelecting() const { return jumpSelecting_; }
  int32_t WarpStart() const { return warpStart_; }
  int32_t WarpDestination() const { return warpDestination_; }
  const std::vector<int32_t>& WarpPath() const { return warpPath_; }
  // Systems a click may add, each with its hops from the end of the path; the start and
  // the systems on the path have empty entries.
  const std::map<int32_t, std::vector<int32_t>>& WarpReach() const { return reach_; }
  const std::set<int32_t>& JumpTargets() const { return jumpTargets_; }
  WarpCtrl& WarpPanel() { return warpPanel_; }
  FormAccessCtrl& AccessPanel() { return accessPanel_; }

  // The system at a list position; an all-zero record outside the list.
  const StarSystemRecord& GetStarSystem(int32_t index) const;
  // An index held to the list: past the end the last system, below 0 the first; 0 for an
  // empty list.
  int32_t ClampSystemIndex(int32_t index) const;
  const std::vector<StarSystemRecord>& StarSystems() const { return systems_; }
  const std::set<int32_t>& Marked() const { return marked_; }
  bool HomeArrowPending() const { return homeArrowPending_; }
  // Link line names ("NLine" + a + "to" + b) with the tile node holding each.
  const std::map<std::u16string, Vorn::SceneNode*>& LineDirectory() const { return lines_; }
  void SetArrow(Arrow* arrow) { arrow_ = arrow; }
  // The new-player guide, started by each rebuild while the player earns no research points.
  NewbieHelp& Guide() { return guide_; }

  Vorn::SceneNode* Root() const { return map_; }
  Vorn::SceneNode* Legend() const { return legend_; }
  // The text of a legend row, empty for a row that does not exist.
  std::u16string LegendText(int32_t row) const;
  int32_t StarTransparency() const { return starAlpha_; }

 private:
  void OnSystems(ACE_Message_Block& block);
  void OnMarks(ACE_Message_Block& block);
  int OnUnmark(ACE_Message_Block& block);
  void OnSystemChanged(ACE_Message_Block& block);
  void OnLink(ACE_Message_Block& block);
  void Restyle(int32_t index);
  void AddIcon(int32_t index);
  void ClickIcon(int32_t index);
  void HoverIcon(int32_t index);
  void ShowMouseCoordinates();
  void LayOut();
  // Warp planning.
  int32_t PlayerNation() const;
  int32_t PlayerRank() const;
  bool IsForeign(const StarSystemRecord& system) const;
  bool IsOwnNation(const StarSystemRecord& system) const;
  bool RankTooLow(const StarSystemRecord& system) const;
  bool IsValidIndex(int32_t index) const { return index >= 0 && size_t(index) < systems_.size(); }
  void ClearSelectionScene();
  void DimMap();
  void PulseLights();
  Vorn::SceneNode* MakeWarpLight(int32_t index);
  void ExpandWarpPaths(int32_t system, int32_t depth, std::vector<int32_t> path);
  void ClickWhileSelecting(int32_t index);
  void ClickWhileJumping(int32_t index);
  void HoverWhileSelecting(int32_t index);
  void RedrawPath();
  void SendWarp(bool loot);
  void CancelButton();
  void SetFleetPicture(Vorn::SceneNode* node, const std::u16string& spriteName, const FleetRecord& fleet);
  // Fleets in warp.
  void MoveWarpFleets(float elapsedSeconds);
  void PlaceAtSystem(Vorn::SceneNode* node, int32_t index);

  Game* game_;
  Arrow* arrow_ = nullptr;
  std::vector<StarSystemRecord> systems_;
  std::set<int32_t> marked_;
  bool homeArrowPending_ = false;
  std::map<std::u16string, Vorn::SceneNode*> lines_;
  NewbieHelp guide_{systems_};

  Vorn::SceneNode* parent_ = nullptr;
  Vorn::SceneNode* map_ = nullptr;
  Vorn::SceneNode* legend_ = nullptr;
  Vorn::SceneNode* light_ = nullptr;
  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* backStar_ = nullptr;
  Vorn::GUILabel* readOut_ = nullptr;
  Vorn::GUILabel* nameLabel_ = nullptr;
  Vorn::SceneNode* fleetPic_ = nullptr;
  Vorn::SceneNode* controls_ = nullptr;

  int32_t starAlpha_ = 72;
  bool starRising_ = true;

  FormWarpList warpList_{*this};
  WarpCtrl warpPanel_;
  FormAccessCtrl accessPanel_;

  bool selecting_ = false;
  bool jumpSelecting_ = false;
  int32_t warpStart_ = 0;
  int32_t warpDestination_ = 0;
  FleetRecord warpFleet_{};
  std::map<int32_t, std::vector<int32_t>> reach_;
  std::vector<int32_t> warpPath_;
  std::set<int32_t> jumpTargets_;
  std::vector<WarpFleetEntry> warpFleets_;
};
