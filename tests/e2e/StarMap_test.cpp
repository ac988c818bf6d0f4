// The star-system map in a whole run: the test game server opens a system after the login,
// the map shows it, and clicking another player's planet looks up the owner's army through
// the request-and-wait caches, once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/common/CommandCodes.h"
#include "tests/e2e/SceneDump.h"
#include "tools/testserver/StarMapScenario.h"
#include "tools/world/World.h"

namespace {

namespace starmap = cvn::testserver::starmap;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int32_t Int32(const std::string& payload) {
  int32_t v = 0;
  if (payload.size() >= 4) std::memcpy(&v, payload.data(), 4);
  return v;
}

TEST(StarMap, AForeignPlanetShowsItsOwnersArmyLookedUpOnce) {
  cvnworld::World world("starmap");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script = e2e::kEnterSession +
                             "waitnode Planet_0 60\n"
                             "clicknode Planet_0\n"
                             "wait SolarCtrlClear 30\n"
                             "dump " +
                             world.Path("first.txt") +
                             "\n"
                             "clicknode Planet_0\n"
                             "wait SolarCtrlClear 30\n"
                             "dump " +
                             world.Path("second.txt") +
                             "\n"
                             "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The owner's army, then the army itself; each asked for once.
  std::vector<std::pair<uint16_t, int32_t>> lookups;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && (m.command == cmd::kArmyOfPlayer || m.command == cmd::kRequestArmy))
      lookups.emplace_back(m.command, Int32(m.payload));
  const std::vector<std::pair<uint16_t, int32_t>> expected = {{cmd::kArmyOfPlayer, starmap::kForeignOwner},
                                                              {cmd::kRequestArmy, starmap::kForeignArmy}};
  EXPECT_EQ(lookups, expected);

  for (const char* dump : {"first.txt", "second.txt"}) {
    const std::string scene = world.Read(dump);
    EXPECT_TRUE(Has(scene, "Tarsis")) << dump << "\n" << scene;
    EXPECT_TRUE(Has(scene, "[ABC]")) << dump << "\n" << scene;
  }
  const std::string log = world.Read("Log.htm");
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
}

}  // namespace
