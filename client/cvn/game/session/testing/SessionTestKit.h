// Tests of the game session and its windows: a client logged in against the game server
// fixture playing a scenario that brings the session up, a software device, the main
// screen's and the chat's layouts served from memory, and messages handed to the session as
// the dispatcher would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/game/social/testing/ChatTestKit.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/Installation.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testserver/TestServer.h"

namespace sessiontest {

using cvn::testserver::TestServer;
using shelltest::LogWatch;
using shelltest::ProgramFolder;
using shelltest::PumpUntil;

inline constexpr char kSessionLanguage[] =
    "RESOURCE_RPOIN=RP:\r\nGAME_LAB_CALEN=Y%year M%month D%day\r\nGAME_LAB_LEVEL=Level\r\n"
    "GAME_ROUND_ED2=The round ends.\r\nGAME_ROUND_TIP=The round ends in \r\nCHAT_CHATHELP1=Help one\r\n"
    "CHAT_CHATHELP2=Help two\r\nFRIEND_NONLINE=is on line\r\nFRIEND_NOFLINE=is off line\r\n"
    "GALAXY_YOURORG=Your nation\r\nE2E_SESSION_UP=E2E_SESSION_UP: the session is up.\r\n"
    "GREETING=Hello NAME\r\nNOTE_KEY=A notice\r\n";

// The main screen: the nodes the session looks for, without pictures.
inline constexpr char kMainXml[] = R"(<UI>
<Plane name="MainWindow"><Visible value="1"/><SubLayers>
  <Plane name="~MainWindow1"/><Plane name="~MainWindow2"/><Plane name="~MainWindow2a"/><Plane name="~MainWindow3"/>
  <Plane name="~MainWindow4"/><Plane name="~MainWindow5"/><Plane name="~MainWindow6"/><Plane name="~MainWindow7"/>
  <Plane name="~MainWindow8"/><Plane name="~MainWindow9"/><Plane name="~MainWindowMiMi"/><Plane name="~MainWindow11"/>
  <Plane name="~MainWindow12"/><Plane name="~MainWindow10"/><Plane name="~MainWindow13"/><Plane name="~MainWindow10a"/>
  <Plane name="~MainWindow14"/><Plane name="~MainWindow15"/><Plane name="~MainWindow16"/>
  <Label name="labAD"><Text></Text></Label><Label name="labMyName"><Text></Text></Label>
  <Label name="labRankName"><Text></Text></Label><Label name="labLevel"><Text></Text></Label>
  <Label name="labReserch"><Text></Text></Label><Label name="labDate"><Text></Text></Label>
  <Label name="labNationName"><Text></Text></Label><Plane name="ResIcon"/><Plane name="GameWindow" left="20" top="30" align="lefttop"/>
  <Button name="Map_Solar"/><Button name="Map_Galaxy"/>
</SubLayers></Plane>
<Plane name="Buttons"><Visible value="1"/><SubLayers>
  <Button name="BtFleetMake"/><Button name="BtFriend"><SubLayers><Plane name="BtFriendIcon"/></SubLayers></Button>
  <Button name="Button_PlanetManager"/><Button name="Button_FleetManager"/><Button name="Button_Help"/>
  <Button name="Button_Close"/><Button name="BtQuest"><SubLayers><Plane name="BtQuestIcon"/></SubLayers></Button>
</SubLayers></Plane>
</UI>)";

inline std::string UniqueLoopback() {
  static int next = 0;
  ++next;
  return "127.78." + std::to_string(::getpid() % 250 + 1) + "." + std::to_string(next % 250 + 1);
}

template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

template <typename R>
std::string Join(const std::vector<R>& rs) {
  return std::string(reinterpret_cast<const char*>(rs.data()), rs.size() * sizeof(R));
}

inline std::string Wide(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

inline std::string Int(int32_t v) {
  return Bytes(v);
}

inline Vorn::SceneNode* Find(Vorn::SceneNode* root, const std::u16string& name) {
  if (!root) return nullptr;
  if (auto* n = root->FindChild(name)) return n;
  for (const auto& [n, child] : root->Children())
    if (auto* found = Find(child.get(), name)) return found;
  return nullptr;
}

// The common dialog's window under the interface root (the first), or null; its message.
inline Vorn::SceneNode* DialogWindow(Vorn::SceneNode* root) {
  for (const auto& [name, node] : root->Children())
    if (name.rfind(u"CommonDialog", 0) == 0) return node.get();
  return nullptr;
}
inline std::u16string DialogText(Vorn::SceneNode* root) {
  Vorn::SceneNode* window = DialogWindow(root);
  auto* label = window ? dynamic_cast<Vorn::GUILabel*>(window->FindChild(u"labCom")) : nullptr;
  return label ? label->GetText() : u"<none>";
}

// The installation's package files (layouts, pictures, animations), made from data/ once per
// test program, so that every screen a test reaches finds its files as the program would.
// The kits' own small layouts added after them take their place.
inline void AddInstalledPackage(Vorn::testing::MemoryFiles& files) {
  static const std::vector<mkdata::PackageFile> package = [] {
    std::vector<mkdata::PackageFile> out;
    std::string error;
    if (!mkdata::InstallationPackageFiles(CVN_DATA_DIR, mkdata::GeneratedInstallationFiles(), out, error))
      ADD_FAILURE() << error;
    return out;
  }();
  for (const mkdata::PackageFile& f : package) files.add(f.name, f.content);
}

// The installation's language texts (the lines after "[lng]" of data's English table), for
// tests whose windows show them.
inline std::string InstalledLanguage() {
  std::ifstream in(std::string(CVN_DATA_DIR) + "/install/Lng/ENG.ini", std::ios::binary);
  const std::string eng((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t lng = eng.find("[lng]");
  const size_t next = lng == std::string::npos ? lng : eng.find('\n', lng);
  return next == std::string::npos ? std::string() : eng.substr(next + 1);
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    ProgramFolder::Dir().write("Lng/ENG.ini", std::string(shelltest::kLanguage) + kSessionLanguage +
                                                  chattest::kChatLanguage + ExtraLanguage());
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cache"));
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("Replays"));
    AddInstalledPackage(files);
    files.add("\\UI\\Default\\Main.xml", std::vector<uint8_t>(kMainXml, kMainXml + sizeof kMainXml - 1));
    chattest::AddChatLayout(files);
    maptest::AddMapFiles(files);
  }
  // Language lines a test program adds to the session's.
  virtual std::string ExtraLanguage() const { return {}; }
  void TearDown() override {
    // As the program does at its end: open dialogs (the session's notices) go before the
    // interface they belong to.
    Vorn::GetEventManager().Post(u"Program Exit", u"", true);
    reactor.reset();
    app.reset();
    EXPECT_EQ(GetGame(), nullptr);
    server.reset();
    GetPacketCipher().ClearKey();
    Vorn::GetEventManager().DispatchQueued();
  }
  // Logs in against the fixture playing `scenario` and waits until the session exists (and
  // with `up`, until its bring-up ended with the session notice).
  void StartSession(const std::string& scenario, bool up = true, int endDelayMs = 100) {
    TestServer::Options o;
    o.bindAddress = UniqueLoopback();
    o.port = cvn::kGameServerPort;
    o.playerId = 42;
    o.endDelayMs = endDelayMs;
    server = std::make_unique<TestServer>(o);
    ASSERT_TRUE(server->SetScenario(scenario));
    ASSERT_TRUE(server->Start());
    ProgramFolder::Dir().write("servers2.set", "[servers]\r\n1=" + o.bindAddress + "\r\n");
    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    app->SetCommandLine(u"sls1");
    app->CreateSceneRoots();
    reactor = std::make_unique<Vorn::ReactorThread>(ACE_Reactor::instance());
    ASSERT_TRUE(reactor->Start());
    new LoginServer;
    for (int i = 0; i < 8; ++i) GetPacketCipher().AddKeyCell();
    GetPacketCipher().ClearKey();
    ASSERT_TRUE(LoginServer::StartLogin("t1", "tester", "t3"));
    // A scenario that ends the connection may do so within the pass that built the session.
    ASSERT_TRUE(PumpUntil([this] { return GetGame() != nullptr || log.Has("Message:E2E_SESSION_UP"); }));
    if (up) {
      ASSERT_TRUE(PumpUntil([this] { return log.Has("Message:E2E_SESSION_UP"); }));
    }
  }
  // Hands a message to the session as the dispatcher would.
  int Deliver(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return GetGame()->OnCommand(code, &block);
  }
  std::u16string Text(const char16_t* label) {
    auto* l = dynamic_cast<Vorn::GUILabel*>(Find(app->InterfaceRoot(), label));
    return l ? l->GetText() : u"<none>";
  }
  Game& game() { return *GetGame(); }

  plat::ScopedVirtualClock clock;
  Vorn::testing::SceneDevice device{1024, 768};
  Vorn::testing::MemoryFiles files;
  LogWatch log;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<ClientApp> app;
  std::unique_ptr<Vorn::ReactorThread> reactor;
};

// A game session logged in against the test server playing a scenario. The language table
// is the shell kit's plus the texts given.
class SessionWorld {
 public:
  // The installation's files come first: a test's own files added before Start take their
  // place.
  explicit SessionWorld(std::string scenario) : scenario_(std::move(scenario)) { AddInstalledPackage(files); }
  ~SessionWorld() {
    reactor_.reset();
    // Messages still queued go to the session now, not to the queue's destructor at exit.
    Vorn::GetOOLogic().ProcessQueue();
    app_.reset();
    server_.reset();
    GetPacketCipher().ClearKey();
    Vorn::GetEventManager().DispatchQueued();
  }

  // Logs in and waits until the session's bring-up has ended with the session notice.
  void Start(const std::string& language = {}) {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    shelltest::ProgramFolder::Dir().write(
        "Lng/ENG.ini", std::string(shelltest::kLanguage) + "E2E_SESSION_UP=Up\r\n" + language);
    Vorn::GetLanguageTable().Load(u"ENG");
    files.add("\\UI\\Default\\Main.xml", std::vector<uint8_t>(kMainXml, kMainXml + sizeof kMainXml - 1));
    chattest::AddChatLayout(files);
    maptest::AddMapFiles(files);
    cvn::testserver::TestServer::Options o;
    o.bindAddress = UniqueLoopback();
    o.port = cvn::kGameServerPort;
    o.playerId = 42;
    server_ = std::make_unique<cvn::testserver::TestServer>(o);
    ASSERT_TRUE(server_->SetScenario(scenario_));
    ASSERT_TRUE(server_->Start());
    shelltest::ProgramFolder::Dir().write("servers2.set", "[servers]\r\n1=" + o.bindAddress + "\r\n");
    app_ = std::make_unique<ClientApp>();
    GetApp(app_.get());
    app_->SetCommandLine(u"sls1");
    app_->CreateSceneRoots();
    reactor_ = std::make_unique<Vorn::ReactorThread>(ACE_Reactor::instance());
    ASSERT_TRUE(reactor_->Start());
    new LoginServer;
    for (int i = 0; i < 8; ++i) GetPacketCipher().AddKeyCell();
    GetPacketCipher().ClearKey();
    ASSERT_TRUE(LoginServer::StartLogin("t1", "tester", "t3"));
    ASSERT_TRUE(PumpUntil([this] { return log_.Has("Message:Up"); }));
    ASSERT_NE(GetGame(), nullptr);
  }
  // Delivers queued events and received messages (real time: the server answers).
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return shelltest::PumpUntil(done, limit);
  }
  void Pump() {
    Vorn::GetOOLogic().ProcessQueue();
    Vorn::GetEventManager().DispatchQueued();
  }
  cvn::testserver::TestServer& server() { return *server_; }

  plat::ScopedVirtualClock clock;
  Vorn::testing::SceneDevice device{1024, 768};
  Vorn::testing::MemoryFiles files;

 private:
  std::string scenario_;
  shelltest::LogWatch log_;
  std::unique_ptr<cvn::testserver::TestServer> server_;
  std::unique_ptr<ClientApp> app_;
  std::unique_ptr<Vorn::ReactorThread> reactor_;
};

}  // namespace sessiontest
