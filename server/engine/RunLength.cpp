// The run-length code: the unpacker of the receiving side and the packer of the sending side.
#include "server/engine/RunLength.h"

#include <algorithm>

namespace Vorn {

// Converts between plain bytes and count-prefixed runs, with both directions appending to the
// caller's string. The unpacker checks the input left and then the output room before each append,
// so a failure leaves only whole earlier runs behind. The packer remembers where unsent literals
// start and flushes them before each repeat and once at the end.
bool UnpackRunLength(const uint8_t* data, size_t length, std::string& out, size_t maxOutput) {
  if (length == 0) return false;
  // The cap counts only new bytes. Taking the minimum first keeps the sum from wrapping when
  // maxOutput is the largest size_t.
  size_t limit = out.size() + std::min(maxOutput, out.max_size() - out.size());
  out.reserve(out.size() + std::min(length * 3, limit - out.size()));
  size_t i = 0;
  while (i < length) {
    int8_t c = static_cast<int8_t>(data[i]);
    if (c >= 1) {
      size_t n = static_cast<size_t>(c);
      if (length - i - 1 < n) return false;
      if (limit - out.size() < n) return false;
      out.append(reinterpret_cast<const char*>(data + i + 1), n);
      i += n + 1;
    } else {
      if (length - i - 1 < 1) return false;
      // Negated as int because 128, the count for 0x80, does not fit in int8_t.
      size_t n = static_cast<size_t>(-static_cast<int>(c));
      if (limit - out.size() < n) return false;
      out.append(n, static_cast<char>(data[i + 1]));
      i += 2;
    }
  }
  return true;
}

namespace {
void EmitLiterals(const uint8_t* data, size_t length, std::string& out) {
  while (length) {
    size_t n = std::min<size_t>(length, 127);
    out.push_back(static_cast<char>(n));
    out.append(reinterpret_cast<const char*>(data), n);
    data += n;
    length -= n;
  }
}
}  // namespace

void PackRunLength(const uint8_t* data, size_t length, std::string& out) {
  size_t pending = 0;  // start of the literals not yet emitted
  size_t i = 0;
  while (i < length) {
    size_t run = 1;
    while (i + run < length && run < 127 && data[i + run] == data[i]) ++run;
    // A repeat costs two bytes, so a pair would save nothing.
    if (run >= 3) {
      EmitLiterals(data + pending, i - pending, out);
      out.push_back(static_cast<char>(-static_cast<int>(run)));
      out.push_back(static_cast<char>(data[i]));
      i += run;
      pending = i;
    } else {
      ++i;
    }
  }
  EmitLiterals(data + pending, length - pending, out);
}

}  // namespace Vorn
