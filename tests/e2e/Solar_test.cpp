// The star-system screen in a whole run: the test game server enters a system with damaged
// messages among the good ones and flies the player's fleet; the player opens the own
// planet, renames it in the box the planet's name opens, and the map shows the new name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/common/CommandCodes.h"
#include "tests/e2e/SceneDump.h"
#include "tools/testserver/SolarScenario.h"
#include "tools/world/World.h"

namespace {

namespace solar = cvn::testserver::solar;

using e2e::Has;
using e2e::Position;

TEST(SolarScreen, AFleetFliesOnTheServersMoveAndThePlayerRenamesTheOwnPlanet) {
  cvnworld::World world("solar");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      e2e::kEnterSession +
      "waitnode Fleet_51 60\n"
      "sleep 3\n"  // the move: 0.5 s turn, 0.5 s flight, 0.5 s turn back
      "dump " +
      world.Path("flown.txt") +
      "\n"
      "clicknode Planet_1\n"
      "waitnode PMBack 30\n"
      "waitnode labObjName 30\n"  // the side panel shows the planet once the server answered
      "clicknode labObjName\n"
      "waitnode txtInput* 30\n"
      "type ville\n"
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "sleep 1\n"
      "dump " +
      world.Path("renamed.txt") +
      "\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The fleet stands on its target cell, three cells right of and one below the planet.
  const std::string flown = world.Read("flown.txt");
  const auto [fx, fy] = Position(flown, "Fleet_51");
  const auto [px, py] = Position(flown, "Planet_1");
  ASSERT_NE(fx, -1) << flown;
  ASSERT_NE(px, -1) << flown;
  EXPECT_EQ(fx - px, (solar::kFleetToX - solar::kPlanetX) * 45);
  EXPECT_EQ(fy - py, (solar::kFleetToY - solar::kPlanetY) * 45);
  // The damaged records drew nothing.
  EXPECT_FALSE(Has(flown, "Planet_2 (")) << flown;
  EXPECT_FALSE(Has(flown, "Fleet_52 (")) << flown;
  EXPECT_FALSE(Has(flown, "Sun_1 (")) << flown;

  // The box started with the name; the server's answer shows the new one.
  std::string renamed;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && m.command == cmd::kRenamePlanet) renamed = m.payload;
  ASSERT_EQ(renamed.size(), 34u);
  int32_t id = 0;
  std::memcpy(&id, renamed.data(), 4);
  EXPECT_EQ(id, solar::kOwnPlanet);
  const std::u16string expected = u"Homeville";
  EXPECT_EQ(renamed.substr(4, expected.size() * 2),
            std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
  EXPECT_TRUE(Has(world.Read("renamed.txt"), "Planet_Lab_1 ("));
  EXPECT_TRUE(Has(world.Read("renamed.txt"), "\"Homeville\"")) << world.Read("renamed.txt");
  const std::string log = world.Read("Log.htm");
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
}

}  // namespace
