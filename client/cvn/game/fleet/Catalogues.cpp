// The catalogues' entries, texts and requirement lines, and the shared window placement.
#include "client/cvn/game/fleet/Catalogues.h"

#include <algorithm>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/GameHelpers.h"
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
  // The pointers refer to records inside the table, so the list is good only while the table keeps
  // those records.
  std::vector<const HullRecord*> hulls;
  for (const auto& [id, hull] : tables.hulls.All())
    if (records::FieldText(hull.name) != u"HIDE") hulls.push_back(&hull);
  // The first pair's level is read even when its technology id ends the list: a hull
  // without requirements has zeros there.
  std::stable_sort(hulls.begin(), hulls.end(), [](const HullRecord* a, const HullRecord* b) {
    // A stable sort keeps hulls of equal level in the order they were collected: ids 1, 2 and 3
    // with levels 3, 0 and 3 come out as 2, 1, 3.
    return a->requirements[0].level < b->requirements[0].level;
  });
  return hulls;
}

// A hidden component is marked in its description key, not in its name as a hull is. Nothing is
// sorted here, so the table's own order stays.
std::vector<const ComponentRecord*> ListedComponents(const records::DataTables& tables) {
  std::vector<const ComponentRecord*> components;
  for (const auto& [id, component] : tables.components.All())
    if (records::FieldText(component.descriptionKey) != u"HIDE") components.push_back(&component);
  return components;
}

HullTexts HullDetailTexts(const HullRecord& hull, const RoundRecord& round) {
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  HullTexts t;
  // Names and values are separate texts that pair up line by line. A line added to or moved in one
  // needs the same change in the other, or the values stand beside the wrong names.
  t.info = Text(u"SHIP_SHIELDSTR") + colon + u"\n" + Text(u"SHIP_HEALTHPOI") + colon + u"\n" +
           Text(u"SHIP_COMP_LOAD") + colon + u"\n" + Text(u"SHIP_ATTACKPOW") + colon + u"\n" +
           Text(u"SHIP_DEFENSEPO") + colon;
  t.info2 = IntToWString(hull.shield) + u"\n" + IntToWString(hull.health) + u"\n" +
            IntToWString(hull.weightCapacity) + u"\n" + IntToWString(hull.attackPercent) + u"%\n" +
            IntToWString(hull.defencePercent) + u"%\n";
  t.infoB = Text(u"SHIP_SHIPMENTS") + colon + u"\n" + Text(u"SHIP_MOVENETPO") + colon + u"\n" +
            Text(u"SHIP_WARPSOEED") + colon + u"\n" + Text(u"SHIP_WARPSUPPL") + colon + u"\n";
  // The supply line joins the base and the amount per hop: 10 and 2 read "10 + 2", followed by the
  // language table's word.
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

// One fresh collection for the entry: the hull's two lists share it.
EntryRequirements Check(const TechRequirement (&allOf)[20], const TechRequirement (*anyOf)[20]) {
  EntryRequirements out;
  // The all-of list goes first so that its lines stand above the either-of header. A technology
  // listed twice in it keeps the line of its higher level.
  out.allMet = CheckTechRequirements(allOf, out.collected);
  // Without a second list anyMet keeps its default of true, so callers can test both flags for
  // either kind of entry.
  if (anyOf) out.anyMet = CheckAnyTechRequirement(*anyOf, out.collected);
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
  for (const RequirementLine& line : requirements.collected.lines) {
    // Read before the row is added, when the count equals the new row's number. Taking it from the
    // list keeps it right even if an earlier line got no row.
    const int32_t i = list->GetItemCount();
    Vorn::SceneNode* row = list->AddItem(line.text);
    if (!row || !line.unmet) continue;
    if (auto* label = dynamic_cast<Vorn::GUILabel*>(RowNode(list, row, u"lab", i)))
      label->SetColor(255, 0, 0);
  }
}

Vorn::SceneNode* RowNode(Vorn::GUIList* list, Vorn::SceneNode* row, std::u16string_view part, int32_t n) {
  // Row 2 of a list named "req" has its "lab" label under the name "req lab2". Callers cast the
  // result and test it, so a missing label is passed over.
  return FindNodeBelow(row, list->GetName() + u" " + std::u16string(part) + IntToWString(n));
}

Vorn::SceneNode* AddCostRow(Vorn::GUIList* list, Vorn::EventBase* listener, const std::u16string& text,
                            const std::u16string& sheets, int32_t picture, int32_t w, int32_t h,
                            const int32_t (&costs)[3], int32_t id) {
  // GetIconCell fills in the sheet's file and the picture's cell within it, which the new row then
  // shows.
  std::u16string file;
  plat::gfx::Rect cell{};
  GetIconCell(sheets, picture, w, h, file, cell);
  const Vorn::ItemRect rect{cell.left, cell.top, cell.right, cell.bottom};
  const int32_t n = list->GetItemCount();
  Vorn::SceneNode* row = list->AddItem(text, file, &rect);
  if (!row) return nullptr;
  // The row number becomes part of the event names: row 2 of a list named "hulls" raises "Select
  // hulls item2" and "hulls item2 MSWheel Up".
  const std::u16string number = IntToWString(n), item = list->GetName() + u" item" + number;
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"Select " + item, listener);
  events.Register(item + u" MSWheel Up", listener);
  events.Register(item + u" MSWheel Down", listener);
  const char16_t* const parts[] = {u"labti", u"labhe", u"labpop"};
  // The costs must arrive in the order of these labels. A label the row lacks is left out without
  // disturbing the others.
  for (int i = 0; i < 3; ++i)
    if (auto* label = dynamic_cast<Vorn::GUILabel*>(RowNode(list, row, parts[i], n)))
      label->SetText(Vorn::FormatThousands(costs[i]));
  // Hidden and sorted entries make row numbers differ from record ids, so a selected row is traced
  // back to its record through this text.
  list->SetItemData(n, IntToWString(id));
  return row;
}

void PlaceInFreeArea(Vorn::SceneNode* back, Vorn::SceneNode* window) {
  const DisplayState& display = GetDisplayState();
  // The width is counted from the backdrop's left edge. On a 1024 x 768 screen with the backdrop
  // at 0 the area is 806 x 717, and a window of 400 x 300 lands at 203, 208. A window larger than
  // the area gets a negative position.
  const int32_t w = display.width - 218 - back->GetX(), h = display.height - 51;
  window->SetPositionInt(w / 2 - int32_t(window->GetWidth()) / 2, h / 2 - int32_t(window->GetHeight()) / 2,
                         0);
  // Only a plane has an image to stretch; for another kind of node the window is placed and the
  // backdrop is left alone.
  if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back)) plane->SetImageSize(0, w, h);
}
