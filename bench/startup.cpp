// Start-up of the real client, headless: from the process start to the title screen with an
// empty update list served by the HTTP fixture (the updater, the logo and the title screen
// in between), and the resident memory at the title screen. Comparator: the same program
// started with an empty command line, which ends at once.
//
// scripts/bench compares: BM_StartToTitleScreen against BM_StartAndEndAtOnce
// Targets: at most 1 s to the title screen; at most 150 MB resident there.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tools/world/World.h"

namespace {

// Resident set of a process in megabytes (VmRSS of /proc/<pid>/status).
double ResidentMegabytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_StartToTitleScreen(benchmark::State& state) {
  cvnworld::World world("session");
  if (!world.ok()) {
    state.SkipWithError(world.error().c_str());
    return;
  }
  double rss = 0;
  int run = 0;
  // One run first, untimed, so that both sides start with the files in the page cache.
  if (world.Start({"sls1"}, "waitnode Login 60\nquit\n")) world.Wait(std::chrono::seconds(60));
  for (auto _ : state) {
    const std::string marker = "title" + std::to_string(run++) + ".txt";
    const std::string script = "waitnode Login 60\ndump " + world.Path(marker) + "\nwait Never 60\n";
    const auto start = std::chrono::steady_clock::now();
    if (!world.Start({"sls1"}, script) || !world.WaitForFile(marker, std::chrono::seconds(60))) {
      state.SkipWithError("the title screen was not reached");
      break;
    }
    const auto reached = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(reached - start).count());
    rss = std::max(rss, ResidentMegabytes(world.Pid()));
    ::kill(world.Pid(), SIGTERM);
    world.Wait(std::chrono::seconds(30));
  }
  state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_StartToTitleScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartAndEndAtOnce(benchmark::State& state) {
  cvnworld::World world("session");
  if (!world.ok()) {
    state.SkipWithError(world.error().c_str());
    return;
  }
  if (world.Start({}, "")) world.Wait(std::chrono::seconds(30));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!world.Start({}, "") || world.Wait(std::chrono::seconds(30)) != 0) {
      state.SkipWithError("the program did not end at once");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_StartAndEndAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
