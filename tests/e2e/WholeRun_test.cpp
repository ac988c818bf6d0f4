// The whole client run from its update to the end of a session, headless, against the HTTP
// fixture and the test game server: the update list and a patch are fetched and merged, the
// patched title screen logs in by itself, the session comes up and shows the server's
// notice, the server says goodbye (or drops the line) and the title screen returns, and
// SIGTERM ends the program normally.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "client/cvn/engine/package/PatchEntry.h"
#include "include/common/CommandCodes.h"
#include "tools/world/World.h"

namespace {

using cvn::testserver::Message;
using cvn::testserver::Pack;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Checks shared by every run: nothing missing from the package, no short record, no text
// without its language entry in the screens shown.
void ExpectCleanRun(cvnworld::World& world, const std::string& screens) {
  const std::string log = world.Read("Log.htm");
  EXPECT_FALSE(Has(log, "GetFileAsStream，但没找到文件")) << log;
  EXPECT_EQ(world.Read("error.log"), "");
  EXPECT_FALSE(Has(screens, "E_rr_oR")) << screens;
}

// The script of a run: the main screen, then the title screen again; each dumped.
std::string SessionThenTitleScript(cvnworld::World& world) {
  return "waitnode labCom 60\n"
         "dump " +
         world.Path("session.txt") +
         "\n"
         "waitnode Login 60\n"
         "dump " +
         world.Path("title.txt") + "\n";
}

// The world of these runs: the update brings a title screen that logs in by itself, and
// the server ends the session a few seconds after its bring-up, so the script sees it.
cvnworld::World::Options RunOptions(Pack pack = Pack::None) {
  cvnworld::World::Options options;
  options.variant = "autologin";
  options.server.endDelayMs = 8000;  // room for a loaded machine to bring the session up
  options.server.pack = pack;
  return options;
}

// Runs the client until the title screen is back, then ends it with SIGTERM.
int RunUntilTitleThenTerminate(cvnworld::World& world) {
  if (!world.Start({"sls1"}, SessionThenTitleScript(world))) return -1;
  if (!world.WaitForFile("title.txt", std::chrono::seconds(150))) return world.Wait(std::chrono::seconds(1));
  ::kill(world.Pid(), SIGTERM);
  return world.Wait(std::chrono::seconds(60));
}

TEST(WholeRun, UpdateLogoTitleLoginSessionNoticeGoodbyeAndTermination) {
  cvnworld::World world("bye", RunOptions());
  ASSERT_TRUE(world.ok()) << world.error();
  const size_t indexBefore = world.Read("cvn.idx").size();

  EXPECT_EQ(RunUntilTitleThenTerminate(world), 0) << world.ErrorOutput();

  // The update list, then the patch of the title screen when it was first read; the list
  // is removed once read and the patch merged: the index holds one record more, and the
  // old record of the name is marked deleted.
  EXPECT_EQ(world.http().requestsFor("/kto2/gamefiles/update.lst").size(), 1u);
  EXPECT_EQ(world.http().requestsFor("/kto2/gamefiles/UI/Default/Loginsd.xml").size(), 1u);
  EXPECT_FALSE(world.Exists("update.lst"));
  const std::string index = world.Read("cvn.idx");
  ASSERT_EQ(index.size(), indexBefore + sizeof(Vorn::PatchEntry));
  int deleted = 0;
  for (size_t at = 4; at + sizeof(Vorn::PatchEntry) <= index.size(); at += sizeof(Vorn::PatchEntry)) {
    Vorn::PatchEntry record;
    std::memcpy(&record, index.data() + at, sizeof record);
    deleted += record.deleted ? 1 : 0;
  }
  EXPECT_EQ(deleted, 1);

  // The overlay's login dialog answered once; the second title screen asked no more.
  EXPECT_TRUE(Has(world.Read("Sidelamp.log"), "OpenLoginDialog\nLoginCallback 0 tester\n"))
      << world.Read("Sidelamp.log");

  // Command 10 once, with the default key and the overlay's texts; everything after it,
  // both ways, with the session key; the session answered the designs table with 156 {1}.
  const std::vector<Message> transcript = world.server().transcript();
  int logins = 0;
  bool designsAsked = false;
  for (const Message& m : transcript) {
    if (m.fromClient && m.command == cmd::kLogin) {
      ++logins;
      EXPECT_FALSE(m.sessionKey);
      EXPECT_EQ(m.payload.substr(210), "token-onetestertoken-three");
      continue;
    }
    EXPECT_TRUE(m.sessionKey) << m.command;
    if (m.fromClient && m.command == cmd::kRequestDesigns)
      designsAsked = m.payload == std::string("\1\0\0\0", 4);
  }
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(designsAsked);

  // The main screen with the commander and the server's notice over it; the goodbye
  // closed the session and the title screen came back.
  const std::string session = world.Read("session.txt"), title = world.Read("title.txt");
  EXPECT_TRUE(Has(session, "labMyName") && Has(session, "text=\"Tester\"")) << session;
  EXPECT_TRUE(Has(session, "text=\"E2E_SESSION_UP: the session is up.\"")) << session;
  EXPECT_TRUE(Has(title, "Start Game (")) << title;
  EXPECT_TRUE(Has(title, "text=\"E2E_BYE: the server said goodbye.\"")) << title;
  EXPECT_FALSE(Has(title, "MainWindow")) << title;
  const std::string log = world.Read("Log.htm");
  EXPECT_TRUE(Has(log, "Message:E2E_SESSION_UP: the session is up.")) << log;
  EXPECT_TRUE(Has(log, "Message:E2E_BYE: the server said goodbye.")) << log;
  EXPECT_TRUE(Has(log, "Close Socket: Recv")) << log;
  // The session's box went with its screens: the login screen shows the goodbye again.
  EXPECT_TRUE(Has(log, "Login Server Close:E2E_BYE: the server said goodbye.")) << log;
  ExpectCleanRun(world, session + title);
}

// A line dropped without goodbye: the title screen returns and says the connection closed.
TEST(WholeRun, ADroppedConnectionReturnsToTheTitleScreenWithItsReason) {
  cvnworld::World world("drop", RunOptions());
  ASSERT_TRUE(world.ok()) << world.error();
  EXPECT_EQ(RunUntilTitleThenTerminate(world), 0) << world.ErrorOutput();
  const std::string log = world.Read("Log.htm"), title = world.Read("title.txt");
  EXPECT_TRUE(Has(log, "Close Socket: Recv")) << log;
  EXPECT_FALSE(Has(log, "Message:E2E_BYE")) << log;
  EXPECT_TRUE(Has(title, "Start Game (")) << title;
  EXPECT_TRUE(Has(title, "text=\"The connection to the game server was closed.\"")) << title;
  ExpectCleanRun(world, world.Read("session.txt") + title);
}

// A server that packs every message, in either packed form, brings the same session up.
TEST(WholeRun, AServerThatPacksEveryMessageBringsTheSessionUp) {
  for (const Pack pack : {Pack::Command0, Pack::Command19}) {
    const int outer = pack == Pack::Command0 ? 0 : 19;
    SCOPED_TRACE(outer);
    cvnworld::World world("bye", RunOptions(pack));
    ASSERT_TRUE(world.ok()) << world.error();
    EXPECT_EQ(RunUntilTitleThenTerminate(world), 0) << world.ErrorOutput();
    int packed = 0;
    for (const Message& m : world.server().transcript()) {
      if (m.fromClient) continue;
      EXPECT_EQ(m.packedIn, outer) << m.command;
      ++packed;
    }
    EXPECT_GT(packed, 10);
    const std::string session = world.Read("session.txt");
    EXPECT_TRUE(Has(session, "text=\"Tester\"")) << session;
    EXPECT_TRUE(Has(world.Read("Log.htm"), "Message:E2E_BYE")) << world.Read("Log.htm");
    ExpectCleanRun(world, session + world.Read("title.txt"));
  }
}

}  // namespace
