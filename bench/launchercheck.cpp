// Benchmark of the launcher's installation check. At start it writes an installation of
// 2,000 incompressible files of 512 KiB each (1 GiB) in 20 folders and a "clientup.lst"
// that lists every one with its SHA-1, so every file is current. Measured, in the same
// run, each side warmed up once (the files then sit in the page cache):
//   BM_PatchListCheck  PatchList::Load of the list in plain-file mode: each file hashed
//                      and compared, nothing to fetch;
//   BM_Sha1sum         the comparator: sha1sum over the same files, as a person would
//                      check them (one process through xargs, output discarded).
// scripts/bench compares: BM_PatchListCheck against BM_Sha1sum
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/net/update/PatchList.h"
#include "platform/core/Utf.h"
#include "tools/mkdata/MkData.h"

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 512u << 10;

struct World {
  std::filesystem::path host;
  std::u16string win;

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvnbench-check-XXXXXX").string();
    host = ::mkdtemp(pattern.data());
    std::string w = "Z:" + host.string();
    std::replace(w.begin(), w.end(), '/', '\\');
    win = plat::utf8ToUtf16(w);
    SetProgramDirForTesting(win);

    Vorn::ByteBuffer content(kFileSize);
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
      for (size_t at = 0; at + 8 <= content.size(); at += 8) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        std::memcpy(&content[at], &seed, 8);
      }
      const std::string folder = "data" + std::to_string(i % 20);
      const std::string file = "file" + std::to_string(i) + ".bin";
      std::filesystem::create_directories(host / folder);
      std::ofstream(host / folder / file, std::ios::binary)
          .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
      const Vorn::PatchEntry e = mkdata::MakeRecord("\\" + folder + "\\" + file, content);
      uint8_t bytes[Vorn::kPatchEntrySize];
      Vorn::EntryToBytes(e, bytes);
      list.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::ofstream(host / "clientup.lst", std::ios::binary).write(list.data(), std::streamsize(list.size()));
  }
  ~World() {
    SetProgramDirForTesting({});
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
};

World& world() {
  static World w;
  return w;
}

bool Check() {
  PatchList list;
  return list.Load(u"clientup.lst", false).empty();
}

void BM_PatchListCheck(benchmark::State& state) {
  world();
  if (!Check()) state.SkipWithError("the installation does not check as current");
  for (auto _ : state)
    if (!Check()) state.SkipWithError("the installation does not check as current");
}

bool Sha1sum(const World& w) {
  const std::string command =
      "cd '" + w.host.string() + "' && find data* -type f -print0 | xargs -0 sha1sum > /dev/null";
  return std::system(command.c_str()) == 0;
}

void BM_Sha1sum(benchmark::State& state) {
  World& w = world();
  if (!Sha1sum(w)) state.SkipWithError("sha1sum failed");
  for (auto _ : state)
    if (!Sha1sum(w)) state.SkipWithError("sha1sum failed");
}

BENCHMARK(BM_PatchListCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
