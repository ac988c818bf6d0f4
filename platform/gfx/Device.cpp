// The graphics system and the device.
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/Backend.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/gfx/GfxMath.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Raster.h"
#include "platform/window/WindowSystem.h"

namespace plat::gfx {
namespace {

// Implements a software graphics system and its device: calls are checked, drawing goes to a
// surface in memory, and finished frames go to the backend. System::createDevice completes the
// presentation parameters and builds a Device from them. Triangles may be drawn only between
// beginScene and endScene, and present, which must come outside a scene, turns the back buffer
// into a 32-bit image for the window. A process-wide Environment supplies the desktop depth, the
// adapters and forced failures. A lost device needs allowReset and then a successful reset before
// it can present again.
constexpr uint32_t kMaxTextureSize = 8192;
constexpr uint32_t kMaxBackBuffer = 16384;

Environment& envInstance() {
  static Environment e;
  return e;
}

// Of these results only the 32 and 16 bit ones are back buffer formats. A windowed device that
// leaves its format open therefore fails on a 24 or 8 bit desktop.
Fmt displayFormatFor(uint32_t bits) {
  switch (bits) {
    case 32:
      return Fmt::X8R8G8B8;
    case 16:
      return Fmt::R5G6B5;
    case 24:
      return Fmt::R8G8B8;
    default:
      return Fmt::Unknown;
  }
}

bool isBackBufferFormat(Fmt f) {
  return f == Fmt::X8R8G8B8 || f == Fmt::A8R8G8B8 || f == Fmt::R5G6B5 || f == Fmt::X1R5G5B5 ||
         f == Fmt::A1R5G5B5;
}

// Counts the levels down to 1x1, where a side that reaches 1 stays there: 8x2, 4x1, 2x1, 1x1 makes
// 4.
uint32_t fullChain(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

}  // namespace

Environment& environment() {
  return envInstance();
}
void resetEnvironment() {
  envInstance() = Environment{};
}

bool checkLoaderVersion(uint32_t sdkVersion, uint32_t loaderVersion) {
  return !envInstance().failLoaderVersion && sdkVersion == kSdkVersion && loaderVersion == kLoaderSdkVersion;
}

uint32_t registryDisplayBits() {
  return envInstance().registryBits;
}

int32_t changeDisplayBits(uint32_t bits) {
  // Zero goes back to the registry depth, which must pass the same check. A refused value leaves
  // the desktop depth as it was.
  if (bits == 0) bits = envInstance().registryBits;
  if (bits != 16 && bits != 32 && bits != 24 && bits != 8) return kInvalidArg;
  envInstance().desktopBits = bits;
  return kOk;
}

// Fills open fields in place and may have changed some by the time it fails, so createDevice and
// reset hand it a copy.
int32_t completePresentParams(uint32_t adapter, WinId focus, PresentParams& pp) {
  const Environment& env = envInstance();
  if (adapter >= env.adapterCount) return kInvalidCall;
  if (pp.deviceWindow == 0) pp.deviceWindow = focus;
  if (pp.backBufferCount == 0) pp.backBufferCount = 1;
  if (pp.backBufferCount > 3 || pp.multiSampleType != 0) return kInvalidCall;
  if (pp.windowed) {
    if (pp.fullScreenRefreshRate != 0) return kInvalidCall;
    if (pp.backBufferFormat == Fmt::Unknown) pp.backBufferFormat = displayFormatFor(env.desktopBits);
    if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
      uint32_t w = uint32_t(config().screenW), h = uint32_t(config().screenH);
      // The sizes start as the configured screen; the hook, or else a live window's client area,
      // may replace them. Width and height are filled separately, so 800x0 keeps its 800, and an
      // empty client area becomes 1x1.
      if (env.clientSize) {
        env.clientSize(pp.deviceWindow, w, h);
      } else if (plat::windows().isWindow(pp.deviceWindow)) {
        plat::Rect c = plat::windows().clientRect(pp.deviceWindow);
        w = uint32_t(std::max(0, c.width()));
        h = uint32_t(std::max(0, c.height()));
      }
      if (pp.backBufferWidth == 0) pp.backBufferWidth = std::max(1u, w);
      if (pp.backBufferHeight == 0) pp.backBufferHeight = std::max(1u, h);
    }
  } else if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
    // In full screen the size must be given. The format is not filled in either, so Unknown fails
    // the next check.
    return kInvalidCall;
  }
  if (!isBackBufferFormat(pp.backBufferFormat)) return kInvalidCall;
  if (pp.backBufferWidth > kMaxBackBuffer || pp.backBufferHeight > kMaxBackBuffer) return kInvalidCall;
  if (pp.enableAutoDepthStencil && pp.autoDepthStencilFormat != Fmt::D16) return kInvalidCall;
  return kOk;
}

// ---- System ----

std::unique_ptr<System> System::create(uint32_t sdkVersion) {
  if (envInstance().failCreateSystem || sdkVersion != kSdkVersion) return nullptr;
  return std::make_unique<System>();
}

uint32_t System::adapterCount() const {
  return envInstance().adapterCount;
}

int32_t System::adapterDisplayMode(uint32_t adapter, DisplayMode& out) const {
  if (adapter >= envInstance().adapterCount) return kInvalidCall;
  out.width = uint32_t(config().screenW);
  out.height = uint32_t(config().screenH);
  out.refreshRate = 60;
  out.format = displayFormatFor(envInstance().desktopBits);
  return kOk;
}

int32_t System::adapterIdentifier(uint32_t adapter, AdapterIdentifier& out) const {
  const Environment& env = envInstance();
  if (adapter >= env.adapterCount) return kInvalidCall;
  out.driver = "cvnsoft";
  out.description = adapter < env.adapterDescriptions.size()
                        ? env.adapterDescriptions[adapter]
                        : "Software Display Adapter " + std::to_string(adapter + 1);
  return kOk;
}

int32_t System::checkDeviceType(uint32_t adapter, Fmt displayFormat, Fmt backFormat, bool windowed) const {
  if (adapter >= envInstance().adapterCount) return kInvalidCall;
  if (displayFormat != Fmt::X8R8G8B8 && displayFormat != Fmt::R5G6B5) return kNotAvailable;
  if (!isBackBufferFormat(backFormat)) return kNotAvailable;
  // A windowed device draws in the desktop's own format.
  if (windowed && displayFormat != displayFormatFor(envInstance().desktopBits)) return kNotAvailable;
  return kOk;
}

int32_t System::deviceCaps(uint32_t adapter, Caps& out) const {
  if (adapter >= envInstance().adapterCount) return kInvalidCall;
  out.adapterOrdinal = adapter;
  out.maxTextureWidth = out.maxTextureHeight = kMaxTextureSize;
  out.maxSimultaneousTextures = 1;
  out.maxPrimitiveCount = 0xFFFFF;
  out.hardwareVertexProcessing = !envInstance().refuseHardwareVertexProcessing;
  return kOk;
}

int32_t System::createDevice(uint32_t adapter, WinId focus, uint32_t behaviour, PresentParams& pp,
                             std::unique_ptr<Device>& out) {
  // Cleared first, so the caller holds no device after an error.
  out.reset();
  const Environment& env = envInstance();
  if (adapter >= env.adapterCount) return kInvalidCall;
  bool hw = behaviour & kHardwareVertexProcessing, sw = behaviour & kSoftwareVertexProcessing;
  // Refuses both flags set as well as neither.
  if (hw == sw) return kInvalidCall;  // exactly one kind of vertex processing
  if (env.refuseAllDevices || (hw && env.refuseHardwareVertexProcessing)) return kNotAvailable;
  if (focus == 0 && pp.deviceWindow == 0) return kInvalidCall;
  PresentParams p = pp;
  if (int32_t r = completePresentParams(adapter, focus, p); failed(r)) return r;
  // The accepted display formats carry no alpha, so an A8R8G8B8 back buffer is checked against
  // X8R8G8B8. X1R5G5B5 and A1R5G5B5 are back buffer formats but not display formats, so in full
  // screen they end in kNotAvailable.
  if (!p.windowed &&
      checkDeviceType(adapter, p.backBufferFormat == Fmt::A8R8G8B8 ? Fmt::X8R8G8B8 : p.backBufferFormat,
                      p.backBufferFormat, false) != kOk)
    return kNotAvailable;
  pp = p;
  out = std::make_unique<Device>(adapter, focus, behaviour, pp);
  return kOk;
}

// ---- Device ----

Device::Device(uint32_t adapter, WinId focus, uint32_t behaviour, const PresentParams& pp)
    : adapter_(adapter), focus_(focus), behaviour_(behaviour), pp_(pp) {
  buildBuffers();
}

Device::~Device() = default;

// Used by the constructor and by reset, once pp_ is set. What a program had set starts over:
// render state, bound texture, vertex stream and vertex format, and an open scene is forgotten.
// There is one back buffer whatever count was asked for.
void Device::buildBuffers() {
  backBuffer_ = std::make_unique<Surface>(pp_.backBufferWidth, pp_.backBufferHeight, pp_.backBufferFormat,
                                          Pool::Default);
  // 0xFFFF is the far end of the depth range. Without a depth buffer the array stays empty, which
  // clear and drawTriangles test for.
  depth_.assign(pp_.enableAutoDepthStencil ? size_t(pp_.backBufferWidth) * pp_.backBufferHeight : 0, 0xFFFF);
  state_ = FixedState{};
  state_.zEnable = pp_.enableAutoDepthStencil;
  texture_.reset();
  stream_.reset();
  streamOffset_ = streamStride_ = fvf_ = 0;
  inScene_ = false;
}

int32_t Device::testCooperativeLevel() const {
  switch (status_) {
    case Status::Lost:
      return kDeviceLost;
    case Status::NotReset:
      return kDeviceNotReset;
    default:
      return kOk;
  }
}

// A lost device is refused without any change. Other failures leave NotReset, even if the device
// was working before, and pp keeps the caller's values.
int32_t Device::reset(PresentParams& pp) {
  if (status_ == Status::Lost) return kDeviceLost;
  if (failNextReset_) {
    failNextReset_ = false;
    status_ = Status::NotReset;
    return kInvalidCall;
  }
  // Default-pool resources, tracked through the tokens given at creation, must be gone first. The
  // device's own bindings are dropped only later, in buildBuffers.
  if (*defaultPoolCount_ > 0) {
    status_ = Status::NotReset;
    return kInvalidCall;
  }
  PresentParams p = pp;
  if (int32_t r = completePresentParams(adapter_, focus_, p); failed(r)) {
    status_ = Status::NotReset;
    return r;
  }
  pp = p;
  pp_ = p;
  buildBuffers();
  status_ = Status::Operational;
  return kOk;
}

void Device::loseDevice() {
  status_ = Status::Lost;
}

void Device::allowReset() {
  // reset refuses a device that is Lost, so recovery runs from Lost to NotReset, then to
  // Operational after a successful reset.
  if (status_ == Status::Lost) status_ = Status::NotReset;
}

int32_t Device::clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                      uint32_t) {
  // Tested before the loop, so a refused clear has not touched the colours either.
  if ((flags & kClearZBuffer) && depth_.empty()) return kInvalidCall;
  if (rectCount > 0 && !rects) return kInvalidCall;
  raster::Target t{backBuffer_->bits(),   backBuffer_->pitch(),  backBuffer_->width(),
                   backBuffer_->height(), backBuffer_->format(), depth_.empty() ? nullptr : depth_.data(),
                   backBuffer_->width()};
  // No rectangles means one pass with a null rectangle, and rects itself may then be null.
  uint32_t n = rectCount == 0 ? 1 : rectCount;
  for (uint32_t i = 0; i < n; ++i) {
    const Rect* r = rectCount == 0 ? nullptr : &rects[i];
    if (flags & kClearTarget) raster::clearTarget(t, r, argb);
    if (flags & kClearZBuffer) raster::clearDepth(t, r, z);
  }
  return kOk;
}

int32_t Device::beginScene() {
  if (inScene_) return kInvalidCall;
  if (failNextBeginScene_) {
    failNextBeginScene_ = false;
    return kInvalidCall;
  }
  inScene_ = true;
  return kOk;
}

int32_t Device::endScene() {
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  return kOk;
}

int32_t Device::present() {
  // A device waiting for a reset reports kDeviceLost here as well; testCooperativeLevel tells the
  // two states apart.
  if (status_ != Status::Operational) return kDeviceLost;
  if (inScene_) return kInvalidCall;
  presented_.width = backBuffer_->width();
  presented_.height = backBuffer_->height();
  presented_.pixels.resize(size_t(presented_.width) * presented_.height);
  decodeLevel(backBuffer_->format(), backBuffer_->bits(), backBuffer_->pitch(), presented_.width,
              presented_.height, presented_.pixels.data());
  // Makes the frame opaque whatever alpha was drawn: 0x12345678 becomes 0xFF345678.
  if (backBuffer_->format() == Fmt::A8R8G8B8)
    for (uint32_t& p : presented_.pixels) p |= 0xFF000000u;
  ++presentCount_;
  // In virtual time each presented frame moves the clock by a fixed step, so this advance does not
  // depend on the speed of the machine.
  if (config().virtualTime)
    if (auto* vc = dynamic_cast<VirtualClock*>(&clock())) vc->advanceMs(config().frameStepMs);
  // The running backend shows the frame in the device's window.
  backend().presentFrame(presentWindow(), presented_);
  return kOk;
}

int32_t Device::setTexture(uint32_t stage, Texture* tex) {
  if (stage != 0) return kInvalidCall;
  // Keeps the texture's data and not the Texture object, which the caller owns.
  texture_ = tex ? tex->data() : nullptr;
  return kOk;
}

int32_t Device::setStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  if (stream != 0) return kInvalidCall;
  stream_ = vb ? vb->data() : nullptr;
  streamOffset_ = offset;
  streamStride_ = stride;
  return kOk;
}

int32_t Device::setFvf(uint32_t fvf) {
  fvf_ = fvf;
  return kOk;
}

int32_t Device::drawPrimitive(Prim type, uint32_t startVertex, uint32_t count) {
  if (!inScene_) return kInvalidCall;
  // A sprite vertex takes 24 bytes: three position floats (12), a colour (4) and two texture
  // coordinates (8). With a larger stride the extra bytes are skipped.
  if (fvf_ != kFvfSpriteVertex || !stream_ || streamStride_ < 24) return kInvalidCall;
  if (type != Prim::TriangleList && type != Prim::TriangleStrip) return kInvalidCall;
  if (count == 0) return kOk;
  return drawTriangles(type, startVertex, count);
}

int32_t Device::drawTriangles(Prim type, uint32_t start, uint32_t count) {
  uint64_t vertices = type == Prim::TriangleList ? uint64_t(count) * 3 : uint64_t(count) + 2;
  // One past the last byte read, in 64 bits because the product can exceed 32. A strip of two
  // triangles from vertex 4 with stride 24 and no offset ends at (4 + 4) * 24 = 192.
  uint64_t end = uint64_t(streamOffset_) + (uint64_t(start) + vertices) * streamStride_;
  if (end > stream_->bytes.size()) return kInvalidCall;

  const FixedState& s = state_;
  // Positions are row vectors, hence world comes first; the translation is in row 3 and is added
  // below with an implied w of 1.
  Mat4 m = s.world * s.view * s.projection;
  float halfW = backBuffer_->width() * 0.5f, halfH = backBuffer_->height() * 0.5f;
  std::vector<raster::Vertex>& vs = vertices_;
  std::vector<uint8_t>& valid = valid_;
  vs.resize(vertices);
  valid.resize(vertices);
  const uint8_t* base = stream_->bytes.data() + streamOffset_ + size_t(start) * streamStride_;
  for (uint64_t i = 0; i < vertices; ++i) {
    const uint8_t* p = base + i * streamStride_;
    float in[3], uv[2];
    uint32_t color;
    // Copied because offset and stride may put a vertex at an address not aligned for floats.
    std::memcpy(in, p, 12);
    std::memcpy(&color, p + 12, 4);
    std::memcpy(uv, p + 16, 8);
    float o[4];
    for (int c = 0; c < 4; ++c) o[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + m.m[3][c];
    // A w of 0 or less is at or behind the eye and must not be divided by. There is no clipping
    // here: a triangle with one such vertex is left out whole.
    valid[i] = o[3] > 0.f;
    float iw = valid[i] ? 1.f / o[3] : 0.f;
    raster::Vertex& v = vs[i];
    // Maps -1..1 to pixels, with y turned downwards. On 640x480, x 0.5 gives 1.5 * 320 = 480 and y
    // 0.5 gives 0.5 * 240 = 120.
    v.x = (o[0] * iw + 1.f) * halfW;
    v.y = (1.f - o[1] * iw) * halfH;
    v.z = o[2] * iw;
    // Lighting without lights leaves only the vertex alpha (no ambient light is set).
    v.color = s.lighting ? (color & 0xFF000000u) : color;
    if (s.texTransform == TexTransform::Count2) {
      const Mat4& t = s.texture0;
      // Treats the coordinates as (u, v, 1), so row 2 of the matrix holds the shift.
      v.u = uv[0] * t.m[0][0] + uv[1] * t.m[1][0] + t.m[2][0];
      v.v = uv[0] * t.m[0][1] + uv[1] * t.m[1][1] + t.m[2][1];
    } else {
      v.u = uv[0];
      v.v = uv[1];
    }
  }

  std::vector<raster::TexLevel>& levels = levels_;
  levels.clear();
  raster::Pipeline p;
  if (texture_) {
    for (const Surface& l : texture_->levels) levels.push_back({l.texels(), l.width(), l.height()});
    p.levels = levels.data();
    p.levelCount = uint32_t(levels.size());
  }
  p.colorOp = s.colorOp;
  p.alphaOp = s.alphaOp;
  p.alphaTest = s.alphaTest;
  p.alphaFunc = s.alphaFunc;
  // Clamped before narrowing; 300 would otherwise wrap to 44.
  p.alphaRef = uint8_t(std::min<uint32_t>(s.alphaRef, 255));
  p.zEnable = s.zEnable && !depth_.empty();
  p.zWrite = s.zWrite;
  p.zFunc = s.zFunc;
  p.blend = s.alphaBlend;
  p.src = s.srcBlend;
  p.dst = s.dstBlend;
  p.cull = s.cull;
  p.minFilter = TexFilter(s.minFilter);
  p.magFilter = TexFilter(s.magFilter);
  p.mipFilter = TexFilter(s.mipFilter);
  auto addr = [](uint32_t a) { return a >= 1 && a <= 3 ? Address(a) : Address::Clamp; };
  p.addressU = addr(s.addressU);
  p.addressV = addr(s.addressV);
  raster::Target t{backBuffer_->bits(),   backBuffer_->pitch(),  backBuffer_->width(),
                   backBuffer_->height(), backBuffer_->format(), depth_.empty() ? nullptr : depth_.data(),
                   backBuffer_->width()};

  // Shortcut for a rectangle sent as a strip of two triangles. If drawQuad returns false, the same
  // vertices go through the triangle loop.
  if (type == Prim::TriangleStrip && count == 2 && valid[0] && valid[1] && valid[2] && valid[3] &&
      raster::drawQuad(p, t, vs.data())) {
    backBuffer_->markChanged();
    return kOk;
  }
  // Triangle 2 of a list uses vertices 6, 7 and 8; triangle 1 of a strip uses 2, 1 and 3.
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t a, b, c;
    if (type == Prim::TriangleList) {
      a = 3 * uint64_t(i), b = a + 1, c = a + 2;
    } else if (i % 2 == 0) {
      a = i, b = i + 1, c = i + 2;
    } else {
      a = i + 1, b = i, c = i + 2;  // odd strip triangles keep the winding of the first
    }
    if (valid[a] && valid[b] && valid[c]) raster::drawTriangle(p, t, vs[a], vs[b], vs[c]);
  }
  backBuffer_->markChanged();
  return kOk;
}

int32_t Device::createTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t, Fmt format, Pool pool,
                              std::unique_ptr<Texture>& out) {
  out.reset();
  if (w == 0 || h == 0 || w > kMaxTextureSize || h > kMaxTextureSize) return kInvalidCall;
  if (!isSurfaceFormat(format)) return kInvalidCall;
  // Only the top level must be made of whole 4x4 blocks; smaller levels go below that, as 8x8
  // leads to 4x4, 2x2 and 1x1.
  if (isCompressed(format) && ((w % 4) || (h % 4))) return kInvalidCall;
  uint32_t chain = fullChain(w, h);
  // Zero asks for the full chain, and larger counts are cut to it: 256x64 has 9 levels.
  if (levels == 0 || levels > chain) levels = chain;
  auto data = std::make_shared<TextureData>();
  data->format = format;
  data->pool = pool;
  if (pool == Pool::Default) data->token = DefaultPoolToken(defaultPoolCount_);
  for (uint32_t i = 0; i < levels; ++i) {
    data->levels.emplace_back(w, h, format, pool);
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  out = std::make_unique<Texture>(std::move(data));
  return kOk;
}

int32_t Device::createVertexBuffer(uint32_t bytes, uint32_t, uint32_t fvf, Pool pool,
                                   std::unique_ptr<VertexBuffer>& out) {
  out.reset();
  if (bytes == 0 || bytes > (64u << 20)) return kInvalidCall;
  auto data = std::make_shared<VertexData>();
  data->fvf = fvf;
  data->pool = pool;
  data->bytes.assign(bytes, 0);
  if (pool == Pool::Default) data->token = DefaultPoolToken(defaultPoolCount_);
  out = std::make_unique<VertexBuffer>(std::move(data));
  return kOk;
}

int32_t Device::createOffscreenPlainSurface(uint32_t w, uint32_t h, Fmt format, Pool pool,
                                            std::unique_ptr<Surface>& out) {
  out.reset();
  if (w == 0 || h == 0 || w > kMaxBackBuffer || h > kMaxBackBuffer || !isSurfaceFormat(format))
    return kInvalidCall;
  if (pool == Pool::Managed) return kInvalidCall;  // plain surfaces are never managed
  out = std::make_unique<Surface>(
      w, h, format, pool, pool == Pool::Default ? DefaultPoolToken(defaultPoolCount_) : DefaultPoolToken());
  return kOk;
}

int32_t Device::getBackBuffer(uint32_t swapChain, uint32_t index, Surface*& out) {
  out = nullptr;
  if (swapChain != 0 || index >= pp_.backBufferCount) return kInvalidCall;
  // Each valid index gives the same surface. The device keeps ownership, and a successful reset
  // replaces the surface, so the pointer must not be kept across one.
  out = backBuffer_.get();
  return kOk;
}

int32_t Device::setCursorProperties(int hotX, int hotY, const Surface& image) {
  if (image.format() != Fmt::A8R8G8B8 || image.width() > 32 || image.height() > 32) return kInvalidCall;
  // The hot spot must be a pixel of the image; a refused call leaves the former cursor in place.
  if (hotX < 0 || hotY < 0 || uint32_t(hotX) >= image.width() || uint32_t(hotY) >= image.height())
    return kInvalidCall;
  cursor_.image = image.toImage();
  cursor_.hotX = hotX;
  cursor_.hotY = hotY;
  backend().setDeviceCursor(presentWindow(), cursor_);
  return kOk;
}

void Device::setCursorPosition(int x, int y, uint32_t) {
  cursor_.x = x;
  cursor_.y = y;
}

bool Device::showCursor(bool show) {
  bool was = cursor_.visible;
  cursor_.visible = show;
  // The backend is told only when the visibility changes, and the caller gets the former value
  // back.
  if (was != show) backend().setDeviceCursor(presentWindow(), cursor_);
  return was;
}

}  // namespace plat::gfx
