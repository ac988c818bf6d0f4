// The chat of the real client against the test game server's chat scenario: the lines the
// server pushes show in their lists (a black-listed sender's do not, a room line whose
// length lies is ignored), and the lines typed into the input go out as their commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "include/common/CommandCodes.h"
#include "tools/testserver/ChatScenario.h"
#include "tools/world/World.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Utf16(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The account's black list: a count, then each name's byte length and its UTF-16 units.
void WriteBlacklist(const std::string& path, std::u16string_view name) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  const int32_t count = 1, bytes = int32_t(name.size() * 2);
  out.write(reinterpret_cast<const char*>(&count), 4);
  out.write(reinterpret_cast<const char*>(&bytes), 4);
  out << Utf16(name);
}

TEST(Chat, PushedLinesShowAndTypedLinesGoOutAsTheirCommands) {
  // The session needs the main screen's layout among the installation data.
  if (!std::filesystem::exists(std::filesystem::path(CVN_DATA_DIR) / "package/UI/Default/Main.xml"))
    GTEST_SKIP() << "the installation data have no main screen yet";
  cvnworld::World world("chat");
  ASSERT_TRUE(world.ok()) << world.error();
  WriteBlacklist(world.Path("cache/tester/blacklist.dat"), cvn::testserver::kChatBlockedSender);
  // The flood limit lets two lines through within three seconds: the third waits.
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode labCom 60\n"  // the session's notice
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "waitnode AnnounceWindow 60\n"
      "key Enter\n"
      "sleep 0.5\n"
      "type /w Bob hello there\n"
      "sleep 0.5\n"
      "key Enter\n"
      "sleep 0.5\n"
      "type /setres 5\n"
      "sleep 0.5\n"
      "key Enter\n"
      "sleep 3.5\n"
      "type /HELP\n"
      "sleep 0.5\n"
      "key Enter\n"
      "sleep 1\n"
      "dump " +
      world.Path("chat.txt") +
      "\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string scene = world.Read("chat.txt");
  ASSERT_FALSE(scene.empty()) << world.ErrorOutput();
  // Galaxy lines are the second list's; the tags run nation, army, sender.
  EXPECT_TRUE(Has(scene, "text=\"[Alpha] [Kai] [Bob] hi from Bob\"")) << scene;
  EXPECT_TRUE(Has(scene, "text=\"[Private] [Ann] E2E private line\"")) << scene;
  EXPECT_TRUE(Has(scene, "text=\"E2E system line\"")) << scene;
  EXPECT_TRUE(Has(scene, "text=\"[Private] [Eve] E2E unfiltered private\"")) << "unfiltered: not dropped";
  EXPECT_FALSE(Has(scene, "E2E blocked")) << "the black-listed sender's lines are dropped";
  EXPECT_FALSE(Has(scene, "E2E lying room line"));
  EXPECT_FALSE(Has(scene, "E2E room line")) << "no room is entered";
  const size_t galaxy = scene.find("ChatList2 ");
  ASSERT_NE(galaxy, std::string::npos);
  EXPECT_TRUE(
      Has(scene.substr(galaxy, scene.find("ChatList3 ") - galaxy), "[Alpha] [Kai] [Bob] hi from Bob"));

  // The private message with the target's name in a 20-byte field, zero-padded.
  std::string whisper;
  for (const auto& m : world.server().transcript())
    if (m.fromClient && m.command == cmd::kChatWhisper) whisper = m.payload;
  EXPECT_EQ(whisper, Utf16(u"Bob") + std::string(14, '\0') + Utf16(u"hello there"));
  const auto log = world.server().chatLog();
  EXPECT_EQ(log,
            (std::vector<std::string>{"249 target=Bob text=hello there", "265 5 -1 -1", "275 text=/HELP"}));
}

}  // namespace
