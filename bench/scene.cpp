// Scene frame cost: a tree of 5,000 sprite-sized nodes under 50 parents rendered through
// the scene manager, side by side with the same quads drawn straight on the device (same
// buffers, matrices and texture). The difference is the scene's own overhead: tree walk,
// priority order, per-sprite state. Also the time of one pointer-over test.
// scripts/bench compares: BM_SceneFrame against BM_DirectQuads
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"

namespace {

using namespace Vorn;
using namespace plat::gfx;

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int kParents = 50, kPerParent = 100;

struct Bench {
  Vorn::testing::SceneDevice dev{kWidth, kHeight};
  Vorn::testing::MemoryFiles files;
  SceneNode* mouse = nullptr;
  std::vector<Sprite*> sprites;

  Bench() {
    std::vector<uint32_t> px(256);
    for (uint32_t i = 0; i < 256; ++i) px[i] = 0xFF000000u | (i * 0x010203u);
    files.add("\\bench\\s.bmp", plat::gfx::testing::makeBmp(16, 16, px));
    SceneManager& sm = GetSceneManager();
    SceneNode& ui = *sm.GetRoot().CreateChild(u"UI");
    ui.AddLayerKey(254);
    int k = 0;
    for (int p = 0; p < kParents; ++p) {
      SceneNode* parent = ui.CreateChild(u"p" + std::u16string(1, char16_t(u'A' + p % 26)) +
                                         std::u16string(1, char16_t(u'a' + p / 26)));
      parent->AddLayerKey(254);
      for (int c = 0; c < kPerParent; ++c, ++k) {
        std::u16string name = u"n";
        for (int v = k; v; v /= 10) name += char16_t(u'0' + v % 10);
        SceneNode* node = parent->CreateChild(name);
        node->AddLayerKey(254);
        Sprite* s = sm.CreateSprite(name, u"\\bench\\s.bmp", 1, 1, false);
        node->AttachSprite(s);
        node->SetPositionInt((c % 10) * 18, (c / 10) * 18, 0);
        sprites.push_back(s);
      }
      parent->SetPositionInt((p % 5) * 200, (p / 5) * 75, 0);
    }
    mouse = sm.GetRoot().CreateChild(u"Mouse");
    mouse->SetWidth(1), mouse->SetHeight(1);
    mouse->AddWatchKey(254);
    GetDisplayState().window = 0;
  }

  // The same quads, drawn with the device calls a sprite makes and nothing else.
  void DirectFrame() {
    Device& d = *dev;
    d.clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.f, 0);
    d.beginScene();
    FixedState& s = d.state();
    for (Sprite* sp : sprites) {
      s.world = sp->GetWorldMatrix();
      s.texture0 = sp->GetTextureMatrix();
      d.setFvf(kFvfSpriteVertex);
      d.setStreamSource(0, sp->GetQuad().Buffer(), 0, 24);
      d.setTexture(0, sp->GetTexture()->texture.get());
      d.drawPrimitive(Prim::TriangleStrip, sp->GetQuad().Slot().quad * 4, 2);
    }
    d.endScene();
    d.present();
  }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

void BM_SceneFrame(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) GetSceneManager().RenderFrame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["quads"] = double(b.sprites.size());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

void BM_DirectQuads(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) b.DirectFrame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectQuads)->Unit(benchmark::kMillisecond);

// Both frames alternately in one loop; the counter is the scene's share of its frame time.
void BM_SceneOverhead(benchmark::State& state) {
  Bench& b = TheBench();
  using clock = std::chrono::steady_clock;
  double scene = 0, direct = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    GetSceneManager().RenderFrame();
    auto t1 = clock::now();
    b.DirectFrame();
    auto t2 = clock::now();
    scene += std::chrono::duration<double>(t1 - t0).count();
    direct += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["overhead_pct"] = (scene - direct) / scene * 100.0;
  state.counters["scene_ms"] = scene / double(state.iterations()) * 1e3;
  state.counters["direct_ms"] = direct / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_SceneOverhead)->Unit(benchmark::kMillisecond);

// One cursor move: the overlap test against the whole tree (every node carries the key).
void BM_PointerOverTest(benchmark::State& state) {
  Bench& b = TheBench();
  int i = 0;
  for (auto _ : state) {
    b.mouse->SetPositionInt((i * 37) % int(kWidth), (i * 53) % int(kHeight), kAnchorScreen);
    ++i;
  }
}
BENCHMARK(BM_PointerOverTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
