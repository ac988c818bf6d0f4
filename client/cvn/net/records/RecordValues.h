// Values the client derives from protocol records: fleet cargo, warp speed and cost,
// colony and special kinds, commander levels and condition, design specials, planet
// queues, gate cool-downs, and the display forms the lists use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"
#include "include/common/SocialRecords.h"
#include "include/common/WorldRecords.h"

namespace records {

// Lookups the derivations need; each returns nullptr for an id it does not know.
using DesignLookup = std::function<const ShipDesign*(int32_t designId)>;
using ComponentLookup = std::function<const ComponentRecord*(int32_t componentId)>;
using HullLookup = std::function<const HullRecord*(int32_t hullId)>;

// ---- Player record ------------------------------------------------------------------
// A timed effect is active while its end time lies in the future.
bool IsEffectActive(const PlayerRecord& p, int entry, int64_t nowSec);
// Number of leading non-zero further-commander ids.
int CommanderCount(const PlayerRecord& p);

// ---- Data tables --------------------------------------------------------------------
// Number of requirements before the first zero technology id.
template <size_t N>
int RequirementCount(const TechRequirement (&list)[N]) {
  int n = 0;
  while (n < static_cast<int>(N) && list[n].techId != 0) ++n;
  return n;
}
// True when the technology has no further level from `level` (its cost entry is 0 or the
// level is past the table).
bool IsTechFinished(const TechRecord& t, int level);
// The component's "%load" text: the load minus one, or "0" when the load is 0.
std::u16string LoadText(const ComponentRecord& c);
// True for a name that keeps a hull or component out of its list.
bool IsHiddenName(const char16_t* name, size_t units);

// ---- Planets and gates --------------------------------------------------------------
// Slot upgraded by a negative construction-queue entry (bitwise complement).
int UpgradeSlot(int32_t queueEntry);
// Occupied building slots (leading non-zero ids).
int BuiltCount(const PlanetRecord& p);
// Queued new buildings (positive queue entries).
int QueuedNewBuildings(const PlanetRecord& p);
// acreage - built - queued new buildings > 0.
bool CanAddNewBuilding(const PlanetRecord& p);
inline constexpr int64_t kGateCoolDownSeconds = 2400;
// Whole seconds of cool-down left at `nowSec` (0 once it has passed).
int64_t GateCoolDownLeft(const WarpGateRecord& g, int64_t nowSec);

// ---- Fleets -------------------------------------------------------------------------
inline constexpr int64_t kCargoCap = 2000000000;
int64_t CargoCapacity(const FleetRecord& f, const DesignLookup& designs);
int64_t FreeCargo(const FleetRecord& f, const DesignLookup& designs);
// The smallest warp value of the non-empty groups' designs; INT32_MAX for an empty fleet.
int32_t WarpSpeed(const FleetRecord& f, const DesignLookup& designs);
// 1 all groups' designs have the property, 2 some, 0 none, -1 empty fleet.
int ColonyKind(const FleetRecord& f, const DesignLookup& designs);
int DeathStarKind(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components);
// Power of the first "func-stargate" component found in group order; -1 when none.
int32_t StarGateValue(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components);
// Helium-3 for a warp of `hops` hops, capped at INT32_MAX.
int64_t WarpCost(const FleetRecord& f, const DesignLookup& designs, int64_t hops);
// Leading non-zero route entries, and the last of them (0 when the route is empty).
int RouteLength(const FleetRecord& f);
int32_t RouteTarget(const FleetRecord& f);
// Seconds per hop shown by the warp list: (arrival - start + 5) / route length.
int64_t SecondsPerHop(const FleetRecord& f);
// Sum over groups of (health + shield) x count, the count limited by the hull's group limit.
int64_t HealthSum(const FleetRecord& f, const DesignLookup& designs, const HullLookup& hulls);
// True when one group holds more ships than its hull's group limit.
bool GroupOverLimit(const FleetRecord& f, const DesignLookup& designs, const HullLookup& hulls);
// Sum over groups and weapon components of power x component count x ship count.
int64_t AttackPower(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components);
// Sum over groups and components of supply use x component count x ship count.
int64_t SupplyUse(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components);

// ---- Designs ------------------------------------------------------------------------
int ComponentCount(const ShipDesign& d);
bool HasComponentType(const ShipDesign& d, const ComponentLookup& components, std::u16string_view type);

// ---- Commanders ---------------------------------------------------------------------
// Experience still needed for the next level, from the round's 40 thresholds.
int32_t PointsToNextLevel(const CommanderRecord& c, const RoundRecord& round);
// Adds one condition point per whole hour since the recovery base, moves the base forward
// by those hours and caps the condition at 100.
void RecoverCondition(CommanderRecord& c, int64_t nowSec);

// ---- Social -------------------------------------------------------------------------
// "name [abbr]" when the abbreviation is not empty, else the name.
std::u16string MemberDisplayName(const MemberRecord& m);
// "\Replays\" + the replay name with every "\" replaced by "_" + ".frp".
std::u16string MailReplayPath(const MailRecord& m);

}  // namespace records
