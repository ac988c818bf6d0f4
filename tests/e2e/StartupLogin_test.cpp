// The start-up and login of the real client, headless: the updater fetches the update list
// from the HTTP fixture, the logo plays, the title screen opens, the player logs in through
// the overlay stand-in, the login conversation runs with the test game server and the game
// session shows its main screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/common/CommandCodes.h"
#include "tools/world/World.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(StartupLogin, UpdaterLogoTitleLoginAndTheGameSessionInOneRun) {
  cvnworld::World world("session");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "dump " +
      world.Path("title.txt") +
      "\n"
      "clicknode Login\n"
      "waitnode labMyName 60\n"
      "dump " +
      world.Path("session.txt") +
      "\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The updater fetched the list and removed it once read.
  EXPECT_EQ(world.http().requestsFor("/kto2/gamefiles/update.lst").size(), 1u);
  EXPECT_FALSE(world.Exists("update.lst"));
  // The title screen, then the game session's main screen.
  EXPECT_TRUE(Has(world.Read("title.txt"), "Start Game")) << world.Read("title.txt");
  EXPECT_TRUE(Has(world.Read("session.txt"), "MainWindow")) << world.Read("session.txt");
  const std::string overlay = world.Read("Sidelamp.log");
  EXPECT_TRUE(Has(overlay, "OpenLoginDialog\nLoginCallback 0 tester\n")) << overlay;

  // Command 10 with the default key and the overlay's texts; everything after it, both
  // ways, with the session key.
  auto transcript = world.server().transcript();
  size_t login = transcript.size();
  for (size_t i = 0; i < transcript.size(); ++i)
    if (transcript[i].fromClient && transcript[i].command == cmd::kLogin) login = i;
  ASSERT_LT(login, transcript.size());
  EXPECT_FALSE(transcript[login].sessionKey);
  EXPECT_EQ(transcript[login].payload.substr(210), "token-onetestertoken-three");
  ASSERT_GT(transcript.size(), login + 1);
  for (size_t i = login + 1; i < transcript.size(); ++i) EXPECT_TRUE(transcript[i].sessionKey) << i;

  const std::string log = world.Read("Log.htm");
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
  EXPECT_TRUE(Has(log, "Login Server连接成功"));
}

// A server that answers the login with bytes the client cannot take, closes in the middle
// of a message, or never answers: the player reads why, the title screen is back in its
// start state, and the program goes on until it is ended normally.
TEST(StartupLogin, ABadAnswerToTheLoginIsShownAndTheTitleScreenReturns) {
  using cvn::testserver::TestServer;
  const struct {
    const char* name;
    std::function<void(TestServer&)> answer;
    std::string shown;  // the notice: in its dialog and in the log
  } cases[] = {
      {"garbage", [](TestServer& s) { s.SendHeader(cmd::kServerTime, 0x7FFFFFFF, "\x13\x37garbage"); },
       "Message too long"},
      {"closed mid-message",
       [](TestServer& s) {
         s.SendHeader(cmd::kServerTime, 16, "\x01\x02\x03");
         s.Close();
       },
       "The connection to the game server was closed."},
      {"no answer", [](TestServer&) {}, "The game server did not answer the login."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cvnworld::World world("accept");
    ASSERT_TRUE(world.ok()) << world.error();
    world.server().On(cmd::kLogin, [&c](TestServer& s, const cvn::testserver::Message&) { c.answer(s); });
    const std::string script =
        "waitnode Login 60\n"
        "clicknode Login\n"
        "wait InputNamePassAgain 60\n"
        "waitnode Login 10\n"
        "dump " +
        world.Path("title.txt") +
        "\n"
        "quit\n";
    ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();
    EXPECT_EQ(world.server().connections(), 1);
    const std::string log = world.Read("Log.htm");
    EXPECT_TRUE(Has(log, "Login Server Close:" + c.shown)) << log;
    const std::string title = world.Read("title.txt");
    EXPECT_TRUE(Has(title, "Start Game (")) << title;
    EXPECT_TRUE(Has(title, "labCom")) << title;
    EXPECT_TRUE(Has(title, "text=\"" + c.shown + "\"")) << title;
  }
}

// A refused account reads the server's reason in the notice dialog, over the title screen.
TEST(StartupLogin, ARefusalIsShownInTheNoticeDialog) {
  cvnworld::World world("refuse");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode labCom 30\n"
      "waitnode Login 10\n"
      "dump " +
      world.Path("notice.txt") +
      "\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();
  const std::string scene = world.Read("notice.txt");
  EXPECT_TRUE(Has(scene, "labCom")) << scene;
  EXPECT_TRUE(Has(scene, "E2E_REFUSED: this account may not log in.")) << scene;
}

// An account without a commander names one in the creation panel: the name typed into its
// edit box right after the click goes to the server, and the session follows.
TEST(StartupLogin, ANewCommanderIsNamedInTheCreationPanel) {
  cvnworld::World world("newchar");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode zeCharName 30\n"
      "clicknode zeCharName\n"
      "type Nova\n"
      "clicknode Create\n"
      "waitnode labMyName 30\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();
  const auto name = world.server().Expect(cmd::kCreateCharacter, std::chrono::seconds(1));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->payload, std::string("N\0o\0v\0a\0", 8) + std::string(18, '\0'));
  // Every quest of the new account starts unread.
  const std::string cache = world.Read("cache/tester/cache.ini");
  EXPECT_TRUE(Has(cache, "1=0") && Has(cache, "99=0")) << cache;
}

}  // namespace
