// The pseudo-random generator of the Microsoft C runtime: state = state * 214013 + 2531011,
// value = (state >> 16) & 0x7FFF, so values run 0..32767 (kRandMax). Seed 1 (the state a
// program starts with) gives 41, 18467, 6334, 26500, ...
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

constexpr int kRandMax = 32767;

class MsvcRand {
 public:
  explicit MsvcRand(uint32_t seed = 1) : state_(seed) {}
  void seed(uint32_t s) { state_ = s; }
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

// The process-wide generator behind rand()/srand() (thread-safe; starts with seed 1).
int rand();
void srand(uint32_t seed);

}  // namespace plat
