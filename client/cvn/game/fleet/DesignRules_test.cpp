// Tests of the ship design rules as tables of cases: the statistics with their clamps and
// the totals they write, the end of the component list, the per-function limit, the
// capacity cut, removal, the technology tests, the design cost and the design slots.
#include "client/cvn/game/fleet/DesignRules.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <vector>

#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/net/records/DataTables.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

namespace tr = testrecords;
using Entry = ShipDesign::Part;

// Zeroing the whole record first matters: the tests compare component arrays, and once a whole
// design, byte by byte, so unused entries and any padding must be equal. The list must not hold
// more than the 50 entries of a design, since the copy does not check.
ShipDesign MakeDesign(uint32_t hullId, std::vector<Entry> entries) {
  ShipDesign d;
  std::memset(&d, 0, sizeof d);
  d.hullId = hullId;
  for (size_t i = 0; i < entries.size(); ++i) d.components[i] = entries[i];
  return d;
}

// Everything but the id and the capacity is zero, so both requirement lists are empty and a test
// sets only the values it is about.
HullRecord PlainHull(int32_t id, int32_t capacity) {
  HullRecord h;
  std::memset(&h, 0, sizeof h);
  h.id = id;
  h.weightCapacity = capacity;
  return h;
}

// The copied text gets no terminator of its own. The zeroed array ends it, so the text must be
// shorter than typeText. typeLimit stays 0, which the install rule takes as no limit.
ComponentRecord PlainComponent(int32_t id, int32_t weight, const std::u16string& function = u"") {
  ComponentRecord c;
  std::memset(&c, 0, sizeof c);
  c.id = id;
  c.weight = weight;
  std::copy(function.begin(), function.end(), c.typeText);
  return c;
}

TEST(DesignStats, SumsClampsAndTotals) {
  // The expected values at the end are positional in each case: health, warp bonus, the two
  // supplies, movement, titanium, build time.
  struct Case {
    const char* name;
    HullRecord hull;
    std::vector<ComponentRecord> components;
    std::vector<Entry> entries;
    // Expected statistics and totals.
    int32_t health, warpBonus, supply1, supply2, movement, titanium, buildSeconds;
  };
  // The id is fixed at 1 because the loop below builds each design for hull 1. Movement 1,
  // titanium 100 and 600 seconds are the nonzero bases that the components' sums are added to.
  auto hull = [](int32_t health, int32_t warp, int32_t s1, int32_t s2) {
    HullRecord h = PlainHull(1, 100);
    h.health = health;
    h.warpTimeModifier = warp;
    h.warpSupply = s1;
    h.warpSupplyPerHop = s2;
    h.movement = 1;
    h.titaniumCost = 100;
    h.buildSeconds = 600;
    return h;
  };
  auto component = [](int32_t id, auto&& set) {
    ComponentRecord c = PlainComponent(id, 1);
    set(c);
    return c;
  };
  // Limits apply after summing, not per component. Health 101 with -1000 gives -899, lifted to 101
  // / 2 = 50, while 101 - 2 * 20 = 61 stays. Warp 600 - 100000 = -99400 becomes -86400. With 2 *
  // -43200 the sum is exactly the floor, and a hull value of -1 makes it -86401, which is lifted
  // by one.
  const Case cases[] = {
      {"health below half the hull's stops at the half, truncated",
       hull(101, 0, 0, 0),
       {component(1, [](ComponentRecord& c) { c.healthDelta = -1000; })},
       {{1, 1}},
       50,
       0,
       0,
       0,
       1,
       100,
       600},
      {"health above the half is the sum",
       hull(101, 0, 0, 0),
       {component(1, [](ComponentRecord& c) { c.healthDelta = -20; })},
       {{1, 2}},
       61,
       0,
       0,
       0,
       1,
       100,
       600},
      {"the warp bonus never falls below one day",
       hull(0, 600, 0, 0),
       {component(1, [](ComponentRecord& c) { c.warpTimeDelta = -100000; })},
       {{1, 1}},
       0,
       -86400,
       0,
       0,
       1,
       100,
       600},
      {"the floor itself is kept",
       hull(0, 0, 0, 0),
       {component(1, [](ComponentRecord& c) { c.warpTimeDelta = -43200; })},
       {{1, 2}},
       0,
       -86400,
       0,
       0,
       1,
       100,
       600},
      {"one second below the floor is lifted to it",
       hull(0, -1, 0, 0),
       {component(1, [](ComponentRecord& c) { c.warpTimeDelta = -43200; })},
       {{1, 2}},
       0,
       -86400,
       0,
       0,
       1,
       100,
       600},
      {"supply sums below 0 become 0, each on its own",
       hull(0, 0, 10, 2),
       {component(1,
                  [](ComponentRecord& c) {
                    // 10 - 15 = -5 becomes 0, while the per-hop supply is 2 + 1 = 3. A shared
                    // clamp, or one on the sum of both, would give other numbers.
                    c.warpSupplyDelta = -15;
                    c.warpSupplyPerHopDelta = 1;
                  })},
       {{1, 1}},
       0,
       0,
       0,
       3,
       1,
       100,
       600},
      {"movement, costs and time are not clamped; totals follow them",
       hull(0, 0, 0, 0),
       {component(1,
                  [](ComponentRecord& c) {
                    // With two units the sums are 1 - 4 = -3 for movement, 100 - 160 = -60 for
                    // titanium and 600 - 800 = -200 for the build time. Each is expected to stay
                    // negative.
                    c.movementDelta = -2;
                    c.titaniumCost = -80;
                    c.buildSeconds = -400;
                  })},
       {{1, 2}},
       0,
       0,
       0,
       0,
       -3,
       -60,
       -200},
      {"an empty entry in place 3 hides every later entry",
       hull(0, 0, 0, 0),
       {component(1, [](ComponentRecord& c) { c.movementDelta = 1; })},
       {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {1, 5}, {1, 7}},
       0,
       0,
       0,
       0,
       4,
       100,
       600},
      {"a negative count takes away",
       hull(0, 0, 0, 0),
       {component(1, [](ComponentRecord& c) { c.titaniumCost = 30; })},
       {{1, -2}},
       0,
       0,
       0,
       0,
       1,
       40,
       600},
      {"a component missing from its table adds nothing",
       hull(0, 0, 0, 0),
       {},
       {{9, 3}},
       0,
       0,
       0,
       0,
       1,
       100,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New tables for each case keep component 1 of an earlier case from being found in a later
    // one, above all in the case that needs its component to be missing.
    records::DataTables tables;
    tables.hulls.Insert(c.hull);
    for (const ComponentRecord& comp : c.components) tables.components.Insert(comp);
    ShipDesign design = MakeDesign(1, c.entries);
    DesignStats stats;
    CalcDesignStats(design, stats, tables);
    EXPECT_EQ(stats.health, c.health);
    EXPECT_EQ(stats.warpTimeModifier, c.warpBonus);
    EXPECT_EQ(stats.warpSupply, c.supply1);
    EXPECT_EQ(stats.warpSupplyPerHop, c.supply2);
    EXPECT_EQ(stats.movement, c.movement);
    EXPECT_EQ(stats.titaniumCost, c.titanium);
    EXPECT_EQ(stats.buildSeconds, c.buildSeconds);
    // The design's totals are written and equal the statistics' costs.
    EXPECT_EQ(design.titaniumCost, c.titanium);
    EXPECT_EQ(design.buildSeconds, c.buildSeconds);
    // No case sets helium or population costs, so these two are only checked for agreement between
    // the design and the statistics.
    EXPECT_EQ(design.heliumCost, stats.heliumCost);
    EXPECT_EQ(design.populationCost, stats.populationCost);
    // The hull's own values stay where the components add nothing.
    EXPECT_EQ(stats.id, c.hull.id);
    EXPECT_EQ(stats.weightCapacity, c.hull.weightCapacity);
  }
}

TEST(DesignStats, AHullMissingFromItsTableReadsAsZeros) {
  records::DataTables tables;
  ShipDesign design = MakeDesign(77, {});
  design.titaniumCost = 999;
  DesignStats stats;
  // Filling the output with 0xFF shows that the calculation overwrites it and does not rely on a
  // cleared record. The 999 in the design does the same for the totals, which must be replaced and
  // not added to.
  std::memset(&stats, 0xFF, sizeof stats);
  CalcDesignStats(design, stats, tables);
  EXPECT_EQ(stats.id, 0);
  EXPECT_EQ(stats.health, 0);
  EXPECT_EQ(design.titaniumCost, 0);
}

// Signed overflow is undefined in C++, so the sums have to be made in unsigned arithmetic. Here
// (2^31 - 1) squared is 2^62 - 2^32 + 1, whose low 32 bits are 1, and that is the expected total.
TEST(DesignStats, SumsThatOverflowWrapInsteadOfFailing) {
  records::DataTables tables;
  tables.hulls.Insert(PlainHull(1, 0));
  ComponentRecord c = PlainComponent(1, 0);
  c.titaniumCost = INT32_MAX;
  tables.components.Insert(c);
  ShipDesign design = MakeDesign(1, {{1, INT32_MAX}});
  DesignStats stats;
  CalcDesignStats(design, stats, tables);
  EXPECT_EQ(design.titaniumCost, int32_t(uint32_t(INT32_MAX) * uint32_t(INT32_MAX)));
}

TEST(DesignComponents, TheFunctionLimitCountsEveryComponentOfThatFunction) {
  records::DataTables tables;
  tables.components.Insert(PlainComponent(3, 1, u"func-stargate"));
  tables.components.Insert(PlainComponent(4, 1, u"func-stargate"));
  tables.components.Insert(PlainComponent(5, 1, u"func-stargat"));
  tables.components.Insert(PlainComponent(6, 1, u"weapon"));
  // Only components 3 and 4 get a limit; 5 and 6 keep 0. The record is copied, changed and
  // inserted again under the same id, and the cases below depend on that replacing the first one.
  for (int32_t id : {3, 4}) {
    ComponentRecord c = *tables.components.Find(id);
    c.typeLimit = 2;
    tables.components.Insert(c);
  }
  struct Case {
    const char* name;
    std::vector<Entry> before;
    uint32_t add;
    InstallResult result;
    std::vector<Entry> after;
  };
  // The limit is tested against the units of all components with the same function text, plus the
  // new one. With a limit of 2, one unit of 3 and one of 4 refuse another 4. Five units of
  // component 5 do not count, as its text lacks the last letter. Unlike the statistics, this count
  // does not stop at an empty entry.
  const Case cases[] = {
      {"a second unit under a limit of 2 is accepted", {{3, 1}}, 3, InstallResult::kInstalled, {{3, 2}}},
      {"two of another component of the function refuse a third",
       {{4, 2}},
       3,
       InstallResult::kOverLimit,
       {{4, 2}}},
      {"one and one refuse a third", {{3, 1}, {4, 1}}, 4, InstallResult::kOverLimit, {{3, 1}, {4, 1}}},
      {"the function text is compared exactly",
       {{5, 5}, {3, 1}},
       4,
       InstallResult::kInstalled,
       {{5, 5}, {3, 1}, {4, 1}}},
      {"entries after an empty one still count",
       {{6, 1}, {0, 0}, {3, 2}},
       4,
       InstallResult::kOverLimit,
       {{6, 1}, {0, 0}, {3, 2}}},
      {"no limit: a new entry in the first empty place",
       {{6, 1}, {0, 0}, {3, 1}},
       6,
       InstallResult::kInstalled,
       {{6, 2}, {0, 0}, {3, 1}}},
      {"no limit: the first empty place takes a new component",
       {{6, 1}},
       5,
       InstallResult::kInstalled,
       {{6, 1}, {5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipDesign design = MakeDesign(1, c.before);
    EXPECT_EQ(AddComponentUnit(design, c.add, tables), c.result);
    const ShipDesign expected = MakeDesign(1, c.after);
    // Comparing all 50 entries also proves that a refusal changes nothing and that a new entry
    // lands in the expected place.
    EXPECT_EQ(std::memcmp(design.components, expected.components, sizeof design.components), 0);
  }
}

TEST(DesignComponents, AFullEntryTableRefusesSilently) {
  records::DataTables tables;
  ShipDesign design = MakeDesign(1, {});
  // The ids are 100 to 149, so component 7 has neither an entry nor a free place. It is not in the
  // table either and so has no limit, which leaves the lack of room as the only ground for
  // refusal.
  for (uint32_t i = 0; i < 50; ++i) design.components[i] = {100 + i, 1};
  const ShipDesign before = design;
  EXPECT_EQ(AddComponentUnit(design, 7, tables), InstallResult::kNoRoom);
  EXPECT_EQ(std::memcmp(&design, &before, sizeof design), 0);
  // One of the installed components still gains a unit.
  EXPECT_EQ(AddComponentUnit(design, 149, tables), InstallResult::kInstalled);
  // Component 149 sits in the last entry, so the search for an existing entry has to cover all 50
  // before the lack of room is reported.
  EXPECT_EQ(design.components[49].count, 2);
}

TEST(DesignComponents, RemovalTakesOneUnitAndClosesTheGap) {
  struct Case {
    const char* name;
    std::vector<Entry> before;
    uint32_t remove;
    std::vector<Entry> after;
  };
  // The expected lists are zero after their last entry, so the place freed by moving the later
  // entries up must be cleared too, or the last component would appear twice.
  const Case cases[] = {
      {"the single unit of the first of three", {{1, 1}, {2, 3}, {3, 2}}, 1, {{2, 3}, {3, 2}}},
      {"one of several units", {{1, 4}, {2, 1}}, 1, {{1, 3}, {2, 1}}},
      {"the last entry", {{1, 1}, {2, 1}}, 2, {{1, 1}}},
      {"a component not installed", {{1, 1}}, 9, {{1, 1}}},
      {"entries after an empty one are not reached", {{1, 1}, {0, 0}, {2, 1}}, 2, {{1, 1}, {0, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipDesign design = MakeDesign(1, c.before);
    RemoveComponent(design, c.remove);
    const ShipDesign expected = MakeDesign(1, c.after);
    EXPECT_EQ(std::memcmp(design.components, expected.components, sizeof design.components), 0);
  }
  // Removal at the last of 50 used entries leaves that place empty.
  ShipDesign full = MakeDesign(1, {});
  for (uint32_t i = 0; i < 50; ++i) full.components[i] = {i + 1, 1};
  // With every place used, entry 49 has no successor to move up. Component 50 must end in place
  // 48, and the last place must be emptied instead of being filled from beyond the array.
  RemoveComponent(full, 1);
  EXPECT_EQ(full.components[48].componentId, 50u);
  EXPECT_EQ(full.components[49].componentId, 0u);
  EXPECT_EQ(full.components[49].count, 0);
}

TEST(DesignComponents, TheCapacityCutsWhereTheLoadFirstExceedsIt) {
  constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
  records::DataTables tables;
  tables.components.Insert(PlainComponent(1, 4));                                    // A
  tables.components.Insert(PlainComponent(2, 3));                                    // B
  tables.components.Insert(PlainComponent(3, 0));                                    // weightless
  // Each of the three entries of component 4 weighs -(2^62 - 2^31), and together they leave the
  // 64-bit range. A sum that wrapped there would turn positive and cut the third entry; held at
  // the lowest value, it keeps all four. In 32 bits each product wraps to 2^31, three of them
  // again to 2^31, and adding 2^31 - 1 gives -1, the load expected below.
  tables.components.Insert(PlainComponent(4, std::numeric_limits<int32_t>::min()));  // hostile
  tables.components.Insert(PlainComponent(5, std::numeric_limits<int32_t>::max()));
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int32_t capacity;
    int32_t kept;
    int32_t load;  // after the cut
  };
  // The first entry that does not fit takes all later ones with it, even those that would fit
  // alone. At capacity 0 the weightless entry after component 2 goes as well. For component 1
  // twice and component 2 once the load is 8 + 3 = 11, so 10 cuts and 11, being equal, does not.
  const Case cases[] = {
      {"load 11 over capacity 10 cuts B", {{1, 2}, {2, 1}}, 10, 1, 8},
      {"capacity 11 keeps both", {{1, 2}, {2, 1}}, 11, 2, 11},
      {"a first entry over the capacity cuts everything", {{1, 3}, {2, 1}}, 10, 0, 0},
      {"capacity 0 keeps the weightless entries before the first with weight",
       {{3, 5}, {2, 1}, {3, 1}},
       0,
       1,
       0},
      {"an empty entry ends the walk", {{1, 1}, {0, 0}, {1, 9}}, 4, 1, 4},
      // The sum of hostile loads stops at the end of its range (the load's text wraps as
      // the 32-bit sum does).
      {"hostile weights and counts", {{4, kMaxInt}, {4, kMaxInt}, {4, kMaxInt}, {5, 1}}, 10, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipDesign design = MakeDesign(1, c.entries);
    EXPECT_EQ(CutDesignToCapacity(design, c.capacity, tables), c.kept);
    EXPECT_EQ(UsedComponentLoad(design, tables), c.load);
    // Everything from the kept count on must be zero, id and count alike. The exception is a list
    // with an empty entry of its own: the walk ended there without a cut, so what follows it was
    // left alone and is not checked.
    for (int32_t i = c.kept; i < kDesignComponentSlots; ++i) {
      if (c.entries.size() > size_t(i) && c.entries[i].componentId == 0) break;
      EXPECT_EQ(design.components[i].componentId, 0u) << i;
      EXPECT_EQ(design.components[i].count, 0) << i;
    }
  }
}

TEST(DesignAvailability, OwnAndNationLevels) {
  PlayerRecord player = tr::Player(1, 7, 0);
  std::memset(player.techLevels, 0, sizeof player.techLevels);
  player.techLevels[3] = 2;
  NationRecord nation = tr::Nation(5, u"Nation");
  std::memset(nation.techLevels, 0, sizeof nation.techLevels);
  nation.techLevels[3] = 4;
  nation.techLevels[8] = 1;
  const TechLevels withNation{player, &nation};
  const TechLevels alone{player, nullptr};
  // The rules take arrays of exactly 20 requirements, so the list is padded with id 0, which also
  // ends it. At most 20 pairs may be given.
  auto list = [](std::vector<TechRequirement> pairs) {
    std::vector<TechRequirement> l(20, TechRequirement{0, 0});
    std::copy(pairs.begin(), pairs.end(), l.begin());
    return l;
  };
  struct Case {
    const char* name;
    std::vector<TechRequirement> pairs;
    // `all` and `any` are the results with the nation present, `allAlone` the one without it.
    // `any` still counts the player's own level only, so {3, 4} gives true for `all` but false for
    // `any`.
    bool all, allAlone, any;
  };
  const Case cases[] = {
      {"an empty list is met", {}, true, true, true},
      {"the own level reaches it", {{3, 2}}, true, true, true},
      {"only the nation's level reaches it", {{3, 4}}, true, false, false},
      {"one of two unmet", {{3, 1}, {8, 2}}, false, false, true},
      {"pairs after the first empty id do not count", {{3, 1}, {0, 0}, {9, 9}}, true, true, true},
      {"a tech id past the levels has level 0", {{5000, 1}}, false, false, false},
      {"a negative tech id has level 0", {{-3, 0}}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TechRequirement> l = list(c.pairs);
    // The cast is valid only because `list` makes 20 contiguous elements; `l` must outlive the
    // reference.
    const auto& arr = *reinterpret_cast<const TechRequirement(*)[20]>(l.data());
    EXPECT_EQ(TechRequirementsMet(arr, withNation), c.all);
    EXPECT_EQ(TechRequirementsMet(arr, alone), c.allAlone);
    EXPECT_EQ(AnyTechRequirementMet(arr, withNation), c.any);
  }
  HullRecord hull = PlainHull(1, 10);
  // The own level 2 of tech 3 meets this, and the second list is still empty, which counts as met.
  hull.requirements[0] = {3, 2};
  EXPECT_TRUE(HullAvailable(hull, withNation));
  hull.alternativeRequirements[0] = {3, 4};  // met only through the nation
  // Both lists have to pass. The first still does, but the alternatives ignore the nation's level
  // 4 and the own level is 2.
  EXPECT_FALSE(HullAvailable(hull, withNation));
}

TEST(DesignCostAndSlots, CostFromIncomeAndSlotsById) {
  // The expected costs are two fifths of the income without the fraction, and at least 1: 101
  // gives 40.4 and so 40, while 0 and -5 give 1. The largest income gives 858993472 and not the
  // exact 858993458, which matches rounding to single precision, where neighbouring values are 64
  // apart. Integer arithmetic would change this result.
  const std::pair<int32_t, int32_t> costs[] = {
      {0, 1},    {1, 1},  {2, 1},    {3, 1},      {5, 2},
      {100, 40}, {-5, 1}, {101, 40}, {1000, 400}, {INT32_MAX, 858993472}};
  for (const auto& [income, cost] : costs) EXPECT_EQ(DesignCost(income), cost) << income;

  PlayerRecord player = tr::Player(1, 7, 0);
  std::memset(player.designSlots, 0, sizeof player.designSlots);
  // The first, a middle and the last slot are used, with empty ones between, so the search must go
  // past empty slots and reach index 29.
  player.designSlots[0] = 101;
  player.designSlots[4] = 105;
  player.designSlots[29] = 130;
  EXPECT_EQ(FindDesignSlot(105, player), 4);
  EXPECT_EQ(FindDesignSlot(130, player), 29);
  EXPECT_EQ(FindDesignSlot(102, player), -1);
  // Unused slots hold 0, so a plain comparison would find id 0 in slot 1. It has to count as
  // absent.
  EXPECT_EQ(FindDesignSlot(0, player), -1);
}

}  // namespace
