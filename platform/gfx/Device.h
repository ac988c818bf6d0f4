// The graphics system ("adapters" of the machine, display modes, device creation) and
// the device: presentation parameters, reset and the lost / not-reset states, frames,
// fixed-function state, resources, drawing, the cursor image and the presented frame.
// Device loss never happens by itself here; tests drive it through the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/Raster.h"
#include "platform/gfx/Resources.h"

namespace plat::gfx {

struct PresentParams {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;
  Fmt backBufferFormat = Fmt::Unknown;
  uint32_t backBufferCount = 0;
  uint32_t multiSampleType = 0, multiSampleQuality = 0;
  uint32_t swapEffect = 0;
  WinId deviceWindow = 0;
  bool windowed = false;
  bool enableAutoDepthStencil = false;
  Fmt autoDepthStencilFormat = Fmt::Unknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t presentationInterval = 0;
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRate = 0;
  Fmt format = Fmt::Unknown;
};

// The capabilities block of an adapter (what a device of this kind can do).
struct Caps {
  uint32_t adapterOrdinal = 0;
  uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t maxPrimitiveCount = 0;
  bool hardwareVertexProcessing = false;
};

// The machine as the graphics system sees it. Filled from plat::config() (screen size)
// with a 32-bit desktop; tests change it to provoke the failure paths.
struct Environment {
  uint32_t adapterCount = 1;
  // What the adapters call themselves (narrow text in the ANSI code page), by adapter;
  // a backend with a display puts its monitors' names here. Missing ones read
  // "Software Display Adapter" and the adapter's number from 1.
  std::vector<std::string> adapterDescriptions;
  uint32_t desktopBits = 32;       // current desktop colour depth (8, 16, 24 or 32)
  uint32_t registryBits = 32;      // the desktop depth stored in the registry settings
  bool failCreateSystem = false;   // the graphics system cannot be created
  bool failLoaderVersion = false;  // the loader library reports a version mismatch
  bool refuseHardwareVertexProcessing = false;
  bool refuseAllDevices = false;
  // Client size of a window; null: the window system's client rectangle (the screen
  // size for a window it does not know).
  std::function<bool(WinId, uint32_t& w, uint32_t& h)> clientSize;
};
Environment& environment();
void resetEnvironment();

constexpr uint32_t kSdkVersion = 32, kLoaderSdkVersion = 40;
// The loader library's version check.
bool checkLoaderVersion(uint32_t sdkVersion, uint32_t loaderVersion);
// Desktop settings: the registry's colour depth, and changing the current one
// (0 bits restores the registry's).
uint32_t registryDisplayBits();
int32_t changeDisplayBits(uint32_t bits);

// Render and stage state, with the defaults of a fresh or reset device.
struct FixedState {
  Mat4 world = Mat4::identity(), view = Mat4::identity(), projection = Mat4::identity();
  Mat4 texture0 = Mat4::identity();
  bool zEnable = false, zWrite = true;
  Cmp zFunc = Cmp::LessEqual;
  bool alphaBlend = false;
  Blend srcBlend = Blend::One, dstBlend = Blend::Zero;
  bool alphaTest = false;
  uint32_t alphaRef = 0;
  Cmp alphaFunc = Cmp::Always;
  bool lighting = true;
  Cull cull = Cull::Ccw;
  StageOp colorOp = StageOp::Modulate, alphaOp = StageOp::SelectArg1;
  TexTransform texTransform = TexTransform::Disable;
  uint32_t minFilter = 1, magFilter = 1, mipFilter = 0;  // TexFilter values; above 2 filters linearly
  uint32_t addressU = 1, addressV = 1;                   // Address values
};

struct CursorState {
  Image image;  // 32 x 32 ARGB
  int hotX = 0, hotY = 0;
  int x = 0, y = 0;
  bool visible = false;
};

constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4;

class Device {
 public:
  Device(uint32_t adapter, WinId focus, uint32_t behaviour, const PresentParams& pp);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // kOk, kDeviceLost (cannot be reset yet) or kDeviceNotReset (reset now).
  int32_t testCooperativeLevel() const;
  // Recreates the back buffer and depth buffer for the parameters (width or height 0
  // take the window's client size and are written back) and restores the default
  // state. Fails while lost, while default-pool resources exist, or by the test hook.
  int32_t reset(PresentParams& pp);

  int32_t clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                uint32_t stencil);
  int32_t beginScene();
  int32_t endScene();
  // Copies the back buffer to the presented image; kDeviceLost while lost.
  int32_t present();

  FixedState& state() { return state_; }
  const FixedState& state() const { return state_; }
  int32_t setTexture(uint32_t stage, Texture* tex);
  int32_t setStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride);
  int32_t setFvf(uint32_t fvf);
  int32_t drawPrimitive(Prim type, uint32_t startVertex, uint32_t primitiveCount);

  // levels 0: the whole chain down to 1 x 1.
  int32_t createTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Fmt format, Pool pool,
                        std::unique_ptr<Texture>& out);
  int32_t createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                             std::unique_ptr<VertexBuffer>& out);
  int32_t createOffscreenPlainSurface(uint32_t w, uint32_t h, Fmt format, Pool pool,
                                      std::unique_ptr<Surface>& out);
  // The back buffer stays owned by the device.
  int32_t getBackBuffer(uint32_t swapChain, uint32_t index, Surface*& out);

  // The cursor image: a 32 x 32 A8R8G8B8 surface and its hot spot.
  int32_t setCursorProperties(int hotX, int hotY, const Surface& image);
  void setCursorPosition(int x, int y, uint32_t flags);
  bool showCursor(bool show);  // returns the previous visibility
  const CursorState& cursor() const { return cursor_; }
  // The window frames and the cursor are shown in: the device window, else the focus window.
  WinId presentWindow() const { return pp_.deviceWindow ? pp_.deviceWindow : focus_; }

  const PresentParams& presentParams() const { return pp_; }
  uint32_t adapter() const { return adapter_; }
  uint32_t behaviour() const { return behaviour_; }
  bool inScene() const { return inScene_; }
  // The last presented frame (ARGB, without the cursor) and how many there were.
  const Image& presented() const { return presented_; }
  uint64_t presentCount() const { return presentCount_; }

  // Test hooks: lose the device; let a lost device be reset; make the next reset or
  // the next beginScene fail.
  void loseDevice();
  void allowReset();
  void failNextReset() { failNextReset_ = true; }
  void failNextBeginScene() { failNextBeginScene_ = true; }

 private:
  enum class Status { Operational, Lost, NotReset };
  void buildBuffers();
  int32_t drawTriangles(Prim type, uint32_t start, uint32_t count);

  uint32_t adapter_;
  WinId focus_;
  uint32_t behaviour_;
  PresentParams pp_;
  Status status_ = Status::Operational;
  bool inScene_ = false;
  bool failNextReset_ = false, failNextBeginScene_ = false;
  std::unique_ptr<Surface> backBuffer_;
  std::vector<uint16_t> depth_;
  FixedState state_;
  std::shared_ptr<TextureData> texture_;
  std::shared_ptr<VertexData> stream_;
  uint32_t streamOffset_ = 0, streamStride_ = 0, fvf_ = 0;
  std::shared_ptr<int> defaultPoolCount_ = std::make_shared<int>(0);
  CursorState cursor_;
  Image presented_;
  uint64_t presentCount_ = 0;
  // Scratch space of drawing, kept to avoid allocations per draw.
  std::vector<raster::Vertex> vertices_;
  std::vector<uint8_t> valid_;
  std::vector<raster::TexLevel> levels_;
};

struct AdapterIdentifier {
  std::string driver;
  std::string description;
};

// The graphics system object.
class System {
 public:
  // Null when the system cannot be created (wrong SDK version or the test hook).
  static std::unique_ptr<System> create(uint32_t sdkVersion);

  uint32_t adapterCount() const;
  int32_t adapterDisplayMode(uint32_t adapter, DisplayMode& out) const;
  int32_t adapterIdentifier(uint32_t adapter, AdapterIdentifier& out) const;
  // Whether a hardware device can run with this display and back-buffer format.
  int32_t checkDeviceType(uint32_t adapter, Fmt displayFormat, Fmt backFormat, bool windowed) const;
  int32_t deviceCaps(uint32_t adapter, Caps& out) const;
  // Validates and completes the parameters (back-buffer size and format, count).
  int32_t createDevice(uint32_t adapter, WinId focus, uint32_t behaviour, PresentParams& pp,
                       std::unique_ptr<Device>& out);
};

// Fills in what the parameters leave open (size 0 = client size, unknown windowed
// format = display format, count 0 = 1); kInvalidCall when they cannot be used.
int32_t completePresentParams(uint32_t adapter, WinId focus, PresentParams& pp);

}  // namespace plat::gfx
