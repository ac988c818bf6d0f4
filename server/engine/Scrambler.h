// The scrambling operation of the game connection: each byte that is neither zero nor the
// key byte at its position is XORed with that key byte. It is its own inverse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vorn {

// Scrambles (or unscrambles) the range in place, starting at key position 0.
void ScrambleRange(const uint8_t (&key)[8], uint8_t* data, size_t length);

}  // namespace Vorn
