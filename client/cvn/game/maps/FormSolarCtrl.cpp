// The star-system map's side panel.
#include "client/cvn/game/maps/FormSolarCtrl.h"

#include <algorithm>
#include <limits>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"
#include "platform/core/Clock.h"

namespace {

// Seconds a newbie system's warp gate waits after its time.
constexpr int64_t kNewbieGateWaitSeconds = 2400;

std::u16string T(const char16_t* key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// Widening char by char is enough here, because std::to_string yields only ASCII digits and a
// minus sign.
std::u16string Num(int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Reads the platform clock, as the gate's wait below does, so that a test which moves that clock
// also moves the progress bars.
ACE_Time_Value Now() {
  const plat::TimeOfDay t = plat::clock().timeOfDay();
  return ACE_Time_Value(static_cast<time_t>(t.sec), static_cast<suseconds_t>(t.usec));
}

// Like the two label helpers below, this accepts null, so a node missing from the skin's layout is
// skipped and the rest of the panel still fills.
void Show(Vorn::SceneNode* node, bool shown) {
  if (node) node->SetVisible(shown);
}

void SetText(Vorn::GUILabel* label, const std::u16string& text) {
  if (label) label->SetText(text);
}

void SetColour(Vorn::GUILabel* label, int32_t r, int32_t g, int32_t b) {
  if (label) label->SetColor(r, g, b);
}

}  // namespace

FormSolarCtrl::FormSolarCtrl() = default;
FormSolarCtrl::~FormSolarCtrl() = default;

// The dynamic_cast gives null both for a missing child and for a child that is not a label.
Vorn::GUILabel* FormSolarCtrl::Label(Vorn::SceneNode* parent, const char16_t* name) {
  return parent ? dynamic_cast<Vorn::GUILabel*>(parent->FindChild(name)) : nullptr;
}

// The nodes are looked up once and kept as plain pointers. Without a side panel they all become
// null, and the fill methods then change nothing on screen.
void FormSolarCtrl::Load(Vorn::SceneNode* sidePanel) {
  ClientApp* app = GetApp();
  if (sidePanel && app) Vorn::LoadLayoutFile(sidePanel, app->Engine().SkinFolder() + u"Solar.xml");
  panel_ = sidePanel ? sidePanel->FindChild(u"SolarCtrl") : nullptr;
  auto child = [](Vorn::SceneNode* parent, const char16_t* name) {
    return parent ? parent->FindChild(name) : nullptr;
  };
  // The lookup uses exactly this spelling, so it must stay the same as the node's name in the
  // layout.
  objectImage_ = child(panel_, u"ObejctImg");
  labObjName_ = Label(panel_, u"labObjName");
  labObjOwner_ = Label(panel_, u"labObjOwner");
  labObjInfoTitle_ = Label(panel_, u"labObjInfoTitle");
  labObjInfo_ = Label(panel_, u"labObjInfo");
  // The groups come before the labels inside them: each lookup below starts from a group pointer
  // and gives null if that is not set yet.
  planetInfo_ = child(panel_, u"PlanetInfo");
  myPlanetInfo_ = child(planetInfo_, u"MyPlanetInfo");
  resPlanetInfo_ = child(planetInfo_, u"ResPlanetInfo");
  labResTiCon_ = Label(planetInfo_, u"labResTiCon");
  labResHe3Con_ = Label(planetInfo_, u"labResHe3Con");
  labResTiHave_ = Label(resPlanetInfo_, u"labResTiHave");
  labResHe3Have_ = Label(resPlanetInfo_, u"labResHe3Have");
  labResPopHave_ = Label(resPlanetInfo_, u"labResPopHave");
  labResTiGain_ = Label(myPlanetInfo_, u"labResTiGain");
  labResHe3Gain_ = Label(myPlanetInfo_, u"labResHe3Gain");
  labResPopGain_ = Label(myPlanetInfo_, u"labResPopGain");
  labResearch_ = Label(myPlanetInfo_, u"labResearch");
  labBuilding_ = Label(myPlanetInfo_, u"labBuilding");
  labShipBuilding_ = Label(myPlanetInfo_, u"labShipBuilding");
  labShipBuildingTitle_ = Label(myPlanetInfo_, u"labShipBuildingTitle");
  shipBuilding_ = child(myPlanetInfo_, u"ShipBuilding");
  building_ = child(myPlanetInfo_, u"Building");
  finishAllBuilding_ = child(myPlanetInfo_, u"FinishAllBuilding");
  planetMgr_ = child(myPlanetInfo_, u"PlanetMgr");
  planetCollect_ = child(myPlanetInfo_, u"PlanetCollect");
  planetDeal_ = child(myPlanetInfo_, u"PlanetDeal");
  buildingProgress_ = dynamic_cast<Vorn::GUIScrollBar*>(child(myPlanetInfo_, u"BuildingProgress"));
  shipProgress_ = dynamic_cast<Vorn::GUIScrollBar*>(child(myPlanetInfo_, u"ShipProgress"));
  if (labObjName_) labObjName_->AddLayerKey(254);
  Show(panel_, false);
  // After a reload nothing is shown yet, so a tick left from an earlier own planet is stopped.
  Unregister();
}

// The tick goes first, because OnTick writes through the progress bar pointers that are dropped
// here.
void FormSolarCtrl::Forget() {
  Unregister();
  panel_ = objectImage_ = planetInfo_ = myPlanetInfo_ = resPlanetInfo_ = nullptr;
  shipBuilding_ = building_ = finishAllBuilding_ = planetMgr_ = planetCollect_ = planetDeal_ = nullptr;
  // The list holds the members' addresses so that the loop resets the members themselves. A label
  // added to the class belongs here too, or it would keep pointing at a node that is gone.
  for (Vorn::GUILabel** label :
       {&labObjName_, &labObjOwner_, &labObjInfoTitle_, &labObjInfo_, &labResTiCon_, &labResHe3Con_,
        &labResTiGain_, &labResHe3Gain_, &labResPopGain_, &labResearch_, &labResTiHave_, &labResHe3Have_,
        &labResPopHave_, &labBuilding_, &labShipBuilding_, &labShipBuildingTitle_})
    *label = nullptr;
  buildingProgress_ = shipProgress_ = nullptr;
  // An end time of zero means "no job running" to OnTick.
  constructionEnd_ = productionEnd_ = ACE_Time_Value::zero;
}

void FormSolarCtrl::SetVisible(bool visible) {
  Show(panel_, visible);
}

bool FormSolarCtrl::IsVisible() const {
  return panel_ && panel_->IsVisible();
}

// Leaves the panel's own visibility alone: the methods that show a planet, sun, gate or treasure
// call this first, fill in their texts and then turn the panel on.
void FormSolarCtrl::Clear(SolarGraph* drawing) {
  if (objectImage_) objectImage_->RemoveAllSprites();
  for (Vorn::GUILabel* label :
       {labObjName_, labObjInfoTitle_, labObjInfo_, labObjOwner_, labResTiCon_, labResHe3Con_, labResTiGain_,
        labResHe3Gain_, labResPopGain_, labResearch_, labResTiHave_, labResHe3Have_, labResPopHave_,
        labBuilding_, labShipBuilding_})
    SetText(label, u"");
  Show(planetInfo_, false);
  Show(myPlanetInfo_, false);
  Show(resPlanetInfo_, false);
  // The methods of this class pass null here, so the marker stays on the map and SetMarker can
  // simply move it to the new object.
  if (drawing) drawing->HideSelectionMarker();
  Vorn::GetEventManager().Post(u"SolarCtrlClear", u"", false);
}

// The old picture goes first, so an object without an icon leaves the field empty instead of
// showing the previous object's picture.
void FormSolarCtrl::ShowObjectImage(const std::u16string& folder, int32_t picture) {
  if (!objectImage_) return;
  objectImage_->RemoveAllSprites();
  // The icon is made one map cell wide and high. release() gives the sprite up to the scene
  // manager, and only the pointer that comes back from it is attached to the node.
  if (std::unique_ptr<Vorn::Sprite> icon =
          MakeIconSprite(folder, picture, SolarGraph::kCell, SolarGraph::kCell))
    if (Vorn::Sprite* s = Vorn::GetSceneManager().AddSprite(u"CtrlIconImg", icon.release()))
      objectImage_->AttachSprite(s);
}

// The marker starts 10 pixels left of and above the cell's position. With cells of 45 pixels,
// column 3 gives 3 * 45 - 10 = 125.
void FormSolarCtrl::SetMarker(SolarGraph* drawing, int32_t cx, int32_t cy) {
  if (drawing)
    drawing->ShowSelectionMarker(SolarGraph::CellPixel(cx) - 10, SolarGraph::CellPixel(cy) - 10, 0);
}

// Fills the panel in two stages: first the description that any planet has, with the stocks in a
// battle, then the gains, jobs and used area of the player's own planet. A planet of someone else
// leaves after the first stage. A null planet changes nothing.
void FormSolarCtrl::ShowPlanetInfo(SolarGraph* drawing, const PlanetRecord* planet, bool fromSolar,
                                   bool inBattle) {
  if (!planet) return;
  const PlanetRecord& p = *planet;
  ClientApp* app = GetApp();
  Game* game = GetGame();
  const int32_t playerId = app ? app->Player().playerId : 0;
  // Id 0 stands for "nobody" on both sides; without the second test an unowned planet would count
  // as the player's when no player is known. Since the id is 0 without an app, own also guarantees
  // that app is set, and the code after the early return relies on that.
  const bool own = p.ownerId == playerId && playerId != 0;

  // Must run before anything is filled in, since it empties the labels and hides the groups that
  // the last object used.
  Clear(nullptr);
  SetMarker(drawing, p.gridX, p.gridY);
  ShowObjectImage(u"\\Map\\Planet\\", p.picture);
  SetText(labObjName_, ExpandLngText(records::FieldText(p.name), false));
  SetColour(labObjName_, 255, 255, 0);

  if (p.ownerId == 0) {
    SetText(labObjOwner_, T(u"PLANET_INFOSTR"));
  } else {
    std::u16string owner =
        T(u"PLANET_LORDSTR") + u" " + ExpandLngText(records::FieldText(p.ownerName), false);
    // These stay at -1 when there is no army tag, and then no part of the owner text is
    // recoloured.
    int32_t first = -1, end = -1;
    if (game && app) {
      // The player's own army is in the player record; for another owner the session is asked by
      // owner id. Only a result above 0 counts as an army.
      const int32_t armyId = p.ownerId == playerId ? app->Player().armyId : game->FetchCached209(p.ownerId);
      if (armyId > 0) {
        const ArmyRecord& army = game->FetchCached208(armyId);
        // The tag's range is measured while the text grows, because names vary in length. "Lord:
        // Owner 8" has 13 characters, so a tag " [AB]" runs from 13 to 18.
        first = int32_t(owner.size());
        owner += u" [" + records::FieldText(army.abbreviation) + u"]";
        end = int32_t(owner.size());
      }
    }
    SetText(labObjOwner_, owner);
    if (labObjOwner_ && first >= 0) labObjOwner_->SetGlyphColor(first, end, 181, 176, 228);
  }
  const bool tradeOffered = game && game->Round().planetTrade != 0;
  if (fromSolar && !inBattle) Show(planetDeal_, tradeOffered);

  SetText(labObjInfoTitle_, T(u"PLANET_ACREAGE") + u"\n" + T(u"PLANET_ENVIRON") + u"\n");
  // The lines stand beside the two titles above, so both texts need the same order and line
  // breaks. For an own planet the first line is later replaced by used and total area.
  SetText(labObjInfo_, Num(p.acreage) + u"\n" + Num(p.environment) + u"%\n");
  Show(planetInfo_, true);
  SetText(labResTiCon_, Num(p.titaniumConcentration) + u"%");
  SetText(labResHe3Con_, Num(p.heliumConcentration) + u"%");

  auto showStocks = [&] {
    Show(resPlanetInfo_, true);
    SetText(labResTiHave_, T(u"RESOURCE_TIORG") + Vorn::FormatThousands(p.titaniumStock));
    SetText(labResHe3Have_, T(u"RESOURCE_HELI3") + Vorn::FormatThousands(p.heliumStock));
    SetText(labResPopHave_, T(u"RESOURCE_POPUL") + Vorn::FormatThousands(p.population));
  };
  if (inBattle) showStocks();

  // The panel may still be ticking for an own planet shown before; Unregister stops that, so the
  // old job times are no longer read.
  if (!own) {
    Unregister();
    Show(panel_, true);
    return;
  }
  // The player's own planet.
  const PlayerRecord& player = app->Player();
  // One tick a second is enough, as ProgressPercent counts whole seconds only.
  Vorn::GetPulseManager().Add(this);
  SetInterval(1.0f);
  if (p.highlight) SetColour(labObjName_, 0, 255, 0);
  Show(myPlanetInfo_, true);
  Show(resPlanetInfo_, true);

  // Only the displayed number changes, not the record. With a gain of 101, state 1 shows 50 (the
  // division drops the half), state 2 shows 0 and other states show 101.
  auto shownGain = [&](int32_t gain) {
    if (player.outputState == 1) return gain / 2;
    if (player.outputState == 2) return 0;
    return gain;
  };
  if (labResTiGain_) labResTiGain_->SetTextInt(shownGain(p.titaniumGain));
  if (labResHe3Gain_) labResHe3Gain_->SetTextInt(shownGain(p.heliumGain));
  if (labResPopGain_) labResPopGain_->SetTextInt(shownGain(p.populationGain));
  // The planet's own research stands before the slash, the player's research income after it, as
  // in "3/40".
  SetText(labResearch_, Num(p.researchOutput) + u"/" + Num(player.researchIncome));
  showStocks();

  // The running construction: a new building, or the next level of a slot's building.
  const records::RecordTable<BuildingRecord>& types = app->Tables().buildingTypes;
  auto typeName = [&](int32_t id) {
    const BuildingRecord* b = types.Find(id);
    return b ? ExpandLngText(records::FieldText(b->name), false) : std::u16string();
  };
  // The first queue entry is the running job. A positive entry is the type id of a new building, a
  // negative one is the complement of the slot being upgraded, and 0 means idle.
  const int32_t q = p.constructionQueue[0];
  bool constructing = false;
  if (fromSolar && q > 0) {
    SetText(labBuilding_, typeName(q));
    constructing = true;
  } else if (fromSolar && q < 0) {
    // The complement turns -1 into slot 0 and -3 into slot 2. Unlike a negation it cannot
    // overflow: INT32_MIN becomes INT32_MAX, which the limit of 100 rejects before the array is
    // read.
    const int32_t slot = ~q;
    if (slot < 100 && p.buildings[slot] != 0) {
      const BuildingRecord* b = types.Find(p.buildings[slot]);
      // The slot holds the present level, so the label takes the name of the type it turns into:
      // "Mine" with next level "Big mine" shows "Big mine".
      SetText(labBuilding_, typeName(b ? b->nextLevelId : 0));
      constructing = true;
    }
  } else {
    // Also reached outside the star-system screen, whatever the queue holds.
    SetText(labBuilding_, T(u"BUILD_UI_TNONE"));
  }
  if (constructing) {
    constructionStart_ = p.constructionStarts[0].ToTimeValue();
    constructionEnd_ = ACE_Time_Value(static_cast<time_t>(p.constructionFinish));
  } else {
    // An upgrade of an empty slot names nothing; the label stays empty, and neither the bar
    // nor its times may stay from the planet shown before.
    constructionEnd_ = ACE_Time_Value::zero;
  }
  Show(buildingProgress_, constructing);

  SetText(labShipBuildingTitle_, FindPlanetDockyard(p) < 0 ? T(u"PLANET_HNTDOCK") : T(u"PLANET_SHIPING"));
  if (!fromSolar) {
    for (Vorn::SceneNode* b :
         {shipBuilding_, building_, finishAllBuilding_, planetDeal_, planetMgr_, planetCollect_})
      Show(b, false);
  } else {
    // The star-system screen offers trade only while the round allows it.
    Show(planetDeal_, tradeOffered);
    Show(planetCollect_, true);
  }

  const int32_t design = p.productionQueue[0].designId;
  // The session is needed because the design's name comes from it; the job is shown on the
  // star-system screen only.
  const bool producing = design >= 1 && fromSolar && game;
  if (producing) {
    const ShipDesign& d = game->Designs().Get(design);
    SetText(labShipBuilding_, Num(p.productionQueue[0].count) + u" " + T(u"SHIPB_NUMBERSP") + u" " +
                                  ExpandLngText(records::FieldText(d.name), false));
    productionStart_ = p.productionStarts[0].ToTimeValue();
    productionEnd_ = ACE_Time_Value(static_cast<time_t>(p.productionFinish));
  } else {
    SetText(labShipBuilding_, T(u"BUILD_UI_TNONE"));
    // Without this, OnTick would go on moving the bar by the production of the planet shown
    // before.
    productionEnd_ = ACE_Time_Value::zero;
  }
  Show(shipProgress_, producing);

  // Buildings are counted up to the first empty slot. Each new building in the queue then adds
  // one, while an upgrade adds nothing because its slot is already counted. Three buildings with
  // the queue 5, 7 use 5; with -3, 7 they use 4.
  int32_t used = 0;
  while (used < 100 && p.buildings[used] != 0) ++used;
  for (int32_t entry : p.constructionQueue) used += entry > 0;
  SetText(labObjInfo_, Num(used) + u"/" + Num(p.acreage) + u"\n" + Num(p.environment) + u"%\n");
  Show(panel_, true);
}

// Microseconds are ignored: from 1000 to 1100, a time of 1050.999999 gives 50. A time before the
// start gives a negative value, such as -100 at 900.
int32_t FormSolarCtrl::ProgressPercent(const ACE_Time_Value& start, const ACE_Time_Value& end,
                                       const ACE_Time_Value& now) {
  const int64_t whole = int64_t(end.sec()) - int64_t(start.sec());
  if (whole == 0) return 0;
  const double percent = double(int64_t(now.sec()) - int64_t(start.sec())) / double(whole) * 100.0;
  // Converting a double outside the int32 range is undefined, so the lower bound is needed even
  // though small values are let through.
  return int32_t(std::clamp(percent, double(std::numeric_limits<int32_t>::min()), 100.0));
}

// The value is worked out from the clock and not from the elapsed time, so late or skipped ticks
// add no error. A finished job stays at 100.
void FormSolarCtrl::OnTick(float) {
  const ACE_Time_Value now = Now();
  if (constructionEnd_ > ACE_Time_Value::zero && buildingProgress_)
    buildingProgress_->SetValue(ProgressPercent(constructionStart_, constructionEnd_, now));
  if (productionEnd_ > ACE_Time_Value::zero && shipProgress_)
    shipProgress_->SetValue(ProgressPercent(productionStart_, productionEnd_, now));
}

void FormSolarCtrl::ShowSunInfo(SolarGraph* drawing, const SunRecord* sun,
                                const std::vector<PlanetRecord>* planets) {
  if (!sun) return;
  Clear(nullptr);
  SetMarker(drawing, sun->gridX, sun->gridY);
  ShowObjectImage(u"\\Map\\Sun\\", sun->picture);
  SetText(labObjName_, records::FieldText(sun->name));
  SetColour(labObjName_, 255, 255, 0);
  // The record carries a key into the language table, not the text itself.
  std::u16string text =
      Vorn::GetLanguageTable().GetText(Vorn::NarrowToWide(records::FieldText(sun->descriptionKey)));
  ClientApp* app = GetApp();
  if (planets && app) {
    const int32_t playerId = app->Player().playerId;
    // The sums are 64 bits wide, as the gains of many planets together may pass the 32-bit range.
    int64_t ti = 0, he = 0, po = 0, research = 0;
    for (const PlanetRecord& p : *planets) {
      // Id 0 must not match, or unowned planets would be added up for a player who is not known.
      if (p.ownerId != playerId || playerId == 0) continue;
      ti += p.titaniumGain, he += p.heliumGain, po += p.populationGain, research += p.researchOutput;
    }
    // One positive sum is enough to show the whole block, so the others may read 0.
    if (ti > 0 || he > 0 || po > 0 || research > 0)
      text += u"\n\n" + T(u"PLANET_SOLARES") + u"\n" + T(u"RESOURCE_TIORG") + Vorn::FormatThousands64(ti) +
              u"\n" + T(u"RESOURCE_HELI3") + Vorn::FormatThousands64(he) + u"\n" + T(u"RESOURCE_POPUL") +
              Vorn::FormatThousands64(po) + u"\n\n" + T(u"PLANET_SOLARSE") + u"\n" +
              Vorn::FormatThousands64(research);
  }
  SetText(labObjInfoTitle_, text);
  Show(panel_, true);
}

void FormSolarCtrl::ShowWarpGateInfo(SolarGraph* drawing, const WarpGateRecord* gate, bool newbieSystem) {
  if (!gate) return;
  Clear(nullptr);
  ShowObjectImage(u"\\Map\\Warp\\", gate->picture);
  SetMarker(drawing, gate->gridX, gate->gridY);
  SetColour(labObjName_, 255, 255, 0);
  const std::u16string name = records::FieldText(gate->name);
  if (newbieSystem) {
    SetText(labObjName_, ExpandLngText(name, false));
    // The gate's wait ends 2400 s after its time (a time beyond the range waits forever).
    const int64_t start = gate->coolDownStart.seconds;
    // Adding 2400 to a time near INT64_MAX would overflow, so the sum stops at the maximum and the
    // gate stays closed.
    const int64_t opens =
        start > INT64_MAX - kNewbieGateWaitSeconds ? INT64_MAX : start + kNewbieGateWaitSeconds;
    // Brought into the range of a real microsecond part, because the comparison below relies on
    // it.
    const int64_t opensUs = std::clamp<int64_t>(gate->coolDownStart.microseconds, 0, 999999);
    const plat::TimeOfDay now = plat::clock().timeOfDay();
    if (now.sec < opens || (now.sec == opens && now.usec < opensUs)) {
      // Rounds down to whole seconds. If the gate opens at 100.2 and it is now 98.5, 1.7 s remain:
      // 100 - 98 - 1 = 1. The condition above keeps the result from going below 0.
      const int64_t remaining = opens - now.sec - (now.usec > opensUs ? 1 : 0);
      SetText(labObjInfoTitle_,
              T(u"WARP_NEWBIEINF") + u"\n\n" + T(u"FLEET_NEWBIECD") + Vorn::FormatDuration(remaining));
    } else {
      SetText(labObjInfoTitle_, T(u"WARP_NEWBIEINF"));
    }
  } else {
    SetText(labObjName_, T(u"WARP_TARPREFIX") + u" " + name);
    SetText(labObjInfoTitle_, T(u"WARP_TARGETINF") + u" " + name + u".");
  }
  Show(panel_, true);
}

// The name label stays empty after Clear, because a treasure is described by its text alone.
void FormSolarCtrl::ShowTreasureInfo(SolarGraph* drawing, const TreasureRecord* treasure) {
  if (!treasure) return;
  Clear(nullptr);
  ShowObjectImage(u"\\Map\\Treasure\\", treasure->picture);
  SetMarker(drawing, treasure->gridX, treasure->gridY);
  SetText(labObjInfoTitle_,
          Vorn::GetLanguageTable().GetText(Vorn::NarrowToWide(records::FieldText(treasure->descriptionKey))));
  Show(panel_, true);
}

// Does not turn the panel on and does not move the marker; the text stays until the next object is
// shown.
void FormSolarCtrl::ShowWaitText(const std::u16string& text) {
  Clear(nullptr);
  SetText(labObjInfoTitle_, text);
}
