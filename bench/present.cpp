// Presenting to a real window: the 5,000-node scene frame at 1024 x 768 drawn by the
// software device alone (headless: the frame stays in the device), against the same
// frame drawn and presented to a GTK window on a virtual X server started by the program,
// until the server has taken it. Target: presenting adds at most half the frame's cost.
// scripts/bench compares: BM_FramePresentedToGtk against BM_FrameDeviceAlone
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/SceneFrame.h"
#include "platform/backend/Backend.h"
#include "platform/testing/Xvfb.h"
#include "platform/window/WindowSystem.h"

namespace {

using namespace Vorn;
using scenebench::Bench;

std::unique_ptr<plat::testing::Xvfb> g_display;
plat::WinId g_window = 0;

// The window first: the bench device presents to window 1, its focus window.
Bench& TheBench() {
  static Bench* b = [] {
    plat::WindowSystem& ws = plat::windows();
    ws.registerClass(
        plat::WindowClass{u"BenchWindow", 0, [](plat::WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
                            return plat::windows().defaultProc(w, c, wp, lp);
                          }});
    plat::Rect outer =
        plat::WindowSystem::adjustRect(plat::Rect{0, 0, int(scenebench::kWidth), int(scenebench::kHeight)},
                                       plat::kWsOverlappedWindow, false);
    g_window = ws.create(plat::CreateParams{0, u"BenchWindow", u"bench", plat::kWsOverlappedWindow, 0, 0,
                                            outer.width(), outer.height()});
    ws.show(g_window, plat::kSwShow);
    return new Bench;
  }();
  return *b;
}

void PumpDisplay() {
  plat::Msg m;
  while (plat::windows().peek(m, true)) plat::windows().dispatch(m);
}

void BM_FrameDeviceAlone(benchmark::State& state) {
  TheBench();
  plat::stopBackend();
  for (auto _ : state) GetSceneManager().RenderFrame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDeviceAlone)->Unit(benchmark::kMillisecond);

void BM_FramePresentedToGtk(benchmark::State& state) {
  TheBench();
  if (plat::runningBackendName() != "gtk") {
    if (!g_display) g_display = std::make_unique<plat::testing::Xvfb>(1280, 1024);
    std::string error = g_display->error();
    if (g_display->ok()) g_display->useForThisProcess();
    if (!g_display->ok() || !plat::startBackend("gtk", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    plat::windows().show(g_window, plat::kSwHide);  // the backend shows the model's window anew
    plat::windows().show(g_window, plat::kSwShow);
    for (int i = 0; i < 50; ++i) {  // until it is mapped and frames reach it
      GetSceneManager().RenderFrame();
      PumpDisplay();
    }
  }
  for (auto _ : state) {
    GetSceneManager().RenderFrame();
    PumpDisplay();
    gdk_display_sync(gdk_display_get_default());  // the server has drawn it
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramePresentedToGtk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
