// Benchmark of the zip reader. At start it writes a patch archive with one incompressible
// member of 100 MiB. Measured, in the same run:
//   BM_ZipReadMember        Zip::ReadMember of the member into a byte buffer;
//   BM_MinizipStreamMember  the comparator: minizip streaming the same member through a
//                           1 MiB buffer;
//   BM_ZipLongExtraField    opening, listing and reading an archive of a few hundred bytes
//                           whose directory entry declares a 62,976-byte extra field (no
//                           comparator: it must take well under 50 ms).
// scripts/bench compares: BM_ZipReadMember against BM_MinizipStreamMember
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "client/cvn/engine/package/Zip.h"
#include "tools/mkdata/MkData.h"

namespace {

constexpr size_t kContentSize = 100u << 20;

struct World : bench::ProgramFolder {
  World() : ProgramFolder("cvnbench-zip") {
    const Vorn::ByteBuffer content = bench::Incompressible(kContentSize);
    if (!mkdata::WritePatchArchive((host / "big.ezp").string(), "\\Patch\\big.bin", content)) std::abort();

    // A small archive whose first directory entry claims a 62,976-byte extra field.
    const std::string small = (host / "long-extra.zip").string();
    if (!mkdata::WriteZip(small, {{"a.xml.idx", {'r', 'e', 'c'}}, {"a.xml", {'<', 'u', 'i', '/', '>'}}}))
      std::abort();
    std::ifstream in(small, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char central[4] = {'P', 'K', 1, 2};
    auto at = std::search(bytes.begin(), bytes.end(), central, central + 4);
    if (at == bytes.end()) std::abort();
    at[30] = 0x00;
    at[31] = static_cast<char>(0xF6);
    std::ofstream(small, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

World& world() {
  static World w;
  return w;
}

bool ReadWithZip(const World& w) {
  Vorn::Zip zip(w.win + u"\\big.ezp");
  Vorn::ByteBuffer bytes;
  bool ok = zip.load() && zip.ReadMember(u"big.bin", bytes) && bytes.size() == kContentSize;
  benchmark::DoNotOptimize(bytes.data());
  return ok;
}

void BM_ZipReadMember(benchmark::State& state) {
  World& w = world();
  ReadWithZip(w);  // warm-up: the page cache and the heap
  for (auto _ : state)
    if (!ReadWithZip(w)) state.SkipWithError("read failed");
}

bool StreamWithMinizip(const World& w, std::vector<char>& buf) {
  unzFile z = unzOpen64((w.host / "big.ezp").c_str());
  if (!z) return false;
  size_t total = 0;
  int n = 0;
  bool ok = unzLocateFile(z, "big.bin", 2) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK;
  while (ok && (n = unzReadCurrentFile(z, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
    total += static_cast<size_t>(n);
  ok = ok && n == 0 && unzCloseCurrentFile(z) == UNZ_OK && total == kContentSize;
  unzClose(z);
  benchmark::DoNotOptimize(total);
  return ok;
}

void BM_MinizipStreamMember(benchmark::State& state) {
  World& w = world();
  std::vector<char> buf(1 << 20);
  StreamWithMinizip(w, buf);  // warm-up, as on the other side
  for (auto _ : state)
    if (!StreamWithMinizip(w, buf)) state.SkipWithError("read failed");
}

void BM_ZipLongExtraField(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    Vorn::Zip zip(w.win + u"\\long-extra.zip");
    Vorn::ByteBuffer out;
    if (zip.load())
      for (const auto& member : zip.ListMembers(u"")) zip.ReadMember(member, out);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_ZipReadMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MinizipStreamMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ZipLongExtraField)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
