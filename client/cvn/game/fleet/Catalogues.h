// What the hull and component catalogues show, apart from their windows: the listed
// entries in their order, the value texts of a selected entry, and the requirement lines
// of an entry with the unmet ones marked. Also the placement that the design list and the
// catalogues share: the window centred in the free screen area beside the main screen's
// right strip and above its bottom bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/game/economy/TechRequirements.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"

namespace Vorn {
class EventBase;
class GUIList;
class SceneNode;
}  // namespace Vorn
namespace records {
struct DataTables;
}

// Hulls by the level of their first all-of requirement (0 without requirements), hulls of
// the same level in id order; a hull named exactly "HIDE" is left out.
std::vector<const HullRecord*> ListedHulls(const records::DataTables& tables);
// Components in id order; one whose description key is exactly "HIDE" is left out.
std::vector<const ComponentRecord*> ListedComponents(const records::DataTables& tables);

// The four value texts of a hull (names, values, second names, second values).
struct HullTexts {
  std::u16string info, info2, infoB, infoB2;
};
HullTexts HullDetailTexts(const HullRecord& hull, const RoundRecord& round);
std::u16string ComponentDetailText(const ComponentRecord& component);

// An entry's requirement lines, collected by the economy's checks (the all-of list, then
// the any-of list headed by its own line), and whether each list is met.
struct EntryRequirements {
  bool allMet = true;
  bool anyMet = true;
  TechRequirements collected;
};
EntryRequirements CheckEntryRequirements(const TechRequirement (&allOf)[20]);
EntryRequirements CheckEntryRequirements(const TechRequirement (&allOf)[20],
                                         const TechRequirement (&anyOf)[20]);

// Fills a requirement list with the lines, the unmet ones in red.
void FillRequirementList(Vorn::GUIList* list, const EntryRequirements& requirements);

// Adds a row showing the picture's cell of the sheets (cells w x h), subscribes the
// listener to the row's select and wheel events, writes the three costs into the row's
// "labti", "labhe" and "labpop" labels and stores the id as the row's data text. Returns
// the row's node, or null when the list made none.
Vorn::SceneNode* AddCostRow(Vorn::GUIList* list, Vorn::EventBase* listener, const std::u16string& text,
                            const std::u16string& sheets, int32_t picture, int32_t w, int32_t h,
                            const int32_t (&costs)[3], int32_t id);
// The label of a row: list name + " " + part + row number.
Vorn::SceneNode* RowNode(Vorn::GUIList* list, Vorn::SceneNode* row, std::u16string_view part, int32_t n);

// Centres the window in the free area left of the main screen's right strip and above its
// bottom bar, and stretches the backdrop's image over that area.
void PlaceInFreeArea(Vorn::SceneNode* back, Vorn::SceneNode* window);
