// Tests of the game session and its screens: the main screen's layout with the nodes the
// session looks for, a loopback address per test, and a session logged in against the test
// game server playing a scenario, with a software device, memory files and the virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testserver/TestServer.h"

namespace sessiontest {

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

// A game session logged in against the test server playing a scenario. The language table
// is the shell kit's plus the texts given.
class SessionWorld {
 public:
  explicit SessionWorld(std::string scenario) : scenario_(std::move(scenario)) {}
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
    // The loading pictures and animations the session loads (a missing package file ends
    // the process).
    const std::vector<uint32_t> pixels(16 * 16, 0xFF204060u);
    for (int n = 1; n <= 3; ++n)
      files.add("\\Pic\\splash\\" + std::to_string(n) + ".spt", mkdata::MakeSpt(16, 16, pixels, 16, 16));
    for (const mkdata::PackageFile& f : mkdata::AnimationSamples()) files.add(f.name, f.content);
    files.add("\\UI\\Default\\Img\\common.bmp",
              mkdata::MakeDds(4, 128, std::vector<uint32_t>(4 * 128, 0xFF000000u)));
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
