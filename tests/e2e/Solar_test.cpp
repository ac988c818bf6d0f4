// The star-system screen in a whole run: the test game server enters a system with damaged
// messages among the good ones and flies the player's fleet; the player opens the own
// planet, renames it in the box the planet's name opens, and the map shows the new name.
// From the planet menu the player opens the planet's ship production, orders ships of a
// design in the ship-count dialog, sees the list refreshed where it was scrolled, and
// divides an order equally over the dockyard planets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
  EXPECT_FALSE(Has(flown, "\"Broken\"")) << flown;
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

std::vector<int32_t> Ints(const std::string& payload) {
  std::vector<int32_t> out(payload.size() / 4);
  std::memcpy(out.data(), payload.data(), out.size() * 4);
  return out;
}

// The row of the ship production list a dump shows at the top of the list.
std::string FirstRowShown(const std::string& dump) {
  int best = 1 << 30;
  std::string name;
  for (int row = 0; row < 20; ++row) {
    const std::string node = "BuildingList item" + std::to_string(row);
    const auto [x, y] = Position(dump, node);
    const size_t at = dump.find(" " + node + " (");
    const size_t end = dump.find('\n', at);
    if (x == -1 || dump.substr(at, end - at).find("visible") == std::string::npos) continue;
    if (y < best) best = y, name = node;
  }
  return name;
}

TEST(SolarScreen, ThePlanetsShipProductionOrdersShipsThroughTheShipCountDialog) {
  cvnworld::World world("solar");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      e2e::kEnterSession +
      "waitnode Planet_1 60\n"
      "clicknode Planet_1\n"
      "waitnode PMBack 30\n"
      "waitnode labObjName 30\n"  // the server answered: the menu belongs to the planet
      "clicknode Button_PLShip\n"
      "waitnode BuildingBack 30\n"
      "waitnode BuildingList item10 30\n"  // the planet's record filled the design rows
      "post BuildingList bt0 MSWheel Down\n"
      "post BuildingList bt0 MSWheel Down\n"
      "post BuildingList bt0 MSWheel Down\n"
      "sleep 1\n"
      "dump " +
      world.Path("list.txt") +
      "\n"
      "clicknode BuildingList bt5\n"
      "waitnode ShipInput 10\n"
      "type 3\n"
      "sleep 1\n"
      "dump " +
      world.Path("dialog.txt") +
      "\n"
      "clicknode ShipInputOk\n"
      "wait BuildingList item0 UnLoad 30\n"  // the answer refills the list
      "sleep 1\n"
      "dump " +
      world.Path("refreshed.txt") +
      "\n"
      "post BuildingList bt3 MSWheel Up\n"
      "post BuildingList bt3 MSWheel Up\n"
      "post BuildingList bt3 MSWheel Up\n"
      "sleep 1\n"
      "dump " +
      world.Path("top.txt") +
      "\n"
      "clicknode BuildingList bt6\n"
      "waitnode ShipInput 10\n"
      "type 5\n"
      "clicknode EqualDivision\n"
      "waitgone ShipInput 10\n"
      "sleep 1\n"
      "clicknode BtEx\n"
      "wait BtDesign Click 10\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string list = world.Read("list.txt");
  EXPECT_TRUE(Has(list, "text=\"Ship production\"")) << list;
  EXPECT_TRUE(Has(list, "text=\"Designs\"")) << list;
  const std::string dialog = world.Read("dialog.txt");
  EXPECT_TRUE(Has(dialog, "The stock pays for " + std::to_string(solar::kHomeMaximum))) << dialog;
  EXPECT_TRUE(Has(dialog, "text=\"3\"")) << dialog;
  // The refreshed list is scrolled as it was: a row more above, the same row first.
  const std::string refreshed = world.Read("refreshed.txt");
  EXPECT_EQ(FirstRowShown(list), "BuildingList item3") << list;
  EXPECT_EQ(FirstRowShown(refreshed), "BuildingList item3") << refreshed;
  const std::string top = world.Read("top.txt");
  EXPECT_EQ(FirstRowShown(top), "BuildingList item0") << top;
  EXPECT_TRUE(Has(top, "text=\"3 × Design\"")) << top;

  // The order, then the equal division of 5 over Home and Forge, each collecting first.
  std::vector<std::pair<uint16_t, std::vector<int32_t>>> orders;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && (m.command == cmd::kBuildShips || m.command == cmd::kPlanetCollect))
      orders.push_back({m.command, Ints(m.payload)});
  const int32_t design = solar::kFirstDesign + 5;
  const std::vector<std::pair<uint16_t, std::vector<int32_t>>> expected = {
      {cmd::kBuildShips, {design, 3, solar::kHomeDockyard, solar::kOwnPlanet}},
      {cmd::kPlanetCollect, {solar::kOwnPlanet, 2, solar::kForge, solar::kOutpost}},
      {cmd::kBuildShips, {design, 3, solar::kHomeDockyard, solar::kOwnPlanet}},
      {cmd::kPlanetCollect, {solar::kForge, 2, solar::kOwnPlanet, solar::kOutpost}},
      {cmd::kBuildShips, {design, 2, 0, solar::kForge}},
  };
  EXPECT_EQ(orders, expected);
}

}  // namespace
