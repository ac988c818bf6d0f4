// Tests of the login conversation against the game server fixture on a loopback address:
// the choice of server, the request's bytes and keys, the answers during login, the hand
// over to the game session, and every way the login can fail back to the title screen.
#include "client/cvn/game/shell/LoginServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "include/common/CommandCodes.h"
#include "include/common/LoginRecords.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/Shell.h"
#include "server/engine/MessageBlock.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testserver/TestServer.h"

namespace {

using cvn::testserver::TestServer;
using shelltest::LogWatch;
using shelltest::ProgramFolder;
using shelltest::PumpUntil;

// A loopback address of this test process alone, since the login always uses port 15525.
std::string UniqueLoopback() {
  // The counter lives for the whole process, so consecutive calls give different addresses until
  // it wraps after 250 calls.
  static int next = 0;
  ++next;
  // Both variable octets stay within 1 to 250, which keeps 0 and 255 out. In process 1234 the
  // third octet is 1234 % 250 + 1 = 235, and the first call, with next at 1, gives 127.77.235.2.
  return "127.77." + std::to_string(::getpid() % 250 + 1) + "." + std::to_string(next % 250 + 1);
}

TEST(ServerChoice, TheCommandLineSelectsAKeyOfTheServerList) {
  // The keys have gaps on purpose: 4 is absent, so one row below can tell a chosen key without a
  // host from a command line that chooses nothing.
  ProgramFolder::Dir().write("servers2.set",
                             "[servers]\r\n0=zero.host\r\n3=three.host\r\n12=twelve.host\r\n");
  struct Case {
    const char16_t* commandLine;
    bool chosen;
    const char* host;
    int32_t index;
  } cases[] = {
      {u"sls3", true, "three.host", 3},
      {u"sls12", true, "twelve.host", 12},  // the launcher numbers servers up to 98
      {u"slsx", true, "zero.host", 0},      // one character that is no number: key 0
      {u"sls4", true, "", 4},               // a key the list lacks: no host
      {u"sls1x", false, "", -1},
      {u"sls123", false, "", -1},
      {u"", false, "", -1},
      {u"-option", false, "", -1},
      {u"cvn-local-server", true, "localhost", 0},
  };
  for (const Case& c : cases) {
    auto choice = ChooseServer(c.commandLine);
    SCOPED_TRACE(Vorn::WideToNarrow(c.commandLine));
    ASSERT_EQ(choice.has_value(), c.chosen);
    // Rows that choose nothing stop here, so their empty host and -1 index are never compared.
    if (!choice) continue;
    EXPECT_EQ(choice->host, c.host);
    EXPECT_EQ(choice->index, c.index);
  }
}

TEST(LoginRequest, LengthsAndTextsFollowTheFixedHead) {
  uint8_t digest[20];
  // The bytes run from 0xA0 to 0xB3, all different, so a digest copied at the wrong offset or in
  // the wrong order fails the comparison.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(0xA0 + i);
  const uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0xD3, 0xE4, 0xFF};
  std::string p = BuildLoginRequestPayload(digest, mac, "t1", "ac", "3");
  // The fixed head takes 210 bytes and the three texts add 2 + 2 + 1.
  ASSERT_EQ(p.size(), 215u);
  EXPECT_EQ(std::memcmp(p.data(), digest, 20), 0);
  // The six address bytes are printed as upper-case hex in groups of two bytes, 14 characters with
  // the dashes, and zeros fill the 20-byte field up to offset 40.
  EXPECT_EQ(p.substr(20, 20), std::string("001B-2CD3-E4FF") + std::string(6, '\0'));
  // The zero stretch ends at 40 + 162 = 202, which leaves eight bytes before the texts at 210:
  // room for the two 32-bit lengths read below.
  EXPECT_EQ(p.substr(40, 162), std::string(162, '\0'));
  uint32_t t1 = 0, account = 0;
  std::memcpy(&t1, p.data() + kLoginTokenLengthAt, 4);
  std::memcpy(&account, p.data() + kLoginAccountLengthAt, 4);
  EXPECT_EQ(t1, 2u);
  EXPECT_EQ(account, 2u);
  // The texts follow each other without separators. A reader splits them by the two lengths, and
  // the third text is whatever remains: 215 - 210 - 2 - 2 = 1 byte.
  EXPECT_EQ(p.substr(210), "t1ac3");

  // An address of zeros is still formatted in full. The explicit count of 15 makes the comparison
  // include the zero byte after the 14 characters.
  const uint8_t none[6] = {};
  EXPECT_EQ(BuildLoginRequestPayload(digest, none, "", "a", "").substr(20, 15),
            std::string("0000-0000-0000\0", 15));
  // The header's 16-bit length cannot frame a longer request.
  EXPECT_EQ(BuildLoginRequestPayload(digest, none, std::string(65535 - 211, 'x'), "a", "").size(), 65535u);
  // 210 bytes of head and one of account make 211, so the request above is exactly 65535 bytes
  // long. One more byte gives 65536, and the builder answers with an empty string instead of a cut
  // request.
  EXPECT_TRUE(BuildLoginRequestPayload(digest, none, std::string(65536 - 211, 'x'), "a", "").empty());
}

// Records the events the login conversation posts to the title screen, and whether the
// game session existed when the title screen was told to unload.
class TitleEvents : public Vorn::EventBase {
 public:
  TitleEvents() {
    Vorn::GetEventManager().Register(u"InputNamePassAgain", this);
    Vorn::GetEventManager().Register(u"Start Game UnLoad", this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    // Names are kept in order of arrival and pile up, so a test that logs in more than once has to
    // clear the list between rounds.
    seen.push_back(name);
    if (name == u"Start Game UnLoad") gameAtUnload = GetGame() != nullptr;
    return 0;
  }
  std::vector<std::u16string> seen;
  // Starts as true so that a test expecting false also fails when the unload event never came.
  bool gameAtUnload = true;
};

// Sets up one login per test: a test server on its own address, the scene nodes the login
// switches, a running reactor thread and the receiver under test. The server is created but not
// started, so a test can choose a scenario or install handlers first, or leave the address without
// a listener.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    TestServer::Options o;
    o.bindAddress = UniqueLoopback();
    // The port is fixed, so parallel test processes are kept apart by the address alone.
    o.port = cvn::kGameServerPort;
    o.playerId = 42;
    // The server's clock runs an hour behind; the session test expects this back as an offset of
    // about +3600 seconds.
    o.clockSkewSeconds = -3600;
    o.endDelayMs = 100;
    server = std::make_unique<TestServer>(o);
    // Key 1 matches the "sls1" given to the application below, which is how the login finds this
    // test's server.
    ProgramFolder::Dir().write("servers2.set", "[servers]\r\n1=" + o.bindAddress + "\r\n");
    // The installation's files for the game session's screens, with an empty main screen.
    sessiontest::AddInstalledPackage(files);
    const std::string mainScreen = "<UI/>";
    files.add("\\UI\\Default\\Main.xml", std::vector<uint8_t>(mainScreen.begin(), mainScreen.end()));

    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    app->SetCommandLine(u"sls1");
    app->CreateSceneRoots();
    Vorn::SceneNode* ui = app->InterfaceRoot();
    start = ui->CreateChild(u"Start Game");
    wait = ui->CreateChild(u"LoginWait");
    create = ui->CreateChild(u"CharsCreate");
    // The panels start as they are while a login is waiting. A test can then see both change when
    // the server asks for a new character.
    wait->SetVisible(true);
    create->SetVisible(false);
    reactor = std::make_unique<Vorn::ReactorThread>(ACE_Reactor::instance());
    ASSERT_TRUE(reactor->Start());
    // The fixture keeps a plain pointer and never deletes the receiver. Once a session has taken
    // over, the receiver is gone, so the pointer may be used only in tests where the login has not
    // completed.
    receiver = new LoginServer;
    // The start-up chain creates the eight cells of the session key on its way.
    for (int i = 0; i < 8; ++i) GetPacketCipher().AddKeyCell();
  }
  void TearDown() override {
    // As the program does at its end: open dialogs (notices) go before the interface they
    // belong to.
    Vorn::GetEventManager().Post(u"Program Exit", u"", true);
    // The reactor goes before the application, whose network it serves, and the server stays until
    // both are gone.
    reactor.reset();
    app.reset();
    // Checked after the application is destroyed: neither a receiver nor a game may survive into
    // the next test.
    EXPECT_EQ(LoginServer::Current(), nullptr);
    EXPECT_EQ(GetGame(), nullptr);
    server.reset();
    // The cipher is shared by all tests in the process. Without this, the eight cells the next
    // SetUp adds would come on top of the ones left here.
    GetPacketCipher().ClearKey();
    // Delivers events that are still queued while the title listener exists, as the members are
    // destroyed only after TearDown.
    Vorn::GetEventManager().DispatchQueued();
  }

  // What the login callback does once the dialog succeeded: the default key first.
  static bool Login(const std::string& t1, const std::string& account, const std::string& t3) {
    GetPacketCipher().ClearKey();
    return LoginServer::StartLogin(t1, account, t3);
  }
  bool BackAtTitle() {
    return std::find(title.seen.begin(), title.seen.end(), u"InputNamePassAgain") != title.seen.end();
  }

  // Time moves only as a test asks, so the half-minute wait for an answer can be tested without
  // spending it.
  plat::ScopedVirtualClock clock;
  Vorn::testing::SceneDevice device{64, 64};
  Vorn::testing::MemoryFiles files;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<ClientApp> app;
  std::unique_ptr<Vorn::ReactorThread> reactor;
  Vorn::SceneNode* start = nullptr;
  Vorn::SceneNode* wait = nullptr;
  Vorn::SceneNode* create = nullptr;
  LoginServer* receiver = nullptr;
  TitleEvents title;
};

TEST_F(LoginTest, TheRequestGoesOutWithTheDefaultKeyAndTheSessionTakesOverOnTheLoginsEnd) {
  ASSERT_TRUE(server->SetScenario("session"));
  ASSERT_TRUE(server->Start());
  // The watch is created before the login starts, so that the connection's first lines fall within
  // it.
  LogWatch log;
  ASSERT_TRUE(Login("ab", "tester", "z"));
  ASSERT_TRUE(PumpUntil([] { return GetGame() != nullptr; }));

  auto request = server->Expect(cmd::kLogin);
  ASSERT_TRUE(request);
  // The request itself must still be under the default key, although the eight session cells were
  // added in SetUp; Login clears them first.
  EXPECT_FALSE(request->sessionKey);
  EXPECT_EQ(request->length, 210u + 2 + 6 + 1);
  EXPECT_EQ(request->payload.substr(210), "abtesterz");
  const std::string mac = request->payload.substr(20, 14);
  for (size_t i = 0; i < mac.size(); ++i) {
    // In the 14 characters of the form XXXX-XXXX-XXXX the dashes stand at 4 and 9; the other
    // positions must be digits or upper-case hex letters.
    const bool dash = i == 4 || i == 9;
    EXPECT_TRUE(dash ? mac[i] == '-'
                     : std::isxdigit(static_cast<unsigned char>(mac[i])) && !std::islower(mac[i]))
        << mac;
  }
  // These 168 zeros are the last six bytes of the address field and the 162 bytes after it; the
  // final eight bytes before 210 hold the lengths.
  EXPECT_EQ(request->payload.substr(34, 210 - 34 - 8), std::string(210 - 34 - 8, '\0'));
  uint8_t digest[20];
  // The digest sent must be that of the running program's own file, here the test binary.
  ASSERT_EQ(Vorn::FileSha1(Vorn::WideToNarrow(plat::moduleFileName()).c_str(), digest), 1);
  EXPECT_EQ(request->payload.substr(0, 20), std::string(reinterpret_cast<char*>(digest), 20));

  // The title screen was told to go before the session was built; the receiver is gone.
  EXPECT_EQ(title.seen, std::vector<std::u16string>{u"Start Game UnLoad"});
  EXPECT_FALSE(title.gameAtUnload);
  EXPECT_EQ(LoginServer::Current(), nullptr);
  EXPECT_EQ(GetGame()->PlayerId(), 42);
  EXPECT_TRUE(app->InGame());
  EXPECT_EQ(app->AccountName(), "tester");
  EXPECT_EQ(app->ServerIndex(), 1);
  EXPECT_NEAR(static_cast<double>(app->ClockOffset().sec()), 3600.0, 5.0);
  EXPECT_TRUE(log.Has("开始连接Login Server"));
  EXPECT_TRUE(log.Has("Login Server连接成功"));

  // Everything after the request is scrambled with the session key.
  int32_t one = 1;
  // A number sent after the takeover shows which key is in use now, and its four bytes must arrive
  // as little-endian 1.
  app->Network().Send(Vorn::MakeMessage(cmd::kRequestDesigns, 4, one));
  auto next = server->Expect(cmd::kRequestDesigns);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->sessionKey);
  EXPECT_EQ(next->payload, std::string("\1\0\0\0", 4));
}

TEST_F(LoginTest, AnAccountWithoutCharacterGetsTheCreationPanelAndLogsInAfterNamingOne) {
  ASSERT_TRUE(server->SetScenario("newchar"));
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(Login("", "newbie", ""));
  ASSERT_TRUE(PumpUntil([&] { return create->IsVisible(); }));
  EXPECT_FALSE(wait->IsVisible());
  // The login stays in charge while the character is being named: the same receiver is current and
  // no session exists yet.
  EXPECT_EQ(LoginServer::Current(), receiver);
  EXPECT_EQ(GetGame(), nullptr);

  // The name travels as a fixed field of 26 bytes: four UTF-16 units fill eight of them and zeros
  // the rest.
  std::string name(26, '\0');
  std::memcpy(name.data(), u"Nova", 8);
  ACE_Message_Block* block = Vorn::MakeMessageBlock(cmd::kCreateCharacter, 26);
  Vorn::WriteBytes(*block, name.data(), name.size());
  app->Network().Send(block);
  ASSERT_TRUE(PumpUntil([] { return GetGame() != nullptr; }));
  auto sent = server->Expect(cmd::kCreateCharacter);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->sessionKey);
  EXPECT_EQ(sent->payload, name);
}

TEST_F(LoginTest, ARefusalIsShownAndTheLaterCloseOnlyLogged) {
  ASSERT_TRUE(server->SetScenario("refuse"));
  ASSERT_TRUE(server->Start());
  LogWatch log;
  ASSERT_TRUE(Login("", "banned", ""));
  // The two signs may come at different times, so the pump waits for both before the log is
  // judged.
  ASSERT_TRUE(PumpUntil([&] { return BackAtTitle() && log.Has("Login Server断开."); }));
  EXPECT_TRUE(log.Has("Login Server Close:E2E_REFUSED: this account may not log in."));
  // After a refusal the close must not bring up the general text as well, or the player would see
  // a second message hiding the server's reason.
  EXPECT_FALSE(log.Has("The connection was closed."));
  EXPECT_TRUE(receiver->ClosedByServer());
  EXPECT_EQ(GetGame(), nullptr);
}

TEST_F(LoginTest, ANoticeDuringLoginIsShownAndTheLoginGoesOn) {
  server->On(cmd::kLogin, [](TestServer& s, const cvn::testserver::Message&) {
    // The payload is a key of the language table; the log is expected to hold its text, not the
    // key.
    s.Send(cmd::kNotice, "CONNECT_CLOSED");
    s.Send(999, "unknown");  // not handled: dropped
    // Differs from the fixture's player 42, so the final check proves that the id was taken from
    // this message.
    int32_t id = 7;
    // The length is given explicitly because the number's bytes contain zeros, which would end a
    // plain string.
    s.Send(cmd::kLoginDone, std::string_view(reinterpret_cast<const char*>(&id), 4));
  });
  ASSERT_TRUE(server->Start());
  LogWatch log;
  ASSERT_TRUE(Login("", "tester", ""));
  ASSERT_TRUE(PumpUntil([] { return GetGame() != nullptr; }));
  EXPECT_TRUE(log.Has("Login Server Close:The connection was closed."));
  EXPECT_EQ(GetGame()->PlayerId(), 7);
  EXPECT_FALSE(BackAtTitle());
}

// Every way a login can end without the server's consent: the player is told why and the
// title screen returns to its start state.
TEST_F(LoginTest, ConnectionLossDuringLoginIsReportedAndReturnsToTheTitle) {
  struct Case {
    const char* name;
    std::function<void(TestServer&)> answer;  // what the server does with the request
    const char* shown;
  } cases[] = {
      {"reset", [](TestServer& s) { s.Reset(); }, "Connection reset by peer"},
      {"close without goodbye", [](TestServer& s) { s.Close(); }, "The connection was closed."},
      {"close inside a message",
       [](TestServer& s) {
         // The header promises 100 bytes but only four follow, so the close hits a message that is
         // still incomplete.
         s.SendHeader(cmd::kNotice, 100, "CONN");
         s.Close();
       },
       "The connection was closed."},
      {"garbage length", [](TestServer& s) { s.SendRaw(std::string("\x0d\x00\x00\x00\xff\xff\xff\xff", 8)); },
       "Message too long"},
  };
  ASSERT_TRUE(server->Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rounds share one listener. An event left from the round before would satisfy the wait at
    // once.
    title.seen.clear();
    // The handler captures its own copy of the answer, so it does not depend on the loop's
    // variable.
    std::function<void(TestServer&)> answer = c.answer;
    server->On(cmd::kLogin, [answer](TestServer& s, const cvn::testserver::Message&) { answer(s); });
    LogWatch log;
    ASSERT_TRUE(Login("", "tester", ""));
    ASSERT_TRUE(PumpUntil([&] { return BackAtTitle() && log.Has("Login Server Close:"); })) << log.Added();
    EXPECT_TRUE(log.Has(std::string("Login Server Close:") + c.shown)) << log.Added();
    EXPECT_EQ(GetGame(), nullptr);
    // The connection must be down before the next round logs in with the same application.
    EXPECT_FALSE(app->Network().Receiver().IsConnected());
  }
}

TEST_F(LoginTest, AnUnreachableServerOrNoServerAtAllIsReportedAsAClosedConnection) {
  // No server listens at the chosen address; a command line of neither form chooses none.
  for (const char16_t* commandLine : {u"sls1", u"-option"}) {
    title.seen.clear();
    app->SetCommandLine(commandLine);
    LogWatch log;
    ASSERT_TRUE(Login("", "tester", ""));
    ASSERT_TRUE(PumpUntil([&] { return BackAtTitle() && log.Has("Login Server Close:"); }));
    EXPECT_TRUE(log.Has("Login Server Close:Connection refused")) << log.Added();
    EXPECT_TRUE(log.Has("Login Server断开：Connection refused"));
  }
}

TEST_F(LoginTest, AServerThatNeverAnswersIsGivenUpAfterTheWait) {
  ASSERT_TRUE(server->Start());  // accepts and stays silent
  LogWatch log;
  ASSERT_TRUE(Login("", "tester", ""));
  // Makes sure the request has arrived before time moves, so that the wait being measured is the
  // one for an answer.
  ASSERT_TRUE(server->Expect(cmd::kLogin));
  clock->advanceMs(29000);
  // Moving the virtual clock is followed by a tick, which lets timed work see the new time. At 29
  // seconds the login must still be waiting; at 31 it must have given up.
  Vorn::GetPulseManager().TickAll();
  // The condition is never met, so this simply pumps for 50 ms and gives an early failure the
  // chance to show.
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(BackAtTitle());
  clock->advanceMs(2000);
  Vorn::GetPulseManager().TickAll();
  ASSERT_TRUE(PumpUntil([&] { return BackAtTitle() && log.Has("Login Server Close:"); }));
  EXPECT_TRUE(log.Has("Login Server Close:The server did not answer."));
  EXPECT_TRUE(server->WaitForDisconnect());
  EXPECT_FALSE(app->Network().Receiver().IsConnected());
}

TEST_F(LoginTest, AShortClockMessageKeepsTheOffset) {
  server->On(cmd::kLogin,
             [](TestServer& s, const cvn::testserver::Message&) { s.Send(cmd::kServerTime, "1234"); });
  ASSERT_TRUE(server->Start());
  // A recognisable offset is set first; a clock message of four bytes must leave it at 5 instead
  // of replacing or zeroing it.
  app->SetClockOffset(ACE_Time_Value(5));
  ASSERT_TRUE(Login("", "tester", ""));
  ASSERT_TRUE(server->Expect(cmd::kLogin));
  // There is no event to wait for when nothing should change, so the pump runs its full 200 ms.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(app->ClockOffset().sec(), 5);
}

}  // namespace
