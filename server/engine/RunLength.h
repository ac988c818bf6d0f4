// The run-length code of packed server messages. A count byte c (signed): 1..127 copies the
// next c bytes; -128..0 repeats the next byte -c times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vorn {

// Appends the unpacked bytes to out. Fails on empty input, on a run that reaches past the
// input, and when the output would grow beyond maxOutput bytes (a hostile stream cannot make
// it grow without bound). On failure out may hold a partial result.
bool UnpackRunLength(const uint8_t* data, size_t length, std::string& out,
                     size_t maxOutput = static_cast<size_t>(-1));

// Appends the packed form: runs of 3..127 equal bytes, literal runs of at most 127 bytes.
void PackRunLength(const uint8_t* data, size_t length, std::string& out);

}  // namespace Vorn
