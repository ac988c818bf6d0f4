// Start-up of the real client, headless: from the process start to the title screen with an
// empty update list served by the HTTP fixture (the updater, the logo and the title screen
// in between), and the resident memory at the title screen. Comparator: the same program
// started with an empty command line, which ends at once.
//
// scripts/bench compares: BM_StartToTitleScreen against BM_StartAndEndAtOnce
// Targets: at most 1 s to the title screen; at most 150 MB resident there.
//
// Idle: the processor time the client spends in 10 s on the main screen of a session with
// nobody touching it, against a process that sleeps for 10 s (counter cpu_pct: percent of
// one core). scripts/bench compares: BM_IdleMainScreenCpu against BM_SleepingProcessCpu
// Target: under 5 % of one core.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// Processor time (user + system) of a process so far, in seconds (/proc/<pid>/stat).
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

constexpr auto kIdleSpan = std::chrono::seconds(10);

void BM_IdleMainScreenCpu(benchmark::State& state) {
  cvnworld::World world("session");
  if (!world.ok()) {
    state.SkipWithError(world.error().c_str());
    return;
  }
  double pct = 0;
  for (auto _ : state) {
    const std::string script =
        "waitnode Login 60\nclicknode Login\nwaitnode labCom 60\nclicknode ComOk*\n"
        "waitgone CommonDialog* 10\ndump " +
        world.Path("main.txt") + "\nwait Never 60\n";
    if (!world.Start({"sls1"}, script) || !world.WaitForFile("main.txt", std::chrono::seconds(60))) {
      state.SkipWithError("the main screen was not reached");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the last answers of the bring-up
    const double before = CpuSeconds(world.Pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kIdleSpan);
    const double spent = CpuSeconds(world.Pid()) - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent);
    pct = 100.0 * spent / wall;
    ::kill(world.Pid(), SIGTERM);
    world.Wait(std::chrono::seconds(30));
  }
  state.counters["cpu_pct"] = pct;
}
BENCHMARK(BM_IdleMainScreenCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SleepingProcessCpu(benchmark::State& state) {
  double pct = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("sleep", "sleep", "11", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kIdleSpan);
    const double spent = CpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent);
    pct = 100.0 * spent / wall;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  state.counters["cpu_pct"] = pct;
}
BENCHMARK(BM_SleepingProcessCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
