// The scrambling operation. The loop works on 64-byte blocks against a key repeated to the
// block width, written without branches so that the compiler turns it into vector code.
#include "server/engine/Scrambler.h"

#include <cstring>

namespace Vorn {

namespace {
constexpr size_t kBlock = 64;

inline uint8_t ScrambleByte(uint8_t b, uint8_t k) {
  // b ^ k when b != 0 and b != k, else b; a changed byte can become neither 0 nor k.
  uint8_t keep = static_cast<uint8_t>(-static_cast<uint8_t>((b != 0) & (b != k)));
  return static_cast<uint8_t>(b ^ (k & keep));
}
}  // namespace

void ScrambleRange(const uint8_t (&key)[8], uint8_t* data, size_t length) {
  uint8_t wide[kBlock];
  for (size_t i = 0; i < kBlock; i += 8) std::memcpy(wide + i, key, 8);
  size_t i = 0;
  for (; i + kBlock <= length; i += kBlock) {
    uint8_t* p = data + i;
    for (size_t j = 0; j < kBlock; ++j) p[j] = ScrambleByte(p[j], wide[j]);
  }
  for (; i < length; ++i) data[i] = ScrambleByte(data[i], key[i % 8]);
}

}  // namespace Vorn
