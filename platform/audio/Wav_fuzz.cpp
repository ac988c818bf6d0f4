// Fuzz target: WAV files read from the package.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/audio/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto wav = plat::audio::parseWav(std::span<const uint8_t>(data, size));
  if (wav) {
    volatile uint8_t sum = 0;
    for (uint8_t b : wav->pcm) sum = sum + b;  // every sample lies inside the input
  }
  return 0;
}
