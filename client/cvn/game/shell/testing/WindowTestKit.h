// Tests of the in-game windows: the application object with its scene roots, a software
// device and the box font, the skin's layouts and pictures served from memory, and a
// connection to the game server fixture on a loopback address, whose messages the test
// reads and sends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/ReactorThread.h"
#include "platform/core/Clock.h"
#include "platform/font/TextRaster.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testserver/TestServer.h"

namespace shelltest {

// The notice dialog of the skin.
inline constexpr char kCommonLayout[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="CommonDialog<COUNT>" left="50%" top="50%" align="center">
    <Visible value="1"/>
    <SubLayers>
      <Label name="labCom"><RECT left="0" top="0" right="200" bottom="40"/><Visible value="1"/></Label>
      <Button name="ComOk<COUNT>" left="0" top="50" align="lefttop"><Visible value="1"/></Button>
    </SubLayers>
  </Plane>
</UI>)";

class WindowWorld {
 public:
  WindowWorld() {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    plat::font::useBoxFont(8, 12);
    Vorn::GetTextureManager();
    Vorn::xFont::GetInstance().SetupFont(u"System", 9);
    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    app->CreateSceneRoots();
    app->SetAccountName("tester");
    // The skin's shared picture of icons.
    Picture("\\UI\\Default\\Img\\interface.png", 256, 256);
    cvn::testserver::TestServer::Options o;
    o.bindAddress =
        "127.78." + std::to_string(::getpid() % 250 + 1) + "." + std::to_string(++next_ % 250 + 1);
    server = std::make_unique<cvn::testserver::TestServer>(o);
    EXPECT_TRUE(server->SetScenario("accept"));
    EXPECT_TRUE(server->Start());
    reactor = std::make_unique<Vorn::ReactorThread>(ACE_Reactor::instance());
    EXPECT_TRUE(reactor->Start());
    app->Network().Connect(ACE_INET_Addr(server->port(), server->address().c_str()));
    EXPECT_TRUE(server->WaitForClient());
  }
  ~WindowWorld() {
    Vorn::GetEventManager().DispatchQueued();
    reactor.reset();
    app.reset();
    server.reset();
    Vorn::GetSceneManager().GetRoot().RemoveAllChildren();
    Vorn::GetEventManager().DispatchQueued();
    plat::font::useBoxFont(0, 0);
  }

  // A file of the package, served from memory.
  void File(const std::string& name, const std::string& text) {
    files.add(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A plain picture of the package (".stx" or a picture read by its content).
  void Picture(const std::string& name, uint32_t w, uint32_t h) {
    std::vector<uint32_t> pixels(w * h, 0xFF406080u);
    const bool stx = name.size() > 4 && name.substr(name.size() - 4) == ".stx";
    files.add(name, stx ? mkdata::MakeStx(w, h, pixels) : mkdata::MakeDds(w, h, pixels));
  }
  // Delivers queued events and received messages until the condition holds (real time:
  // the fixture answers over the network).
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Vorn::GetOOLogic().ProcessQueue();
      Vorn::GetEventManager().DispatchQueued();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Pump() {
    Vorn::GetOOLogic().ProcessQueue();
    Vorn::GetEventManager().DispatchQueued();
  }

  plat::ScopedVirtualClock clock;
  Vorn::testing::SceneDevice device{1024, 768};
  Vorn::testing::MemoryFiles files;
  std::unique_ptr<ClientApp> app;
  std::unique_ptr<cvn::testserver::TestServer> server;
  std::unique_ptr<Vorn::ReactorThread> reactor;

 private:
  static inline int next_ = 0;
};

}  // namespace shelltest
