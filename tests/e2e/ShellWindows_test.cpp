// The shell's in-game windows in the real client, headless, against the test game server:
// each opens from the main screen's buttons with the installed layouts and texts, and
// closes again leaving the scene as it was; the system window's purchase reaches the
// server and its log-out ends the session.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "include/common/WorldRecords.h"
#include "tools/world/World.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The scene's node names as a tree (indentation and name of each line of a dump).
std::vector<std::string> Nodes(const std::string& dump) {
  std::vector<std::string> names;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find(" (")));
  return names;
}

std::string Replay(const std::u16string& system) {
  StarSystemRecord record;
  std::memset(&record, 0, sizeof record);
  std::copy(system.begin(), system.end(), record.name);
  return std::string("KRVRP0008", 9) + '\0' +
         std::string(reinterpret_cast<const char*>(&record), sizeof record) + '\0' + std::string(4, '\xFF');
}

TEST(ShellWindows, EachWindowOpensFromTheMainScreenAndClosesWithoutLeavingNodes) {
  cvnworld::World world("system");
  ASSERT_TRUE(world.ok()) << world.error();
  std::filesystem::create_directories(world.Path("Replays"));
  std::ofstream(world.Path("Replays/deneb.frp"), std::ios::binary) << Replay(u"Deneb");
  std::ofstream(world.Path("Replays/junk.frp"), std::ios::binary) << std::string(300, 'x');
  auto dump = [&](const std::string& name) { return "dump " + world.Path(name) + "\n"; };
  // A click's event arrives after the next step has begun: each close waits for the
  // window to go before the scene is written down.
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode labCom 60\n"  // the session's notice
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n" +
      dump("before.txt") +
      "clicknode BtSystem\n"
      "waitnode frmSystem 10\n" +
      dump("system.txt") +
      "clicknode BtSystemActive0\n"
      "clicknode BtSystemClose\n"
      "waitgone SystemBack 10\n" +
      dump("after-system.txt") +
      "clicknode BtQuest\n"
      "waitnode frmQuest 10\n" +
      dump("quest.txt") +
      "clicknode BtQuestClose\n"
      "waitgone QuestBack 10\n" +
      dump("after-quest.txt") +
      "clicknode BtSystem\n"
      "waitnode BtSystemReplay 10\n"
      "clicknode BtSystemReplay\n"
      "waitnode frmReplays 10\n" +
      dump("replays.txt") +
      "clicknode BtReplaysClose\n"
      "waitgone ReplaysBack 10\n" +
      dump("after-replays.txt") +
      "clicknode BtSystem\n"
      "waitnode BtSystemLogout 10\n"
      "clicknode BtSystemLogout\n"
      "waitgone MainWindow 10\n" +
      dump("title.txt") + "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string before = world.Read("before.txt");
  const std::string system = world.Read("system.txt");
  EXPECT_TRUE(Has(system, "picLabSystemH14")) << system;
  EXPECT_TRUE(Has(system, "text=\"Honour points: 1200\"")) << system;
  EXPECT_TRUE(Has(system, "text=\"35 honour a day\"")) << system;
  EXPECT_TRUE(Has(system, "text=\"Rate: 25%\"")) << system;
  EXPECT_TRUE(Has(world.Read("quest.txt"), "QuestList")) << world.Read("quest.txt");
  const std::string replays = world.Read("replays.txt");
  EXPECT_TRUE(Has(replays, "text=\"Deneb\"")) << replays;
  EXPECT_FALSE(Has(replays, "ReplaysList item1")) << "the file without the magic has no row";
  for (const char* after : {"after-system.txt", "after-quest.txt", "after-replays.txt"})
    EXPECT_EQ(Nodes(world.Read(after)), Nodes(before)) << after << "\n" << world.Read(after);

  // The first row's purchase (7 days of activity 0), then the quiet log-out that ends the
  // session.
  bool bought = false;
  for (const auto& m : world.server().transcript())
    bought = bought ||
             (m.fromClient && m.command == cmd::kActivity && m.payload == std::string("\7\0\0\0\0\0\0\0", 8));
  EXPECT_TRUE(bought);
  EXPECT_FALSE(Has(world.Read("title.txt"), "MainWindow")) << world.Read("title.txt");
  EXPECT_EQ(world.server().connections(), 1);
  const std::string log = world.Read("Log.htm");
  EXPECT_TRUE(Has(log, "Login Server断开.")) << log;
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
}

}  // namespace
