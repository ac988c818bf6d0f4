// Network client throughput on loopback. The test game server writes the same framed bytes
// (64-byte payloads, scrambled with the default key) to two readers: the client's connection
// (reactor thread reads, frames and unscrambles, OOLogic queues, the main-thread pump
// dispatches to a receiver) and the comparator, a plain buffered socket reader on the
// benchmark thread that reads what the socket has, frames each message and unscrambles its
// payload in place. The scrambler is measured alone over a large buffer.
// scripts/bench compares: BM_ReactorToReceiver against BM_BufferedSocketReader
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "client/cvn/net/Server_Handler.h"
#include "include/common/ProtocolConstants.h"
#include "server/engine/Scrambler.h"
#include "tools/testserver/TestServer.h"

namespace {

constexpr int kBatch = 100000;
constexpr size_t kPayload = 64;
constexpr uint16_t kCommand = 255;

// One batch of framed, scrambled messages.
const std::string& Batch() {
  static const std::string bytes = [] {
    std::string out;
    std::string payload(kPayload, '\0');
    for (size_t i = 0; i < kPayload; ++i) payload[i] = static_cast<char>('A' + i % 26);
    for (int i = 0; i < kBatch; ++i)
      out += cvn::testserver::FrameServerMessage(kCommand, payload, cvn::kDefaultScramblerKey);
    return out;
  }();
  return bytes;
}

class Counter : public Vorn::CmdDispatch {
 public:
  int OnCommand(uint16_t, ACE_Message_Block* block) override {
    bytes += block->length();
    ++count;
    return 0;
  }
  long count = 0;
  size_t bytes = 0;
};

void BM_ReactorToReceiver(benchmark::State& state) {
  GetPacketCipher().ClearKey();
  cvn::testserver::TestServer server;
  server.Start();
  auto reactorOwner = Vorn::MakeClientReactor();
  ACE_Reactor& reactor = *reactorOwner;
  Vorn::ReactorThread reactorThread(&reactor);
  reactorThread.Start();
  Counter counter;
  counter.RegisterCommand(kCommand);
  Vorn::Server_Handler handler(&Vorn::GetOOLogic(), &reactor);
  if (handler.Connect(ACE_INET_Addr(server.port(), server.address().c_str())) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  server.WaitForClient();
  auto batch = [&] {
    long target = counter.count + kBatch;
    std::thread writer([&] { server.SendRaw(Batch()); });
    // The pump runs once per idle pass of the main loop; between passes the main thread
    // draws, which is stood in for by a 1 ms pause.
    while (counter.count < target) {
      Vorn::GetOOLogic().ProcessQueue();
      if (counter.count < target) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
  };
  batch();  // warm-up: the heap's and the socket's first use is not measured
  for (auto _ : state) batch();
  state.SetItemsProcessed(state.iterations() * kBatch);
  handler.DisconnectQuietly();
  reactorThread.Stop();
}
BENCHMARK(BM_ReactorToReceiver)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BufferedSocketReader(benchmark::State& state) {
  cvn::testserver::TestServer server;
  server.Start();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(server.port());
  inet_pton(AF_INET, server.address().c_str(), &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  server.WaitForClient();
  std::vector<char> buffer(1 << 16);
  size_t begin = 0, end = 0;
  long count = 0;
  size_t bytes = 0;
  bool failed = false;
  auto batch = [&] {
    std::thread writer([&] { server.SendRaw(Batch()); });
    long target = count + kBatch;
    while (!failed && count < target) {
      if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
      }
      ssize_t r = ::recv(fd, buffer.data() + end, buffer.size() - end, 0);
      if (r <= 0) {
        failed = true;
        break;
      }
      end += static_cast<size_t>(r);
      while (end - begin >= sizeof(ServerMessageHeader)) {
        ServerMessageHeader h;
        std::memcpy(&h, buffer.data() + begin, sizeof h);
        if (end - begin < sizeof h + h.length) break;
        auto* payload = reinterpret_cast<uint8_t*>(buffer.data() + begin + sizeof h);
        ScrambleRange(cvn::kDefaultScramblerKey, payload, h.length);
        bytes += h.length;
        ++count;
        begin += sizeof h + h.length;
      }
    }
    writer.join();
  };
  batch();  // warm-up, as on the other side
  for (auto _ : state) batch();
  if (failed) state.SkipWithError("read failed");
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kBatch);
  ::close(fd);
}
BENCHMARK(BM_BufferedSocketReader)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Scrambler(benchmark::State& state) {
  std::vector<uint8_t> data(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  for (auto _ : state) {
    ScrambleRange(cvn::kDefaultScramblerKey, data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Scrambler)->Arg(64)->Arg(1 << 16)->Arg(1 << 22);

}  // namespace

BENCHMARK_MAIN();
