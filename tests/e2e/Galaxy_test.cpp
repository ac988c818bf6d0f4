// The galaxy map in a whole run: after the login the test game server sends a galaxy with
// damaged messages among the good ones; the map shows its systems, scrolls while dragged,
// and a click on a system enters it, refused for one and answered with the star system
// for another.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
