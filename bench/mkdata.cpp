// The data tool building a package from a folder tree of 100,000 files of 2 KiB (200 MB of
// content) against tar packing the same tree into one file. Each side runs in a child
// process, so its peak memory (counter peak_MB, the child's largest resident size) is its
// own; the target for the data tool is a peak under 100 MB.
// scripts/bench compares: BM_MkDataBuildPackage against BM_TarFolder
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/mkdata/MkData.h"

namespace {

constexpr int kFiles = 100000;
constexpr size_t kFileSize = 2048;

// The folder tree is made once beside the benchmark program and kept for later runs
// (making and removing 100,000 files costs minutes on a busy disk); the packages and the
// tar file go to a temporary folder.
struct Tree {
  std::filesystem::path host;
  std::filesystem::path files;
  Tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvnbench-mkdata-XXXXXX").string();
    host = ::mkdtemp(pattern.data());
    files = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mkdata-tree";
    const std::filesystem::path complete = files.string() + ".complete";
    if (std::filesystem::exists(complete)) return;
    std::filesystem::remove_all(files);
    std::string content(kFileSize, '\0');
    uint32_t seed = 11;
    for (int i = 0; i < kFiles; ++i) {
      std::filesystem::path dir = files / ("Data" + std::to_string(i % 100));
      if (i < 100) std::filesystem::create_directories(dir);
      for (auto& c : content) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
      std::FILE* out = std::fopen((dir / ("file" + std::to_string(i) + ".bin")).c_str(), "wb");
      if (!out || std::fwrite(content.data(), 1, content.size(), out) != content.size()) std::abort();
      std::fclose(out);
    }
    std::FILE* mark = std::fopen(complete.c_str(), "wb");
    if (mark) std::fclose(mark);
  }
  ~Tree() { std::filesystem::remove_all(host); }
};

Tree& GetTree() {
  static Tree tree;
  return tree;
}

// Runs `work` in a child process; false when it failed. `peakMb` gets the child's peak
// resident size.
bool RunChild(const std::function<bool()>& work, double& peakMb) {
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::function<bool()>& work) {
  double peak = 0, worst = 0;
  if (!RunChild(work, peak)) {  // warm-up: the tree's pages are in the cache for both sides
    state.SkipWithError("the warm-up run failed");
    return;
  }
  for (auto _ : state) {
    if (!RunChild(work, peak)) {
      state.SkipWithError("the run failed");
      return;
    }
    worst = std::max(worst, peak);
  }
  state.counters["peak_MB"] = worst;
}

void BM_MkDataBuildPackage(benchmark::State& state) {
  Tree& tree = GetTree();
  const std::string base = (tree.host / "cvn").string();
  Measure(state, [&] { return mkdata::BuildPackage(tree.files.string(), base); });
}
BENCHMARK(BM_MkDataBuildPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_TarFolder(benchmark::State& state) {
  Tree& tree = GetTree();
  const std::string out = (tree.host / "tree.tar").string();
  Measure(state, [&] {
    ::execlp("tar", "tar", "-cf", out.c_str(), "-C", tree.files.c_str(), ".", static_cast<char*>(nullptr));
    return false;  // tar could not be started
  });
}
BENCHMARK(BM_TarFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
