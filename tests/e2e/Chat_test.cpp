// The chat of the real client against the test game server's chat scenario: the lines the
// server pushes show in their lists (a black-listed sender's do not, a room line whose
// length lies is ignored), and the lines typed into the input go out as their commands; a
// Ctrl-click on a design link opens the ship-info popup with the design the server sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The dump's line of the node of that name ("" when there is none).
std::string LineOf(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') != std::string::npos &&
        line.substr(line.find_first_not_of(' ')).starts_with(name + " ("))
      return line;
  return {};
}

// The login of the chat scenario up to the moment every pushed line has arrived.
constexpr char kChatLogin[] =
    "waitnode Login 60\n"
    "clicknode Login\n"
    "waitnode labCom 60\n"  // the session's notice
    "clicknode ComOk*\n"
    "waitgone CommonDialog* 10\n"
    "waitnode AnnounceWindow 60\n";

// A click on the label with that text while Ctrl is held.
std::string CtrlClick(const std::string& label) {
  return "keydown Ctrl\nsleep 0.3\nclicklabel " + label + "\nsleep 0.3\nkeyup Ctrl\n";
}

// The damaged design data among the lines opens nothing. The first Ctrl-click on Bob's link
// asks for the design and opens its popup; closed, the next opens it from the cache, and
// its copy button asks for the copy. A Ctrl-click on a plain line copies it into the input,
// from which Enter sends it.
TEST(Chat, ACtrlClickOnADesignLinkOpensTheShipInfoPopup) {
  if (!std::filesystem::exists(std::filesystem::path(CVN_DATA_DIR) / "package/UI/Default/Main.xml"))
    GTEST_SKIP() << "the installation data have no main screen yet";
  cvnworld::World world("chat");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string link = "*Falcon <-- CTRL + Click!";
  const std::string script = std::string(kChatLogin) + "dump " + world.Path("before.txt") + "\n" +
                             CtrlClick(link) + "waitnode picChatShipInfo 30\nsleep 0.5\ndump " +
                             world.Path("popup.txt") +
                             "\n"
                             "clicknode CloseChatShipInfo\n"
                             "waitgone picChatShipInfo 10\n" +
                             CtrlClick(link) +
                             "waitnode picChatShipInfo 10\n"
                             "clicknode BtAddDesign\n"
                             "waitgone picChatShipInfo 10\n" +
                             CtrlClick("[Alpha] [Kai] [Bob] hi from Bob") +
                             "key Enter\n"
                             "sleep 0.5\n"
                             "key Enter\n"
                             "sleep 1\n"
                             "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string before = world.Read("before.txt");
  EXPECT_TRUE(Has(before, "text=\"[Alpha] [Kai] [Bob] Falcon <-- CTRL + Click!\"")) << before;
  EXPECT_TRUE(Has(LineOf(before, "picChatShipInfo"), " hidden")) << "the damaged design data opened nothing";

  const std::string popup = world.Read("popup.txt");
  EXPECT_TRUE(Has(LineOf(popup, "picChatShipInfo"), " visible")) << popup;
  EXPECT_TRUE(Has(LineOf(popup, "labChatShipName"), "text=\"Falcon\"")) << popup;
  EXPECT_TRUE(Has(LineOf(popup, "ChatShipCompList lab0"), "text=\"Laser\"")) << popup;
  EXPECT_TRUE(Has(LineOf(popup, "ChatShipCompList labnumber0"), "text=\"3\"")) << popup;
  // The player gains 60 research points an hour: a design costs 24.
  EXPECT_TRUE(Has(LineOf(popup, "labChatReserch"), "text=\"24\"")) << popup;

  EXPECT_EQ(world.server().chatLog(),
            (std::vector<std::string>{"157 7001", "159 7001",
                                      "248 channel=2 text=[Alpha] [Kai] [Bob] hi from Bob"}));
}

}  // namespace
