// The rules of ship designs.
#include "client/cvn/game/fleet/DesignRules.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

using Vorn::IntToWString;

// One zeroed record for each record type, made on first use and kept until the program ends, so
// the lookups below can return it by reference.
template <class R>
const R& ZeroRecord() {
  static const R zero = [] {
    R r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
  }();
  return zero;
}

// Needs the application to exist, and so do the short forms that read their tables here.
const records::DataTables& AppTables() {
  return GetApp()->Tables();
}

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// The entries in use: those before the first empty one.
int32_t UsedEntries(const ShipDesign& design) {
  // The count stops at the first gap: ids 5, 0, 7 give 1. The functions that change a design
  // therefore keep its used entries together at the front.
  int32_t n = 0;
  while (n < kDesignComponentSlots && design.components[n].componentId != 0) ++n;
  return n;
}

// value + perUnit x count as the server's 32-bit arithmetic gives it: wrapping, computed
// unsigned so that a hostile table cannot make it undefined.
int32_t AddUnits(int32_t value, int32_t perUnit, int32_t count) {
  // 2147483647 plus one unit of 1 gives -2147483648. Negative amounts work through the same
  // arithmetic: 100 with three units of -5 gives 85.
  return int32_t(uint32_t(value) + uint32_t(perUnit) * uint32_t(count));
}

// Without the application or its interface root there is nowhere to show the box, and the notice
// is dropped.
void ShowNotice(const std::u16string& text) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

// An id outside the array, negative or too large, reads as level 0 and no memory beyond the array
// is touched.
int32_t LevelIn(const int8_t* levels, size_t count, int32_t techId) {
  if (techId < 0 || size_t(techId) >= count) return 0;
  return levels[techId];
}

}  // namespace

// An unknown hull reads as all zeros, which lets the callers calculate without testing for null.
// The reference points into the table or to the lasting zero record.
const HullRecord& HullOf(const records::DataTables& tables, int32_t id) {
  const HullRecord* hull = tables.hulls.Find(id);
  return hull ? *hull : ZeroRecord<HullRecord>();
}

// An unknown component weighs nothing, costs nothing and changes no value, yet its entry still
// takes up a slot in the design.
const ComponentRecord& ComponentOf(const records::DataTables& tables, int32_t id) {
  const ComponentRecord* component = tables.components.Find(id);
  return component ? *component : ZeroRecord<ComponentRecord>();
}

// ---- Statistics ---------------------------------------------------------------------------

void CalcDesignStats(ShipDesign& design, DesignStats& out) {
  CalcDesignStats(design, out, AppTables());
}

void CalcDesignStats(ShipDesign& design, DesignStats& out, const records::DataTables& tables) {
  const HullRecord& hull = HullOf(tables, int32_t(design.hullId));
  // The sums start from the hull's own values, and each component then adds its amount times its
  // count: movement 100 with two units of +15 gives 130.
  out = hull;
  const int32_t used = UsedEntries(design);
  for (int32_t i = 0; i < used; ++i) {
    const ComponentRecord& c = ComponentOf(tables, int32_t(design.components[i].componentId));
    const int32_t n = design.components[i].count;
    out.movement = AddUnits(out.movement, c.movementDelta, n);
    out.warpTimeModifier = AddUnits(out.warpTimeModifier, c.warpTimeDelta, n);
    out.warpSupply = AddUnits(out.warpSupply, c.warpSupplyDelta, n);
    out.warpSupplyPerHop = AddUnits(out.warpSupplyPerHop, c.warpSupplyPerHopDelta, n);
    out.health = AddUnits(out.health, c.healthDelta, n);
    out.shield = AddUnits(out.shield, c.shieldDelta, n);
    out.attackPercent = AddUnits(out.attackPercent, c.attackPercentDelta, n);
    out.defencePercent = AddUnits(out.defencePercent, c.defencePercentDelta, n);
    out.titaniumCost = AddUnits(out.titaniumCost, c.titaniumCost, n);
    out.heliumCost = AddUnits(out.heliumCost, c.heliumCost, n);
    out.populationCost = AddUnits(out.populationCost, c.populationCost, n);
    out.buildSeconds = AddUnits(out.buildSeconds, c.buildSeconds, n);
    out.cargo = AddUnits(out.cargo, c.cargoDelta, n);
  }
  // The totals are the statistics' costs, never clamped.
  design.titaniumCost = out.titaniumCost;
  design.heliumCost = out.heliumCost;
  design.populationCost = out.populationCost;
  design.buildSeconds = out.buildSeconds;
  // The floor is half of the hull's own health, not of the total, rounded down: a hull of 101
  // keeps at least 50 whatever its components take away.
  const int32_t halfHealth = hull.health / 2;
  if (out.health < halfHealth) out.health = halfHealth;
  if (out.warpTimeModifier < kMinWarpBonus) out.warpTimeModifier = kMinWarpBonus;
  // The limits apply after the whole sum, so the order of the components does not matter. Supply
  // 10 with -15 and then +8 ends at 3; limiting at each step would give 8.
  if (out.warpSupply < 0) out.warpSupply = 0;
  if (out.warpSupplyPerHop < 0) out.warpSupplyPerHop = 0;
}

void WriteDesignStatsText(Vorn::GUILabel* names, Vorn::GUILabel* values, const DesignStats& stats) {
  // The keys stand in the same order as the values appended further down. The two labels match
  // line by line, so a change to one list must be made in the other.
  static const char16_t* const kKeys[] = {u"SHIP_SHIELDSTR", u"SHIP_HEALTHPOI", u"SHIP_MOVENETPO",
                                          u"SHIP_SHIPMENTS", u"SHIP_WARPSOEED", u"SHIP_WARPSUPPL",
                                          u"SHIP_ATTACKPOW", u"SHIP_DEFENSEPO", u"BUILD_UI_NTIME"};
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  std::u16string nameText;
  for (const char16_t* key : kKeys) {
    if (!nameText.empty()) nameText += u'\n';
    nameText += Text(key) + colon;
  }
  std::u16string valueText;
  valueText += IntToWString(stats.shield) + u"\n";
  valueText += IntToWString(stats.health) + u"\n";
  valueText += IntToWString(stats.movement) + u"\n";
  valueText += IntToWString(stats.cargo) + u"\n";
  valueText += FormatGameTimeLeft(stats.warpTimeModifier) + u"\n";
  valueText += IntToWString(stats.warpSupply) + u" + " + IntToWString(stats.warpSupplyPerHop) + u" " +
               Text(u"FLEET_AC_HELIU") + u"\n";
  // The attack and defence values with their "%", for colouring.
  const int32_t attackStart = int32_t(valueText.size());
  valueText += IntToWString(stats.attackPercent) + u"%";
  // The end is taken after the "%" and before the line break, so -20 marks the four characters of
  // "-20%".
  const int32_t attackEnd = int32_t(valueText.size());
  valueText += u"\n";
  const int32_t defenceStart = int32_t(valueText.size());
  valueText += IntToWString(stats.defencePercent) + u"%";
  const int32_t defenceEnd = int32_t(valueText.size());
  valueText += u"\n";
  valueText += FormatTimeLeft(stats.buildSeconds) + u"\n";
  if (names) names->SetText(nameText);
  // Either label may be null. Without the value label there is also nothing to colour.
  if (!values) return;
  values->SetText(valueText);
  // The offsets count characters of the text just set, so the colouring has to follow SetText.
  if (stats.attackPercent < 0) values->SetGlyphColor(attackStart, attackEnd, 255, 0, 0);
  if (stats.defencePercent < 0) values->SetGlyphColor(defenceStart, defenceEnd, 255, 0, 0);
}

// ---- Components -----------------------------------------------------------------------------

int32_t UsedComponentLoad(const ShipDesign& design) {
  return UsedComponentLoad(design, AppTables());
}

int32_t UsedComponentLoad(const ShipDesign& design, const records::DataTables& tables) {
  // The sum is unsigned so that extreme counts or weights wrap round instead of overflowing. Three
  // units of weight 20 and two of 15 give 90.
  uint32_t load = 0;
  const int32_t used = UsedEntries(design);
  for (int32_t i = 0; i < used; ++i)
    load += uint32_t(design.components[i].count) *
            uint32_t(ComponentOf(tables, int32_t(design.components[i].componentId)).weight);
  return int32_t(load);
}

std::u16string ComponentLimitText(const ComponentRecord& component) {
  std::u16string text = Text(u"NWDE_WN_COMPLI");
  // The number goes in before the name, so a name that happens to contain "%number" is shown
  // unchanged.
  Vorn::ReplaceString(text, u"%number", IntToWString(component.typeLimit), 0);
  Vorn::ReplaceString(text, u"%name", ExpandLngText(records::FieldText(component.name), false), 0);
  return text;
}

InstallResult AddComponentUnit(ShipDesign& design, uint32_t componentId, const records::DataTables& tables) {
  const ComponentRecord& c = ComponentOf(tables, int32_t(componentId));
  // A limit of 0 or less means none. A positive one counts all components with the same function
  // text, not just those with this id.
  if (c.typeLimit > 0) {
    const std::u16string function = records::FieldText(c.typeText);
    // Starts at 1 for the unit about to be added: under a limit of 3, two fitted units give 3 and
    // pass, three give 4 and are refused. The 64-bit sum has room for counts near the 32-bit
    // maximum.
    int64_t units = 1;
    for (const ShipDesign::Part& entry : design.components) {
      // Empty entries are passed over rather than ending the scan, so units behind a gap count
      // towards the limit too.
      if (entry.componentId == 0) continue;
      if (records::FieldText(ComponentOf(tables, int32_t(entry.componentId)).typeText) != function) continue;
      units += entry.count;
      if (units > c.typeLimit) return InstallResult::kOverLimit;
    }
  }
  // Used entries stand before the empty ones, so a component already fitted is found before a free
  // slot and gets a higher count instead of a second entry. A new one goes into the first free
  // slot, which leaves no gap.
  for (ShipDesign::Part& entry : design.components) {
    if (entry.componentId == componentId) {
      if (entry.count == INT32_MAX) return InstallResult::kNoRoom;  // a count that cannot grow
      ++entry.count;
      return InstallResult::kInstalled;
    }
    if (entry.componentId == 0) {
      entry = {componentId, 1};
      return InstallResult::kInstalled;
    }
  }
  // Reached when all slots hold other components; the design is unchanged then.
  return InstallResult::kNoRoom;
}

void InstallComponent(ShipDesign& design, uint32_t componentId) {
  const records::DataTables& tables = AppTables();
  // Only the limit produces a notice. When there is no room, the design stays as it was and
  // nothing is shown.
  if (AddComponentUnit(design, componentId, tables) == InstallResult::kOverLimit)
    ShowNotice(ComponentLimitText(ComponentOf(tables, int32_t(componentId))));
}

void RemoveComponent(ShipDesign& design, uint32_t componentId) {
  const int32_t used = UsedEntries(design);
  for (int32_t i = 0; i < used; ++i) {
    ShipDesign::Part& entry = design.components[i];
    if (entry.componentId != componentId) continue;
    // Takes away one unit at a time; the entry itself goes with its last unit. An id the design
    // does not hold changes nothing.
    if (entry.count > 1) {
      --entry.count;
      return;
    }
    // Closes the gap, because UsedEntries would otherwise stop there and lose the rest: 5, 7, 9
    // without 7 becomes 5, 9, 9, and clearing the last used entry leaves 5, 9, 0.
    for (int32_t j = i; j + 1 < used; ++j) design.components[j] = design.components[j + 1];
    design.components[used - 1] = {0, 0};
    return;
  }
}

// Keeps the leading entries that fit together and returns how many there are. The first one over
// the capacity goes with everything after it, even if a later one would fit. With capacity 100 and
// loads of 60, 50 and 10, the sum reaches 110 at index 1 and one entry remains. A load equal to
// the capacity is kept.
int32_t CutDesignToCapacity(ShipDesign& design, int32_t capacity, const records::DataTables& tables) {
  int64_t load = 0;
  const int32_t used = UsedEntries(design);
  for (int32_t i = 0; i < used; ++i) {
    const ShipDesign::Part& entry = design.components[i];
    // Hostile counts and weights: the sum stops at the ends of its range.
    const int64_t part = int64_t(entry.count) * ComponentOf(tables, int32_t(entry.componentId)).weight;
    // On overflow the builtin stores the wrapped sum, which could pass for a small load. The sign
    // of the added part tells which end of the range to put in its place.
    if (__builtin_add_overflow(load, part, &load))
      load = part < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (load > capacity) {
      // Clears up to the last slot, not just the used ones, so no old entry remains behind the
      // cut.
      for (int32_t j = i; j < kDesignComponentSlots; ++j) design.components[j] = {0, 0};
      return i;
    }
  }
  return used;
}

void FillShipCompList(Vorn::GUIList* list, ShipDesign& design, Vorn::EventBase* listener, int32_t capacity) {
  FillShipCompList(list, design, listener, capacity, AppTables());
}

void FillShipCompList(Vorn::GUIList* list, ShipDesign& design, Vorn::EventBase* listener, int32_t capacity,
                      const records::DataTables& tables) {
  if (!list) return;
  list->Clear();
  // The cut changes the caller's design: filling the list with a smaller capacity removes
  // components for good, and the rows show what is left.
  const int32_t kept = CutDesignToCapacity(design, capacity, tables);
  const std::u16string listName = list->GetName();
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (int32_t i = 0; i < kept; ++i) {
    const ShipDesign::Part& entry = design.components[i];
    const ComponentRecord& c = ComponentOf(tables, int32_t(entry.componentId));
    std::u16string file;
    plat::gfx::Rect cell{};
    GetIconCell(u"\\Pic\\Comp\\", c.iconCell, 32, 32, file, cell);
    const Vorn::ItemRect rect{cell.left, cell.top, cell.right, cell.bottom};
    // Read before the row is added, as the number the new row will have. It can fall behind i when
    // an earlier entry got no row.
    const int32_t n = list->GetItemCount();
    Vorn::SceneNode* row = list->AddItem(records::FieldText(c.name), file, &rect);
    if (!row) continue;
    const std::u16string number = IntToWString(n);
    if (auto* count = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(row, listName + u" labnumber" + number)))
      count->SetText(IntToWString(entry.count));
    // Stores the component's id with the row, since a row number says nothing about which
    // component it shows.
    list->SetItemData(n, IntToWString(int32_t(entry.componentId)));
    // Without a listener the list is for display only and its rows get no subscriptions.
    if (!listener) continue;
    // Row 2 of a list named "parts" gives "parts item2", to which the mouse events add their
    // endings, such as "parts item2 LB Down".
    const std::u16string item = listName + u" item" + number;
    events.Register(u"Select ShipCompList item" + number, listener);
    for (const char16_t* suffix : {u" MSWheel Up", u" MSWheel Down", u" LB DClick", u" LB Down"})
      events.Register(item + suffix, listener);
  }
}

std::u16string ComponentSpaceText(int32_t left) {
  std::u16string text = Text(u"NWDE_UI_COMPIN");
  Vorn::ReplaceString(text, u"%left", IntToWString(left), 0);
  return text;
}

// ---- Availability ---------------------------------------------------------------------------

int32_t TechLevels::Own(int32_t techId) const {
  // The bound is taken from the array itself, so it follows when the record's array changes its
  // length.
  return LevelIn(player.techLevels, std::size(player.techLevels), techId);
}

int32_t TechLevels::OfNation(int32_t techId) const {
  // Without a nation the level is 0, and a requirement above 0 can be met by the player's own
  // level alone.
  return nation ? LevelIn(nation->techLevels, std::size(nation->techLevels), techId) : 0;
}

namespace {

// Needs the application. The nation is fetched only during a session and for a nation id above 0.
TechLevels CurrentLevels() {
  Game* game = GetGame();
  const PlayerRecord& player = GetApp()->Player();
  const NationRecord* nation = game && player.nationId > 0 ? &game->OwnNation() : nullptr;
  return TechLevels{player, nation};
}

}  // namespace

bool TechRequirementsMet(const TechRequirement (&list)[20]) {
  return TechRequirementsMet(list, CurrentLevels());
}

// Each requirement may be met from a different side: with own level 3 in one technology and nation
// level 5 in another, a list asking for exactly these passes. The first unmet entry ends the
// check, since no lines are collected here.
bool TechRequirementsMet(const TechRequirement (&list)[20], const TechLevels& levels) {
  for (const TechRequirement& r : list) {
    if (r.techId == 0) break;
    if (levels.Own(r.techId) < r.level && levels.OfNation(r.techId) < r.level) return false;
  }
  return true;
}

bool AnyTechRequirementMet(const TechRequirement (&list)[20]) {
  return AnyTechRequirementMet(list, CurrentLevels());
}

bool AnyTechRequirementMet(const TechRequirement (&list)[20], const TechLevels& levels) {
  // An empty list sets no condition. Without this line the loop would end at once and the result
  // would be false.
  if (list[0].techId == 0) return true;
  for (const TechRequirement& r : list) {
    if (r.techId == 0) break;
    // An alternative is compared with the player's own level alone; the nation's level is not
    // read.
    if (levels.Own(r.techId) >= r.level) return true;
  }
  return false;
}

bool HullAvailable(const HullRecord& hull, const TechLevels& levels) {
  // Both lists have to pass. A hull with two empty lists is available to everyone.
  return TechRequirementsMet(hull.requirements, levels) &&
         AnyTechRequirementMet(hull.alternativeRequirements, levels);
}

int32_t FindDesignSlot(uint32_t designId) {
  return FindDesignSlot(designId, GetApp()->Player());
}

// Returns the first slot holding the id, or -1. With slots 4, 0, 9 the id 9 gives 2: an empty slot
// does not end the search.
int32_t FindDesignSlot(uint32_t designId, const PlayerRecord& player) {
  if (designId == 0) return -1;  // 0 marks an empty slot, never a design
  for (int32_t i = 0; i < kDesignSlots; ++i)
    if (player.designSlots[i] == designId) return i;
  return -1;
}
