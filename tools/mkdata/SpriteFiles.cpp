// DDS, ".stx" and ".spt" writers.
#include "tools/mkdata/SpriteFiles.h"

#include <cstring>

namespace mkdata {

namespace {
// Builds the texture files in memory as byte vectors, each format wrapped around the one before.
// MakeDds lays out a 128-byte header and the pixels, MakeStx overwrites the start of that file,
// and MakeSpt cuts a picture into tiles and appends each one as a complete MakeStx file. Numbers
// go through Put32 in the host's byte order; it does not grow the vector, so the room must exist
// before it is called.
void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t v) {
  std::memcpy(out.data() + offset, &v, 4);
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  Put32(out, at, v);
}
}  // namespace

std::vector<uint8_t> MakeDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> f(128, 0);
  std::memcpy(f.data(), "DDS ", 4);
  Put32(f, 4, 124);     // header size
  Put32(f, 8, 0x1007);  // caps, height, width, pixel format
  Put32(f, 12, height);
  Put32(f, 16, width);
  Put32(f, 20, width * 4);  // pitch
  Put32(f, 28, 1);          // levels
  Put32(f, 76, 32);         // pixel format size
  Put32(f, 80, 0x41);       // RGB with alpha
  Put32(f, 88, 32);
  Put32(f, 92, 0x00FF0000u);
  Put32(f, 96, 0x0000FF00u);
  Put32(f, 100, 0x000000FFu);
  Put32(f, 104, 0xFF000000u);
  Put32(f, 108, 0x1000);  // texture
  const size_t at = f.size();
  f.resize(at + size_t(width) * height * 4);
  // A short argb leaves the missing pixels at zero, which is transparent; surplus pixels are
  // ignored.
  for (size_t i = 0; i < size_t(width) * height && i < argb.size(); ++i) Put32(f, at + i * 4, argb[i]);
  return f;
}

std::vector<uint8_t> MakeStx(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> f = MakeDds(width, height, argb);
  std::memcpy(f.data(), "STX\x01", 4);
  f[4] = 0;
  return f;
}

std::vector<uint8_t> MakeSpt(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                             uint32_t tileWidth, uint32_t tileHeight) {
  // Rounds up so that a partial tile counts: a width of 100 in tiles of 64 gives (100 + 63) / 64 =
  // 2 columns. A zero tile size gives no tiles, and the sheet is then just its header.
  const uint32_t columns = tileWidth ? (width + tileWidth - 1) / tileWidth : 0;
  const uint32_t rows = tileHeight ? (height + tileHeight - 1) / tileHeight : 0;
  std::vector<uint8_t> f(28, 0);
  std::memcpy(f.data(), "SPT", 4);
  Put32(f, 4, tileHeight);
  Put32(f, 8, tileWidth);
  Put32(f, 12, columns);
  Put32(f, 16, rows);
  Put32(f, 20, width);
  Put32(f, 24, height);
  std::vector<uint32_t> tile(size_t(tileWidth) * tileHeight);
  for (uint32_t c = 0; c < columns; ++c)
    for (uint32_t r = 0; r < rows; ++r) {
      // The buffer is reused, so without this a partial tile would keep pixels of the tile before
      // it.
      std::fill(tile.begin(), tile.end(), 0u);
      for (uint32_t y = 0; y < tileHeight && r * tileHeight + y < height; ++y)
        for (uint32_t x = 0; x < tileWidth && c * tileWidth + x < width; ++x) {
          const size_t src = size_t(r * tileHeight + y) * width + (c * tileWidth + x);
          if (src < argb.size()) tile[size_t(y) * tileWidth + x] = argb[src];
        }
      const std::vector<uint8_t> stx = MakeStx(tileWidth, tileHeight, tile);
      // Each tile is preceded by its length in bytes: 128 + 64 * 64 * 4 = 16512 for a 64 x 64
      // tile.
      Append32(f, uint32_t(stx.size()));
      f.insert(f.end(), stx.begin(), stx.end());
    }
  return f;
}

}  // namespace mkdata
