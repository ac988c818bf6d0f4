// Benchmark of the package file system. At start it writes, in a temporary folder, a
// package of 10,000 small files (64 B to 8 KiB) and one file of 64 MiB, and the same files
// as loose files, and packages of 1,000, 10,000 and 100,000 tiny files. Measured: mounting
// the packages (no comparator: 100,000 entries must mount in at most 50 ms), reading the
// large file and every small file through zPak::GetFileAsStream, and reading the same
// bytes from the loose files.
// scripts/bench compares: BM_LargeFile_Package against BM_LargeFile_Loose
// scripts/bench compares: BM_AllSmallFiles_Package against BM_AllSmallFiles_Loose
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/package/zPak.h"
#include "platform/core/Utf.h"
#include "tools/mkdata/MkData.h"

namespace {

using Vorn::ByteBuffer;

constexpr int kSmallFiles = 10000;
constexpr size_t kLargeSize = 64u << 20;

struct World {
  std::string host;                     // temporary folder
  std::vector<std::string> smallNames;  // package names
  std::string largeName = "\\Big\\large.bin";
  size_t smallBytes = 0;

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvnbench-XXXXXX").string();
    host = ::mkdtemp(pattern.data());
    std::vector<mkdata::PackageFile> files;
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string name = "\\Data" + std::to_string(i % 100) + "\\file" + std::to_string(i) + ".bin";
      ByteBuffer content(64 + next() % (8192 - 64));
      for (auto& b : content) b = static_cast<uint8_t>(next() >> 24);
      smallBytes += content.size();
      smallNames.push_back(name);
      files.push_back({name, std::move(content)});
    }
    ByteBuffer large(kLargeSize);
    for (size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<uint8_t>(next() >> 24);
    files.push_back({largeName, std::move(large)});

    for (const auto& f : files) {
      std::string path = Loose(f.name);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::FILE* out = std::fopen(path.c_str(), "wb");
      std::fwrite(f.content.data(), 1, f.content.size(), out);
      std::fclose(out);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!mkdata::WritePackage(host + "/cvn", files)) std::abort();
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
  std::string Loose(const std::string& name) const {
    std::string p = host + "/loose" + name;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  std::u16string Base() const { return plat::utf8ToUtf16("Z:" + host + "/cvn"); }
};

World& world() {
  static World w;
  return w;
}

// The comparator: a loose file opened, measured and read whole into a byte buffer.
bool ReadLoose(const std::string& path, ByteBuffer& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out.resize(static_cast<size_t>(size));
  bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

// A package of `count` tiny files for the mount benchmark, written once per count.
std::u16string MountPackage(int count) {
  static std::map<int, std::u16string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  World& w = world();
  std::vector<mkdata::PackageFile> files;
  for (int i = 0; i < count; ++i) {
    std::string name = "\\Data" + std::to_string(i % 100) + "\\file" + std::to_string(i) + ".bin";
    files.push_back({name, ByteBuffer(16, static_cast<uint8_t>(i))});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const std::string base = w.host + "/mount" + std::to_string(count);
  if (!mkdata::WritePackage(base, files)) std::abort();
  return made[count] = plat::utf8ToUtf16("Z:" + base);
}

void BM_Mount(benchmark::State& state) {
  const std::u16string base = MountPackage(static_cast<int>(state.range(0)));
  {
    Vorn::zPak warm;  // the page cache
    warm.Open(base);
  }
  for (auto _ : state) {
    Vorn::zPak pak;
    if (!pak.Open(base)) state.SkipWithError("mount failed");
    benchmark::DoNotOptimize(pak.GetState("\\Data0\\file0.bin"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mount)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LargeFile_Package(benchmark::State& state) {
  World& w = world();
  Vorn::zPak pak;
  pak.Open(w.Base());
  ByteBuffer out;
  pak.GetFileAsStream(w.largeName, out);  // warm: page cache and the buffer's pages
  for (auto _ : state) {
    pak.GetFileAsStream(w.largeName, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_LargeFile_Package)->Unit(benchmark::kMillisecond);

void BM_LargeFile_Loose(benchmark::State& state) {
  World& w = world();
  const std::string path = w.Loose(w.largeName);
  ByteBuffer out;
  ReadLoose(path, out);  // warm: page cache and the buffer's pages
  for (auto _ : state) {
    if (!ReadLoose(path, out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_LargeFile_Loose)->Unit(benchmark::kMillisecond);

void BM_AllSmallFiles_Package(benchmark::State& state) {
  World& w = world();
  Vorn::zPak pak;
  pak.Open(w.Base());
  ByteBuffer out;
  for (auto _ : state) {
    for (const auto& name : w.smallNames) {
      pak.GetFileAsStream(name, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w.smallBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallFiles);
}
BENCHMARK(BM_AllSmallFiles_Package)->Unit(benchmark::kMillisecond);

void BM_AllSmallFiles_Loose(benchmark::State& state) {
  World& w = world();
  std::vector<std::string> paths;
  for (const auto& name : w.smallNames) paths.push_back(w.Loose(name));
  ByteBuffer out;
  for (auto _ : state) {
    for (const auto& p : paths) {
      if (!ReadLoose(p, out)) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w.smallBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallFiles);
}
BENCHMARK(BM_AllSmallFiles_Loose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
