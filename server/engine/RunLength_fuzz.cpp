// Fuzz target: the run-length unpacker on outside bytes, within an output bound, and the
// packer's output read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/engine/RunLength.h"

using namespace Vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  bool ok = UnpackRunLength(data, size, out, 1 << 16);
  if (out.size() > (1 << 16)) __builtin_trap();
  if (ok && !out.empty()) {
    std::string packed, back;
    PackRunLength(reinterpret_cast<const uint8_t*>(out.data()), out.size(), packed);
    if (!UnpackRunLength(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), back) || back != out)
      __builtin_trap();
  }
  return 0;
}
