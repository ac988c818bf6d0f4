// The rules of ship designs, shared by the design screens, the fleet screens and others:
// a design's statistics, costs and build time from its hull and components, the limits on
// installing components (the hull's weight capacity, the per-function limit), which hulls
// and components the player's technologies allow, the statistics text, and the rows of a
// design's installed components.
//
// CalcDesignStats overwrites the four totals of the design it is given and
// FillShipCompList cuts it to the capacity: callers that must keep a stored design (one of
// the design cache) as it is pass a copy.
#pragma once

#include <cstdint>
#include <string>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/SocialRecords.h"

namespace Vorn {
class EventBase;
class GUILabel;
class GUIList;
}  // namespace Vorn
namespace records {
struct DataTables;
}

// A design's statistics: the hull's record with the components' sums applied (its id,
// name, picture, requirements and capacity are the hull's).
using DesignStats = HullRecord;

inline constexpr int32_t kDesignComponentSlots = 50;
inline constexpr int32_t kDesignSlots = 30;
// The warp bonus never goes below one day's worth of slowing down.
inline constexpr int32_t kMinWarpBonus = -86400;

// The hull and component records of an id; a record of zeros for an id the table lacks.
const HullRecord& HullOf(const records::DataTables& tables, int32_t id);
const ComponentRecord& ComponentOf(const records::DataTables& tables, int32_t id);

// Fills `out` and writes the design's four totals. The short form reads the application's
// tables.
void CalcDesignStats(ShipDesign& design, DesignStats& out);
void CalcDesignStats(ShipDesign& design, DesignStats& out, const records::DataTables& tables);

// Nine lines of statistics names and their values; negative attack and defence in red.
void WriteDesignStatsText(Vorn::GUILabel* names, Vorn::GUILabel* values, const DesignStats& stats);

// The summed weight of the installed components (up to the first empty entry).
int32_t UsedComponentLoad(const ShipDesign& design);
int32_t UsedComponentLoad(const ShipDesign& design, const records::DataTables& tables);

// What adding one unit of a component did.
enum class InstallResult {
  kInstalled,
  kOverLimit,  // the component's function already holds its limit of units
  kNoRoom,     // every entry holds another component
};
// Adds one unit unless the function limit forbids it; shows the limit notice
// ("NWDE_WN_COMPLI") when it does.
void InstallComponent(ShipDesign& design, uint32_t componentId);
// The rule alone, without the notice.
InstallResult AddComponentUnit(ShipDesign& design, uint32_t componentId, const records::DataTables& tables);
// The text of the limit notice for a component.
std::u16string ComponentLimitText(const ComponentRecord& component);

// Takes one unit away; an entry whose count reaches 0 leaves and the later ones move up.
void RemoveComponent(ShipDesign& design, uint32_t componentId);

// Lists the installed components as rows of the list (cutting the design where the load
// first exceeds the capacity) and subscribes the listener to the rows' events.
void FillShipCompList(Vorn::GUIList* list, ShipDesign& design, Vorn::EventBase* listener, int32_t capacity);
void FillShipCompList(Vorn::GUIList* list, ShipDesign& design, Vorn::EventBase* listener, int32_t capacity,
                      const records::DataTables& tables);
// The cut alone: entries from the first that does not fit become empty. Returns the
// number of entries kept.
int32_t CutDesignToCapacity(ShipDesign& design, int32_t capacity, const records::DataTables& tables);

// "NWDE_UI_COMPIN" with the capacity left in place of "%left".
std::u16string ComponentSpaceText(int32_t left);

// The technology levels the availability tests read: the player's own and those of the
// player's nation (none: only the own levels count).
struct TechLevels {
  const PlayerRecord& player;
  const NationRecord* nation = nullptr;
  // A tech id outside the record's table of levels has level 0.
  int32_t Own(int32_t techId) const;
  int32_t OfNation(int32_t techId) const;
};
// Every listed requirement met by the own level or the nation's; the short forms read the
// application's player and the session's nation.
bool TechRequirementsMet(const TechRequirement (&list)[20]);
bool TechRequirementsMet(const TechRequirement (&list)[20], const TechLevels& levels);
// An empty list, or one requirement met by the own level.
bool AnyTechRequirementMet(const TechRequirement (&list)[20]);
bool AnyTechRequirementMet(const TechRequirement (&list)[20], const TechLevels& levels);
// A hull's both lists.
bool HullAvailable(const HullRecord& hull, const TechLevels& levels);

// The slot 0-29 of the design id among the player's design slots, -1 when absent.
int32_t FindDesignSlot(uint32_t designId);
int32_t FindDesignSlot(uint32_t designId, const PlayerRecord& player);
