// Benchmark of the update downloader. At start it writes a patch archive of about 100 MiB
// (one incompressible package file) and serves it from the loopback HTTP fixture.
// Measured, in the same run:
//   BM_DownloadQueueMerge   DownloadQueue::Add in package mode until the request is done:
//                           transfer to the ".sc" file, archive check, merge into a fresh
//                           package (a new .dat/.idx pair each iteration);
//   BM_CurlFileAndMinizip   the comparator: libcurl's easy interface writing the same URL to
//                           a file, then minizip streaming the member into a file of its own,
//                           as a program that downloads and unpacks would.
// scripts/bench compares: BM_DownloadQueueMerge against BM_CurlFileAndMinizip
#include <benchmark/benchmark.h>
#include <curl/curl.h>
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

#include "bench/BenchFolder.h"
#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "platform/core/Utf.h"
#include "tools/httpfixture/HttpFixture.h"
#include "tools/mkdata/MkData.h"

namespace {

constexpr size_t kContentSize = 100u << 20;
const std::string kName = "\\Patch\\big.bin";

struct World : bench::ProgramFolder {
  cvn::httpfixture::HttpFixture server;
  std::string url;
  size_t archiveSize = 0;

  World() : ProgramFolder("cvnbench-dl") {
    const Vorn::ByteBuffer content = bench::Incompressible(kContentSize);
    const std::string archive = (host / "src.ezp").string();
    if (!mkdata::WritePatchArchive(archive, kName, content)) std::abort();
    std::ifstream in(archive, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto body = std::make_shared<const std::string>(ss.str());
    archiveSize = body->size();
    std::filesystem::remove(archive);
    if (!server.start()) std::abort();
    server.setRoute("/kto2/gamefiles/Patch/big.bin", body);
    url = server.url("/kto2/gamefiles/Patch/big.bin");
  }
  ~World() { Vorn::GetzPak().Close(); }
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
  auto once = [&] {
    queue.Add(w.url, nullptr, 0, 1);
    while (queue.LastUrl() != w.url) {
      Vorn::GetEventManager().DispatchQueued();  // the pulses of the transfer
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  auto prepare = [&] {
    w.FreshPackage();
    queue.ClearLastUrl();
  };
  prepare();
  once();  // warm-up: the page cache, the heap, the first connection
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    once();
    state.PauseTiming();
    if (Vorn::GetzPak().GetState(kName) != 1) state.SkipWithError("the patch was not merged");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.archiveSize));
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// The comparator: the archive fetched into a file with libcurl, then its member streamed out
// of it with minizip into a file of its own.
bool CurlFileAndMinizip(const World& w) {
  const std::string archive = (w.host / "ref.zip").string();
  const std::string member = (w.host / "ref.bin").string();
  std::FILE* out = std::fopen(archive.c_str(), "wb");
  if (!out) return false;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, w.url.c_str());
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  bool ok = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_cleanup(curl);
  ok = std::fclose(out) == 0 && ok;
  if (!ok) return false;

  unzFile z = unzOpen64(archive.c_str());
  if (!z) return false;
  ok = unzLocateFile(z, "big.bin", 2) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK;
  std::FILE* file = ok ? std::fopen(member.c_str(), "wb") : nullptr;
  std::vector<char> buf(1 << 20);
  int n = 0;
  while (file && (n = unzReadCurrentFile(z, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
    ok = std::fwrite(buf.data(), 1, static_cast<size_t>(n), file) == static_cast<size_t>(n) && ok;
  ok = file && n == 0 && unzCloseCurrentFile(z) == UNZ_OK && ok;
  if (file) ok = std::fclose(file) == 0 && ok;
  unzClose(z);
  std::filesystem::remove(archive);
  std::filesystem::remove(member);
  return ok;
}

void BM_CurlFileAndMinizip(benchmark::State& state) {
  World& w = world();
  CurlFileAndMinizip(w);  // warm-up, as on the other side
  for (auto _ : state)
    if (!CurlFileAndMinizip(w)) state.SkipWithError("download or unpacking failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.archiveSize));
}

BENCHMARK(BM_DownloadQueueMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CurlFileAndMinizip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
