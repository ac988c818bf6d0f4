// Values derived from protocol records.
#include "client/cvn/net/records/RecordValues.h"

#include <algorithm>
#include <climits>

#include "client/cvn/net/records/RecordText.h"

namespace records {
namespace {

// Calls fn(design, count) for every non-empty group whose design is known.
template <typename Fn>
void ForEachGroup(const FleetRecord& f, const DesignLookup& designs, Fn fn) {
  for (const auto& g : f.groups) {
    // An empty group is skipped and does not end the loop, so groups behind a gap still count.
    if (g.designId == 0) continue;
    const ShipDesign* d = designs(g.designId);
    if (d) fn(*d, static_cast<int64_t>(g.count));
  }
}

template <typename Fn>
void ForEachComponent(const ShipDesign& d, const ComponentLookup& components, Fn fn) {
  for (const auto& part : d.components) {
    // Unlike the groups, the component list ends at its first zero id; entries behind it are not
    // looked at.
    if (part.componentId == 0) break;
    const ComponentRecord* c = components(static_cast<int32_t>(part.componentId));
    // A component missing from the table is passed over, and the ones after it are still visited.
    if (c) fn(*c, static_cast<int64_t>(part.count));
  }
}

bool HasType(const ComponentRecord& c, std::u16string_view type) {
  return FieldText(c.typeText) == type;
}

// Sorts a fleet by how many of its groups satisfy the predicate: -1 for no groups, 0 for none of
// them, 1 for all, 2 for a mixture. One matching group out of three gives 2.
int KindOf(const FleetRecord& f, const DesignLookup& designs,
           const std::function<bool(const ShipDesign&)>& has) {
  int with = 0, without = 0;
  for (const auto& g : f.groups) {
    if (g.designId == 0) continue;
    const ShipDesign* d = designs(g.designId);
    // A group whose design is not known counts as not matching, so it can turn a 1 into a 2.
    if (d && has(*d))
      ++with;
    else
      ++without;
  }
  if (with == 0 && without == 0) return -1;
  if (without == 0) return 1;
  return with > 0 ? 2 : 0;
}

}  // namespace

bool IsEffectActive(const PlayerRecord& p, int entry, int64_t nowSec) {
  if (entry < 0 || entry >= 16) return false;
  // The end second itself no longer counts as active, and the microseconds are ignored.
  return p.effectEnds[entry].seconds > nowSec;
}

// The ids are packed from the front: counting stops at the first zero or after all 80. The index
// is tested before the element is read.
int CommanderCount(const PlayerRecord& p) {
  int n = 0;
  while (n < 80 && p.commanderIds[n] != 0) ++n;
  return n;
}

bool IsTechFinished(const TechRecord& t, int level) {
  // Levels outside 0..49 have no cost entry and count as finished, which also keeps the index
  // inside the array.
  if (level < 0 || level >= 50) return true;
  return t.levelCosts[level] == 0;
}

std::u16string LoadText(const ComponentRecord& c) {
  int32_t load = c.load;
  // Shows one less than the stored load, so 5 becomes "4", while 0 stays "0". Widening first keeps
  // the subtraction from overflowing at the lowest 32-bit value.
  std::string digits = std::to_string(load == 0 ? 0 : static_cast<int64_t>(load) - 1);
  return std::u16string(digits.begin(), digits.end());
}

bool IsHiddenName(const char16_t* name, size_t units) {
  static constexpr char16_t kHide[] = u"HIDE";
  if (units < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (name[i] != kHide[i]) return false;
  // The name must end after the four letters, so "HIDE1" does not match. The length is tested
  // first because with exactly four units there is no fifth to read.
  return units == 4 || name[4] == 0;
}

// The complement maps negative queue entries to slots from 0 up: -1 gives 0 and -3 gives 2.
// Positive entries are the new buildings counted by QueuedNewBuildings.
int UpgradeSlot(int32_t queueEntry) {
  return ~queueEntry;
}

int BuiltCount(const PlanetRecord& p) {
  int n = 0;
  while (n < 100 && p.buildings[n] != 0) ++n;
  return n;
}

// Goes through the whole queue without stopping at a zero; zero and negative entries are not new
// buildings.
int QueuedNewBuildings(const PlanetRecord& p) {
  int n = 0;
  for (int32_t e : p.constructionQueue)
    if (e > 0) ++n;
  return n;
}

bool CanAddNewBuilding(const PlanetRecord& p) {
  // Queued buildings take up room as built ones do: with acreage 10, 7 built and 2 queued one
  // place is left, with 3 queued none.
  return p.acreage - BuiltCount(p) - QueuedNewBuildings(p) > 0;
}

int64_t GateCoolDownLeft(const WarpGateRecord& g, int64_t nowSec) {
  int64_t left = g.coolDownStart.seconds + kGateCoolDownSeconds - nowSec;
  // A cool-down that is already over gives 0, not a negative rest.
  return left > 0 ? left : 0;
}

int64_t CargoCapacity(const FleetRecord& f, const DesignLookup& designs) {
  int64_t sum = 0;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t count) {
    sum += static_cast<int64_t>(d.cargo) * count;
    // Capping after each group keeps the running sum small however many groups follow.
    if (sum > kCargoCap) sum = kCargoCap;
  });
  return std::min<int64_t>(sum, kCargoCap);
}

// Groups of unknown design add no capacity but their load is still subtracted, so the result can
// be negative.
int64_t FreeCargo(const FleetRecord& f, const DesignLookup& designs) {
  return CargoCapacity(f, designs) - f.titanium - f.helium - f.population;
}

// The slowest known design sets the speed. A fleet without one returns INT32_MAX, which callers
// must not take for a real speed.
int32_t WarpSpeed(const FleetRecord& f, const DesignLookup& designs) {
  int32_t speed = INT32_MAX;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t) { speed = std::min<int32_t>(speed, d.warp); });
  return speed;
}

int ColonyKind(const FleetRecord& f, const DesignLookup& designs) {
  return KindOf(f, designs, [](const ShipDesign& d) { return d.colony != 0; });
}

int DeathStarKind(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components) {
  return KindOf(f, designs,
                [&](const ShipDesign& d) { return HasComponentType(d, components, u"func-deathstar"); });
}

// Returns the power of the first matching component, in group order and then part order, or -1
// when there is none. The loops are written out because the ForEach helpers cannot stop at a
// match.
int32_t StarGateValue(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components) {
  for (const auto& g : f.groups) {
    if (g.designId == 0) continue;
    const ShipDesign* d = designs(g.designId);
    if (!d) continue;
    for (const auto& part : d->components) {
      if (part.componentId == 0) break;
      const ComponentRecord* c = components(static_cast<int32_t>(part.componentId));
      if (c && HasType(*c, u"func-stargate")) return c->power;
    }
  }
  return -1;
}

int64_t WarpCost(const FleetRecord& f, const DesignLookup& designs, int64_t hops) {
  // Products of i32 values fit in 64 bits; the sums are capped as they grow.
  int64_t cost = 0;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t count) {
    cost += count * d.warpSupply;
    // Three factors can exceed 64 bits, hence the wider type. Ten ships with a supply of 5 and 2
    // per hop over 3 hops cost 50 + 60 = 110.
    __int128 perHop = static_cast<__int128>(count) * d.warpSupplyPerHop * hops;
    __int128 total = static_cast<__int128>(cost) + perHop;
    cost = total > INT32_MAX ? INT32_MAX : static_cast<int64_t>(total);
  });
  return std::min<int64_t>(cost, INT32_MAX);
}

int RouteLength(const FleetRecord& f) {
  int n = 0;
  while (n < 200 && f.route[n] != 0) ++n;
  return n;
}

// The last id before the first zero is the destination; 0 means that there is no route.
int32_t RouteTarget(const FleetRecord& f) {
  int n = RouteLength(f);
  return n > 0 ? f.route[n - 1] : 0;
}

int64_t SecondsPerHop(const FleetRecord& f) {
  int n = RouteLength(f);
  if (n == 0) return 0;
  // Five seconds are added before the division rounds down: 100 seconds over 3 hops give 105 / 3 =
  // 35. The check above rules out a division by zero.
  return (f.warpArrival - f.warpStart.seconds + 5) / n;
}

int64_t HealthSum(const FleetRecord& f, const DesignLookup& designs, const HullLookup& hulls) {
  int64_t sum = 0;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t count) {
    const HullRecord* h = hulls(d.hullId);
    // Ships above the hull's group limit add nothing: with a limit of 50, 80 ships of health 100
    // and shield 20 count as 50 * 120 = 6000. An unknown hull or a limit of 0 leaves the count as
    // it is.
    if (h && h->groupLimit > 0) count = std::min<int64_t>(count, h->groupLimit);
    sum += (static_cast<int64_t>(d.health) + d.shield) * count;
  });
  return sum;
}

bool GroupOverLimit(const FleetRecord& f, const DesignLookup& designs, const HullLookup& hulls) {
  bool over = false;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t count) {
    const HullRecord* h = hulls(d.hullId);
    // A group exactly at the limit is not over it.
    if (h && h->groupLimit > 0 && count > h->groupLimit) over = true;
  });
  return over;
}

int64_t AttackPower(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components) {
  int64_t sum = 0;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t ships) {
    ForEachComponent(d, components, [&](const ComponentRecord& c, int64_t n) {
      // Power times pieces per ship times ships: power 10, 2 pieces and 5 ships add 100.
      // Components that are not weapons are left out.
      if (c.weapon != 0) sum += static_cast<int64_t>(c.power) * n * ships;
    });
  });
  return sum;
}

// Same sum as AttackPower, but over every known component, weapon or not.
int64_t SupplyUse(const FleetRecord& f, const DesignLookup& designs, const ComponentLookup& components) {
  int64_t sum = 0;
  ForEachGroup(f, designs, [&](const ShipDesign& d, int64_t ships) {
    ForEachComponent(d, components, [&](const ComponentRecord& c, int64_t n) {
      sum += static_cast<int64_t>(c.supplyUse) * n * ships;
    });
  });
  return sum;
}

int ComponentCount(const ShipDesign& d) {
  int n = 0;
  while (n < 50 && d.components[n].componentId != 0) ++n;
  return n;
}

bool HasComponentType(const ShipDesign& d, const ComponentLookup& components, std::u16string_view type) {
  bool found = false;
  ForEachComponent(d, components, [&](const ComponentRecord& c, int64_t) {
    // The whole type text must match; a common beginning is not enough.
    if (HasType(c, type)) found = true;
  });
  return found;
}

int32_t PointsToNextLevel(const CommanderRecord& c, const RoundRecord& round) {
  int32_t xp = c.experience;
  // Searched from the top, so the first threshold reached is the highest one; this relies on
  // ascending thresholds. With 100, 300 and 600 as neighbours, 350 points reach 300 and lack 250.
  // At the last threshold nothing is lacking.
  for (int i = 39; i >= 0; --i) {
    if (xp >= round.levelThresholds[i]) {
      if (i == 39) return 0;
      return round.levelThresholds[i + 1] - xp;
    }
  }
  // Below the first threshold, the distance to it is returned.
  return round.levelThresholds[0] - xp;
}

void RecoverCondition(CommanderRecord& c, int64_t nowSec) {
  // Only full hours count; a base in the future gives no positive number and leaves the record
  // alone.
  int64_t hours = (nowSec - c.recoveryBase.seconds) / 3600;
  if (hours <= 0) return;
  // The base moves by the hours credited and not to the present, so the rest is kept: after 2 h 30
  // min the condition gains 2, and the remaining 30 minutes count next time.
  c.recoveryBase.seconds = c.recoveryBase.seconds + hours * 3600;
  int64_t condition = c.condition + hours;
  // Limited to 100 before narrowing, so a long absence cannot overflow the 16-bit field.
  c.condition = static_cast<int16_t>(std::min<int64_t>(condition, 100));
}

std::u16string MemberDisplayName(const MemberRecord& m) {
  std::u16string name = FieldText(m.name);
  std::u16string abbr = FieldText(m.abbreviation);
  // Without an abbreviation the brackets are dropped as well; otherwise the result looks like "Ann
  // [WLF]".
  if (abbr.empty()) return name;
  return name + u" [" + abbr + u"]";
}

std::u16string MailReplayPath(const MailRecord& m) {
  std::u16string name = FieldText(m.replayName);
  // Replaced before the path is joined, so a name a\b gives the single file name a_b.frp and not a
  // further folder.
  std::replace(name.begin(), name.end(), u'\\', u'_');
  return u"\\Replays\\" + name + u".frp";
}

}  // namespace records
