// The galaxy map: the star-system list from the server, the scene drawn from it and the
// player's navigation over it.
#include "client/cvn/game/maps/Galaxy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/MapGeometry.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

// Shared by the map and the controls node, so both carry the same layer key.
constexpr uint8_t kMapLayerKey = 254;
constexpr char16_t kIconSheet[] = u"\\Map\\Galaxy\\icon.stx";
constexpr char16_t kAimSheet[] = u"\\Map\\Galaxy\\aim.stx";
constexpr int32_t kCell = 16;
// Column 12 of the sheet's first row (12 * 16), the frame that a system in battle alternates with.
constexpr int32_t kBattleU = 192;
constexpr int32_t kSheetWidth = 256;
constexpr float kTwoPi = 6.2831853f;
// A thousandth of a full turn per second, so one turn of the background takes 1000 seconds.
constexpr float kBackSpin = 0.006283186f;  // radians per second
constexpr uint32_t kLinearFilter = 2, kWrap = 1;
constexpr int32_t kShiftKey = 16;

// Names known up front, registered in the constructor. The icon events are registered in AddIcon
// and ResetDevice in BuildScene.
constexpr const char16_t* kEvents[] = {
    u"btWarpOK Click",        u"btWarpLoot Click",      u"btWarpCancel Click",     u"Galaxy Map MB Up",
    u"Galaxy Map Mouse Move", u"Galaxy Map MSWheel Up", u"Galaxy Map MSWheel Down"};

// Digits and the minus sign are ASCII, so widening char by char is enough. Node, sprite and event
// names are built with this, and IndexIn reads the number back out of them.
std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The number between a prefix and a suffix of an event name; -1 when it is not a plain
// decimal number that fits an int32.
int32_t IndexIn(const std::u16string& name, std::u16string_view prefix, std::u16string_view suffix) {
  // Rejects an empty number and keeps the subtraction below from wrapping. The prefix and suffix
  // themselves are not compared, so the caller must have matched them: "NIcon12 Click" with
  // "NIcon" and " Click" leaves "12".
  if (name.size() <= prefix.size() + suffix.size()) return -1;
  const std::u16string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
  int64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
    // Tested after each digit, so the next multiplication by ten stays far inside 64 bits however
    // long the name is.
    if (value > INT32_MAX) return -1;
  }
  return int32_t(value);
}

// A float held to int32 before it is truncated (NaN gives 0), so a far-away system cannot
// make the conversion overflow.
int32_t TruncToInt(float v) {
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31; the next one up no longer fits an int32.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

int32_t HoldToInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The horizontal texel offset of icon cell `cell` in the first row of the sheet; the
// texture wraps, so a cell past the row shows the one it wraps onto.
int32_t CellU(int64_t cell) {
  // The remainder keeps the sign of the dividend, hence the correction: cell 17 gives 272 % 256 =
  // 16, cell -1 gives -16 and then 240.
  const int64_t u = (cell * kCell) % kSheetWidth;
  return int32_t(u < 0 ? u + kSheetWidth : u);
}

// Null when the name is already registered, so a caller must take null as "nothing to set up" and
// pick names that are unique across the scene.
Vorn::Sprite* RectSprite(const std::u16string& name, const std::u16string& file, int32_t left, int32_t right,
                         int32_t top, int32_t bottom) {
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  if (scene.HasSprite(name)) return nullptr;
  auto* sprite = new Vorn::Sprite();
  sprite->LoadRect(file, left, right, top, bottom, false, false);
  return scene.AddSprite(name, sprite);
}

// A registered 16 x 16 icon cell of the galaxy sheet, linearly filtered.
Vorn::Sprite* IconSprite(const std::u16string& name, int32_t cell) {
  // The rectangle is that of cell 0; the UV offset then selects the picture. StyleIcon can
  // therefore change an icon by moving the offset, without loading the sprite again.
  Vorn::Sprite* sprite = RectSprite(name, kIconSheet, 0, kCell, 0, kCell);
  if (!sprite) return nullptr;
  sprite->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
  sprite->SetUVOffset(CellU(cell), 0);
  return sprite;
}

Vorn::GUILabel* AddLabel(Vorn::SceneNode* parent, const std::u16string& name) {
  if (!parent) return nullptr;
  auto* label = new Vorn::GUILabel();
  if (!parent->AddChild(name, label)) return nullptr;
  label->SetAutoSize(true);
  label->SetVisible(true);
  return label;
}

// A screen-sized starfield sprite from a tiled picture, turning slowly.
Vorn::Sprite* StarfieldSprite(Vorn::SceneNode* node, const std::u16string& name, const std::u16string& file) {
  if (!node) return nullptr;
  Vorn::Sprite* sprite = Vorn::GetSceneManager().CreateSSprite(name, file);
  if (!sprite) return nullptr;
  node->AttachSprite(sprite);
  sprite->StretchToScreen(false);
  sprite->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
  sprite->StartSpin(kBackSpin);
  return sprite;
}

// A missing node counts as 0 wide, so LayOut can do its sums before checking what exists.
int32_t Width(Vorn::SceneNode* node) {
  return node ? HoldToInt(node->GetWidth()) : 0;
}

int32_t Height(Vorn::SceneNode* node) {
  return node ? HoldToInt(node->GetHeight()) : 0;
}

}  // namespace

// The codes registered here are the cases of OnCommand; a new message needs an entry in both.
Galaxy::Galaxy(Game* game) : game_(game), accessPanel_(game, warpList_) {
  for (uint16_t code :
       {cmd::kGalaxy, cmd::kGalaxyMarks, cmd::kGalaxyUnmark, cmd::kStarSystemChanged, cmd::kGalaxyLink})
    RegisterCommand(code);
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : kEvents) events.Register(name, this);
}

Galaxy::~Galaxy() = default;

// ---- Server messages --------------------------------------------------------------------

int Galaxy::OnCommand(uint16_t code, ACE_Message_Block* block) {
  // -1 stands for a missing block, an unknown code or, through OnUnmark, an index outside the
  // list; the other paths return 0.
  if (!block) return -1;
  switch (code) {
    case cmd::kGalaxy:
      OnSystems(*block);
      return 0;
    case cmd::kGalaxyMarks:
      OnMarks(*block);
      return 0;
    case cmd::kGalaxyUnmark:
      return OnUnmark(*block);
    case cmd::kStarSystemChanged:
      OnSystemChanged(*block);
      return 0;
    case cmd::kGalaxyLink:
      OnLink(*block);
      return 0;
    default:
      return -1;
  }
}

void Galaxy::OnSystems(ACE_Message_Block& block) {
  // Whole records only; a remainder shorter than a record is ignored.
  const size_t count = block.length() / sizeof(StarSystemRecord);
  // Filled aside and moved in whole, so systems_ does not hold a half-read list. A system's
  // position in this list is the index that marks, links and icon names use.
  std::vector<StarSystemRecord> systems(count);
  for (StarSystemRecord& system : systems) {
    InitFixedRecord(system);
    ReadFixedRecord(system, block);
  }
  systems_ = std::move(systems);
  Rebuild();
}

void Galaxy::OnMarks(ACE_Message_Block& block) {
  const size_t count = block.length() / sizeof(int32_t);
  for (size_t k = 0; k < count; ++k) {
    int32_t index = 0;
    // Read before the range test, so a bad index is passed over and the ones after it are still
    // taken.
    ReadFixedRecord(index, block);
    if (index < 0 || size_t(index) >= systems_.size()) continue;
    // The mark must be in the set before Restyle, because StyleIcon looks it up there. It looks it
    // up by record.index while the set holds list positions, so the two have to agree for a mark
    // to show.
    marked_.insert(index);
    Restyle(index);
    const StarSystemRecord& system = systems_[size_t(index)];
    // A marked system that belongs to a nation and is not flagged newbie cancels the pending
    // arrow. The arrow is tried after the loop, so one such mark anywhere in the message is
    // enough.
    if (system.nationId > 0 && system.newbieFlag == 0) homeArrowPending_ = false;
  }
  PointArrowAtHome();
}

int Galaxy::OnUnmark(ACE_Message_Block& block) {
  int32_t index = 0;
  if (!ReadFixedRecord(index, block)) return 0;  // reported by the reader
  if (index < 0 || size_t(index) >= systems_.size()) return -1;
  // Erased first for the same reason as the insert in OnMarks: the icon is drawn from what marked_
  // holds.
  marked_.erase(index);
  Restyle(index);
  return 0;
}

void Galaxy::OnSystemChanged(ACE_Message_Block& block) {
  StarSystemRecord record;
  InitFixedRecord(record);
  if (block.length() < sizeof record) {
    ReadFixedRecord(record, block);  // the report
    return;
  }
  ReadFixedRecord(record, block);
  // An index past the end overwrites the last system; a negative one names no system.
  if (systems_.empty() || record.index < 0) return;
  // With 50 systems, a record with index 80 lands at position 49. From here on the position, not
  // record.index, names the icon that is restyled and clicked.
  const int32_t position = ClampSystemIndex(record.index);
  systems_[size_t(position)] = record;
  Restyle(position);
  // A selection under way lights the systems again with the new record.
  if (selecting_) {
    // A copy, so the argument does not refer to warpFleet_ while BeginWarp runs.
    const FleetRecord fleet = warpFleet_;
    BeginWarp(warpStart_, fleet);
  }
  // A record with index 0 does not trigger the re-entry below.
  if (!game_ || record.index == 0) return;
  // The player looks at this system: back to the galaxy and into the system again.
  if (game_->SolarMap().System().index == record.index) {
    Vorn::EventManager& events = Vorn::GetEventManager();
    // The order matters: the second event ends in ClickIcon, which asks the server for the system
    // and hides the galaxy, so the return to the galaxy has to come before it.
    events.Post(u"Map_Galaxy Click", u"", false);
    events.Post(u"NIcon" + Num(position) + u" Click", u"", false);
  }
}

void Galaxy::OnLink(ACE_Message_Block& block) {
  int32_t pair[2] = {0, 0};
  if (block.length() < sizeof pair) {
    ReadFixedRecord(pair, block);  // the report
    return;
  }
  ReadFixedRecord(pair, block);
  // DrawLink checks both indexes and ignores a pair that is already drawn, so a repeated message
  // adds nothing.
  DrawLink(pair[0], pair[1]);
}

// The reference points into systems_ and does not outlive the next full list from the server. An
// index outside the list gets one shared blank record instead of an error.
const StarSystemRecord& Galaxy::GetStarSystem(int32_t index) const {
  static const StarSystemRecord none = [] {
    StarSystemRecord r;
    InitFixedRecord(r);
    return r;
  }();
  if (index < 0 || size_t(index) >= systems_.size()) return none;
  return systems_[size_t(index)];
}

// Gives 0 for an empty list too, where no system 0 exists, so test for an empty list first, as
// OnSystemChanged does.
int32_t Galaxy::ClampSystemIndex(int32_t index) const {
  if (systems_.empty() || index < 0) return 0;
  return std::min(index, int32_t(systems_.size() - 1));
}

// ---- Scene ------------------------------------------------------------------------------

void Galaxy::BuildScene(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y) {
  // Builds once: a second call finds map_ set and returns. Until then Rebuild does nothing, and a
  // system list that arrives early is just stored.
  if (map_ || !parent || parent->FindChild(u"Galaxy Map")) return;
  parent_ = parent;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  const DisplayState& display = GetDisplayState();
  const int32_t w = int32_t(display.width), h = int32_t(display.height);

  back_ = parent->CreateChild(u"Galaxy Back");
  if (back_) {
    Vorn::Sprite* back = scene.CreateSSprite(u"Back_Galaxy", u"\\Map\\Galaxy\\bigback.spt");
    if (back) {
      back_->AttachSprite(back);
      back->SetTransparency(50);
    }
    if (Vorn::Sprite* base =
            StarfieldSprite(back_, u"Back_Galaxy_BaseStar", u"\\Map\\Galaxy\\bigbackstar.spt")) {
      base->SetBlendMode(4);
      base->SetTransparency(72);
    }
    // The middle of the screen less a 218-pixel strip at the right: a width of 1024 gives 403.
    // LayOut repeats this sum and must change with it.
    back_->SetPositionInt((w - 218) / 2, h / 2, 2);
    if (back) {
      back->StretchToScreen(false);
      back->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
      back->StartSpin(kBackSpin);
    }
    back_->SetPriority(priority);
  }

  backStar_ = parent->CreateChild(u"Galaxy Back Star");
  if (backStar_) {
    if (Vorn::Sprite* star =
            StarfieldSprite(backStar_, u"Back_Galaxy_Star", u"\\Map\\Galaxy\\bigbackstar.spt"))
      star->SetBlendMode(4);
    backStar_->SetPositionInt((w - 218) / 2, h / 2, 2);
    backStar_->SetPriority(priority);
  }
  // The lower bound of the twinkle, on the way up; OnTick carries on from this state.
  starAlpha_ = 72;
  starRising_ = true;

  map_ = parent->CreateChild(u"Galaxy Map");
  legend_ = parent->CreateChild(u"Galaxy Legend");
  if (map_) map_->AddLayerKey(kMapLayerKey);

  // Nodes for the full legend are made now, 16 pixels apart, though just five rows are filled
  // below. SetLegendEntry later finds a row by its node name.
  for (int32_t r = 0; r < kLegendRows && legend_; ++r) {
    if (Vorn::SceneNode* image = legend_->CreateChild(u"LegImg" + Num(r)))
      image->SetPositionInt(0, kCell * r, 0);
    if (Vorn::GUILabel* label = AddLabel(legend_, u"LegLab" + Num(r)))
      label->SetPositionInt(20, kCell * r, 0);
  }

  // The placeholder text gives the auto-sized label a width, which LayOut needs to place it by its
  // right edge.
  readOut_ = AddLabel(parent, u"Galaxy XY");
  if (readOut_) readOut_->SetText(u"X:    ,Y:    \u3000");

  // The first legend rows: unowned, own, own fleet, battle seen, own battle.
  struct Entry {
    int32_t row;
    const char16_t* key;
  };
  Vorn::LanguageTable& language = Vorn::GetLanguageTable();
  for (const Entry& e :
       {Entry{0, u"GALAXY_NODOMIN"}, Entry{1, u"GALAXY_YODOMIN"}, Entry{2, u"GALAXY_YOFLEET"},
        Entry{4, u"GALAXY_OBATTLE"}, Entry{5, u"GALAXY_YBATTLE"}}) {
    Vorn::SceneNode* image = legend_ ? legend_->FindChild(u"LegImg" + Num(e.row)) : nullptr;
    // The extra 0 keeps these sprite names apart from those of SetLegendEntry: row 4 is "LegImg04"
    // here and "LegImg4" there.
    Vorn::Sprite* icon = image ? IconSprite(u"LegImg0" + Num(e.row), e.row == 1 ? 1 : 0) : nullptr;
    if (icon) {
      icon->SetScale(75, 75);
      image->AttachSprite(icon);
      // The animations repeat what StyleIcon does on the map: a spinning cell 0 is a marked system
      // without an owner, and a switch to the battle frame is a fight.
      if (e.row == 2) icon->StartSpin(kTwoPi);
      if (e.row == 4) {
        icon->AddUVStep(0.2f, 0, 0);
        icon->AddUVStep(0.2f, kBattleU, 0);
      }
      if (e.row == 5) {
        icon->AddUVStep(0.2f, 0, 0);
        icon->AddUVStep(0.25f, kCell, 0);
      }
    }
    if (auto* label =
            dynamic_cast<Vorn::GUILabel*>(legend_ ? legend_->FindChild(u"LegLab" + Num(e.row)) : nullptr))
      label->SetText(language.GetText(e.key));
  }

  if (legend_) {
    // A 1 x 1 patch stretched in per cent: a legend 120 pixels wide gives 12000. It takes the size
    // at this moment, after the texts are set, and SetLegendEntry does not resize it.
    if (Vorn::Sprite* patch = RectSprite(u"LegBackImg", u"", 0, 1, 0, 1)) {
      patch->SetScale(float(Width(legend_)) * 100.0f, float(Height(legend_)) * 100.0f);
      patch->SetColor(255, 255, 0);
      patch->SetTransparency(80);
      legend_->AttachSprite(patch);
    }
  }

  if (map_) {
    map_->SetPriority(priority);
    map_->SetPositionInt(x, HoldToInt(int64_t(y) + 10), 0);
  }

  controls_ = parent->CreateChild(u"GalaxyCtrls");
  if (controls_) {
    controls_->AddLayerKey(kMapLayerKey);
    warpPanel_.Build(controls_);
    warpList_.Build(controls_);
  }

  // Comes last because the legend and the read-out are placed by their own width and height, which
  // depend on the texts set above.
  LayOut();
  Vorn::GetEventManager().Register(u"ResetDevice", this);
}

// Throws away what hangs under the map and draws it again from systems_. The map node itself
// stays, and with it the scroll position.
void Galaxy::Rebuild() {
  if (!map_) return;
  homeArrowPending_ = true;
  map_->RemoveAllChildren();
  // The lines, the label and the two nodes were children of the map just emptied, so the pointers
  // must go with them. A leftover entry in lines_ would also make DrawLink skip that link as
  // already drawn.
  lines_.clear();
  nameLabel_ = nullptr;
  light_ = fleetPic_ = nullptr;

  auto* links = new Vorn::LinkNode();
  links->mode = 2;
  if (map_->AddChild(u"GalaxyLinks", links))
    if (Vorn::Sprite* patch = RectSprite(u"Link_Galaxy", kIconSheet, 0, 237, 51, 256))
      links->AttachSprite(patch);
  light_ = map_->CreateChild(u"SolarLight");
  if (light_) light_->SetPositionInt(0, 0, 0);

  // Each undirected link once: after drawing i to t, i is noted under t, so t's slot
  // naming i is skipped.
  std::map<int32_t, std::set<int32_t>> drawn;
  for (size_t i = 0; i < systems_.size(); ++i) {
    const StarSystemRecord& system = systems_[i];
    // A hidden system gets no icon and its own link slots are not read, but a visible system that
    // names it still draws the line between them.
    if (system.hidden != 0) continue;
    const int32_t a = int32_t(i);
    for (int32_t target : system.links) {
      // 0 marks an empty slot, so a link with system 0 can come just from that system's own slots.
      if (target == 0) continue;
      // Example: system 3 names 7, the line is drawn and 3 is noted under 7; when the loop reaches
      // 7, its slot naming 3 is passed over. A target repeated within one system is caught by
      // DrawLink.
      if (drawn[a].count(target)) continue;
      DrawLink(a, target);
      drawn[target].insert(a);
    }
    AddIcon(a);
  }

  // Hidden until HoverIcon gives it a name and a place; one label serves the whole map.
  nameLabel_ = AddLabel(map_, u"LabelSolar");
  if (nameLabel_) {
    nameLabel_->SetColor(255, 255, 125);
    nameLabel_->SetVisible(false);
  }
  if (ClientApp* app = GetApp(); app && app->Player().researchIncome == 0) guide_.Enable();
  SetInterval(0.01f);
  fleetPic_ = map_->CreateChild(u"FleetPic");
  // The same condition as in HoverIcon, which asks for nation >= 1 and rank >= 3 before it shows
  // this panel; change the two together.
  if (PlayerNation() > 0 && PlayerRank() > 2) accessPanel_.Build(controls_);
}

// The names are a contract. System 12 has the node "NIcon12" and the sprite "NIcon120"; OnEvent
// takes the index back out of the node's events, and Restyle finds the sprite by its name.
void Galaxy::AddIcon(int32_t index) {
  const StarSystemRecord& system = systems_[size_t(index)];
  const std::u16string name = u"NIcon" + Num(index);
  auto* button = static_cast<Vorn::GUIButton*>(map_->AddChild(name, new Vorn::GUIButton()));
  if (!button) return;
  button->AddEventAction(u"Mouse Enter " + name, u"Cursor:clicku");
  button->AddEventAction(u"Mouse Enter " + name, u"Blend:2x");
  button->AddEventAction(u"Mouse Exit " + name, u"Cursor:std");
  button->AddEventAction(u"Mouse Exit " + name, u"Blend:Norm");
  button->AddEventAction(name + u" LB Down", u"Cursor:clickd");
  button->AddEventAction(name + u" LB DClick", u"Cursor:clickd");
  button->AddEventAction(name + u" LB Up", u"Cursor:clicku");
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"Mouse Enter " + name, this);
  events.Register(name + u" Click", this);
  if (Vorn::Sprite* icon = IconSprite(name + u"0", 0)) {
    button->AttachSprite(icon);
    StyleIcon(system, icon);
  }
  button->EnableMouse(true);
  button->SetVisible(true);
  button->SetPositionInt(system.x, system.y, 0);
  // Overrides the line that shows the button. The icon stays in the scene, so Restyle still
  // reaches it, and its links are drawn as usual.
  if (game_ && game_->Round().mode == 1 && system.openFlag != 0) button->SetVisible(false);
}

// Draws one line between two systems as a stretched sprite. The line hangs under a tile node, made
// on demand, that covers its part of the map.
void Galaxy::DrawLink(int32_t a, int32_t b) {
  if (!map_ || a < 0 || b < 0 || size_t(a) >= systems_.size() || size_t(b) >= systems_.size()) return;
  const std::u16string pair = Num(a) + u"to" + Num(b);
  const std::u16string lineName = u"NLine" + pair;
  // Drawn already, from either end.
  if (lines_.count(lineName) || lines_.count(u"NLine" + Num(b) + u"to" + Num(a))) return;
  const StarSystemRecord& from = systems_[size_t(a)];
  const StarSystemRecord& to = systems_[size_t(b)];
  const float x1 = float(from.x), y1 = float(from.y), x2 = float(to.x), y2 = float(to.y);
  const float angle = AngleTo(x1, y1, x2, y2);
  const float d = Distance(x1, y1, x2, y2);
  // Works out to 16 * 0.8 / 2 - 2 = 4.4 pixels, which moves the line's ends inward from the corner
  // at which an icon is placed.
  constexpr float kOffset = kCell * 0.8f / 2.0f - 2.0f;
  // The midpoint of the link, from which lx steps back half the length: the sprite is placed as if
  // it lay flat and is then turned about its middle. From (100,100) to (100,200) the midpoint is
  // (104.4,155.4) and lx is 54.4.
  const float mx = (x1 + kOffset) + d / 2.0f * std::cos(angle);
  const float my = (y1 + kOffset + 1.0f) + d / 2.0f * std::sin(angle);
  const float lx = mx - d / 2.0f, ly = my;

  // The division rounds toward zero, so a small negative position falls into column or row 0.
  // Multiplying back cannot exceed the held value, so the tile's position does not overflow.
  const int32_t column = TruncToInt(lx) / kTileWidth, row = TruncToInt(ly) / kTileHeight;
  const std::u16string tileName = u"LinkCutNode" + Num(int64_t(column) + 1) + u"_" + Num(int64_t(row) + 1);
  Vorn::SceneNode* tile = map_->FindChild(tileName);
  if (!tile) {
    tile = map_->CreateChild(tileName);
    if (!tile) return;
    tile->SetPositionInt(column * kTileWidth, row * kTileHeight, 0);
  }
  Vorn::SceneNode* line = tile->CreateChild(lineName);
  if (!line) return;
  // Noted as soon as the node exists, under the name that the check above looks for in both
  // directions.
  lines_[lineName] = tile;
  if (Vorn::Sprite* sprite = RectSprite(u"GLine" + pair, kIconSheet, 0, 5, 23, 28)) {
    sprite->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
    sprite->SetRotation(-angle);
    // The source piece is 5 texels long, so the scale is the length in fives plus one more: a link
    // of 100 pixels gives 2100 per cent, or 105 pixels.
    sprite->SetScale((d / 5.0f + 1.0f) * 100.0f, 50.0f);
    line->AttachSprite(sprite);
  }
  // Relative to the tile, using the same column and row as above, so the two add up to lx and ly
  // again. Doubles keep the small remainder exact when the coordinates are large.
  line->SetPosition(float(double(lx) - double(column) * kTileWidth),
                    float(double(ly) - double(row) * kTileHeight), 0);
}

// Sets an icon's whole look from its record and its mark. Spin, UV steps and the aim node are
// cleared first, so it works alike on a new icon and on one styled before.
void Galaxy::StyleIcon(const StarSystemRecord& record, Vorn::Sprite* sprite) {
  if (!sprite) return;
  sprite->StopSpin();
  sprite->ClearUVSteps();
  if (map_) map_->RemoveChildByName(u"aim" + Num(record.index));

  const bool owned = record.nationId > 0;
  const bool marked = marked_.count(record.index) != 0;
  const bool newbie = record.newbieFlag != 0;
  // No owner gives cell 0, a newbie system cell 1, and nation 5 cell 6. It is widened before the
  // addition so that a huge id cannot overflow; CellU then wraps it into the row.
  const int64_t ownCell = !owned ? 0 : newbie ? 1 : int64_t(record.nationId) + 1;
  if (record.battleFlag != 0) {
    // The icon alternates between its normal cell and the battle frame; a mark adds cell 1 as a
    // third step.
    sprite->AddUVStep(0.2f, CellU(ownCell), 0);
    sprite->AddUVStep(0.2f, kBattleU, 0);
    if (marked) sprite->AddUVStep(0.2f, CellU(1), 0);
  } else if (!owned) {
    sprite->SetUVOffset(CellU(0), 0);
    if (marked) sprite->StartSpin(kTwoPi);
  } else {
    // On an owned system a mark replaces the nation's cell with cell 1, the one the legend shows
    // for the player's own.
    sprite->SetUVOffset(CellU(marked ? 1 : ownCell), 0);
  }

  if (record.highlightFlag != 0) {
    sprite->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
    sprite->StartZoomPulse(120, 150, 200);
  } else {
    // A system that no longer stands out stops pulsing.
    sprite->StopZoomPulse();
  }

  if (map_ && owned && (marked || newbie)) {
    const std::u16string name = u"aim" + Num(record.index);
    Vorn::SceneNode* aim = map_->CreateChild(name);
    Vorn::SceneManager& scene = Vorn::GetSceneManager();
    if (!aim || scene.HasSprite(name)) return;
    // Set 8 pixels up and left of the icon, widened first so that a coordinate near the int32
    // limit cannot overflow.
    aim->SetPosition(float(int64_t(record.x) - 8), float(int64_t(record.y) - 8), 0);
    if (Vorn::Sprite* frames = scene.CreateSprite(name, kAimSheet, 8, 8, false)) {
      frames->SetTextureFilter(kLinearFilter, kLinearFilter, kWrap);
      frames->PlayFrames(0.1f, 0, 5, 0, 0);
      aim->AttachSprite(frames);
    }
  }
}

// Can be called before the scene is built or for a hidden system: no sprite is found then, and
// StyleIcon returns at once on null.
void Galaxy::Restyle(int32_t index) {
  if (index < 0 || size_t(index) >= systems_.size()) return;
  StyleIcon(systems_[size_t(index)], Vorn::GetSceneManager().FindSprite(u"NIcon" + Num(index) + u"0"));
}

void Galaxy::SetLegendEntry(int32_t row, int32_t cell, const std::u16string& text) {
  if (!legend_ || row < 0 || row >= kLegendRows) return;
  Vorn::SceneNode* image = legend_->FindChild(u"LegImg" + Num(row));
  if (image) {
    // The old icon goes first, because IconSprite gives null while a sprite of that name is still
    // registered.
    image->RemoveAllSprites();
    if (Vorn::Sprite* icon = IconSprite(u"LegImg" + Num(row), cell)) {
      icon->SetScale(75, 75);
      image->AttachSprite(icon);
    }
  }
  if (auto* label = dynamic_cast<Vorn::GUILabel*>(legend_->FindChild(u"LegLab" + Num(row))))
    label->SetText(text);
}

std::u16string Galaxy::LegendText(int32_t row) const {
  auto* label = dynamic_cast<Vorn::GUILabel*>(legend_ ? legend_->FindChild(u"LegLab" + Num(row)) : nullptr);
  return label ? label->GetText() : std::u16string();
}

void Galaxy::Show() {
  for (Vorn::SceneNode* node :
       {map_, legend_, back_, backStar_, static_cast<Vorn::SceneNode*>(readOut_), controls_})
    if (node) node->SetVisible(true);
  Enable();
}

// Hides the nodes and nothing more; the Enable made in Show is not undone here.
void Galaxy::Hide() {
  for (Vorn::SceneNode* node :
       {map_, legend_, back_, backStar_, static_cast<Vorn::SceneNode*>(readOut_), controls_})
    if (node) node->SetVisible(false);
}

bool Galaxy::IsVisible() const {
  return map_ && map_->IsVisible();
}

void Galaxy::ScrollMap(int32_t dx, int32_t dy) {
  if (!map_) return;
  // In 64 bits: a map made huge by far-away systems cannot overflow the bounds.
  const int64_t w = map_->GetWidth(), h = map_->GetHeight();
  int64_t x = int64_t(map_->GetX()) + dx, y = int64_t(map_->GetY()) + dy;
  // Keeps at least 200 pixels of the map to the right of and below the parent's origin, and its
  // corner no further in than 200. A map 1000 wide may have x from -800 to 200.
  x = std::max(x, 200 - w);
  y = std::max(y, 200 - h);
  x = std::min<int64_t>(x, 200);
  y = std::min<int64_t>(y, 200);
  map_->SetPositionInt(HoldToInt(x), HoldToInt(y), 0);
}

void Galaxy::PointArrowAtHome() {
  // Does nothing while an arrow is shown, once a mark has cancelled it, or before the list is
  // there. Home is the last system of the list, as for the middle button.
  if (!arrow_ || arrow_->IsShown() || !homeArrowPending_ || systems_.empty()) return;
  arrow_->PointAt(systems_.back().index, Vorn::GetLanguageTable().GetText(u"GALAXY_MYSOLAR"));
}

// Places everything from the right edge, so it runs again on ResetDevice. At a width of 1024 the
// controls start at 816 and the read-out ends at 789. Missing nodes are skipped.
void Galaxy::LayOut() {
  const DisplayState& display = GetDisplayState();
  const int32_t w = int32_t(display.width), h = int32_t(display.height);
  if (controls_) controls_->SetPositionInt(w - 208, 32, 0);
  if (legend_) legend_->SetPositionInt(w - 225 - Width(legend_), h - 68 - Height(legend_), 0);
  if (readOut_) readOut_->SetPositionInt(w - 235 - Width(readOut_), 30, 0);
  for (Vorn::SceneNode* node : {back_, backStar_})
    if (node) node->SetPositionInt((w - 218) / 2, h / 2, 2);
}

// ---- Events -----------------------------------------------------------------------------

int32_t Galaxy::OnEvent(const std::u16string& name, const std::u16string&) {
  if (Vorn::WildcardMatch(name, u"NIcon* Click")) {
    // A name that fits the pattern without a number between gives -1, which ClickIcon turns away.
    ClickIcon(IndexIn(name, u"NIcon", u" Click"));
  } else if (Vorn::WildcardMatch(name, u"Mouse Enter NIcon*")) {
    HoverIcon(IndexIn(name, u"Mouse Enter NIcon", u""));
  } else if (name == u"Galaxy Map Mouse Move") {
    ShowMouseCoordinates();
  } else if (name == u"Galaxy Map MB Up") {
    // The middle button goes home: the same as clicking the last system.
    if (!systems_.empty())
      Vorn::GetEventManager().Post(u"NIcon" + Num(int64_t(systems_.size()) - 1) + u" Click", u"", false);
  } else if (name == u"ResetDevice") {
    LayOut();
  } else if (name == u"btWarpOK Click" || name == u"btWarpLoot Click") {
    SendWarp(name == u"btWarpLoot Click");
  } else if (name == u"btWarpCancel Click") {
    CancelButton();
  }
  // The wheel does not zoom the galaxy.
  return Vorn::kEventContinue;
}

void Galaxy::ClickIcon(int32_t index) {
  if (index < 0 || size_t(index) >= systems_.size()) return;
  const StarSystemRecord& system = systems_[size_t(index)];
  Vorn::CKeyboard* keyboard = Vorn::GetKeyboard();
  // Tested ahead of the warp and jump selections, and it returns even without a chat input, so a
  // click with Shift held never enters a system or picks a target.
  if (keyboard && keyboard->IsKeyDown(kShiftKey)) {
    // Shift names the system in the chat's input instead: "Vega(300,400)".
    Vorn::GUIEditBox* input = game_ ? game_->ChatWindow().GetInputBox() : nullptr;
    if (input)
      input->SetText(input->GetText() + records::FieldText(system.name) + u"(" + Num(system.x) + u"," +
                     Num(system.y) + u")");
    return;
  }
  if (selecting_) {
    ClickWhileSelecting(index);
    return;
  }
  if (jumpSelecting_) {
    ClickWhileJumping(index);
    return;
  }
  // Reached when no selection is under way. After the request the old system is cleared and the
  // battle view left, and the galaxy makes way.
  SendGameInt(cmd::kEnterSystem, system.index);
  if (game_) {
    game_->SolarMap().ClearSystem();
    game_->BattleView().Leave(false);
    game_->ShowFleetMakeButton(false);
  }
  Hide();
}

void Galaxy::HoverIcon(int32_t index) {
  if (index < 0 || size_t(index) >= systems_.size()) return;
  const StarSystemRecord& system = systems_[size_t(index)];
  if (nameLabel_) {
    nameLabel_->SetPositionInt(HoldToInt(int64_t(system.x) + 15), system.y, 0);
    nameLabel_->SetText(records::FieldText(system.name));
    nameLabel_->SetVisible(true);
  }
  if (readOut_) readOut_->SetText(u"X:" + Num(system.x) + u", Y:" + Num(system.y));
  const int32_t nation = PlayerNation();
  // The access panel and the warp list take turns: showing one hides the other. During a warp
  // selection the access panel stays away, even over a system of the player's own nation.
  if (!selecting_ && nation >= 1 && PlayerRank() >= 3 && system.nationId == nation) {
    accessPanel_.ShowSystem(system);
    warpList_.Show(false);
  } else {
    accessPanel_.Show(false);
    // The list also stays hidden while the warp panel is open.
    if (!warpPanel_.IsVisible()) warpList_.Show(true);
  }
  if (selecting_) HoverWhileSelecting(index);
}

void Galaxy::ShowMouseCoordinates() {
  Vorn::CMouse* mouse = Vorn::GetMouse();
  if (!mouse || !map_ || !readOut_) return;
  // Relative to the map's corner, the same units as a system's x and y, so scrolling does not
  // change them. With the map at 150 and the mouse at 400 it reads 250; left of or above the map
  // it reads 0.
  const int64_t mx = std::max<int64_t>(int64_t(mouse->GetX()) - map_->GetScreenX(), 0);
  const int64_t my = std::max<int64_t>(int64_t(mouse->GetY()) - map_->GetScreenY(), 0);
  readOut_->SetText(u"X:" + Num(mx) + u", Y:" + Num(my));
}

void Galaxy::OnTick(float elapsedSeconds) {
  MoveWarpFleets(elapsedSeconds);
  // The star layer twinkles between 72 and 100 per cent transparency.
  if (starAlpha_ >= 100)
    starRising_ = false;
  else if (starAlpha_ <= 72)
    starRising_ = true;
  // 20 points a second, so a tick of 0.1 seconds moves it by 2. The direction is chosen before the
  // step, so a value may pass its bound once: 99 goes to 101, and the next tick turns it back.
  const int32_t step = TruncToInt(20.0f * elapsedSeconds);
  starAlpha_ = HoldToInt(int64_t(starAlpha_) + (starRising_ ? step : -int64_t(step)));
  if (Vorn::Sprite* star = Vorn::GetSceneManager().FindSprite(u"Back_Galaxy_Star"))
    star->SetTransparency(starAlpha_);
}
