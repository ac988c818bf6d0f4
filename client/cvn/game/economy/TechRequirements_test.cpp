// Tests of the requirement lines (met by the own or the nation's level, the endless level,
// merged lists and the line indexes after a replacement, the either-of list) and of the
// building description's figures.
#include "client/cvn/game/economy/TechRequirements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "client/cvn/net/records/DataTables.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

namespace tr = testrecords;
using List = std::vector<TechRequirement>;

// Technologies 1 "Optics", 2 "Drives", 3 "Armour"; 99 is in no table.
class Requirements : public ::testing::Test {
 protected:
  // The language file has to exist before Load reads it. Zeroed records put all technology levels
  // at 0, so each test sets just the levels it depends on.
  void SetUp() override {
    dir_.write("Lng/ENG.ini", "[lng]\r\nBUILD_UI_REQOR=One of:\r\n");
    Vorn::GetLanguageTable().Load(u"ENG");
    std::memset(&player_, 0, sizeof player_);
    std::memset(&nation_, 0, sizeof nation_);
    research_.Insert(tr::Tech(1, u"Optics"));
    research_.Insert(tr::Tech(2, u"Drives"));
    research_.Insert(tr::Tech(3, u"Armour"));
  }
  // The nation is passed directly, so its levels count although the zeroed player has nation id 0.
  // The sources refer to the fixture's own members and are built anew for each check.
  RequirementSources From() const { return RequirementSources{TechLevels{player_, &nation_}, research_}; }
  bool All(const List& pairs, TechRequirements& into) const {
    TechRequirement list[20] = {};
    // The array starts zeroed, so the entry after the last pair has id 0 and ends the list. More
    // than 20 pairs would write past the array.
    std::copy(pairs.begin(), pairs.end(), list);
    return CheckTechRequirements(list, into, From());
  }
  bool Any(const List& pairs, TechRequirements& into) const {
    TechRequirement list[20] = {};
    std::copy(pairs.begin(), pairs.end(), list);
    return CheckAnyTechRequirement(list, into, From());
  }
  // Flattens the lines into pairs, which the expectations can compare with == against literal
  // lists.
  static std::vector<std::pair<std::u16string, int>> LinesOf(const TechRequirements& r) {
    std::vector<std::pair<std::u16string, int>> out;
    for (const RequirementLine& line : r.lines) out.emplace_back(line.text, line.unmet);
    return out;
  }

  Vorn::TempProgramDir dir_;
  PlayerRecord player_;
  NationRecord nation_;
  records::RecordTable<TechRecord> research_;
};

using Lines = std::vector<std::pair<std::u16string, int>>;
// A list checked into a fresh record: the result and the lines it leaves.
struct Case {
  // Printed when an expectation fails, to tell which row of the table it was.
  const char* name;
  List list;
  bool result;
  Lines lines;
};

TEST_F(Requirements, EveryListedRequirementGetsALineMarkedWhenNeitherLevelMeetsIt) {
  // Technology 1 can be met through the player alone, technology 2 through the nation alone, and
  // technology 3 through neither.
  player_.techLevels[1] = 3;
  nation_.techLevels[2] = 4;
  // The rows sit on the borders: a level equal to the requirement meets it, one above does not,
  // and 49 and 50 lie on either side of the endless mark. Id 100000 checks that an id beyond the
  // level arrays is read as level 0.
  const Case cases[] = {
      {"empty list", {}, true, {}},
      {"own level meets", {{1, 3}}, true, {{u"Optics Lv 3", 0}}},
      {"nation's level meets", {{2, 4}}, true, {{u"Drives Lv 4", 0}}},
      {"neither meets", {{1, 4}, {2, 5}}, false, {{u"Optics Lv 4", 1}, {u"Drives Lv 5", 1}}},
      {"one unmet fails the list", {{1, 1}, {3, 1}}, false, {{u"Optics Lv 1", 0}, {u"Armour Lv 1", 1}}},
      {"the first id 0 ends the list", {{1, 1}, {0, 9}, {3, 9}}, true, {{u"Optics Lv 1", 0}}},
      {"level 50 of an unknown technology", {{99, 50}}, false, {{u" Lv \u221E", 1}}},
      {"level 49 is a number", {{3, 49}}, false, {{u"Armour Lv 49", 1}}},
      {"a negative level is endless and met", {{3, -1}}, true, {{u"Armour Lv \u221E", 0}}},
      {"an id past the levels has level 0", {{100000, 1}}, false, {{u" Lv 1", 1}}},
  };
  for (const Case& c : cases) {
    // A record shared between the rows would merge technologies and hide lines, so each row gets
    // its own.
    TechRequirements r;
    EXPECT_EQ(All(c.list, r), c.result) << c.name;
    EXPECT_EQ(LinesOf(r), c.lines) << c.name;
  }
}

TEST_F(Requirements, ListsCheckedIntoOneRecordKeepOneLinePerTechnologyAtTheHighestLevel) {
  player_.techLevels[1] = 4;
  {
    // With own level 4, the list asking for 3 passes. The one asking for 5 then replaces its line
    // and fails.
    TechRequirements r;
    EXPECT_TRUE(All({{1, 3}}, r));
    EXPECT_FALSE(All({{1, 5}}, r));
    EXPECT_EQ(LinesOf(r), (Lines{{u"Optics Lv 5", 1}}));
    EXPECT_EQ(r.levels.at(1), 5);
  }
  {
    // The reverse order: level 5 is recorded as unmet, and the later request for 3 is skipped. It
    // returns true although the line left in the record is unmet.
    TechRequirements r;
    EXPECT_FALSE(All({{1, 5}}, r));
    EXPECT_TRUE(All({{1, 3}}, r)) << "a requirement already recorded higher neither adds nor fails";
    EXPECT_EQ(LinesOf(r), (Lines{{u"Optics Lv 5", 1}}));
  }
}

TEST_F(Requirements, AReplacedLineLeavesTheOtherTechnologiesNamingTheirOwnLines) {
  TechRequirements r;
  // Optics, Drives and Armour start at 0, 1 and 2. Replacing Optics gives Drives 0, Armour 1,
  // Optics 2; replacing Armour gives Drives 0, Optics 1, Armour 2; replacing Drives gives Optics
  // 0, Armour 1, Drives 2. An index not moved down would make a later step erase another
  // technology's line.
  All({{1, 1}, {2, 1}, {3, 1}}, r);
  All({{1, 2}}, r);  // Optics moves to the end: Drives, Armour, Optics
  All({{3, 2}}, r);  // Armour's line is the second now
  All({{2, 2}}, r);  // and Drives' the first
  EXPECT_EQ(LinesOf(r), (Lines{{u"Optics Lv 2", 1}, {u"Armour Lv 2", 1}, {u"Drives Lv 2", 1}}));
  const std::map<int32_t, std::u16string> names{{1, u"Optics"}, {2, u"Drives"}, {3, u"Armour"}};
  // Follows each index back to its line: a stale one would find another technology's name, or make
  // at() throw.
  for (const auto& [tech, index] : r.lineIndexes)
    EXPECT_EQ(r.lines.at(index).text, names.at(tech) + u" Lv 2");
}

TEST_F(Requirements, EitherOfListsAddAHeaderAndLinesThatAreNeverMerged) {
  player_.techLevels[1] = 1;
  nation_.techLevels[2] = 3;
  // The header is never marked unmet, even when no alternative is met; the failure shows in the
  // result and on the alternatives' own lines.
  const Case cases[] = {
      {"empty list", {}, true, {}},
      {"none met", {{1, 2}, {3, 1}}, false, {{u"One of:", 0}, {u"Optics Lv 2", 1}, {u"Armour Lv 1", 1}}},
      {"only the nation's level meets",
       {{1, 2}, {2, 3}},
       true,
       {{u"One of:", 0}, {u"Optics Lv 2", 1}, {u"Drives Lv 3", 0}}},
      {"level 50 stays a number", {{99, 50}}, false, {{u"One of:", 0}, {u" Lv 50", 1}}},
  };
  for (const Case& c : cases) {
    TechRequirements r;
    EXPECT_EQ(Any(c.list, r), c.result) << c.name;
    EXPECT_EQ(LinesOf(r), c.lines) << c.name;
    // Both maps must stay empty, since an entry there would let a later all-of check replace an
    // alternative's line.
    EXPECT_TRUE(r.levels.empty() && r.lineIndexes.empty()) << c.name;
  }
  // An all-of list after an either-of one keeps the either-of lines as they are.
  TechRequirements r;
  Any({{1, 2}}, r);
  All({{1, 2}}, r);
  // The all-of line for level 2 was added at index 2, behind the header and the alternative. Level
  // 3 replaces that line and leaves the equal text at index 1.
  All({{1, 3}}, r);
  EXPECT_EQ(LinesOf(r), (Lines{{u"One of:", 0}, {u"Optics Lv 2", 1}, {u"Optics Lv 3", 1}}));
}

class BuildingEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Lng/ENG.ini",
               "[lng]\r\nPLAIN=Adds nothing\r\n"
               "OUT=ti %ti_add he %he3_add pop %pop_add res %res_add/%res_add\r\n"
               "AFF=%ti_aff %he3_aff %pop_aff %res_aff %ship_aff %ship_allaff %warp\r\n"
               "COMP=%hp %power %range %load %sload\r\n");
    Vorn::GetLanguageTable().Load(u"ENG");
    planet_ = tr::Planet(7, u"Vega", 1);
    // The three percentages cover an output raised above its base, one cut to a fraction and one
    // reduced to nothing.
    planet_.titaniumConcentration = 150;
    planet_.heliumConcentration = 33;
    planet_.environment = 0;
    ComponentRecord gun = tr::Component(12, u"Gun");
    gun.healthDelta = 40;
    gun.power = 9;
    gun.range = 3;
    // A load of 0 takes the branch that does not subtract one.
    gun.load = 0;
    gun.shieldLoad = 6;
    tables_.components.Insert(gun);
  }
  BuildingRecord Type(const char16_t* key) {
    BuildingRecord b = tr::Building(5, u"Mine");
    // The key is copied without its closing zero, so the cleared field supplies it and no rest of
    // the builder's key remains. The key must be shorter than the field.
    std::memset(b.effectKey, 0, sizeof b.effectKey);
    std::copy(key, key + std::char_traits<char16_t>::length(key), b.effectKey);
    return b;
  }
  Vorn::TempProgramDir dir_;
  PlanetRecord planet_;
  records::DataTables tables_;
};

TEST_F(BuildingEffects, FiguresAreFilledInFromTheTypeThePlanetAndTheComponent) {
  BuildingRecord b = Type(u"OUT");
  // 101 at 150 percent gives 151.50, 10 at 33 percent gives 3.30, and 500 at 0 percent gives 0.00.
  b.titaniumOutput = 101;
  b.heliumOutput = 10;
  b.populationOutput = 500;
  b.researchOutput = -3;
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"ti 151.50 he 3.30 pop 0.00 res -3/-3");

  b = Type(u"AFF");
  b.titaniumEffect = 1;
  b.heliumEffect = 2;
  b.populationEffect = 3;
  b.researchEffect = 4;
  // Tenths again, with a sign: 15 reads 1.50 and -5 reads -0.50.
  b.shipEffect = 15;
  b.shipAllEffect = -5;
  b.warpEffect = 8;
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"1 2 3 4 1.50 -0.50 8");

  EXPECT_EQ(FormatBuildingEffects(Type(u"PLAIN"), planet_, tables_), u"Adds nothing");

  b = Type(u"COMP");
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"%hp %power %range %load %sload")
      << "no component: its placeholders stay";
  b.componentId = 12;
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"40 9 3 0 6");
  // Changes a copy and inserts it under the same id, which replaces the component in the table.
  ComponentRecord loaded = *tables_.components.Find(12);
  loaded.load = 5;
  tables_.components.Insert(loaded);
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"40 9 3 4 6") << "the load shows one less";
  b.componentId = 13;
  EXPECT_EQ(FormatBuildingEffects(b, planet_, tables_), u"%hp %power %range %load %sload")
      << "a component the table lacks";
}

}  // namespace
