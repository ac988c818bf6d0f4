// Tests of the shared game helpers: language references with names and values, escaped
// new lines, inner references, unclosed and self-naming references; time texts.
#include "client/cvn/game/session/GameHelpers.h"

#include <gtest/gtest.h>

#include <limits>

#include <climits>
#include <cstring>
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RequestCache.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

// Checks the helpers with hand-made input and literal results, without a running session. Texts
// come from a small language file in a temporary program folder, loaded into the one language
// table of the process, so a test that shows texts loads its own before it calls a helper. The
// fleet and duration figures use the long forms, whose designs, tables, player and moment are
// passed in, which keeps the results independent of the application and of the clock.
class GameHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Lng/ENG.ini",
               "[lng]\r\nGREET=Hello %name, you have %n ships\r\nTWO=line one\\nline two\r\n"
               "OUTER=Inner: @#$%INNER%$#@\r\nINNER=deep\r\nSELF=LNG(SELF)\r\nBUILD_LEFT_DAY=d\r\n");
    Vorn::GetLanguageTable().Load(u"ENG");
  }
  Vorn::TempProgramDir dir_;
};

TEST_F(GameHelpers, LanguageReferencesAreExpandedWithTheirNamesAndValues) {
  struct Case {
    std::u16string in;
    bool escape;
    std::u16string out;
  } cases[] = {
      {u"Quest: LNG(GREET,%name,Ann,%n,3)!", false, u"Quest: Hello Ann, you have 3 ships!"},
      {u"LNG(GREET,%name)", false, u"Hello %name, you have %n ships"},  // a name without value
      {u"LNG(TWO)", true, u"line one\\nline two"},
      {u"LNG(TWO)", false, u"line one\nline two"},
      {u"LNG(OUTER)", false, u"Inner: deep"},
      {u"no reference", false, u"no reference"},
      {u"open LNG(GREET without end", false, u"open LNG(GREET without end"},
  };
  // The unclosed reference comes back unchanged but still expects a yes from HasLngReference: that
  // question looks for the opening mark, not for the closing parenthesis.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandLngText(c.in, c.escape), c.out);
    // The quick question agrees with the expansion: only texts it would change say yes.
    EXPECT_EQ(HasLngReference(c.in), c.in != u"no reference") << Vorn::WideToUtf8(c.in);
  }
  // Near misses: a mark counts only when its characters stand complete and side by side.
  for (const char16_t* plain : {u"", u"LNG", u"LNG ", u"xLNG", u"@#$", u"LNG@#$ %"})
    EXPECT_FALSE(HasLngReference(plain));
  // A mark counts at any position, even as the very end of the text.
  for (const char16_t* marked : {u"LNG(", u"@#$%", u"xxLNG(", u"ab@#$%"})
    EXPECT_TRUE(HasLngReference(marked));
}

TEST_F(GameHelpers, AReferenceThatNamesItselfEndsInsteadOfLoopingForEver) {
  // The text of SELF is again LNG(SELF), so an expansion gives back the same text; only the limit
  // of kMaxLngExpansions ends it, and the reference stays visible in the result.
  EXPECT_EQ(ExpandLngText(u"a LNG(SELF) b", false), u"a LNG(SELF) b");
}

TEST_F(GameHelpers, TimeLeftShowsDaysOnlyWhenThereAreAny) {
  // 90061 = 86400 + 3600 + 60 + 1, one of each unit. Minutes and seconds are padded to two digits,
  // hours are not.
  EXPECT_EQ(FormatTimeLeft(90061), u"1d 1:01:01");
  EXPECT_EQ(FormatTimeLeft(59), u"0:00:59");
  EXPECT_EQ(FormatTimeLeft(36000), u"10:00:00");
}

namespace tr = testrecords;

// Loads the given lines as the [lng] section for tests without the fixture. It has to be a named
// local, so that the folder lasts as long as the test body.
class LanguageFolder {
 public:
  explicit LanguageFolder(const std::string& texts) {
    dir_.write("Lng/ENG.ini", "[lng]\r\n" + texts);
    Vorn::GetLanguageTable().Load(u"ENG");
  }

 private:
  Vorn::TempProgramDir dir_;
};

// A sheet of 64 x 64 cells has 4 columns and 16 cells. Icon 6 has index 5, so row 1, column 1 and
// corner (64, 64); icon 17 has index 16 and opens sheet 2. Cells of 128 x 64 have 2 columns, which
// puts icon 3 at the start of the second row.
TEST(IconSheets, CellsAreNumberedRowByRowAcrossSheets) {
  struct Case {
    int32_t n, w, h;
    std::u16string file;
    plat::gfx::Rect rect;
  } cases[] = {
      {1, 64, 64, u"\\Pic\\Commander\\1.stx", {0, 0, 64, 64}},
      {6, 64, 64, u"\\Pic\\Commander\\1.stx", {64, 64, 128, 128}},
      {16, 64, 64, u"\\Pic\\Commander\\1.stx", {192, 192, 256, 256}},
      {17, 64, 64, u"\\Pic\\Commander\\2.stx", {0, 0, 64, 64}},
      {3, 128, 64, u"\\Pic\\Commander\\1.stx", {0, 64, 128, 128}},
  };
  for (const Case& c : cases) {
    std::u16string file;
    plat::gfx::Rect r;
    GetIconCell(u"\\Pic\\Commander\\", c.n, c.w, c.h, file, r);
    EXPECT_EQ(file, c.file) << c.n;
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
              std::tie(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom))
        << c.n;
  }
  std::u16string file;
  plat::gfx::Rect r;
  // A width of 0 cannot divide the sheet and a height of 300 leaves no row; counted as one cell a
  // sheet, icon 5 lands on sheet 5.
  GetIconCell(u"\\P\\", 5, 0, 300, file, r);  // cells that do not fit a sheet: one a sheet
  EXPECT_EQ(file, u"\\P\\5.stx");
  EXPECT_EQ(MakeWebSprite(u""), nullptr);
  EXPECT_EQ(MakeWebSprite(u"file:///etc/passwd"), nullptr);
}

TEST(TimeTexts, DaysHoursAndPaddedMinutesAndSeconds) {
  LanguageFolder lang("BUILD_LEFT_DAY=d\r\n");
  RoundRecord round = tr::Round(0);  // base 3600 s, 600 s per 45 units
  // 3600 + 600 - 100 = 4100 s, which is 1:08:20; with 4000 instead of 100 only 200 s remain and
  // the floor of 900 s applies.
  EXPECT_EQ(FormatGameTimeLeft(100, round), u"1:08:20");
  EXPECT_EQ(FormatGameTimeLeft(4000, round), u"0:15:00") << "at least 900 s";
  // Warp times at the ends of 64 bits neither overflow nor wrap around.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(FormatGameTimeLeft(kMax, round), u"0:15:00");
  // Subtracting the lowest value saturates at the highest int64, 9223372036854775807 s, which is
  // the day count shown plus 55807 s, or 15:30:07.
  EXPECT_EQ(FormatGameTimeLeft(kMin, round), u"106751991167300d 15:30:07");
  round.warpBaseSeconds = kMax;
  round.warpSecondsPer45 = kMax;
  EXPECT_EQ(FormatGameTimeLeft(-1, round), u"106751991167300d 15:30:07");
  round.warpBaseSeconds = kMin;
  round.warpSecondsPer45 = kMin;
  EXPECT_EQ(FormatGameTimeLeft(1, round), u"0:15:00");
}

TEST(FleetFigures, ComeFromTheDesignsOfTheOccupiedGroups) {
  records::DesignCache designs;
  records::DataTables tables;
  ShipDesign cargo = tr::Design(1, u"Hauler", 10);
  // Three ships of this design carry 3,000,000,000, more than an int32 holds, so the sum has to be
  // capped before it is narrowed.
  cargo.cargo = 1000000000;
  cargo.warp = 50;
  ShipDesign colony = tr::Design(2, u"Settler", 11);
  colony.colony = 1;
  colony.warp = 30;
  colony.components[0] = {5, 1};
  // Both designs are in the cache beforehand, because a design that is not cached would be asked
  // for from the server.
  designs.Store(1, cargo);
  designs.Store(2, colony);
  tables.components.Insert(tr::Component(5, u"Gate", u"func-stargate"));
  tables.components.Find(5);
  // The record is copied, given its power and inserted again under the same id; the range of 7
  // expected below relies on the later record replacing the first.
  ComponentRecord gate = *tables.components.Find(5);
  gate.power = 7;
  tables.components.Insert(gate);
  tables.hulls.Insert(tr::Hull(10, u"H10"));
  HullRecord h11 = tr::Hull(11, u"H11");
  h11.pictureCell = 42;
  tables.hulls.Insert(h11);
  const FleetSources from{designs, tables};

  FleetRecord fleet = tr::Fleet(1, u"F", 1, 1, 3);  // three haulers in the middle group
  EXPECT_EQ(FleetCargoCapacity(fleet, from), 2000000000) << "capped";
  EXPECT_EQ(FleetDesignKinds(fleet, from), 0);
  EXPECT_EQ(FleetStargateRange(fleet, from), -1);
  // Five settlers join the three haulers: 8 ships, the lower warp of 30, one colony design among
  // two, and the settler's hull 11 with picture 42, since 5 is more than 3.
  fleet.groups[0] = {2, 5};
  EXPECT_EQ(FleetShipCount(fleet), 8);
  EXPECT_EQ(FleetMinDesignValue(fleet, from), 30);
  EXPECT_EQ(FleetDesignKinds(fleet, from), 2);
  EXPECT_EQ(FleetDeathstarKinds(fleet, from), 0);
  EXPECT_EQ(FleetStargateRange(fleet, from), 7);
  EXPECT_EQ(FleetIconHull(fleet, from), 42) << "the most numerous design's hull";

  FleetRecord empty = tr::Fleet(2, u"E", 1, 0, 0);
  EXPECT_EQ(FleetCargoCapacity(empty, from), 0);
  EXPECT_EQ(FleetMinDesignValue(empty, from), INT32_MAX);
  EXPECT_EQ(FleetDesignKinds(empty, from), -1);
  EXPECT_EQ(FleetIconHull(empty, from), 1);
}

TEST(CommanderLevels, PointsToTheNextThreshold) {
  // Reaching a threshold counts as having the level: 100 points lack 400 - 100 = 300. 160000 = 100
  // * 40^2 is the last threshold, so nothing is missing from there on.
  RoundRecord round = tr::Round(0);  // thresholds 100 * (i + 1)^2
  CommanderRecord c = tr::Commander(1, 1, u"C", 0);
  const std::pair<int32_t, int32_t> cases[] = {{0, 100},   {99, 1},     {100, 300},
                                               {250, 150}, {160000, 0}, {999999, 0}};
  for (const auto& [points, missing] : cases) {
    c.experience = points;
    EXPECT_EQ(PointsToNextLevel(round, c), missing) << points;
  }
}

TEST(Durations, BuildingsSpeedUpsAndTheFinishNowPrice) {
  PlayerRecord player = tr::Player(1, 1, 1000000);
  const ACE_Time_Value now(1000000);
  BuildingRecord b = tr::Building(1, u"Mine");
  b.buildSeconds = 100;
  const DurationContext plain{player, now};
  EXPECT_EQ(CalcBuildDuration(b, false, plain), 100);
  EXPECT_EQ(CalcBuildDuration(b, true, plain), 50);
  PlayerRecord sped = player;
  sped.effectEnds[kEffectFastBuilding] = tr::Stamp(1000000 + 60);
  const DurationContext fast{sped, now};
  // kSpeedUpFactor lies slightly below 0.8 because of the single precision 0.2, and the result is
  // cut, not rounded: 100 s give 79.99... and so 79, the halved 50 s give 39.
  EXPECT_EQ(CalcBuildDuration(b, false, fast), 79);
  EXPECT_EQ(CalcBuildDuration(b, true, fast), 39);
  b.buildSeconds = 3600;
  EXPECT_EQ(CalcBuildDuration(b, false, fast), 2879);

  b.buildSeconds = 601;
  const NetTime startedNow = tr::Stamp(1000000);
  // 601 s have begun a second block of 10 minutes, so 2 * 30 = 60.
  EXPECT_EQ(CalcFinishNowCost(b, startedNow, false, plain), 60);
  b.buildSeconds = 1;
  EXPECT_EQ(CalcFinishNowCost(b, startedNow, false, plain), 30);
  EXPECT_EQ(CalcFinishNowCost(b, tr::Stamp(0), false, plain), 30) << "long overdue";
  b.buildSeconds = INT32_MAX;
  // The sum is formed in 64 bits, since adding 599 to INT32_MAX would overflow; the price itself,
  // 107,374,200, fits an int32 again.
  EXPECT_EQ(CalcFinishNowCost(b, startedNow, false, plain), 30 * ((int64_t{INT32_MAX} + 599) / 600));
  b.componentId = 3;
  EXPECT_EQ(CalcFinishNowCost(b, startedNow, false, plain), 0) << "not offered";

  PlanetRecord planet = tr::Planet(1, u"P", 1);
  planet.shipReduction = 250;
  // 250 thousandths off 1000 s leave 750; the speed-up below then cuts 599.99... to 599.
  EXPECT_EQ(CalcProductionDuration(planet, 1000, plain), 750);
  sped.effectEnds[kEffectFastShips] = tr::Stamp(1000000 + 60);
  EXPECT_EQ(CalcProductionDuration(planet, 1000, DurationContext{sped, now}), 599);
}

TEST(ShipAttributes, PlaceholdersAreFilledLongestNameFirst) {
  // %power is the beginning of %power*2 and %power*3. Filled in first, it would turn them into
  // "7*2" and "7*3" instead of 14 and 21.
  LanguageFolder lang("DESC=hp %hp power %power x2 %power*2 x3 %power*3 load %load warp %hypermove\r\n");
  ComponentRecord c = tr::Component(1, u"Gun");
  // 10 bytes are the four UTF-16 characters of the key and its terminator.
  std::memcpy(c.descriptionKey, u"DESC", 10);
  c.healthDelta = 5;
  c.power = 7;
  c.load = 3;
  c.warpTimeDelta = 61;
  EXPECT_EQ(ShipAttributeText(c), u"hp 5 power 7 x2 14 x3 21 load 2 warp 0:01:01");
}

}  // namespace
