// The application object: construction with the production wiring, the run routine
// (start-up, main loop, shut-down), the fetch idle routine and the close handler.
#include "client/cvn/game/shell/ClientApp.h"

#include <ace/Init_ACE.h>
#include <ace/Reactor.h>

#include <optional>
#include <set>

#include "client/cvn/engine/core/FrameCallbacks.h"
#include "client/cvn/engine/gui/ScriptVerbs.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/InputInstall.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/EngineDevice.h"
#include "client/cvn/engine/scene/MatrixManager.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/GlobalEvents.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/game/shell/LogoSystem.h"
#include "client/cvn/game/shell/frmDownload.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/MultiDownload.h"
#include "client/cvn/net/update/PatchList.h"
#include "platform/core/Clock.h"
#include "platform/script/ScriptRunner.h"
#include "platform/shell/CloseSignals.h"

namespace {

// Handing out a reference lets GetApp store into the slot and the destructor clear it; the slot
// holds a plain pointer and owns nothing.
ClientApp*& AppSlot() {
  static ClientApp* app = nullptr;
  return app;
}

// The client's reactor becomes the process-wide one once; every connection is built on it.
void InstallClientReactor() {
  // Guards against a second application object in the same process, which keeps the reactor the
  // first one installed.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // ACE's instance setter returns the reactor it replaces, which is deleted here. The true
  // argument makes ACE the owner of the new one, hence release().
  delete ACE_Reactor::instance(Vorn::MakeClientReactor().release(), true);
}

constexpr int32_t kIconId = 134;
constexpr uint32_t kFullScreenPauseMs = 2000;

}  // namespace

ClientApp* GetApp(ClientApp* app) {
  if (app) AppSlot() = app;
  return AppSlot();
}

void ConnectProductionSeams(Vorn::TidewellD3D& device, std::unique_ptr<OverlaySdk>& overlay) {
  Vorn::EngineSeams& s = Vorn::GetEngineSeams();
  // The lambdas capture this pointer to the unique_ptr by value, so they see an overlay created or
  // destroyed later. The unique_ptr must therefore outlive the installed seams.
  std::unique_ptr<OverlaySdk>* slot = &overlay;
  s.createRenderSingletons = [] {
    Vorn::GetTextureManager();
    Vorn::MatrixManager::GetInstance();
    // Web pictures are fetched by the web downloader, one thread per address.
    Vorn::GetTextureManager().SetWebDownloader(
        [](const std::string& address, const std::u16string& folder, uint32_t sizeLimit) {
          Vorn::GetMultiDownload().Download(address, &folder, sizeLimit);
        });
  };
  s.createOverlay = [slot] {
    *slot = std::make_unique<OverlaySdk>();
    (*slot)->Init(OverlaySdk::GameStartRecord());
  };
  s.destroyOverlay = [slot] {
    // With no overlay this does nothing, so calling it twice is harmless. Otherwise Unload runs
    // while the object still exists, then the slot is emptied and the other overlay seams see
    // null.
    if (!*slot) return;
    (*slot)->Unload();
    slot->reset();
  };
  Vorn::InstallInputSeams();
  s.overlayWndProc = [slot](plat::WinId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!*slot) return intptr_t{1};
    intptr_t result = 0;
    // The overlay's result value is dropped; the caller receives just the return value, or 1 when
    // there is no overlay.
    return (*slot)->WndProc(window, message, wParam, lParam, &result);
  };
  Vorn::ConnectEngineSeams(device);
  s.overlayDeviceLost = [slot] {
    if (*slot) (*slot)->OnDeviceLost();
  };
  s.overlayDeviceReset = [slot] {
    if (*slot) (*slot)->OnDeviceReset(&GetDisplayState().presentation);
  };
  s.overlayRender = [slot] {
    if (*slot) (*slot)->Render(0, 0);
  };
  s.renderFrame = [] { Vorn::GetSceneManager().RenderFrame(); };
  // Adapts the two callback shapes: the scene passes a pointer, which is ignored, and the hook
  // gets 0. The hook is captured by value, so it does not depend on the wiring's lifetime.
  s.setPostRenderHook = [](void (*hook)(int)) {
    Vorn::GetSceneManager().SetAfterDrawHook([hook](void*) { hook(0); });
  };
}

ClientApp::Wiring::Wiring() {
  InstallClientReactor();
  ConnectProductionSeams(device, overlay);
}

// wiring_ is declared first in ClientApp and so destroyed last: the engine's destructor still
// finds its seams connected. This body then empties them before the overlay and device members
// they point to are destroyed.
ClientApp::Wiring::~Wiring() {
  // The scene's after-draw hook and the texture manager's downloader hold nothing of this
  // object and stay.
  Vorn::GetEngineSeams() = Vorn::EngineSeams{};
}

// Members are built in declaration order, so wiring_ has already installed the client's reactor
// when network_ asks ACE for the process-wide one.
ClientApp::ClientApp() : engine_(u"1.20"), network_(Vorn::GetOOLogic(), ACE_Reactor::instance()) {
  InitFixedRecord(player_);
}

ClientApp::~ClientApp() {
  // Whatever screen of the login chain still lives goes before the state it uses.
  delete GetGame();
  LoginServer::DestroyCurrent();
  // A null gameRoot_ means the start-up never got as far as the scene roots, so there is nothing
  // to remove.
  if (gameRoot_) Vorn::GetSceneManager().GetRoot().RemoveChildByName(u"CVN");
  // The slot is cleared just when it names this object, so destroying another instance leaves the
  // registered one in place.
  if (AppSlot() == this) AppSlot() = nullptr;
}

void ClientApp::CreateSceneRoots() {
  Vorn::SceneNode& root = Vorn::GetSceneManager().GetRoot();
  gameRoot_ = root.CreateChild(u"CVN");
  if (!gameRoot_) return;
  interfaceRoot_ = gameRoot_->CreateChild(u"UI");
  gameRoot_->AddLayerKey(254);
  interfaceRoot_->AddLayerKey(254);
  gameRoot_->SetPositionInt(0, 0, 0);
}

bool ClientApp::OnWindowClose() {
  GetDownloadQueue().Cancel();
  return true;
}

// One reduced pass of the main loop: input first, then the listed events, then a frame that can
// show their effect. Events not in the set are not dispatched here.
void ClientApp::FetchIdle() {
  static const std::set<std::u16string> allowed = {
      u"UpdateQuit Click",      u"UpdateQuit LB Down",     u"UpdateQuit LB Up",      u"UpdateQuit LB Click",
      u"Mouse Exit UpdateQuit", u"Mouse Enter UpdateQuit", u"UpdateQuit Mouse Move", u"Download Pulse",
  };
  Vorn::GetInput().Update();
  Vorn::GetEventManager().DispatchQueuedOnly(allowed);
  Vorn::GetSceneManager().RenderFrame();
}

// The return value is 0 on every path, so it cannot tell failure from success. An empty command
// line, a package that will not open and a failed input installation return early without posting
// "Program Exit"; a failed window or device skips the block and still posts it.
int32_t ClientApp::Run(const std::u16string& commandLine) {
  commandLine_ = commandLine;
  Vorn::GetFrameCallbacks();
  Vorn::GetOOLogic();
  GetDownloadQueue();
  Vorn::GameEngine::SetCloseHandler(OnWindowClose);
  if (commandLine_.empty()) return 0;

  ACE::init();
  // From here on the guard ends the reactor's event loop on every way out.
  Vorn::ReactorThread reactor(ACE_Reactor::instance());
  reactor.Start();

  GetPatchList().Configure(UrlFolder(GetUpdateListUrl()), FetchIdle);
  GetPacketCipher().AddKeyCell();
  if (!Vorn::GetzPak().Open(u"\\cvn")) return 0;
  GetPacketCipher().AddKeyCell();

  const int32_t width = Vorn::ReadSettingInt(Vorn::Setting::kScreenWidthClient);
  const int32_t height = Vorn::ReadSettingInt(Vorn::Setting::kScreenHeightClient);
  Vorn::TidewellD3D& device = wiring_.device;
  // Declared outside the block so that it lives through the main loop and can be ended explicitly
  // before the exit event. It stays empty if the window or device fails.
  std::optional<GlobalEvents> bindings;
  // The order of the conditions matters: the device is initialised on the window just made, with
  // the client size the engine reports for it. A negative result from Init counts as failure.
  if (engine_.CreateGameWindow(width, height, u"Corvane - Ver 3.0", kIconId) &&
      device.Init(engine_.Window(), engine_.ClientWidth(), engine_.ClientHeight()) >= 0) {
    plat::setCloseSignalTarget(engine_.Window());
    if (!engine_.InstallInput()) return 0;
    bindings.emplace(device);
    GetPacketCipher().AddKeyCell();
    // The pause goes through the platform clock, so tests on a virtual clock do not really wait.
    if (!device.Windowed()) plat::clock().sleepMs(kFullScreenPauseMs);

    CreateSceneRoots();
    // The first screens of the chain; each deletes itself.
    new frmDownload;
    new LogoSystem;

    if (OverlaySdk* overlay = Overlay()) {
      DisplayState& ds = GetDisplayState();
      overlay->InitDevice(ds.device.get(), &ds.presentation, 0);
      overlay->SetActive(true);
      overlay->ConfigureMode(2);
      // Places the overlay 50 in from the right edge at the top: a width of 914 gives x = 864, y =
      // 0.
      overlay->ConfigurePosition(ds.width - 50, 0);
    }
    // A whole-program script (CVN_SCRIPT) runs from the main loop's idle pass.
    const std::unique_ptr<plat::ScriptRunner> script = Vorn::StartScriptFromEnvironment();
    // Blocks until the main loop ends; the script runner above is a local of this block and so
    // outlives the loop.
    engine_.Run();
  }
  bindings.reset();
  // Posted after the bindings are gone, so they take no part in it. Screens that delete themselves
  // on this event do so here, before the application object is destroyed.
  Vorn::GetEventManager().Post(u"Program Exit", u"", true);
  return 0;
}
