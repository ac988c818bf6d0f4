// Delivering 1,000,000 queued named events to one listener, beside the comparator: pushing
// and popping the same strings through a plain std::deque in the same run. The heap keeps
// the memory it has mapped and each side runs one untimed round first, so neither pays for
// page faults that the other does not (otherwise whichever runs first pays for mapping
// ~100 MB).
// scripts/bench compares: BM_QueuedEventDelivery against BM_PlainDequeOfTheSameStrings
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <deque>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"

namespace {

constexpr int kEvents = 1000000;

// Ten event names and arguments of the lengths the game uses, posted round-robin.
struct Texts {
  std::vector<std::u16string> names, args;
  Texts() {
    const char16_t* n[] = {u"Worker Done",      u"Download Pulse", u"BtDesign Click",   u"Esc Key Down",
                           u"UnActivate",       u"Mouse Enter ",   u"ChatInput Change", u"UpdateQuit Click",
                           u"FleetList Select", u"Start Logo"};
    for (int i = 0; i < 10; ++i) {
      names.push_back(n[i]);
      args.push_back(u"argument " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
  }
};
const Texts& GetTexts() {
  static Texts t;
  return t;
}

struct Sink : Vorn::EventBase {
  size_t total = 0;
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    total += name.size() + arg.size();
    return 0;
  }
};

void BM_QueuedEventDelivery(benchmark::State& state) {
  const Texts& t = GetTexts();
  Vorn::EventManager manager;
  Sink sink;
  // One listener registered for every name posted.
  for (const auto& n : t.names) manager.Register(n, &sink);
  auto round = [&] {
    for (int i = 0; i < kEvents; ++i) manager.Post(t.names[i % 10], t.args[i % 10], false);
    manager.DispatchQueued();
  };
  round();  // warm-up
  for (auto _ : state) round();
  benchmark::DoNotOptimize(sink.total);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_QueuedEventDelivery)->Unit(benchmark::kMillisecond);

void BM_PlainDequeOfTheSameStrings(benchmark::State& state) {
  const Texts& t = GetTexts();
  struct Item {
    std::u16string name, arg;
  };
  std::deque<Item> queue;
  size_t total = 0;
  auto round = [&] {
    for (int i = 0; i < kEvents; ++i) queue.push_back(Item{t.names[i % 10], t.args[i % 10]});
    while (!queue.empty()) {
      Item it = std::move(queue.front());
      queue.pop_front();
      total += it.name.size() + it.arg.size();
    }
  };
  round();  // warm-up
  for (auto _ : state) round();
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainDequeOfTheSameStrings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
