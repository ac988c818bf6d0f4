// Throughput of FileSha1 on a 64 MiB file against the system's sha1sum on the same file
// in the same run. Both read the file from the page cache after the first pass.
// scripts/bench compares: BM_FileSha1 against BM_Sha1sum
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/fs/PathMap.h"

namespace {

constexpr size_t kFileSize = 64u << 20;

// The test file, written once per run and removed at exit.
struct TestFile {
  TestFile() {
    std::string templ = (std::filesystem::temp_directory_path() / "cvnsha1.XXXXXX").string();
    host = ::mkdtemp(templ.data());
    host /= "data.bin";
    std::vector<char> bytes(kFileSize);
    std::mt19937_64 rng(42);
    for (size_t i = 0; i < kFileSize; i += 8) {
      const uint64_t v = rng();
      std::memcpy(&bytes[i], &v, 8);
    }
    std::ofstream(host, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    narrow = WideToNarrow(plat::PathMap::fromHost(host));
  }
  ~TestFile() {
    std::error_code ec;
    std::filesystem::remove_all(host.parent_path(), ec);
  }
  std::filesystem::path host;
  std::string narrow;  // Windows-style path in the ANSI code page, as FileSha1 takes it
};

TestFile& File() {
  static TestFile f;
  return f;
}

void BM_FileSha1(benchmark::State& state) {
  const std::string& path = File().narrow;
  uint8_t digest[20];
  for (auto _ : state) {
    if (FileSha1(path.c_str(), digest) != 1) state.SkipWithError("FileSha1 failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

std::string Hex(const uint8_t* d) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 20; ++i) s += {kHex[d[i] >> 4], kHex[d[i] & 15]};
  return s;
}

void BM_Sha1sum(benchmark::State& state) {
  const std::string cmd = "sha1sum '" + File().host.string() + "'";
  char line[256] = {};
  uint8_t digest[20];
  FileSha1(File().narrow.c_str(), digest);
  for (auto _ : state) {
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
      state.SkipWithError("cannot run sha1sum");
      break;
    }
    const bool ok = std::fgets(line, sizeof line, p) != nullptr;
    if (::pclose(p) != 0 || !ok) state.SkipWithError("sha1sum failed");
    benchmark::DoNotOptimize(line);
  }
  if (std::string(line).rfind(Hex(digest), 0) != 0) state.SkipWithError("the digests differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

BENCHMARK(BM_FileSha1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
