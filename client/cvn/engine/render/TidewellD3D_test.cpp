// Tests of the game window's graphics device: creation from the settings and every
// failure road, resets with their events, the screen-mode toggles and window sizing.
#include <gtest/gtest.h>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/render/EngineDevice.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

using namespace plat::gfx;

// One program folder for the whole test program: it holds the log, the language table
// and the settings file.
class ProgramFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempProgramDir>();
    // The keys are the ones Init and CheckD3DResult look up, so the tests can tell from a box's
    // text which failure raised it.
    dir_->write("Lng/ENG.ini",
                "[lng]\r\nD3D_Crt_ErrMsg=No graphics\r\nD3D_Crt_ErrTtl=Graphics\r\n"
                "GtAdpModErrMsg=No adapter\r\nGtAdpModErrTtl=Adapter\r\n"
                "CreateDevice_ChangeDisplay=Switching to 16 bits\r\n"
                "CreateDeviceD3DERR_NOTAVAILABLE=Device not available\r\n");
    // Loaded after the file is written, since the table is filled from it.
    GetLanguageTable().Load(u"ENG");
  }
  void TearDown() override { dir_.reset(); }
  // Valid only between SetUp and TearDown; outside that span the pointer is null.
  static const TempProgramDir& Dir() { return *dir_; }

 private:
  static inline std::unique_ptr<TempProgramDir> dir_;
};
// GoogleTest takes ownership of the environment and deletes it. The variable exists only so that
// the registration runs during static initialisation, before the tests start.
[[maybe_unused]] auto* const kProgramFolder = ::testing::AddGlobalTestEnvironment(new ProgramFolder);

intptr_t GameProc(plat::WinId w, uint32_t code, uintptr_t wp, intptr_t lp) {
  return plat::windows().defaultProc(w, code, wp, lp);
}

// Records the names of the device events in order.
class EventRecorder : public EventBase {
 public:
  EventRecorder() {
    GetEventManager().Register(u"LostDevice", this);
    GetEventManager().Register(u"ResetDevice", this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    // Kept as UTF-8 so that the lists compare with plain string literals and print readably on
    // failure.
    names.push_back(plat::utf16ToUtf8(name));
    return 0;
  }
  std::vector<std::string> names;
};

class D3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated graphics environment, windows, boxes and shell requests are process-wide, so
    // each test starts by putting them back.
    resetEnvironment();
    plat::windows().reset();
    plat::clearMessageBoxes();
    plat::clearShellRequests();
    plat::setMessageBoxEcho(false);
    // An empty argument leaves the file without a [Video] section, so a test that writes no
    // settings runs on the defaults.
    Settings("");
    plat::windows().registerClass(
        plat::WindowClass{u"QuorvashGame", plat::kCsClassDC | plat::kCsDblClks, GameProc});
    plat::CreateParams cp;
    cp.className = u"QuorvashGame";
    cp.title = u"Corvane - Ver 3.0";
    cp.style = plat::kWsOverlappedWindow;
    // The game asks for a client area of 914 by 685; the window is created larger by its frame so
    // that the client area comes out at that size.
    plat::Rect outer = plat::WindowSystem::adjustRect(plat::Rect{0, 0, 914, 685}, cp.style, false);
    cp.width = outer.width();
    cp.height = outer.height();
    window = plat::windows().create(cp);
    // The log file is shared by the whole test program; remembering its length here lets LogAdded
    // return only what this test wrote.
    logStart = ProgramFolder::Dir().read("Log.htm").size();
  }
  void TearDown() override {
    resetEnvironment();
    plat::windows().reset();
  }
  // Replaces the whole settings file. The text is put under [Video] and must bring its own line
  // ends; call it before Init, which reads the settings.
  void Settings(const std::string& video) {
    ProgramFolder::Dir().write("setting.ini",
                               video.empty() ? "[Options]\r\nSkin=Default\r\n" : "[Video]\r\n" + video);
  }
  std::string LogAdded() const { return ProgramFolder::Dir().read("Log.htm").substr(logStart); }

  plat::WinId window = 0;
  size_t logStart = 0;
};

// Runs Init with no [Video] section and checks the defaults in the parameters, the log and the
// fixed state, then releases the device by hand.
TEST_F(D3DTest, DefaultsWithoutVideoSectionGiveExclusiveSixteenBitDevice) {
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  DisplayState& ds = GetDisplayState();
  ASSERT_TRUE(ds.device);
  EXPECT_EQ(ds.window, window);
  EXPECT_EQ(d3d.Adapter(), 0u);
  EXPECT_EQ(d3d.VertexProcessing(), 64u);
  // Without a Windowed setting the game starts in exclusive full screen, so the format comes from
  // the setting's default and not from the desktop.
  EXPECT_FALSE(ds.presentation.windowed);
  EXPECT_EQ(ds.presentation.backBufferFormat, Fmt::R5G6B5);
  EXPECT_EQ(ds.presentation.backBufferWidth, 914u);
  EXPECT_EQ(ds.presentation.presentationInterval, 0u);
  EXPECT_EQ(ds.presentation.autoDepthStencilFormat, Fmt::D16);
  EXPECT_EQ(ds.presentation.swapEffect, 1u);
  EXPECT_EQ(ds.colourDepth, 16);
  EXPECT_EQ(ds.width, 914);
  EXPECT_NE(LogAdded().find("<li>Create Device OK. 使用显卡0 创建成功。 VertexProcessing 64"),
            std::string::npos);
  // The 2D state is in place and the object listens for both names.
  const FixedState& s = ds.device->state();
  EXPECT_TRUE(s.alphaBlend && s.zEnable && s.alphaTest && !s.lighting);
  EXPECT_EQ(s.srcBlend, Blend::SrcAlpha);
  EXPECT_EQ(s.dstBlend, Blend::InvSrcAlpha);
  EXPECT_EQ(s.alphaOp, StageOp::Modulate);
  EXPECT_EQ(s.texTransform, TexTransform::Count2);
  // The horizontal scale is 2 divided by the back-buffer width, which ties the projection to the
  // size given to Init.
  EXPECT_FLOAT_EQ(s.projection.m[0][0], 2.f / 914);
  EXPECT_TRUE(GetEventManager().Find(u"DoReset")->Contains(&d3d));
  EXPECT_TRUE(GetEventManager().Find(u"ResetDevice")->Contains(&d3d));
  EXPECT_TRUE(plat::messageBoxes().empty());
  // The destructor calls this again at the end of the test and then finds nothing left to release.
  d3d.ReleaseDevice();
  // The reference stays valid after the release because the record itself is a static; only its
  // pointers become null.
  EXPECT_FALSE(ds.device);
  EXPECT_FALSE(ds.direct3d);
}

// Besides the three known words the table holds wrong case and a number, all of which must give
// interval 0.
TEST_F(D3DTest, PresentationIntervalIsMatchedExactly) {
  struct Case {
    const char* text;
    uint32_t interval;
  } cases[] = {{"DEFAULT", 0}, {"ONE", 1},       {"IMMEDIATE", 0x80000000u},
               {"one", 0},     {"Immediate", 0}, {"2", 0}};
  for (const Case& c : cases) {
    Settings(std::string("Windowed=1\r\nPresentationInterval=") + c.text + "\r\n");
    // Made anew in each pass, so its destructor releases the device before the next Init creates
    // one.
    TidewellD3D d3d;
    ASSERT_EQ(d3d.Init(window, 914, 685), 0) << c.text;
    EXPECT_EQ(GetDisplayState().presentation.presentationInterval, c.interval) << c.text;
    EXPECT_TRUE(GetDisplayState().presentation.windowed);
    EXPECT_EQ(GetDisplayState().presentation.backBufferFormat, Fmt::X8R8G8B8);  // the desktop's
    // A windowed game takes this from the stored desktop depth, not from the Depth setting.
    EXPECT_EQ(GetDisplayState().colourDepth, 32);
  }
}

// The first attempt with mode 64 is refused and the second with mode 32 succeeds, so Init returns
// 0 and the log holds both the failure and the final success.
TEST_F(D3DTest, RefusedHardwareVertexProcessingFallsBackToSoftware) {
  environment().refuseHardwareVertexProcessing = true;
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  EXPECT_EQ(GetDisplayState().device->behaviour(), kSoftwareVertexProcessing);
  std::string log = LogAdded();
  EXPECT_NE(log.find("<li>Create Device FAILED. 尝试使用显卡0 HAL VertexProcessing 64 创建失败。"),
            std::string::npos);
  EXPECT_NE(log.find("<li>Create Device OK. 使用显卡0 创建成功。 VertexProcessing 32"), std::string::npos);
  // A failure that the second attempt makes good stays in the log and raises no box.
  EXPECT_TRUE(plat::messageBoxes().empty());
}

// With both attempts refused, Init reports through the log, one box and one shell request, and
// leaves the device pointer null.
TEST_F(D3DTest, NoDeviceAtAllReportsAndOpensTheLauncherOptions) {
  environment().refuseAllDevices = true;
  TidewellD3D d3d;
  EXPECT_EQ(d3d.Init(window, 914, 685), kFail);
  EXPECT_FALSE(GetDisplayState().device);
  std::string log = LogAdded();
  // This line comes from CheckD3DResult, which joins the context and the result's name with a
  // space.
  EXPECT_NE(log.find("<li>CreateDevice D3DERR_NOTAVAILABLE"), std::string::npos);
  EXPECT_NE(
      log.find("<li>Create Device FAILED again. 尝试使用显卡0 HAL VertexProcessing 32 创建再一次失败。"),
      std::string::npos);
  auto boxes = plat::takeMessageBoxes();
  // Two attempts fail but only the second goes through CheckD3DResult, hence one box.
  ASSERT_EQ(boxes.size(), 1u);
  // Found under the key "CreateDeviceD3DERR_NOTAVAILABLE" in the language file written by
  // ProgramFolder.
  EXPECT_EQ(boxes[0].text, u"Device not available");
  EXPECT_EQ(boxes[0].caption, u"ERROR");
  auto shell = plat::shellRequests();
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].verb, u"");
  EXPECT_EQ(shell[0].target, u"Launcher.exe");
  EXPECT_EQ(shell[0].params, u"-option");
  EXPECT_EQ(shell[0].show, 10);
}

// Two failures in turn: first no graphics system, then a system but a failed loader check. Both
// use the same box texts, so the log lines tell them apart.
TEST_F(D3DTest, MissingGraphicsSystemOrLoaderEndsInitWithABox) {
  {
    environment().failCreateSystem = true;
    TidewellD3D d3d;
    EXPECT_EQ(d3d.Init(window, 914, 685), kFail);
    EXPECT_NE(LogAdded().find("<li>DirectX 3D 32 Initialize FAILED. 初始化失败。"), std::string::npos);
    auto shell = plat::shellRequests();
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].verb, u"open");
    EXPECT_EQ(shell[0].target, u"http://www.corvane.example/directx/");
  }
  // Clears failCreateSystem, so that the second Init gets past step 1 and reaches the loader
  // check.
  resetEnvironment();
  // Only the shell requests are cleared, not the boxes, which is why two boxes are counted below,
  // one from each half.
  plat::clearShellRequests();
  environment().failLoaderVersion = true;
  TidewellD3D d3d;
  EXPECT_EQ(d3d.Init(window, 914, 685), kFail);
  EXPECT_NE(LogAdded().find("<li>D3DX 40 Check FAILED. 检查失败。"), std::string::npos);
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) {
    EXPECT_EQ(b.text, u"No graphics");
    EXPECT_EQ(b.caption, u"Graphics");
  }
  // The web page is opened only when the graphics system is missing, not when the loader check
  // fails.
  EXPECT_TRUE(plat::shellRequests().empty());
}

// First an adapter number that does not exist while adapter 0 does, then no adapters at all.
TEST_F(D3DTest, UnknownAdapterFallsBackToTheFirstAndNoneFails) {
  Settings("Adapter=3\r\n");
  {
    TidewellD3D d3d;
    ASSERT_EQ(d3d.Init(window, 914, 685), 0);
    // The number 3 from the settings has been replaced by the adapter really used.
    EXPECT_EQ(d3d.Adapter(), 0u);
    EXPECT_NE(LogAdded().find("<li>Select Adapter:3 FAILED. 找不到显卡。"), std::string::npos);
  }
  // Now the lookup of adapter 3 and the fall-back to adapter 0 both fail, so Init gives up.
  environment().adapterCount = 0;
  TidewellD3D d3d;
  EXPECT_EQ(d3d.Init(window, 914, 685), kFail);
  EXPECT_NE(LogAdded().find("<li>AN IRREPARABLE ERROR!! Select Default Adapter FAILED. 找不到默认显卡。"),
            std::string::npos);
  auto boxes = plat::takeMessageBoxes();
  // The failed first choice is only logged; the box belongs to the failed fall-back.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"No adapter");
}

TEST_F(D3DTest, UnsupportedDesktopDepthSwitchesAWindowedGameToSixteenBitsUntilRelease) {
  // Two values are needed: the depth the desktop shows, which the device check meets, and the
  // stored depth, which Init saves and restores later.
  environment().desktopBits = environment().registryBits = 24;
  Settings("Windowed=1\r\n");
  {
    TidewellD3D d3d;
    ASSERT_EQ(d3d.Init(window, 914, 685), 0);
    EXPECT_TRUE(d3d.DisplayChanged());
    EXPECT_EQ(environment().desktopBits, 16u);
    // Init read the display mode again after the switch, so the windowed back buffer has the
    // 16-bit format.
    EXPECT_EQ(GetDisplayState().presentation.backBufferFormat, Fmt::R5G6B5);
    EXPECT_EQ(GetDisplayState().colourDepth, 24);  // the saved desktop's depth
    auto boxes = plat::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Switching to 16 bits");
    EXPECT_EQ(boxes[0].caption, u"ERROR");
  }  // the destructor releases the device and restores the desktop
  // Restored from the depth saved before the switch: 24 to 16 during the game, then 24 again.
  EXPECT_EQ(environment().desktopBits, 24u);

  // Full screen on such a desktop only notes it.
  plat::clearMessageBoxes();
  Settings("Windowed=0\r\n");
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  // The device check fails here too, but a full-screen game leaves the desktop alone, so there is
  // nothing to restore on release.
  EXPECT_FALSE(d3d.DisplayChanged());
  EXPECT_NE(LogAdded().find("<li>颜色设定不支持。"), std::string::npos);
  EXPECT_TRUE(plat::messageBoxes().empty());
}

// Compares the two ways to a reset, a direct call and the "DoReset" event; each must send the same
// pair of events and run the placer once.
TEST_F(D3DTest, ResetIsBracketedByEventsAndDoResetDoesTheSame) {
  Settings("Windowed=1\r\n");
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  EventRecorder rec;
  int placed = 0;
  SetSceneRootPlacer([&] { ++placed; });
  DisplayState& ds = GetDisplayState();
  // 700 by 500 is the outer size, so the expected back buffer is the smaller client area inside
  // the frame, read back below.
  plat::windows().move(window, 0, 0, 700, 500);
  ds.width = ds.height = 0;  // take the client size
  d3d.ResetDevice();
  plat::Rect client = plat::windows().clientRect(window);
  EXPECT_EQ(ds.width, client.width());
  EXPECT_EQ(ds.height, client.height());
  EXPECT_EQ(rec.names, (std::vector<std::string>{"LostDevice", "ResetDevice"}));
  EXPECT_EQ(placed, 1);
  // The reset restored the device defaults; the "ResetDevice" event put the 2D state back.
  EXPECT_TRUE(ds.device->state().alphaBlend);
  EXPECT_FALSE(ds.device->state().lighting);
  // Holds only if the new width was stored before the "ResetDevice" event rebuilt the projection.
  EXPECT_FLOAT_EQ(ds.device->state().projection.m[0][0], 2.f / client.width());

  rec.names.clear();
  // Reaches OnEvent, which calls ResetDevice. The recorder is not registered for "DoReset", so its
  // list still has just the two names.
  GetEventManager().Post(u"DoReset", u"", true);
  EXPECT_EQ(rec.names, (std::vector<std::string>{"LostDevice", "ResetDevice"}));
  EXPECT_EQ(placed, 2);
  // The placer refers to the local counter, so it must be removed before the counter goes out of
  // scope; a later reset would otherwise call it.
  SetSceneRootPlacer(nullptr);
}

// The first toggle saves style and rectangle and fills the screen; the second puts them back. Each
// toggle runs one full reset.
TEST_F(D3DTest, BorderlessToggleTwiceRestoresStyleAndRectangle) {
  Settings("Windowed=1\r\n");
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  plat::windows().show(window, plat::kSwShowDefault);
  EventRecorder rec;
  plat::WindowSystem& ws = plat::windows();
  // Read before the first toggle, as the values the second one has to bring back.
  uint32_t style = ws.style(window);
  plat::Rect rect = ws.windowRect(window);
  DisplayState& ds = GetDisplayState();

  d3d.ToggleScreenMode(true);
  EXPECT_TRUE(IsBorderlessScreen());
  EXPECT_EQ(ws.style(window) & (plat::kWsCaption | plat::kWsThickFrame), 0u);
  EXPECT_EQ(ws.windowRect(window), (plat::Rect{0, 0, ws.screenWidth(), ws.screenHeight()}));
  EXPECT_EQ(ds.width, ws.screenWidth());  // the whole screen is client area now
  EXPECT_EQ(ds.height, ws.screenHeight());

  d3d.ToggleScreenMode(true);
  EXPECT_FALSE(IsBorderlessScreen());
  // Leaving the mode adds the visible bit to the saved style, so the expected value has it too.
  EXPECT_EQ(ws.style(window), style | plat::kWsVisible);
  EXPECT_EQ(ws.windowRect(window), rect);
  // The toggle set the size to 0, and the reset took it from the client area of the restored
  // window, which is 914 by 685 again.
  EXPECT_EQ(ds.width, 914);
  EXPECT_EQ(ds.height, 685);
  EXPECT_EQ(rec.names, (std::vector<std::string>{"LostDevice", "ResetDevice", "LostDevice", "ResetDevice"}));
}

// Starts in full screen with its own format and refresh rate, goes to a window and back, and
// checks that each mode gets its own parameters.
TEST_F(D3DTest, ExclusiveToggleSwitchesFormatsAndSizesTheWindow) {
  Settings("Windowed=0\r\nBackBufferFormat=22\r\nRefreshRate=75\r\n");
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 800, 600), 0);
  DisplayState& ds = GetDisplayState();
  // Format number 22 from the settings is X8R8G8B8.
  EXPECT_EQ(ds.presentation.backBufferFormat, Fmt::X8R8G8B8);
  EXPECT_EQ(ds.presentation.fullScreenRefreshRate, 75u);

  d3d.ToggleScreenMode(false);  // to a window
  EXPECT_TRUE(ds.presentation.windowed);
  EXPECT_EQ(ds.presentation.fullScreenRefreshRate, 0u);
  EXPECT_EQ(ds.presentation.backBufferFormat, ds.displayMode.format);
  plat::Rect client = plat::windows().clientRect(window);
  // The window was created for 914 by 685; after the reset ToggleScreenMode calls ResizeWindow,
  // which fits it to the 800 by 600 back buffer and moves it to the corner.
  EXPECT_EQ(client.width(), 800);  // the window fits the back buffer
  EXPECT_EQ(client.height(), 600);
  EXPECT_EQ(plat::windows().windowRect(window).left, 0);

  d3d.ToggleScreenMode(false);  // back to full screen
  EXPECT_FALSE(ds.presentation.windowed);
  // The rate was set to 0 for the window; 75 comes back from the member that Init filled.
  EXPECT_EQ(ds.presentation.fullScreenRefreshRate, 75u);
  EXPECT_EQ(ds.presentation.backBufferFormat, Fmt::X8R8G8B8);
  EXPECT_EQ(ds.device->testCooperativeLevel(), kOk);

  // ResizeWindow keeps a zero dimension and only moves a windowed game's window.
  d3d.ResizeWindow(1024, 0);
  EXPECT_EQ(ds.width, 1024);
  EXPECT_EQ(ds.height, 600);
  // The width of 1024 is recorded, but ResizeWindow returns before the move because the game is in
  // full screen, so the window keeps 800.
  EXPECT_EQ(plat::windows().clientRect(window).width(), 800);
}

// Covers zero, a positive code and a failure; only the last may log a line and raise a box.
TEST_F(D3DTest, CheckD3DResultReportsOnlyFailures) {
  EXPECT_FALSE(CheckD3DResult(kOk, u"TextureRequest"));
  EXPECT_FALSE(CheckD3DResult(1, u"TextureRequest"));
  EXPECT_TRUE(plat::messageBoxes().empty());
  EXPECT_TRUE(CheckD3DResult(kInvalidData, u"TextureRequest"));
  EXPECT_NE(LogAdded().find("<li>TextureRequest D3DXERR_INVALIDDATA"), std::string::npos);
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"E_rr_oR");  // the language table has no such key
  EXPECT_EQ(boxes[0].caption, u"ERROR");
}

// Drives the device through the seams alone, as the engine root does, from the display size to the
// state after a release.
TEST_F(D3DTest, EngineSeamsReachTheDevice) {
  Settings("Windowed=1\r\n");
  TidewellD3D d3d;
  ASSERT_EQ(d3d.Init(window, 914, 685), 0);
  EngineSeams& seams = GetEngineSeams();
  ConnectEngineSeams(d3d);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(seams.displaySize(w, h));
  EXPECT_EQ(w, 914);
  EXPECT_EQ(h, 685);
  // After the window was sized the reset takes the new client size.
  plat::windows().move(window, 0, 0, 640, 480);
  EventRecorder rec;
  // The seam sets the size to 0 before the reset, so no size has to be passed after the window has
  // moved.
  seams.resetDevice();
  plat::Rect client = plat::windows().clientRect(window);
  ASSERT_TRUE(seams.displaySize(w, h));
  EXPECT_EQ(w, client.width());
  EXPECT_EQ(h, client.height());
  EXPECT_EQ(rec.names, (std::vector<std::string>{"LostDevice", "ResetDevice"}));
  seams.showDeviceCursor(true);
  EXPECT_TRUE(GetDisplayState().device->cursor().visible);
  seams.showDeviceCursor(false);
  EXPECT_FALSE(GetDisplayState().device->cursor().visible);
  seams.toggleScreenMode(true);
  EXPECT_TRUE(IsBorderlessScreen());
  // The second toggle also leaves the shared borderless flag off for whatever test runs next.
  seams.toggleScreenMode(true);
  EXPECT_FALSE(IsBorderlessScreen());
  d3d.ReleaseDevice();
  // The seams are still connected here, but the device pointer is null, so the size query answers
  // false.
  EXPECT_FALSE(seams.displaySize(w, h));
  // Must come before the end of the test, since two seams hold a pointer to the local device
  // object.
  DisconnectEngineSeams();
  EXPECT_FALSE(seams.resetDevice);
}

}  // namespace
}  // namespace Vorn
