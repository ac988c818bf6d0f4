// RIFF/WAVE reader.
#include <cstring>

#include "platform/audio/Audio.h"

namespace plat::audio {
namespace {

// Walks the chunks of a RIFF/WAVE file in memory, checks the format chunk and returns a view of
// the samples in the data chunk. Numbers are put together byte by byte, so neither alignment nor
// the machine's byte order matters. The result points into the caller's bytes, which must outlive
// it.
uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

std::optional<WavInfo> parseWav(std::span<const uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavInfo info;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + pos;
    const uint32_t size = le32(chunk + 4);
    const size_t body = pos + 8;
    // Subtracting from the space left, instead of adding to the position, cannot overflow for a
    // huge size.
    if (size > b.size() - body) return std::nullopt;  // chunk runs past the end
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      const uint8_t* f = b.data() + body;
      const uint16_t tag = le16(f), channels = le16(f + 2), bits = le16(f + 14);
      const uint32_t hz = le32(f + 4);
      if (tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || hz == 0 || hz > 192000)
        return std::nullopt;
      info.channels = channels;
      info.hz = static_cast<int>(hz);
      info.bits = bits;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come first, because the frame size is needed to trim the data.
      if (!haveFormat) return std::nullopt;
      const size_t frame = static_cast<size_t>(info.channels) * (info.bits / 8);
      // Drops a partial last frame: 401 bytes of 16-bit stereo give 400.
      info.pcm = b.subspan(body, size - size % frame);
      return info;
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace plat::audio
