// The galaxy map: every star system of the server's galaxy as a clickable icon styled from
// its record (owner, marks, battle, highlight), one line per link, over a slowly turning
// starfield with a legend and a coordinate read-out. It keeps the star-system list of
// commands 70 to 74, scrolls while dragged, enters a system on a click (command 127) and
// points the edge arrow at the home system, the last of the list.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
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
  // Twinkles the star layer.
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
  // Ends a warp selection; warps are not planned on this map yet.
  void CancelWarp() {}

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
};
