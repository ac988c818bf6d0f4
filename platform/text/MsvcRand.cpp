// The process-wide rand()/srand() pair.
#include "platform/text/MsvcRand.h"

namespace plat {
namespace {
// Holds one generator state for all threads; rand retries its compare-exchange until its step
// applies to the current state, and srand replaces the state.
std::atomic<uint32_t> gState{1};
}

int rand() {
  uint32_t s = gState.load(std::memory_order_relaxed);
  uint32_t n;
  do {
    n = s * 214013u + 2531011u;
  } while (!gState.compare_exchange_weak(s, n, std::memory_order_relaxed));
  return static_cast<int>((n >> 16) & 0x7FFF);
}

void srand(uint32_t seed) {
  gState.store(seed, std::memory_order_relaxed);
}

}  // namespace plat
