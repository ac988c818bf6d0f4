// Benchmark of the update downloader. At start it writes a patch archive of about 100 MiB
// (one incompressible package file) and serves it from the loopback HTTP fixture.
// Measured, in the same run:
//   BM_DownloadQueueMerge  DownloadQueue::Add in package mode until the request is done:
//                          transfer to the ".sc" file, archive check, merge into a fresh
//                          package (a new .dat/.idx pair each iteration);
//   BM_CurlAndUnzip        the curl program writing the same URL to a file, then
//                          "unzip -p" of that file to /dev/null.
// Breakdown of the merge: the package's zip reader reading the 100 MiB member
// (BM_PackageZipReadMember) against minizip streaming it through a 1 MiB buffer
// (BM_MinizipStreamMember).
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "platform/core/Utf.h"
#include "tools/httpfixture/HttpFixture.h"
#include "tools/mkdata/MkData.h"

namespace {

constexpr size_t kContentSize = 100u << 20;
const std::string kName = "\\Patch\\big.bin";

struct World {
  std::filesystem::path host;
  std::u16string win;
  cvn::httpfixture::HttpFixture server;
  std::string url;
  size_t archiveSize = 0;
  std::string archivePath;  // host path of the served archive (kept for the breakdown)

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvnbench-dl-XXXXXX").string();
    host = ::mkdtemp(pattern.data());
    std::string w = "Z:" + host.string();
    for (char& c : w)
      if (c == '/') c = '\\';
    win = plat::utf8ToUtf16(w);
    SetProgramDirForTesting(win);

    Vorn::ByteBuffer content(kContentSize);
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= content.size(); i += 8) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      std::memcpy(&content[i], &seed, 8);
    }
    const std::string archive = (host / "src.ezp").string();
    if (!mkdata::WritePatchArchive(archive, kName, content)) std::abort();
    std::ifstream in(archive, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto body = std::make_shared<const std::string>(ss.str());
    archiveSize = body->size();
    archivePath = archive;
    if (!server.start()) std::abort();
    server.setRoute("/kto2/gamefiles/Patch/big.bin", body);
    url = server.url("/kto2/gamefiles/Patch/big.bin");
  }
  ~World() {
    Vorn::GetzPak().Close();
    std::filesystem::remove_all(host);
  }
  void FreshPackage() {
    Vorn::GetzPak().Close();
    std::filesystem::remove(host / "cvn.dat");
    std::filesystem::remove(host / "cvn.idx");
    if (!Vorn::GetzPak().Open(win + u"\\cvn")) std::abort();
  }
};

World& world() {
  static World w;
  return w;
}

void BM_DownloadQueueMerge(benchmark::State& state) {
  World& w = world();
  DownloadQueue& queue = GetDownloadQueue();
  for (auto _ : state) {
    state.PauseTiming();
    w.FreshPackage();
    queue.ClearLastUrl();
    state.ResumeTiming();
    queue.Add(w.url, nullptr, 0, 1);
    while (queue.LastUrl() != w.url) {
      Vorn::GetEventManager().DispatchQueued();  // the pulses of the transfer
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    state.PauseTiming();
    if (Vorn::GetzPak().GetState(kName) != 1) state.SkipWithError("the patch was not merged");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.archiveSize));
}

void BM_CurlAndUnzip(benchmark::State& state) {
  World& w = world();
  const std::string file = (w.host / "ref.zip").string();
  const std::string cmd =
      "curl -s -f -o '" + file + "' '" + w.url + "' && unzip -p '" + file + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl or unzip failed");
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.archiveSize));
}

void BM_PackageZipReadMember(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    Vorn::Zip zip(w.win + u"\\src.ezp");
    Vorn::ByteBuffer bytes;
    if (!zip.load() || !zip.ReadMember(u"big.bin", bytes)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_MinizipStreamMember(benchmark::State& state) {
  World& w = world();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    unzFile z = unzOpen64(w.archivePath.c_str());
    size_t total = 0;
    int n = 0;
    if (!z || unzLocateFile(z, "big.bin", 2) != UNZ_OK || unzOpenCurrentFile(z) != UNZ_OK) {
      state.SkipWithError("open failed");
      break;
    }
    while ((n = unzReadCurrentFile(z, buf.data(), static_cast<unsigned>(buf.size()))) > 0) total += n;
    if (n < 0 || unzCloseCurrentFile(z) != UNZ_OK) state.SkipWithError("read failed");
    unzClose(z);
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_DownloadQueueMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CurlAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_PackageZipReadMember)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_MinizipStreamMember)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
