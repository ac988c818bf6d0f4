// Fuzz target: UTF-8 decoding of outside bytes and the round trip back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::u16string wide = plat::utf8ToUtf16(in);
  std::string back = plat::utf16ToUtf8(wide);
  // Decoding what we encoded must give the same wide text.
  if (plat::utf8ToUtf16(back) != wide) __builtin_trap();
  return 0;
}
