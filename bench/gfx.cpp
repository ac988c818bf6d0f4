// Sprites per second and full-screen clears at 1024 x 768 X8R8G8B8: the software device
// (sprite state: alpha blending, alpha test, 16-bit depth) against SDL2's software
// renderer drawing the same 64 x 64 alpha-blended quads at the same places.
// scripts/bench compares: BM_DeviceSprites against BM_SdlSprites
// scripts/bench compares: BM_DeviceClear against BM_SdlRenderClear
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/GfxMath.h"
#include "platform/gfx/PixelFormat.h"

namespace {

using namespace plat::gfx;

// The disc's centre and radii, the colour ramps and the quad's corners are written out for a
// 64-pixel sprite, so a new kSprite means changing those too.
constexpr int kW = 1024, kH = 768, kSprite = 64, kBatch = 256;

// A soft disc: opaque core, alpha ramp at the rim, transparent corners.
std::vector<uint32_t> spritePixels() {
  std::vector<uint32_t> px(kSprite * kSprite);
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x) {
      // Distance from the pixel's centre to the middle of the sprite at (32, 32).
      float d = std::hypot(x + 0.5f - 32.f, y + 0.5f - 32.f);
      // Alpha falls linearly from 255 at radius 24 to 0 at radius 31: d = 27.5 gives 255 * 3.5 / 7
      // = 127.5, cut to 127.
      uint32_t a = d < 24.f ? 255u : d > 31.f ? 0u : uint32_t(255.f * (31.f - d) / 7.f);
      px[y * kSprite + x] = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
    }
  return px;
}

// The fixed seed gives both renderers the same places. The modulo keeps x in 0..959 and y in
// 0..703, so each sprite lies wholly on the target and no clipping enters the comparison.
std::vector<SDL_Point> positions() {
  std::mt19937 rng(42);
  std::vector<SDL_Point> p(kBatch);
  for (SDL_Point& q : p) q = {int(rng() % (kW - kSprite)), int(rng() % (kH - kSprite))};
  return p;
}

// The device is declared first and therefore destroyed last, after the texture and vertex buffer
// made from it.
struct DeviceScene {
  std::unique_ptr<Device> dev;
  std::unique_ptr<Texture> tex;
  std::unique_ptr<VertexBuffer> vb;

  explicit DeviceScene(Fmt target = Fmt::X8R8G8B8, Fmt texture = Fmt::A8R8G8B8) {
    auto sys = System::create(kSdkVersion);
    PresentParams pp;
    pp.windowed = true;
    pp.backBufferWidth = kW;
    pp.backBufferHeight = kH;
    pp.backBufferFormat = target;
    pp.swapEffect = kSwapDiscard;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = Fmt::D16;
    sys->createDevice(0, 1, kHardwareVertexProcessing, pp, dev);
    FixedState& s = dev->state();
    // One world unit is one pixel, with the origin at the centre of the target; drawSprites
    // computes its translations for this.
    s.projection = orthoLH(kW, kH, 0, 1);
    s.alphaBlend = true;
    s.srcBlend = Blend::SrcAlpha;
    s.dstBlend = Blend::InvSrcAlpha;
    s.zEnable = true;
    // With reference 1 and GreaterEqual, pixels of alpha 0, such as the disc's corners, are
    // dropped by the test.
    s.alphaTest = true;
    s.alphaRef = 1;
    s.alphaFunc = Cmp::GreaterEqual;
    s.lighting = false;
    // The vertex colours are opaque white, so modulating leaves the texture's colours and alpha as
    // they are.
    s.alphaOp = StageOp::Modulate;
    s.texTransform = TexTransform::Count2;
    dev->createTexture(kSprite, kSprite, 1, 0, texture, Pool::Managed, tex);
    LockedRect lr;
    tex->lock(0, lr);
    auto px = spritePixels();
    // Converts the 32-bit pixels to the texture's own format, which is how one disc serves both
    // the 32-bit and the 16-bit scene. Rows are spaced by the locked pitch, which need not equal
    // the width in bytes.
    encodeLevel(texture, px.data(), kSprite, kSprite, lr.bits, uint32_t(lr.pitch));
    tex->unlock(0);
    dev->createVertexBuffer(96, 0, kFvfSpriteVertex, Pool::Managed, vb);
    // Position (12 bytes), colour (4) and texture coordinates (8) make 24 bytes, the stride given
    // to setStreamSource; four of them fill the 96-byte buffer. The corners are in triangle-strip
    // order, and v is 1 at the lower y because world y points up while image rows run down.
    struct V {
      float x, y, z;
      uint32_t c;
      float u, v;
    } q[4] = {{-32, -32, 0.5f, 0xFFFFFFFF, 0, 1},
              {-32, 32, 0.5f, 0xFFFFFFFF, 0, 0},
              {32, -32, 0.5f, 0xFFFFFFFF, 1, 1},
              {32, 32, 0.5f, 0xFFFFFFFF, 1, 0}};
    void* p = nullptr;
    vb->lock(0, 96, p);
    std::memcpy(p, q, sizeof q);
    vb->unlock();
    dev->setTexture(0, tex.get());
    dev->setStreamSource(0, vb.get(), 0, 24);
    dev->setFvf(kFvfSpriteVertex);
    dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.f, 0);
  }
};

// The scene is opened once and the target is not cleared between iterations, so the timed loop
// holds just transforms and draws, with batches blending over earlier ones.
void drawSprites(benchmark::State& state, DeviceScene& sc) {
  auto pos = positions();
  sc.dev->beginScene();
  for (auto _ : state) {
    for (const SDL_Point& p : pos) {
      // As a sprite places itself: half-pixel snapped top-left, centred translation.
      float tx = (p.x - 0.5f) - kW / 2.f + kSprite / 2.f, ty = kH / 2.f - (p.y - 0.5f) - kSprite / 2.f;
      // For p = (0, 0), tx = -0.5 - 512 + 32 = -480.5 and ty = 384 + 0.5 - 32 = 352.5, so the quad
      // covers -0.5 to 63.5 in target pixels on both axes.
      sc.dev->state().world = transform2D({1, 1}, 0, {tx, ty});
      sc.dev->drawPrimitive(Prim::TriangleStrip, 0, 2);
    }
  }
  sc.dev->endScene();
  state.SetItemsProcessed(state.iterations() * kBatch);
  // The library divides a rate counter by the elapsed time, so the total number of sprites is
  // passed here.
  state.counters["sprites/s"] =
      benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}

void BM_DeviceSprites(benchmark::State& state) {
  DeviceScene sc;
  drawSprites(state, sc);
}
BENCHMARK(BM_DeviceSprites);

// The configuration a default settings file gives: R5G6B5 back buffer and A4R4G4B4
// textures (no comparator; for the record).
void BM_DeviceSprites16(benchmark::State& state) {
  DeviceScene sc(Fmt::R5G6B5, Fmt::A4R4G4B4);
  drawSprites(state, sc);
}
BENCHMARK(BM_DeviceSprites16);

struct SdlScene {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* tex = nullptr;

  SdlScene() {
    // No subsystem is needed, since the software renderer draws into a memory surface and opens no
    // window.
    SDL_Init(0);
    target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    renderer = SDL_CreateSoftwareRenderer(target);
    auto px = spritePixels();
    // The surface borrows px's memory without copying it, so px has to outlive src; the texture
    // made next holds its own copy.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSprite, kSprite, 32, kSprite * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    tex = SDL_CreateTextureFromSurface(renderer, src);
    SDL_FreeSurface(src);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // SDL queues render commands; flushing here keeps the first clear out of the timed loop.
    SDL_RenderFlush(renderer);
  }
  // The texture goes before its renderer, and the renderer before the surface it draws into.
  ~SdlScene() {
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }
};

void BM_SdlSprites(benchmark::State& state) {
  SdlScene sc;
  // SDL's creation calls return null on failure, so this is tested before anything is timed.
  if (!sc.renderer || !sc.tex) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  auto pos = positions();
  for (auto _ : state) {
    for (const SDL_Point& p : pos) {
      SDL_Rect dst{p.x, p.y, kSprite, kSprite};
      SDL_RenderCopy(sc.renderer, sc.tex, nullptr, &dst);
    }
    // Without the flush the copies could stay queued, and an iteration would time the queueing and
    // not the drawing.
    SDL_RenderFlush(sc.renderer);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["sprites/s"] =
      benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlSprites);

void BM_DeviceClear(benchmark::State& state) {
  DeviceScene sc;
  for (auto _ : state) sc.dev->clear(0, nullptr, kClearTarget, 0xFF000000, 1.f, 0);
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_DeviceClear);

void BM_DeviceClearTargetAndDepth(benchmark::State& state) {
  DeviceScene sc;
  for (auto _ : state) sc.dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.f, 0);
  // Six bytes a pixel: four of colour and two of D16 depth, or 4,718,592 bytes per clear.
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 6);
}
BENCHMARK(BM_DeviceClearTargetAndDepth);

void BM_SdlRenderClear(benchmark::State& state) {
  SdlScene sc;
  for (auto _ : state) {
    SDL_RenderClear(sc.renderer);
    SDL_RenderFlush(sc.renderer);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_SdlRenderClear);

void BM_SdlFillRect(benchmark::State& state) {
  SdlScene sc;
  // Fills the surface directly, bypassing the renderer and its command queue; a null rectangle
  // means the whole surface.
  for (auto _ : state) SDL_FillRect(sc.target, nullptr, 0);
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_SdlFillRect);

}  // namespace

BENCHMARK_MAIN();
