// The graphics device of the game window.
#include "client/cvn/engine/render/TidewellD3D.h"

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Utf.h"
#include "platform/gfx/GfxMath.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

using namespace plat::gfx;

// Creates the game window's graphics device, resets it, switches screen modes and releases it,
// keeping the device, sizes and presentation parameters in the shared DisplayState. Init has to
// succeed before a reset does anything, since it creates the device and registers for the events.
// Both mode toggles go through ResetDevice, which sends "LostDevice", resets, reads the size back,
// runs the scene root placer and sends "ResetDevice"; OnEvent answers that last event by restoring
// the 2D state. The borderless state and the placer are function-local statics, so they outlive a
// single device object.
constexpr int kShowDefault = 10;

// Host of the publisher's web pages (the DirectX help page lies at "/directx/" there).
std::u16string WebHost() {
  return ReadSetting(u"Web", u"Host", plat::asciiToUtf16(cvn::kDefaultWebHost));
}

// The saved style and rectangle are written when the mode goes on and read when it goes off, so
// they mean something only while it is on.
struct BorderlessState {
  bool on = false;
  uint32_t savedStyle = 0;
  plat::Rect savedRect;
};
BorderlessState& Borderless() {
  static BorderlessState s;
  return s;
}

std::function<void()>& RootPlacer() {
  static std::function<void()> placer;
  return placer;
}

// The stored number is the format code itself: 22 gives X8R8G8B8.
Fmt BackBufferFormatSetting() {
  return Fmt(uint32_t(ReadSettingInt(Setting::kBackBufferFormat)));
}

// The comparison is case-sensitive, so "one" gives the default interval, not kPresentIntervalOne.
uint32_t PresentationIntervalSetting() {
  std::u16string text = ReadSetting(Setting::kPresentationIntervalText);
  if (text == u"ONE") return kPresentIntervalOne;
  if (text == u"IMMEDIATE") return kPresentIntervalImmediate;
  return kPresentIntervalDefault;  // "DEFAULT" and any other text
}

}  // namespace

bool IsBorderlessScreen() {
  return Borderless().on;
}

// An empty function removes the placer; ResetDevice tests for that before calling it.
void SetSceneRootPlacer(std::function<void()> placer) {
  RootPlacer() = std::move(placer);
}

bool CheckD3DResult(int32_t result, std::u16string_view context) {
  // The sign decides: zero and positive codes, such as 1, count as success.
  if (result >= 0) return false;
  std::u16string name = plat::asciiToUtf16(resultName(result));
  std::u16string line = u"<li>";
  line.append(context).append(u" ").append(name);
  GetHtmlLog().ErrorText(line);
  // The language key has no space between its parts, unlike the log line: "CreateDevice" and
  // "D3DERR_NOTAVAILABLE" give "CreateDeviceD3DERR_NOTAVAILABLE".
  std::u16string key(context);
  key += name;
  ShowErrorBox(GetLanguageTable().GetText(key), u"ERROR");
  return true;
}

TidewellD3D::~TidewellD3D() {
  ReleaseDevice();
}

// The steps build on each other through DisplayState. A failed step returns at once and leaves
// what was created so far there, for ReleaseDevice to drop; the events are registered last, so a
// failed Init registers for none.
int32_t TidewellD3D::Init(plat::WinId window, int32_t width, int32_t height) {
  DisplayState& ds = GetDisplayState();
  LanguageTable& lng = GetLanguageTable();
  HtmlLog& log = GetHtmlLog();

  // 1. The graphics system.
  ds.window = window;
  ds.direct3d = System::create(kSdkVersion);
  if (!ds.direct3d) {
    log.Error(u"<li>DirectX 3D %d Initialize FAILED. 初始化失败。", int(kSdkVersion));
    ShowErrorBox(lng.GetText(u"D3D_Crt_ErrMsg"), lng.GetText(u"D3D_Crt_ErrTtl"));
    plat::shellOpen(u"open", WebHost() + u"/directx/", u"", kShowDefault);
    return kFail;
  }
  // 2. The loader library.
  if (!checkLoaderVersion(kSdkVersion, kLoaderSdkVersion)) {
    log.Error(u"<li>D3DX %d Check FAILED. 检查失败。", int(kLoaderSdkVersion));
    ShowErrorBox(lng.GetText(u"D3D_Crt_ErrMsg"), lng.GetText(u"D3D_Crt_ErrTtl"));
    return kFail;
  }
  // 3. Settings.
  adapter_ = uint32_t(ReadSettingInt(Setting::kAdapter));
  vertexProcessing_ = uint32_t(ReadSettingInt(Setting::kVertexProcessing));
  windowed_ = ReadSettingInt(Setting::kWindowed) != 0;
  refreshRate_ = uint32_t(ReadSettingInt(Setting::kRefreshRate));
  ds.colourDepth = uint8_t(ReadSettingInt(Setting::kDepth));
  displayChanged_ = false;
  // 4. The adapter's display mode, else adapter 0's.
  if (failed(ds.direct3d->adapterDisplayMode(adapter_, ds.displayMode))) {
    log.Error(u"<li>Select Adapter:%d FAILED. 找不到显卡。", int(adapter_));
    // From here on adapter_ names the adapter really used, so the later steps and Adapter() agree
    // on it.
    adapter_ = 0;
    if (failed(ds.direct3d->adapterDisplayMode(adapter_, ds.displayMode))) {
      log.Error(u"<li>AN IRREPARABLE ERROR!! Select Default Adapter FAILED. 找不到默认显卡。", int(adapter_));
      ShowErrorBox(lng.GetText(u"GtAdpModErrMsg"), lng.GetText(u"GtAdpModErrTtl"));
      return kFail;
    }
  }
  // 5. The desktop's stored settings.
  savedDesktopMode_.bitsPerPixel = registryDisplayBits();
  // 6. The device type, with the windowed flag of the parameters as they stand.
  if (failed(ds.direct3d->checkDeviceType(adapter_, ds.displayMode.format, ds.displayMode.format,
                                          ds.presentation.windowed))) {
    if (windowed_) {
      ShowErrorBox(lng.GetText(u"CreateDevice_ChangeDisplay"), u"ERROR");
      // The change is made on a copy, so savedDesktopMode_ still holds the old depth for the
      // restore.
      DesktopMode mode = savedDesktopMode_;
      mode.bitsPerPixel = 16;
      changeDisplayBits(mode.bitsPerPixel);
      displayChanged_ = true;
      ds.colourDepth = 16;
      // Read again because the switch changed the desktop's format, and a windowed back buffer
      // takes its format from displayMode below.
      ds.direct3d->adapterDisplayMode(adapter_, ds.displayMode);
    } else {
      log.Error(u"<li>颜色设定不支持。");
    }
  }
  // 7. Capabilities.
  ds.direct3d->deviceCaps(adapter_, *ds.capabilities);
  // 8. Presentation parameters.
  ds.width = width;
  ds.height = height;
  PresentParams& pp = ds.presentation;
  // Starts from defaults, so nothing set by an earlier device or toggle carries over.
  pp = PresentParams{};
  pp.windowed = windowed_;
  if (windowed_) {
    // A windowed back buffer uses the desktop's format and no refresh rate of its own; the
    // settings for both apply to full screen only.
    pp.backBufferFormat = ds.displayMode.format;
    ds.colourDepth = uint8_t(savedDesktopMode_.bitsPerPixel);
    pp.fullScreenRefreshRate = 0;
  } else {
    pp.fullScreenRefreshRate = refreshRate_;
    pp.backBufferFormat = BackBufferFormatSetting();
  }
  pp.swapEffect = kSwapDiscard;
  pp.backBufferCount = 1;
  pp.backBufferWidth = uint32_t(width);
  pp.backBufferHeight = uint32_t(height);
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = Fmt::D16;
  pp.multiSampleType = 0;
  pp.multiSampleQuality = 0;
  pp.deviceWindow = window;
  pp.flags = 0;
  // 9. Presentation interval.
  pp.presentationInterval = PresentationIntervalSetting();
  // 10. The device, with software vertex processing as the fall-back.
  int32_t hr = ds.direct3d->createDevice(adapter_, window, vertexProcessing_, pp, ds.device);
  // The first failure is only logged, as the software attempt may still succeed; the error box
  // comes from CheckD3DResult after the second.
  if (failed(hr)) {
    log.Error(u"<li>Create Device FAILED. 尝试使用显卡%d HAL VertexProcessing %d 创建失败。", int(adapter_),
              int(vertexProcessing_));
    // Stored in the member so that VertexProcessing() and the log report the mode of the device
    // really made.
    vertexProcessing_ = kSoftwareVertexProcessing;
    hr = ds.direct3d->createDevice(adapter_, window, vertexProcessing_, pp, ds.device);
    if (CheckD3DResult(hr, u"CreateDevice")) {
      log.Error(u"<li>Create Device FAILED again. 尝试使用显卡%d HAL VertexProcessing %d 创建再一次失败。",
                int(adapter_), int(vertexProcessing_));
      plat::shellOpen(u"", u"Launcher.exe", u"-option", kShowDefault);
      return kFail;
    }
  }
  // 11. Ready.
  log.Notice(u"<li>Create Device OK. 使用显卡%d 创建成功。 VertexProcessing %d", int(adapter_),
             int(vertexProcessing_));
  // Creation sends no "ResetDevice" event, so the state is set directly this first time.
  Set2DState();
  GetEventManager().Register(u"ResetDevice", this);
  GetEventManager().Register(u"DoReset", this);
  return 0;
}

void TidewellD3D::Set2DState() {
  DisplayState& ds = GetDisplayState();
  if (!ds.device) return;
  FixedState& s = ds.device->state();
  s.world = Mat4::identity();
  s.view = Mat4::identity();
  // One unit is one pixel with the origin in the middle of the screen: at width 914 x is scaled by
  // 2/914, so 457 lands on the right edge at 1. It must be set again whenever the size changes.
  s.projection = orthoLH(float(ds.width), float(ds.height), 0.f, 1.f);
  s.alphaBlend = true;
  // Normal transparency: a source alpha of 0.25 gives a quarter of the sprite plus three quarters
  // of what is behind it.
  s.srcBlend = Blend::SrcAlpha;
  s.dstBlend = Blend::InvSrcAlpha;
  s.zEnable = true;
  s.alphaTest = true;
  s.lighting = false;
  s.alphaOp = StageOp::Modulate;
  s.texTransform = TexTransform::Count2;
}

void TidewellD3D::ResetDevice() {
  DisplayState& ds = GetDisplayState();
  if (!ds.device) return;
  // Sent before the reset, so that listeners hear of the loss while the old device state still
  // stands.
  GetEventManager().Post(u"LostDevice", u"", true);
  ds.presentation.backBufferWidth = uint32_t(ds.width);
  ds.presentation.backBufferHeight = uint32_t(ds.height);
  ds.device->reset(ds.presentation);  // a device that stays lost is the frame loop's business
  // A size of 0 was replaced by the client size during the reset, so the real numbers are read
  // back. This has to come before the placer and the event, which work with the new size.
  ds.width = int32_t(ds.presentation.backBufferWidth);
  ds.height = int32_t(ds.presentation.backBufferHeight);
  if (RootPlacer()) RootPlacer()();
  GetEventManager().Post(u"ResetDevice", u"", true);
}

void TidewellD3D::ToggleScreenMode(bool borderless) {
  DisplayState& ds = GetDisplayState();
  plat::WindowSystem& ws = plat::windows();
  if (borderless) {
    BorderlessState& b = Borderless();
    // The flag flips before the window is touched, so the branch below tests the new state.
    b.on = !b.on;
    if (b.on) {
      // Style and rectangle must be read before the next two calls overwrite them.
      b.savedStyle = ws.style(ds.window);
      b.savedRect = ws.windowRect(ds.window);
      ws.setStyle(ds.window, b.savedStyle & ~(plat::kWsCaption | plat::kWsThickFrame));
      ws.move(ds.window, 0, 0, ws.screenWidth(), ws.screenHeight());
      ws.show(ds.window, plat::kSwShowMaximized);
    } else {
      ws.setStyle(ds.window, b.savedStyle | plat::kWsVisible);
      ws.move(ds.window, b.savedRect.left, b.savedRect.top, b.savedRect.width(), b.savedRect.height());
      ws.invalidate(ds.window);
      ws.update(ds.window);
    }
    // The client area has changed with the frame, so the reset is told to take its size from the
    // window.
    ds.width = 0;
    ds.height = 0;
    ResetDevice();
    return;
  }
  PresentParams& pp = ds.presentation;
  // Only the parameters flip; windowed_ keeps the value that Init read from the settings.
  pp.windowed = !pp.windowed;
  if (pp.windowed) {
    pp.backBufferFormat = ds.displayMode.format;
    pp.fullScreenRefreshRate = 0;
  } else {
    pp.fullScreenRefreshRate = refreshRate_;
    pp.backBufferFormat = BackBufferFormatSetting();
  }
  ResetDevice();
  // Zeros keep the size from the reset; after a switch to a window this fits the frame around the
  // back buffer, and in full screen it moves nothing.
  ResizeWindow(0, 0);
}

// A zero leaves that dimension as it is. The new size is recorded even in full screen, and the
// method does not itself reset the device, so the back buffer follows at the next reset.
void TidewellD3D::ResizeWindow(int32_t width, int32_t height) {
  DisplayState& ds = GetDisplayState();
  if (width != 0) ds.width = width;
  if (height != 0) ds.height = height;
  plat::WindowSystem& ws = plat::windows();
  if (!ds.presentation.windowed || !ws.isWindow(ds.window)) return;
  // The frame is refreshed for the current style (the window model keeps no z-order).
  plat::Rect outer =
      plat::WindowSystem::adjustRect(plat::Rect{0, 0, ds.width, ds.height}, ws.style(ds.window), false);
  // The move takes outer sizes, so the wanted client area is first grown by the frame of the
  // current style.
  ws.move(ds.window, 0, 0, outer.width(), outer.height());
}

// May be called again, as the destructor does after an explicit release: null pointers are skipped
// and displayChanged_ is cleared once the desktop is restored. The device goes before the system
// that created it.
void TidewellD3D::ReleaseDevice() {
  DisplayState& ds = GetDisplayState();
  if (ds.device) ds.device.reset();
  if (ds.direct3d) ds.direct3d.reset();
  if (displayChanged_) {
    changeDisplayBits(savedDesktopMode_.bitsPerPixel);
    displayChanged_ = false;
  }
}

// "DoReset" lets code without a pointer to this object ask for a reset. ResetDevice then posts
// "ResetDevice", which comes back here and only sets state, so the two do not loop.
int32_t TidewellD3D::OnEvent(const std::u16string& name, const std::u16string&) {
  if (name == u"ResetDevice")
    Set2DState();
  else if (name == u"DoReset")
    ResetDevice();
  return 0;
}

}  // namespace Vorn
