// Scene frame cost: a tree of 5,000 sprite-sized nodes under 50 parents rendered through
// the scene manager, side by side with the same quads drawn straight on the device (same
// buffers, matrices and texture). The difference is the scene's own overhead: tree walk,
// priority order, per-sprite state. Also the time of one pointer-over test.
// scripts/bench compares: BM_SceneFrame against BM_DirectQuads
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/SceneFrame.h"

namespace {

using namespace Vorn;
using namespace plat::gfx;
using scenebench::Bench;
using scenebench::kHeight;
using scenebench::kWidth;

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
