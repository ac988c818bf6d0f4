// The warp rules of the galaxy map that need no scene: a warp's duration from its legs,
// the leg a fleet in warp is on, and the warp list's time left.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "client/cvn/game/maps/FormWarpList.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

// Hands the systems to the map as command 70.
void SendSystems(Galaxy& galaxy, const std::vector<StarSystemRecord>& systems) {
  const std::string body(reinterpret_cast<const char*>(systems.data()),
                         systems.size() * sizeof(StarSystemRecord));
  ACE_Message_Block block(body.size() + 1);
  block.copy(body.data(), body.size());
  ASSERT_EQ(galaxy.OnCommand(cmd::kGalaxy, &block), 0);
}

TEST(WarpSeconds, FollowsTheWorkedExamplesAndNeverGoesBelowFifteenMinutes) {
  struct Case {
    const char* what;
    WarpTimeRule rule;
    std::vector<float> legs;
    int64_t seconds;
  };
  const Case cases[] = {
      {"two legs of 90 and 45 units", {3600, 900, 0, false}, {90, 45}, 6300},
      {"a reduction of 90 per 45 units", {3600, 900, 90, false}, {90, 45}, 6030},
      {"the warp boost", {3600, 900, 90, true}, {90, 45}, 4824},
      {"a direct warp counts 45 units", {0, 600, 0, false}, {kUnknownLeg}, 900},
      {"a 2000-second warp with the boost", {2000, 0, 0, true}, {}, 1600},
      {"a leg to a system outside the list", {1000, 900, 0, false}, {kUnknownLeg, 45}, 2800},
      {"a reduction longer than the warp", {3600, 900, 100000, false}, {90}, 900},
      {"hostile round values stay in range",
       {INT64_MAX, INT64_MAX, INT32_MIN, false},
       {1e30f, 1e30f},
       INT64_MAX},
      {"negative round values give the minimum", {INT64_MIN, INT64_MIN, INT32_MAX, true}, {5}, 900},
  };
  for (const Case& c : cases) EXPECT_EQ(WarpSeconds(c.rule, c.legs), c.seconds) << c.what;
  // 1000 / 45 x 100 = 2222.2: the fraction goes only at the end of the leg's sum.
  EXPECT_EQ(WarpSeconds({0, 1000, 0, false}, {100}), 2222);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(WarpSeconds({1000, 900, 0, false}, {nan}), 1000) << "a NaN distance adds nothing";
}

TEST(WarpFleetEntry, TheLegFollowsTheElapsedTimeAndABrokenWarpIsOverAtOnce) {
  struct Case {
    const char* what;
    float secondsPerLeg, elapsed;
    int64_t leg;
  };
  const Case cases[] = {
      {"30 % along the first leg", 100, 30, 0},
      {"at the start of the second", 100, 100, 1},
      {"past the last leg", 100, 1e9f, 4},
      {"departure after arrival", -2, 10, 4},
      {"no time per leg", 0, 0, 4},
      {"a time per leg that is no number", std::numeric_limits<float>::quiet_NaN(), 10, 4},
      {"an endless leg", std::numeric_limits<float>::infinity(), 10, 4},
  };
  for (const Case& c : cases) {
    WarpFleetEntry e;
    e.path = {1, 2, 3, 4};
    e.secondsPerLeg = c.secondsPerLeg;
    e.elapsed = c.elapsed;
    EXPECT_EQ(e.Leg(), c.leg) << c.what;
  }
}

TEST(FormWarpList, TheTimeLeftStopsAtZeroAndStaysInRange) {
  EXPECT_EQ(FormWarpList::SecondsLeft(1000, 700), 300);
  EXPECT_EQ(FormWarpList::SecondsLeft(1000, 1000), 0);
  EXPECT_EQ(FormWarpList::SecondsLeft(1000, 5000), 0);
  EXPECT_EQ(FormWarpList::SecondsLeft(INT64_MAX, INT64_MIN), INT64_MAX);
  EXPECT_EQ(FormWarpList::SecondsLeft(INT64_MIN, INT64_MAX), 0);
}

TEST(WarpPlanning, ADenseGalaxyIsSearchedByItsShortestHopsWithoutWalkingEveryPath) {
  // Nine layers of nine systems; every system links to all nine of the next layer, so a
  // system of layer k is reached over 9^k paths of the same length.
  constexpr int32_t kWidth = 9, kLayers = 9;
  std::vector<StarSystemRecord> systems(1 + kWidth * kLayers);
  for (size_t i = 0; i < systems.size(); ++i) {
    InitFixedRecord(systems[i]);
    systems[i].index = int32_t(i);
  }
  for (int32_t k = 0; k < kWidth; ++k) systems[0].links[k] = 1 + k;
  for (int32_t layer = 0; layer + 1 < kLayers; ++layer)
    for (int32_t a = 0; a < kWidth; ++a)
      for (int32_t b = 0; b < kWidth; ++b)
        systems[size_t(1 + layer * kWidth + a)].links[b] = 1 + (layer + 1) * kWidth + b;
  Galaxy galaxy(nullptr);
  SendSystems(galaxy, systems);
  ASSERT_FALSE(HasFatalFailure());
  FleetRecord fleet;
  InitFixedRecord(fleet);
  galaxy.BeginWarp(0, fleet);
  ASSERT_EQ(galaxy.WarpReach().size(), systems.size());
  for (int32_t i = 1; i < int32_t(systems.size()); ++i)
    EXPECT_EQ(galaxy.WarpReach().at(i).size(), size_t((i - 1) / kWidth + 1)) << i;
}

TEST(WarpPlanning, APathHoldsNoMoreLegsThanAFleetRecordCarries) {
  // A line of 260 systems, each linked to the next; every click adds ten hops.
  std::vector<StarSystemRecord> systems(260);
  for (size_t i = 0; i < systems.size(); ++i) {
    InitFixedRecord(systems[i]);
    systems[i].index = int32_t(i);
    if (i + 1 < systems.size()) systems[i].links[0] = int32_t(i + 1);
  }
  Galaxy galaxy(nullptr);
  SendSystems(galaxy, systems);
  ASSERT_FALSE(HasFatalFailure());
  FleetRecord fleet;
  InitFixedRecord(fleet);
  galaxy.BeginWarp(0, fleet);
  for (int32_t end = 10; end <= 210; end += 10) {
    const std::string n = std::to_string(end);
    galaxy.OnEvent(u"NIcon" + std::u16string(n.begin(), n.end()) + u" Click", u"");
  }
  EXPECT_EQ(galaxy.WarpPath().size(), 200u) << "the click past 200 legs adds nothing";
  EXPECT_EQ(galaxy.WarpPath().back(), 200);
}

}  // namespace
