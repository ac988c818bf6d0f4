// The catalogues' entries, texts and requirement lines, and the shared window placement.
#include "client/cvn/game/fleet/Catalogues.h"

#include <algorithm>
#include <map>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

using Vorn::IntToWString;

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

}  // namespace

std::vector<const HullRecord*> ListedHulls(const records::DataTables& tables) {
  std::vector<const HullRecord*> hulls;
  for (const auto& [id, hull] : tables.hulls.All())
    if (records::FieldText(hull.name) != u"HIDE") hulls.push_back(&hull);
  // The first pair's level is read even when its technology id ends the list: a hull
  // without requirements has zeros there.
  std::stable_sort(hulls.begin(), hulls.end(), [](const HullRecord* a, const HullRecord* b) {
    return a->requirements[0].level < b->requirements[0].level;
  });
  return hulls;
}

std::vector<const ComponentRecord*> ListedComponents(const records::DataTables& tables) {
  std::vector<const ComponentRecord*> components;
  for (const auto& [id, component] : tables.components.All())
    if (records::FieldText(component.descriptionKey) != u"HIDE") components.push_back(&component);
  return components;
}

HullTexts HullDetailTexts(const HullRecord& hull, const RoundRecord& round) {
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  HullTexts t;
  t.info = Text(u"SHIP_SHIELDSTR") + colon + u"\n" + Text(u"SHIP_HEALTHPOI") + colon + u"\n" +
           Text(u"SHIP_COMP_LOAD") + colon + u"\n" + Text(u"SHIP_ATTACKPOW") + colon + u"\n" +
           Text(u"SHIP_DEFENSEPO") + colon;
  t.info2 = IntToWString(hull.shield) + u"\n" + IntToWString(hull.health) + u"\n" +
            IntToWString(hull.weightCapacity) + u"\n" + IntToWString(hull.attackPercent) + u"%\n" +
            IntToWString(hull.defencePercent) + u"%\n";
  t.infoB = Text(u"SHIP_SHIPMENTS") + colon + u"\n" + Text(u"SHIP_MOVENETPO") + colon + u"\n" +
            Text(u"SHIP_WARPSOEED") + colon + u"\n" + Text(u"SHIP_WARPSUPPL") + colon + u"\n";
  t.infoB2 = IntToWString(hull.cargo) + u"\n" + IntToWString(hull.movement) + u"\n" +
             FormatGameTimeLeft(hull.warpTimeModifier, round) + u"\n" + IntToWString(hull.warpSupply) +
             u" + " + IntToWString(hull.warpSupplyPerHop) + u" " + Text(u"FLEET_AC_HELIU");
  return t;
}

std::u16string ComponentDetailText(const ComponentRecord& component) {
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  return ShipAttributeText(component) + u"\n\n" + Text(u"COMP_USEWEIGHT") + colon +
         IntToWString(component.weight) + u"\n" + Text(u"COMP_USESUPPLY") + colon +
         IntToWString(component.supplyUse) + u"\n";
}

// ---- Requirements -----------------------------------------------------------------------------

namespace {

// Stand-in for the economy's requirement collection until it is there: the same lines
// and results, against the player's own and the nation's levels.
struct Collected {
  std::map<int32_t, int32_t> levels;
  std::vector<std::pair<int32_t, RequirementRow>> lines;  // technology id, line
};

std::u16string TechLine(int32_t techId, int32_t level, bool infinite) {
  const TechRecord* tech = GetApp()->Tables().research.Find(techId);
  const std::u16string name = tech ? records::FieldText(tech->name) : std::u16string();
  return name + u" Lv " + (infinite ? std::u16string(u"\u221E") : IntToWString(level));
}

TechLevels CurrentTechLevels() {
  Game* game = GetGame();
  const PlayerRecord& player = GetApp()->Player();
  return TechLevels{player, game && player.nationId > 0 ? &game->OwnNation() : nullptr};
}

bool Met(const TechLevels& levels, const TechRequirement& r) {
  return levels.Own(r.techId) >= r.level || levels.OfNation(r.techId) >= r.level;
}

bool CheckAll(const TechRequirement (&list)[20], Collected& into) {
  const TechLevels levels = CurrentTechLevels();
  bool result = true;
  for (const TechRequirement& r : list) {
    if (r.techId == 0) break;
    auto known = into.levels.find(r.techId);
    if (known != into.levels.end()) {
      if (known->second >= r.level) continue;
      std::erase_if(into.lines, [&](const auto& line) { return line.first == r.techId; });
    }
    const bool unmet = !Met(levels, r);
    if (unmet) result = false;
    into.levels[r.techId] = r.level;
    into.lines.push_back({r.techId, {TechLine(r.techId, r.level, uint32_t(r.level) >= 50), unmet}});
  }
  return result;
}

bool CheckAny(const TechRequirement (&list)[20], Collected& into) {
  if (list[0].techId == 0) return true;
  const TechLevels levels = CurrentTechLevels();
  into.lines.push_back({0, {Text(u"BUILD_UI_REQOR"), false}});
  bool result = false;
  for (const TechRequirement& r : list) {
    if (r.techId == 0) break;
    const bool met = Met(levels, r);
    if (met) result = true;
    into.lines.push_back({0, {TechLine(r.techId, r.level, false), !met}});
  }
  return result;
}

}  // namespace

namespace {

EntryRequirements Check(const TechRequirement (&allOf)[20], const TechRequirement (*anyOf)[20]) {
  EntryRequirements out;
  Collected collected;
  out.allMet = CheckAll(allOf, collected);
  if (anyOf) out.anyMet = CheckAny(*anyOf, collected);
  for (auto& [tech, line] : collected.lines) out.lines.push_back(std::move(line));
  return out;
}

}  // namespace

EntryRequirements CheckEntryRequirements(const TechRequirement (&allOf)[20]) {
  return Check(allOf, nullptr);
}

EntryRequirements CheckEntryRequirements(const TechRequirement (&allOf)[20],
                                         const TechRequirement (&anyOf)[20]) {
  return Check(allOf, &anyOf);
}

void FillRequirementList(Vorn::GUIList* list, const EntryRequirements& requirements) {
  list->Clear();
  for (const RequirementRow& line : requirements.lines) {
    const int32_t i = list->GetItemCount();
    Vorn::SceneNode* row = list->AddItem(line.text);
    if (!row || !line.unmet) continue;
    if (auto* label = dynamic_cast<Vorn::GUILabel*>(RowNode(list, row, u"lab", i)))
      label->SetColor(255, 0, 0);
  }
}

Vorn::SceneNode* RowNode(Vorn::GUIList* list, Vorn::SceneNode* row, std::u16string_view part, int32_t n) {
  return FindNodeBelow(row, list->GetName() + u" " + std::u16string(part) + IntToWString(n));
}

Vorn::SceneNode* AddCostRow(Vorn::GUIList* list, Vorn::EventBase* listener, const std::u16string& text,
                            const std::u16string& sheets, int32_t picture, int32_t w, int32_t h,
                            const int32_t (&costs)[3], int32_t id) {
  std::u16string file;
  plat::gfx::Rect cell{};
  GetIconCell(sheets, picture, w, h, file, cell);
  const Vorn::ItemRect rect{cell.left, cell.top, cell.right, cell.bottom};
  const int32_t n = list->GetItemCount();
  Vorn::SceneNode* row = list->AddItem(text, file, &rect);
  if (!row) return nullptr;
  const std::u16string number = IntToWString(n), item = list->GetName() + u" item" + number;
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"Select " + item, listener);
  events.Register(item + u" MSWheel Up", listener);
  events.Register(item + u" MSWheel Down", listener);
  const char16_t* const parts[] = {u"labti", u"labhe", u"labpop"};
  for (int i = 0; i < 3; ++i)
    if (auto* label = dynamic_cast<Vorn::GUILabel*>(RowNode(list, row, parts[i], n)))
      label->SetText(Vorn::FormatThousands(costs[i]));
  list->SetItemData(n, IntToWString(id));
  return row;
}

void PlaceInFreeArea(Vorn::SceneNode* back, Vorn::SceneNode* window) {
  const DisplayState& display = GetDisplayState();
  const int32_t w = display.width - 218 - back->GetX(), h = display.height - 51;
  window->SetPositionInt(w / 2 - int32_t(window->GetWidth()) / 2, h / 2 - int32_t(window->GetHeight()) / 2,
                         0);
  if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back)) plane->SetImageSize(0, w, h);
}
