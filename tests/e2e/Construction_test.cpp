// The research lists in a whole run against the test server's "construction" scenario
// (damaged records among its good ones): a real click on the main screen's research button
// asks the server (146), whose player record opens the research list with the help notice;
// a click on a refused row does nothing, a click on an available row asks yes or no and
// orders the research (147), and the server's new player record refreshes the list; the
// extra button then shows the nation research, whose row asks for an amount (148).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tests/e2e/SceneDump.h"
#include "tools/world/World.h"

namespace {

using e2e::Has;

std::vector<int32_t> Ints(const std::string& payload) {
  std::vector<int32_t> out(payload.size() / 4);
  std::memcpy(out.data(), payload.data(), out.size() * 4);
  return out;
}

TEST(Construction, TheResearchButtonOpensTheListsWhoseRowsOrderResearch) {
  cvnworld::World world("construction");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script = e2e::kEnterSession +
                             "clicknode BtResearch\n"
                             "wait BtResearch Click 10\n"
                             "waitnode frmBuilding 30\n"
                             "waitnode CommonDialog* 10\n"  // the research help, the first time
                             "clicknode ComOk*\n"
                             "waitgone CommonDialog* 10\n"
                             "dump " +
                             world.Path("research.txt") +
                             "\n"
                             // Shields needs a level of Lasers the player lacks: its row takes no click.
                             "clicknode BuildingList bt1\n"
                             "sleep 1\n"
                             "waitgone CommonDialog* 1\n"
                             "clicknode BuildingList bt0\n"
                             "wait BuildingList bt0 Click 10\n"
                             "waitnode CommonDialog* 10\n"
                             "clicknode ComOk*\n"
                             // The server's answer refills the list: its old rows go.
                             "wait BuildingList item0 UnLoad 30\n"
                             "dump " +
                             world.Path("researched.txt") +
                             "\n"
                             "clicknode BtEx\n"
                             "wait BtEx Click 10\n"
                             "dump " +
                             world.Path("nation.txt") +
                             "\n"
                             "clicknode BuildingList bt0\n"
                             "waitnode CommonDialog* 10\n"
                             "clicknode txtInput*\n"
                             "key Ctrl+A\n"  // the box starts at its least amount
                             "type 25\n"
                             "clicknode ComOk*\n"
                             "wait InputBuild 10\n"
                             "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  auto& server = world.server();
  const auto open = server.Expect(cmd::kOpenResearch, std::chrono::seconds(1));
  ASSERT_TRUE(open);
  EXPECT_EQ(Ints(open->payload), std::vector<int32_t>{1});
  const auto research = server.Expect(cmd::kResearch, std::chrono::seconds(1));
  ASSERT_TRUE(research);
  EXPECT_EQ(Ints(research->payload), std::vector<int32_t>{1}) << "Lasers, the first row";
  EXPECT_FALSE(server.Expect(cmd::kResearch, std::chrono::milliseconds(100)))
      << "the refused row sent nothing";
  const auto give = server.Expect(cmd::kNationResearch, std::chrono::seconds(1));
  ASSERT_TRUE(give);
  EXPECT_EQ(Ints(give->payload), (std::vector<int32_t>{10, 25, 0}));

  const std::string before = world.Read("research.txt");
  EXPECT_TRUE(Has(before, "text=\"Research\"")) << before;
  EXPECT_TRUE(Has(before, "BuildingList item3")) << before;
  EXPECT_TRUE(Has(before, "BuildingList labtime0 ") && Has(before, "text=\"Level 1\"")) << before;
  const std::string after = world.Read("researched.txt");
  EXPECT_TRUE(Has(after, "text=\"Level 2\"")) << after;
  const std::string nation = world.Read("nation.txt");
  EXPECT_TRUE(Has(nation, "text=\"Nation research\"")) << nation;
  EXPECT_TRUE(Has(nation, "text=\"Trade\"")) << nation;
}

}  // namespace
