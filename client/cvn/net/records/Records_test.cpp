// Protocol records: reading by command code, derived values, local-clock moves and the
// request-and-wait caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/LocalClock.h"
#include "client/cvn/net/records/RecordMessages.h"
#include "client/cvn/net/records/RecordText.h"
#include "client/cvn/net/records/RecordValues.h"
#include "client/cvn/net/records/RequestCache.h"
#include "platform/fs/PathMap.h"
#include "tools/testrecords/RecordBuilders.h"

namespace records {
namespace {

namespace tr = testrecords;

// A message block holding a copy of the bytes, read position at the start.
struct Block {
  // The extra byte keeps the buffer size above zero for an empty payload. It lies past the write
  // pointer, so a reader never counts it as message data.
  explicit Block(const std::vector<uint8_t>& bytes) : mb(bytes.size() + 1) {
    // An empty vector may hand out a null data pointer, which memcpy must not get even for a
    // length of 0.
    if (!bytes.empty()) std::memcpy(mb.wr_ptr(), bytes.data(), bytes.size());
    // Copying does not move the write pointer. Without this step the block would report a length
    // of 0 and every decode would see an empty message.
    mb.wr_ptr(bytes.size());
  }
  ACE_Message_Block mb;
};

// Runs a test body in a fresh working folder, so ".\error.log" can be read.
class InTempFolder : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side out of each other's folder. A log left
  // by an earlier run is removed because the tests count its lines exactly. The old folder is
  // noted before the switch so that TearDown can go back to it.
  void SetUp() override {
    old_ = plat::currentFolder();
    dir_ = std::filesystem::temp_directory_path() / ("cvn-records-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    plat::setCurrentFolder(plat::PathMap::fromHost(dir_));
    std::filesystem::remove(dir_ / "error.log");
  }
  // Leaves the folder before deleting it, so the process never has a deleted folder as its current
  // one.
  void TearDown() override {
    plat::setCurrentFolder(old_);
    std::filesystem::remove_all(dir_);
  }
  // Gives an empty list when no log was written, since opening a missing file makes the first
  // getline fail.
  std::vector<std::string> ErrorLogLines() {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "error.log");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::u16string old_;
  std::filesystem::path dir_;
};

TEST(RecordMessages, ArraysReadWholeRecordsAndIgnoreTheTail) {
  std::vector<MemberRecord> members = {tr::Member(1, u"Ann"), tr::Member(2, u"Bo", u"ABC"),
                                       tr::Member(3, u"Cy")};
  Block b(tr::ArrayBytes(members));
  // The command code picks the alternative of the returned variant. std::get throws when code 97
  // yields anything but a member list, which also fails the test.
  auto decoded = DecodeRecords(97, b.mb);
  auto& list = std::get<std::vector<MemberRecord>>(decoded);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(tr::ArrayBytes(list), tr::ArrayBytes(members));  // byte for byte the payload

  auto bytes = tr::Bytes(tr::Building(7, u"Mine"));
  bytes.resize(370);  // two stray bytes after one 368-byte record
  Block b2(bytes);
  EXPECT_EQ(std::get<std::vector<BuildingRecord>>(DecodeRecords(65, b2.mb)).size(), 1u);

  Block empty({});
  DataTables tables;
  // The old entry is there so that the size of 0 below proves the table was cleared and not merely
  // never filled.
  tables.buildingTypes.Insert(tr::Building(1, u"Old"));
  EXPECT_EQ(tables.buildingTypes.ReplaceFrom(empty.mb), 0u);
  EXPECT_EQ(tables.buildingTypes.Size(), 0u);  // an empty table message empties the table
}

TEST_F(InTempFolder, ATableWhoseLastRecordIsCutIsRefused) {
  DataTables tables;
  tables.hulls.Insert(tr::Hull(1, u"Old"));
  // The two cuts leave the smallest and the largest incomplete tail: with records of S bytes, 2S -
  // 1 leaves a remainder of S - 1, and 2S - (S - 1) leaves a remainder of 1.
  for (size_t cut : {size_t(1), sizeof(HullRecord) - 1}) {
    auto bytes = tr::ArrayBytes(std::vector{tr::Hull(2, u"New"), tr::Hull(3, u"Newer")});
    bytes.resize(bytes.size() - cut);
    Block b(bytes);
    EXPECT_EQ(tables.hulls.ReplaceFrom(b.mb), 0u) << cut;
    // The block still held one complete new record, yet nothing of it may be taken over: a table
    // is replaced as a whole or not at all.
    ASSERT_EQ(tables.hulls.Size(), 1u) << cut;
    EXPECT_NE(tables.hulls.Find(1), nullptr) << "the table stays as it was";
  }
  const std::vector<std::string> lines = ErrorLogLines();
  // One line for each of the two refused blocks.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("right.length() % sizeof(R) == 0"), std::string::npos) << lines[0];
}

TEST_F(InTempFolder, AShortRecordIsReportedOnceAndLeftZero) {
  auto bytes = tr::Bytes(tr::Commander(5, 9, u"Tester", 1000));
  bytes.resize(100);
  Block b(bytes);
  auto list = std::get<std::vector<CommanderRecord>>(DecodeRecords(62, b.mb));
  // The list has one entry even though the read failed, so its size does not show the failure; the
  // id of 0 does.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 0);
  auto lines = ErrorLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("right.length() >= sizeof(R)"), std::string::npos) << lines[0];
}

TEST(RecordMessages, RoundTipsStopAtABadLength) {
  auto payload = tr::RoundPayload(tr::Round(100), {u"first tip", u"第二"});
  Block b(payload);
  auto m = std::get<RoundMessage>(DecodeRecords(68, b.mb));
  EXPECT_EQ(m.round.commanderCost, 100);
  EXPECT_EQ(m.tips, (std::vector<std::u16string>{u"first tip", u"第二"}));

  // Only the single 'x' follows these four length bytes, so a third tip cannot be complete.
  // Reading has to stop there and keep the two tips already read.
  payload.push_back(0x40);  // a length claiming far more than is left
  payload.push_back(0);
  payload.push_back(0);
  payload.push_back(0);
  payload.push_back('x');
  Block b2(payload);
  EXPECT_EQ(std::get<RoundMessage>(DecodeRecords(68, b2.mb)).tips.size(), 2u);
}

TEST(RecordMessages, RankingEntriesCarryTheirScore) {
  // Each entry is the raw member record followed directly by an 8-byte score. The checks look at
  // the second entry because a wrong step between entries would shift both its score and its
  // player id.
  std::vector<uint8_t> payload;
  for (int i = 1; i <= 2; ++i) {
    auto m = tr::Bytes(tr::Member(i, u"P"));
    payload.insert(payload.end(), m.begin(), m.end());
    int64_t score = 1000 * i;
    auto* p = reinterpret_cast<uint8_t*>(&score);
    payload.insert(payload.end(), p, p + 8);
  }
  Block b(payload);
  auto list = std::get<std::vector<RankingEntry>>(DecodeRecords(108, b.mb));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].value, 2000);
  EXPECT_EQ(list[1].member.playerId, 2);
}

// Needs the temporary folder because refused lengths write to error.log in the current folder.
TEST_F(InTempFolder, ReadersNeverReadPastAMessageOfAnyLength) {
  // The fixed seed repeats the same lengths and bytes on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  for (const RecordCommand& c : RecordCommands()) {
    for (int round = 0; round < 8; ++round) {
      // Lengths run from 0 to twice the record size plus 63, which covers empty, cut, whole and
      // overlong messages. The random content also puts arbitrary values where a reader expects a
      // length.
      size_t len = rng() % (2 * c.recordSize + 64);
      std::vector<uint8_t> bytes(len);
      for (auto& x : bytes) x = static_cast<uint8_t>(rng());
      Block b(bytes);
      DecodeRecords(c.code, b.mb);
      EXPECT_LE(b.mb.rd_ptr(), b.mb.wr_ptr()) << c.code;
    }
  }
}

TEST(RecordValues, FleetDerivations) {
  ShipDesign big = tr::Design(1, u"Big", 1), small = tr::Design(2, u"Small", 1);
  // One hold fits in 32 bits, but two big ships and one small make 3,000,000,000, which is past
  // both the cap and INT32_MAX. The sum therefore has to be made in 64 bits before it is capped.
  big.cargo = small.cargo = 1000000000;
  small.colony = 1;
  std::map<int32_t, ShipDesign> designs = {{1, big}, {2, small}};
  DesignLookup find = [&](int32_t id) -> const ShipDesign* {
    auto it = designs.find(id);
    return it == designs.end() ? nullptr : &it->second;
  };
  FleetRecord f = tr::Fleet(1, u"F", 1, 1, 2);
  // Adds a second group beside the one the builder made. Only this one has the colony property,
  // hence the answer 2 for "some".
  f.groups[0] = {2, 1};
  EXPECT_EQ(CargoCapacity(f, find), 2000000000);  // 3e9 capped
  EXPECT_EQ(ColonyKind(f, find), 2);
  FleetRecord empty = tr::Fleet(2, u"E", 1, 0, 0);
  EXPECT_EQ(ColonyKind(empty, find), -1);
  EXPECT_EQ(WarpSpeed(empty, find), INT32_MAX);

  f.route[0] = 4;
  f.route[1] = 7;
  f.route[2] = 9;
  f.route[4] = 11;  // after the terminating 0: ignored
  EXPECT_EQ(RouteLength(f), 3);
  EXPECT_EQ(RouteTarget(f), 9);
  f.warpStart = tr::Stamp(1000);
  f.warpArrival = 1295;
  // (1295 - 1000 + 5) / 3 = 300 / 3 = 100; without the added 5 the whole-number division would
  // give 98.
  EXPECT_EQ(SecondsPerHop(f), 100);

  HullRecord hull = tr::Hull(1, u"H");
  HullLookup hulls = [&](int32_t) { return &hull; };
  FleetRecord g = tr::Fleet(3, u"G", 1, 1, 12);  // 12 ships, group limit 10
  EXPECT_TRUE(GroupOverLimit(g, find, hulls));
  // Two of the twelve ships are over the limit and add nothing: 5500, not 12 x 550 = 6600.
  EXPECT_EQ(HealthSum(g, find, hulls), 10 * (500 + 50));
  big.warpSupplyPerHop = INT32_MAX;
  // The map holds a copy of the design, so a change to the local one reaches the look-up only when
  // it is stored again.
  designs[1] = big;
  EXPECT_EQ(WarpCost(g, find, 1000), INT32_MAX);
}

TEST(RecordValues, SpecialComponentsAndDesigns) {
  ComponentRecord star = tr::Component(10, u"Gate", u"func-stargate");
  star.power = 42;
  ComponentRecord gun = tr::Component(11, u"Gun");
  std::map<int32_t, ComponentRecord> comps = {{10, star}, {11, gun}};
  ComponentLookup findC = [&](int32_t id) -> const ComponentRecord* {
    auto it = comps.find(id);
    return it == comps.end() ? nullptr : &it->second;
  };
  ShipDesign d = tr::Design(1, u"D", 1);
  EXPECT_EQ(ComponentCount(d), 0);  // list begins with id 0
  // The gun comes first, so the gate search has to go past a component of another type to find the
  // power 42.
  d.components[0] = {11, 2};
  d.components[1] = {10, 1};
  DesignLookup findD = [&](int32_t) { return &d; };
  FleetRecord f = tr::Fleet(1, u"F", 1, 1, 3);
  EXPECT_EQ(StarGateValue(f, findD, findC), 42);
  EXPECT_EQ(DeathStarKind(f, findD, findC), 0);
  // 120 comes from the guns alone; the gate's power of 42 is no weapon power. Supply use below
  // does count both components: (2 + 1) x 3 = 9.
  EXPECT_EQ(AttackPower(f, findD, findC), 20 * 2 * 3);
  EXPECT_EQ(SupplyUse(f, findD, findC), (1 * 2 + 1 * 1) * 3);

  ComponentRecord c = tr::Component(1, u"C");
  c.load = 0;
  // A load of 0 must not become "-1".
  EXPECT_EQ(LoadText(c), u"0");
  c.load = 5;
  EXPECT_EQ(LoadText(c), u"4");
  HullRecord hidden = tr::Hull(2, u"HIDE");
  EXPECT_TRUE(IsHiddenName(hidden.name, 32));
  EXPECT_FALSE(IsHiddenName(c.name, 31));
}

TEST(RecordValues, PlanetsGatesTechsAndSocial) {
  // The complement lets a negative entry name slot 0 as well: -1 means slot 0 and -3 means slot 2.
  EXPECT_EQ(UpgradeSlot(-3), 2);
  PlanetRecord p = tr::Planet(1, u"P", 1);
  for (int i = 0; i < 15; ++i) p.buildings[i] = 100 + i;
  for (int i = 0; i < 5; ++i) p.constructionQueue[i] = 7;
  EXPECT_FALSE(CanAddNewBuilding(p));  // 20 - 15 - 5
  p.constructionQueue[4] = -1;         // an upgrade uses no slot
  // Four new buildings remain queued, so 20 - 15 - 4 leaves one free slot.
  EXPECT_TRUE(CanAddNewBuilding(p));

  WarpGateRecord g = tr::WarpGate(1, u"G", 10000);
  // The two checks sit on either side of the end of the 2400 seconds: one second left, then none.
  EXPECT_EQ(GateCoolDownLeft(g, 10000 + 2399), 1);
  EXPECT_EQ(GateCoolDownLeft(g, 10000 + 2400), 0);

  TechRecord t = tr::Tech(1, u"T");
  EXPECT_FALSE(IsTechFinished(t, 9));
  EXPECT_TRUE(IsTechFinished(t, 10));

  EXPECT_EQ(MemberDisplayName(tr::Member(1, u"Ann")), u"Ann");
  EXPECT_EQ(MemberDisplayName(tr::Member(1, u"Bo", u"ABC")), u"Bo [ABC]");
  MailRecord m = tr::Mail(3, u"Ann", u"hi", 0);
  // The backslash in the name becomes "_", so the name cannot add a folder level below Replays.
  SetFieldText(m.replayName, u"2026\\battle1");
  EXPECT_EQ(MailReplayPath(m), u"\\Replays\\2026_battle1.frp");
}

TEST(RecordValues, CommanderLevelsAndCondition) {
  RoundRecord round = tr::Round(0);
  CommanderRecord c = tr::Commander(1, 1, u"C", 0);
  // At the last of the 40 thresholds there is no further one to aim for, and the answer is 0.
  c.experience = round.levelThresholds[39];
  EXPECT_EQ(PointsToNextLevel(c, round), 0);
  c.experience = round.levelThresholds[2] + 5;
  EXPECT_EQ(PointsToNextLevel(c, round), round.levelThresholds[3] - c.experience);
  c.experience = 0;
  EXPECT_EQ(PointsToNextLevel(c, round), round.levelThresholds[0]);

  c.condition = 95;
  c.recoveryBase = tr::Stamp(100000);
  // Seven whole hours would raise 95 to 102, which is capped at 100. The base still moves by all
  // seven hours, and the odd 600 seconds stay ahead of it to count towards the next hour.
  RecoverCondition(c, 100000 + 7 * 3600 + 600);
  EXPECT_EQ(c.condition, 100);
  EXPECT_EQ(c.recoveryBase.seconds, 100000 + 7 * 3600);

  RoundRecord zero{};
  EXPECT_EQ(zero.commanderCost, 0);
}

// A fleet of several groups: the slowest design sets the speed, every group pays its
// warp supply once and its per-hop supply for each hop, and the cargo left is what the
// load screens may move.
TEST(RecordValues, SeveralGroupsGiveSpeedCostAndFreeCargo) {
  std::map<int32_t, ShipDesign> designs;
  auto design = [&](int32_t id, int32_t warp, int32_t supply, int32_t perHop, int32_t cargo) {
    ShipDesign d = tr::Design(id, u"D", 1);
    d.warp = warp, d.warpSupply = supply, d.warpSupplyPerHop = perHop, d.cargo = cargo;
    designs[id] = d;
  };
  design(1, 50, 10, 3, 100);
  design(2, 30, 5, 1, 40);
  design(3, 70, 7, 2, 0);
  // If a derivation walked the known designs and not the groups, this one would pull the speed
  // down to 1 and swell cost and cargo.
  design(4, 1, 1000, 1000, 1000000);  // known, but in no group
  DesignLookup find = [&](int32_t id) -> const ShipDesign* {
    auto it = designs.find(id);
    return it == designs.end() ? nullptr : &it->second;
  };
  FleetRecord f = tr::Fleet(1, u"F", 1, 0, 0);
  f.groups[0] = {1, 2};
  // The used cells have gaps between them, so a scan that stopped at the first empty group would
  // miss the later ones.
  f.groups[3] = {2, 1};
  f.groups[8] = {3, 4};
  f.groups[5] = {99, 7};  // an unknown design counts for nothing
  f.groups[6] = {0, 9};   // an empty cell neither
  EXPECT_EQ(WarpSpeed(f, find), 30);
  struct Hops {
    int64_t hops, cost;
  } costs[] = {{0, 2 * 10 + 1 * 5 + 4 * 7}, {1, 53 + (2 * 3 + 1 + 4 * 2)}, {4, 53 + 4 * 15}};
  for (const auto& c : costs) EXPECT_EQ(WarpCost(f, find, c.hops), c.cost) << c.hops;
  EXPECT_EQ(CargoCapacity(f, find), 2 * 100 + 40);
  f.titanium = 100, f.helium = 40, f.population = 60;
  // All three loads share one hold: 240 - 100 - 40 - 60 = 40.
  EXPECT_EQ(FreeCargo(f, find), 40);
  f.population = 100;
  EXPECT_EQ(FreeCargo(f, find), 0);
}

// Look-ups of fixed arrays at their first and last entry and one past them.
TEST(RecordValues, ArrayLookupsAtTheirEnds) {
  PlayerRecord p = tr::Player(1, 1, 5000);
  p.effectEnds[0] = tr::Stamp(5001);
  p.effectEnds[15] = tr::Stamp(5001);
  p.effectEnds[7] = tr::Stamp(5000);  // ends now: no longer active
  for (int entry : {0, 15}) EXPECT_TRUE(IsEffectActive(p, entry, 5000)) << entry;
  // Entries -1 and 16 lie outside the array and must answer false without reading it; entry 1 was
  // not set here.
  for (int entry : {-1, 7, 16, 1}) EXPECT_FALSE(IsEffectActive(p, entry, 5000)) << entry;
  EXPECT_FALSE(IsEffectActive(p, 0, 5001));

  EXPECT_EQ(CommanderCount(p), 0);
  // With all 80 ids set there is no closing 0, so the count has to end at the array bound.
  for (int i = 0; i < 80; ++i) p.commanderIds[i] = 1000 + i;
  EXPECT_EQ(CommanderCount(p), 80);
  p.commanderIds[79] = 0;
  EXPECT_EQ(CommanderCount(p), 79);
  p.commanderIds[40] = 0;
  EXPECT_EQ(CommanderCount(p), 40);  // what follows the first 0 does not count

  TechRecord t = tr::Tech(1, u"T");
  for (int i = 0; i < 50; ++i) t.levelCosts[i] = 10 + i;
  for (int level : {0, 49}) EXPECT_FALSE(IsTechFinished(t, level)) << level;
  // A level outside the table, even a negative one, counts as finished, so no cost is looked up
  // for it.
  for (int level : {-1, 50, 51}) EXPECT_TRUE(IsTechFinished(t, level)) << level;
  t.levelCosts[0] = 0;
  EXPECT_TRUE(IsTechFinished(t, 0));
  for (auto& r : t.requirements) r = {7, 1};
  EXPECT_EQ(RequirementCount(t.requirements), 20);
  t.requirements[0].techId = 0;
  EXPECT_EQ(RequirementCount(t.requirements), 0);

  FleetRecord f = tr::Fleet(1, u"F", 1, 1, 1);
  // A completely filled route has no closing 0 either; its length is the array size and its target
  // the last entry.
  for (int i = 0; i < 200; ++i) f.route[i] = i + 1;
  EXPECT_EQ(RouteLength(f), 200);
  EXPECT_EQ(RouteTarget(f), 200);

  PlanetRecord planet = tr::Planet(1, u"P", 1);
  for (auto& b : planet.buildings) b = 5;
  EXPECT_EQ(BuiltCount(planet), 100);

  RoundRecord round = tr::Round(0);
  CommanderRecord c = tr::Commander(1, 1, u"C", 0);
  c.experience = round.levelThresholds[0];
  // Experience equal to a threshold has already reached it, so the next one is the goal.
  EXPECT_EQ(PointsToNextLevel(c, round), round.levelThresholds[1] - c.experience);
  c.experience = round.levelThresholds[39] - 1;
  EXPECT_EQ(PointsToNextLevel(c, round), 1);
}

TEST(RecordValues, ComponentsEndAtTheFirstZeroAndOnlyHideIsHidden) {
  ComponentRecord gun = tr::Component(11, u"Gun");
  ComponentRecord gate = tr::Component(12, u"Gate", u"func-stargate");
  gate.power = 9;
  std::map<int32_t, ComponentRecord> comps = {{11, gun}, {12, gate}};
  ComponentLookup findC = [&](int32_t id) -> const ComponentRecord* {
    auto it = comps.find(id);
    return it == comps.end() ? nullptr : &it->second;
  };
  ShipDesign d = tr::Design(1, u"D", 1);
  d.components[0] = {11, 1};
  d.components[2] = {12, 1};  // after the terminating 0: not part of the design
  DesignLookup findD = [&](int32_t) { return &d; };
  FleetRecord f = tr::Fleet(1, u"F", 1, 1, 2);
  EXPECT_EQ(ComponentCount(d), 1);
  EXPECT_FALSE(HasComponentType(d, findC, u"func-stargate"));
  EXPECT_EQ(StarGateValue(f, findD, findC), -1);
  EXPECT_EQ(AttackPower(f, findD, findC), 20 * 1 * 2);
  // The gun gives 1 x 1 x 2 = 2; a scan running on past the empty entry would add the gate's
  // supply as well.
  EXPECT_EQ(SupplyUse(f, findD, findC), 1 * 1 * 2);
  for (auto& part : d.components) part = {11, 1};
  EXPECT_EQ(ComponentCount(d), 50);

  struct Name {
    std::u16string text;
    size_t units;
    bool hidden;
  } names[] = {
      {u"HIDE", 32, true}, {u"HIDE", 4, true},   {u"HIDDEN", 32, false}, {u"HIDEOUT", 32, false},
      {u"HID", 32, false}, {u"hide", 32, false}, {u"HIDE", 3, false},    {u"", 32, false},
  };
  for (const auto& n : names) {
    std::u16string field = n.text;
    // Pads with zeros to imitate a fixed-size record field.
    field.resize(32, u'\0');
    EXPECT_EQ(IsHiddenName(field.data(), n.units), n.hidden)
        << std::string(n.text.begin(), n.text.end()) << " " << n.units;
  }
}

TEST(LocalClock, MovesOnlyTheFieldsTheServerClockGoverns) {
  // The first time minus the second: 1000.2 - 1002.7. Both parts carry the minus sign.
  ClockOffset off = MakeClockOffset(1000, 200000, 1002, 700000);  // -2.5 s
  EXPECT_EQ(off.seconds, -2);
  EXPECT_EQ(off.microseconds, -500000);

  PlayerRecord p = tr::Player(1, 2, 5000);
  p.effectEnds[7] = tr::Stamp(9000, 100000);
  MoveToLocalClock(p, off);
  EXPECT_EQ(p.createdAt.seconds, 5000);  // stays as it came
  EXPECT_EQ(p.researchAccountedAt.seconds, 4997);
  EXPECT_EQ(p.researchAccountedAt.microseconds, 500000);
  // 9000.1 - 2.5 = 8997.6: the microseconds fall to -400000, so a second is borrowed to bring them
  // back to 600000.
  EXPECT_EQ(p.effectEnds[7].seconds, 8997);
  EXPECT_EQ(p.effectEnds[7].microseconds, 600000);

  FleetRecord f = tr::Fleet(1, u"F", 1, 1, 1);
  f.warpArrival = 100;
  MoveToLocalClock(f, off);
  EXPECT_EQ(f.warpArrival, 100);  // not warping: untouched
  f.warping = 1;
  // The offset is added to whatever the field holds, so moving a record twice would shift it
  // twice. Here the first call left the arrival alone, and 100 - 2 = 98.
  MoveToLocalClock(f, off);
  EXPECT_EQ(f.warpArrival, 98);

  PlanetRecord planet = tr::Planet(1, u"P", 1);
  planet.constructionFinish = 50;
  MoveToLocalClock(planet, ClockOffset{3600, 0});
  EXPECT_EQ(planet.constructionFinish, 3650);
  EXPECT_EQ(planet.productionStarts[9].seconds, 3600);
}

// A channel that answers from a script of queued replies.
class FakeChannel : public RequestChannel {
 public:
  explicit FakeChannel(DesignCache& cache) : cache_(cache) {}
  void SendRequest(uint16_t command, int32_t key) override { sent.push_back({command, key}); }
  // Plays the part of the dispatcher and the reply handler together: storing into the cache is
  // what ends the loop in Get. Replies of another code leave the queue untouched.
  void DispatchReplies(uint16_t code) override {
    ++dispatches;
    if (code != 94) return;
    while (!queued.empty()) {
      // Store copies the design into its map, so the queue entry can be erased right after.
      cache_.Store(queued.front().id, queued.front());
      queued.erase(queued.begin());
    }
  }
  bool Connected() const override { return connected; }

  std::vector<std::pair<uint16_t, int32_t>> sent;
  std::vector<ShipDesign> queued;
  int dispatches = 0;
  bool connected = true;

 private:
  // The cache also points back to this channel, so the tests declare the cache first and it
  // outlives the channel.
  DesignCache& cache_;
};

TEST(RequestCache, CachedKeysSendNothingAndOtherRepliesAreKept) {
  plat::ScopedVirtualClock vc;
  DesignCache cache;
  FakeChannel ch(cache);
  cache.SetChannel(&ch);
  cache.Store(3, tr::Design(3, u"Three", 1));
  EXPECT_EQ(cache.Get(3).id, 3);
  EXPECT_TRUE(ch.sent.empty());

  // Waiting for 7: the reply for 9 arrives first and is stored; 7 follows.
  struct Late : FakeChannel {
    using FakeChannel::FakeChannel;
    void DispatchReplies(uint16_t code) override {
      // The base call does the counting, so this test is true on the third delivery. The first one
      // stores 9, the second finds nothing, and Get has to keep waiting through both.
      if (dispatches == 2) queued.push_back(tr::Design(7, u"Seven", 1));
      FakeChannel::DispatchReplies(code);
    }
  } late(cache);
  cache.SetChannel(&late);
  late.queued.push_back(tr::Design(9, u"Nine", 1));
  EXPECT_EQ(cache.Get(7).id, 7);
  EXPECT_EQ(late.sent, (std::vector<std::pair<uint16_t, int32_t>>{{155, 7}}));
  EXPECT_NE(cache.Find(9), nullptr);
  EXPECT_EQ(cache.Get(7).id, 7);
  EXPECT_EQ(late.sent.size(), 1u);  // one request in all
}

TEST(RequestCache, ASilentServerOrALostConnectionEndsTheWait) {
  // Get measures its time-out and sleeps through plat::clock(), so the virtual clock has to be in
  // place before the first look-up.
  plat::ScopedVirtualClock vc;
  DesignCache cache;
  FakeChannel ch(cache);
  cache.SetChannel(&ch);
  uint32_t t0 = plat::clock().millis();
  EXPECT_EQ(cache.Get(5).id, 0);  // zero-filled record after the time-out
  // Unsigned subtraction gives the right elapsed time even if the millisecond counter wraps in
  // between.
  EXPECT_GE(plat::clock().millis() - t0, kWaitTimeoutMs);
  EXPECT_EQ(cache.Find(5), nullptr);  // asked again next time
  cache.Get(5);
  // The zero record of a failed wait is not stored under the key, so the second look-up sends its
  // own request.
  EXPECT_EQ(ch.sent.size(), 2u);

  ch.connected = false;
  // The connection is checked before sending, so this look-up returns the zero record at once
  // without waiting for the time-out.
  EXPECT_EQ(cache.Get(6).id, 0);
  EXPECT_EQ(ch.sent.size(), 2u);  // nothing sent without a connection
}

}  // namespace
}  // namespace records
