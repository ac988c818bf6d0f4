// The galaxy map in a whole run: after the login the test game server sends a galaxy with
// damaged messages among the good ones; the map shows its systems, scrolls while dragged,
// and a click on a system enters it, refused for one and answered with the star system
// for another. The player's fleet in warp flies over the map and counts down in the warp
// list; its warp is re-planned from there, and an officer sets a system's access rank.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tests/e2e/SceneDump.h"
#include "tools/testserver/GalaxyScenario.h"
#include "tools/world/World.h"

namespace {

namespace galaxy = cvn::testserver::galaxy;

using e2e::Has;
using e2e::Position;

TEST(GalaxyMap, ShowsTheSystemsScrollsAndEntersOneOnAClick) {
  cvnworld::World world("galaxy");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script = e2e::kEnterSession +
                             "waitnode NIcon5 60\n"
                             "dump " +
                             world.Path("galaxy.txt") +
                             "\n"
                             // Vega is refused and the map comes back.
                             "clicknode NIcon1\n"
                             "wait Map_Galaxy Click 30\n"
                             "waitnode NIcon2 30\n"
                             "drag 600 500 550 480\n"
                             "dump " +
                             world.Path("scrolled.txt") +
                             "\n"
                             // Rigel opens.
                             "clicknode NIcon2\n"
                             "waitnode Planet_0 60\n"
                             "dump " +
                             world.Path("solar.txt") +
                             "\n"
                             "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string shown = world.Read("galaxy.txt");
  for (int i = 1; i < galaxy::kSystemCount; ++i)
    EXPECT_TRUE(Has(shown, "NIcon" + std::to_string(i) + " (")) << i << "\n" << shown;
  EXPECT_FALSE(Has(shown, "NIcon0 (")) << "the hidden placeholder has no icon";
  EXPECT_FALSE(Has(shown, "NIcon6 (")) << "half a record makes no system";
  EXPECT_TRUE(Has(shown, "NLine1to2")) << shown;
  EXPECT_TRUE(Has(shown, "NLine1to5")) << shown;
  EXPECT_FALSE(Has(shown, "NLine5to1")) << "a link is drawn once";
  EXPECT_TRUE(Has(shown, "aim5")) << "the own newbie home system wears the aim";
  EXPECT_TRUE(Has(shown, "LegLab0 (")) << shown;

  const auto [x0, y0] = Position(shown, "Galaxy Map");
  const auto [x1, y1] = Position(world.Read("scrolled.txt"), "Galaxy Map");
  ASSERT_NE(x0, -1);
  EXPECT_EQ(x1 - x0, -50);
  EXPECT_EQ(y1 - y0, -20);

  std::vector<int32_t> entered;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && m.command == cmd::kEnterSystem && m.payload.size() == 4) {
      int32_t index = 0;
      std::memcpy(&index, m.payload.data(), 4);
      entered.push_back(index);
    }
  EXPECT_EQ(entered, (std::vector<int32_t>{1, galaxy::kRigel}));
  EXPECT_TRUE(Has(world.Read("solar.txt"), "Tarsis"));
  const std::string log = world.Read("Log.htm");
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
}

// The text of a label in a dump, empty when it is not there.
std::string LabelText(const std::string& dump, const std::string& node) {
  const std::regex line(" " + node + " \\([^\\n]*text=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(dump, m, line) ? m[1].str() : std::string();
}

std::vector<std::string> Sent(cvnworld::World& world, uint16_t code) {
  std::vector<std::string> out;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && m.command == code) out.push_back(m.payload);
  return out;
}

std::string Ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

TEST(GalaxyMap, AFleetInWarpFliesAndCountsDownItsWarpIsReplannedAndAnOfficerSetsAccess) {
  cvnworld::World world("galaxy");
  ASSERT_TRUE(world.ok()) << world.error();
  // The screen of the screenshots.
  std::string setting = world.Read("setting.ini");
  setting = std::regex_replace(setting, std::regex("ScreenWidth=\\d+"), "ScreenWidth=1024");
  setting = std::regex_replace(setting, std::regex("ScreenHeight=\\d+"), "ScreenHeight=768");
  std::ofstream(world.Path("setting.ini"), std::ios::binary) << setting;

  const std::string script = e2e::kEnterSession +
                             "waitnode WIcon501 60\n"
                             "sleep 0.5\n"
                             "dump " +
                             world.Path("warp1.txt") +
                             "\n"
                             "sleep 2.5\n"
                             "dump " +
                             world.Path("warp2.txt") +
                             "\n"
                             "shot " +
                             world.Path("warp.png") +
                             "\n"
                             // An officer's hover on Home shows the access panel.
                             "post Mouse Enter NIcon5\n"
                             "waitnode AccessCtrl 10\n"
                             "shot " +
                             world.Path("access.png") +
                             "\n"
                             "clicknode btAccess2\n"
                             "waitgone AccessCtrl 10\n"
                             // The warp list re-plans the fleet from Rigel, its next system.
                             "post Mouse Enter NIcon1\n"
                             "waitnode WarpList 10\n"
                             "clicknode lstWarp?item0\n"
                             "sleep 0.3\n"
                             "clicknode btWarpReturn\n"
                             "waitnode WarpCtrl 10\n"
                             "clicknode NIcon1\n"
                             "waitnode btWarpOK 10\n"
                             "shot " +
                             world.Path("plan.png") +
                             "\n"
                             "dump " +
                             world.Path("plan.txt") +
                             "\n"
                             "clicknode btWarpOK\n"
                             "waitgone WarpCtrl 10\n"
                             "sleep 1\n"
                             "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The fleet's icon flies from Vega to Rigel; the fleet without legs has none.
  const std::string first = world.Read("warp1.txt"), second = world.Read("warp2.txt");
  EXPECT_TRUE(Has(first, "WIcon501 (")) << first;
  EXPECT_FALSE(Has(first, "WIcon502 (")) << "a fleet without legs is not tracked";
  const auto [x1, y1] = Position(first, "WIcon501");
  const auto [x2, y2] = Position(second, "WIcon501");
  EXPECT_GT(x2, x1 - 1) << "it moves towards Rigel, to the right";
  // Its row names the destination and counts down.
  EXPECT_EQ(LabelText(first, "lstWarp labtarget0"), "To Home") << first;
  const std::string t1 = LabelText(first, "lstWarp labtime0"), t2 = LabelText(second, "lstWarp labtime0");
  EXPECT_FALSE(t1.empty()) << first;
  EXPECT_NE(t1, t2) << "the countdown runs";
  EXPECT_TRUE(Has(t1, "0:19:") || Has(t1, "0:20:")) << t1;

  // 203 with the system and the rank, answered with the system's new record.
  EXPECT_EQ(Sent(world, cmd::kGalaxyAccess), (std::vector<std::string>{Ints({galaxy::kHome, 2})}));
  // The re-planned warp: 186 with the loot flag and the path from Rigel to Vega.
  const std::string plan = world.Read("plan.txt");
  EXPECT_TRUE(Has(LabelText(plan, "labWarpTime"), "Warp time")) << plan;
  EXPECT_EQ(Sent(world, cmd::kWarp2),
            (std::vector<std::string>{Ints({galaxy::kWarpFleet}) + std::string(1, '\1') + Ints({1})}));
  EXPECT_TRUE(Sent(world, cmd::kWarp).empty());
}

}  // namespace
