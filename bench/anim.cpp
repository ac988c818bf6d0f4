// Scripted sprites and particles.
//
// Script calls: 1,000 scripted sprites each run their per-frame action (a script
// function that returns true) through the script binding, side by side with 1,000 calls
// of an empty C++ callback taking the same two numbers; the counter is the binding's
// overhead per call. The full per-frame drawing of the 1,000 sprites (timers and call)
// is measured too.
//
// Particles: one frame of a particle system with 10,000 live particles (moved, an
// affector applied, drawn) against drawing 10,000 plain sprites of the same picture where
// the particles are, with their colours, transparencies and sizes; the counter is the
// ratio of the two frame times.
// scripts/bench compares: BM_ScriptActionCalls against BM_CppCallbacks
// scripts/bench compares: BM_ParticleFrame against BM_PlainSpritesFrame
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "client/cvn/engine/scene/Particle.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/script/Lua.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "tools/mkdata/AnimationFiles.h"

namespace {

using namespace Vorn;
using Clock = std::chrono::steady_clock;

constexpr int kSprites = 1000;
constexpr int kParticles = 10000;

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

struct Scripts {
  TempProgramDir prog;
  testing::SceneDevice dev{1024, 768};
  testing::MemoryFiles files;
  std::vector<std::unique_ptr<ScpSprite>> sprites;
  std::vector<std::function<bool(double, double)>> callbacks;

  Scripts() {
    files.add("\\bench\\s.scp",
              Bytes("function OnInit() end\nfunction Render(step, elapsed) return true end\n"));
    for (int i = 0; i < kSprites; ++i) {
      sprites.push_back(std::make_unique<ScpSprite>());
      sprites.back()->LoadGrid(u"\\bench\\s.scp", 1, 1, false);
      sprites.back()->PlayAction(u"Render");
      callbacks.emplace_back([](double, double) { return true; });
    }
  }
  int ScriptCalls() {
    int drawn = 0;
    for (auto& s : sprites) drawn += s->Script()->CallAction("Render", 0.016, 1.5);
    return drawn;
  }
  int CppCalls() {
    int drawn = 0;
    for (auto& c : callbacks) drawn += c(0.016, 1.5);
    return drawn;
  }
};

Scripts& TheScripts() {
  static Scripts s;
  return s;
}

void BM_ScriptActionCalls(benchmark::State& state) {
  Scripts& s = TheScripts();
  for (auto _ : state) benchmark::DoNotOptimize(s.ScriptCalls());
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_ScriptActionCalls)->Unit(benchmark::kMicrosecond);

void BM_CppCallbacks(benchmark::State& state) {
  Scripts& s = TheScripts();
  for (auto _ : state) benchmark::DoNotOptimize(s.CppCalls());
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_CppCallbacks)->Unit(benchmark::kMicrosecond);

// Both in one loop (warmed up by the runs above); the counter is nanoseconds per call
// that the script binding adds to an empty C++ callback.
void BM_ScriptCallOverhead(benchmark::State& state) {
  Scripts& s = TheScripts();
  double script = 0, cpp = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(s.ScriptCalls());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(s.CppCalls());
    const auto t2 = Clock::now();
    script += std::chrono::duration<double>(t1 - t0).count();
    cpp += std::chrono::duration<double>(t2 - t1).count();
  }
  const double calls = double(state.iterations()) * kSprites;
  state.counters["script_ns_per_call"] = script / calls * 1e9;
  state.counters["cpp_ns_per_call"] = cpp / calls * 1e9;
  state.counters["overhead_ns_per_call"] = (script - cpp) / calls * 1e9;
}
BENCHMARK(BM_ScriptCallOverhead)->Unit(benchmark::kMicrosecond);

// The whole per-frame drawing of the 1,000 playing sprites (no layers): timers and call.
void BM_ScriptSpriteFrames(benchmark::State& state) {
  Scripts& s = TheScripts();
  for (auto _ : state)
    for (auto& sprite : s.sprites) sprite->Draw();
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_ScriptSpriteFrames)->Unit(benchmark::kMicrosecond);

struct Particles {
  TempProgramDir prog;
  testing::SceneDevice dev{1024, 768};
  testing::MemoryFiles files;
  Particle system;
  std::vector<std::unique_ptr<Sprite>> plain;

  Particles() {
    files.add("\\bench\\dot.bmp", testing::SolidBmp(8, 0xFFFFC080u));
    mkdata::EmitterConfig e;
    e.picture = "dot.bmp";
    e.quota = e.rate = kParticles;
    e.interval = 0;
    e.width = 1000, e.height = 740;
    e.minLife = e.maxLife = 1e9;
    e.minSpeed = 1, e.maxSpeed = 5;
    e.offset = 3.14;
    e.minAlpha = 0, e.maxAlpha = 30;
    e.minRed = 128, e.minGreen = 64;
    mkdata::AffectorConfig a;  // always active: drifts and fades them
    a.x = 2, a.alpha = 1;
    files.add("\\bench\\e.lua", Bytes(mkdata::MakeEmitterScript(e)));
    files.add("\\bench\\a.lua", Bytes(mkdata::MakeAffectorScript(a)));
    files.add("\\bench\\p.par", Bytes(mkdata::MakePar({"e.lua"}, {"a.lua"})));
    system.LoadGrid(u"\\bench\\p.par", 1, 1, false);
    system.Draw();  // spawns all of them
    // The same picture drawn the way the particles look now: place, colour,
    // transparency and size of each.
    for (const ParticleRecord& p : system.Emitters()[0]->Particles()) {
      plain.push_back(std::make_unique<Sprite>());
      Sprite& s = *plain.back();
      s.LoadGrid(u"\\bench\\dot.bmp", 1, 1, true);
      s.SetColor(p.red, p.green, p.blue);
      s.SetTransparency(p.transparency);
      s.SetScale(p.zoom, p.zoom);
      s.SetPosition(p.sprite->GetX(), p.sprite->GetY());
    }
  }
  void ParticleFrame() {
    dev->beginScene();
    system.Draw();
    dev->endScene();
  }
  void PlainFrame() {
    dev->beginScene();
    for (auto& s : plain) s->Draw();
    dev->endScene();
  }
};

Particles& TheParticles() {
  static Particles p;
  return p;
}

void BM_ParticleFrame(benchmark::State& state) {
  Particles& p = TheParticles();
  for (auto _ : state) p.ParticleFrame();
  state.counters["live"] = double(p.system.Emitters()[0]->LiveCount());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

void BM_PlainSpritesFrame(benchmark::State& state) {
  Particles& p = TheParticles();
  for (auto _ : state) p.PlainFrame();
}
BENCHMARK(BM_PlainSpritesFrame)->Unit(benchmark::kMillisecond);

void BM_ParticleRatio(benchmark::State& state) {
  Particles& p = TheParticles();
  double particles = 0, plain = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    p.ParticleFrame();
    const auto t1 = Clock::now();
    p.PlainFrame();
    const auto t2 = Clock::now();
    particles += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["particle_ms"] = particles / double(state.iterations()) * 1e3;
  state.counters["plain_ms"] = plain / double(state.iterations()) * 1e3;
  state.counters["ratio"] = particles / plain;
}
BENCHMARK(BM_ParticleRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
