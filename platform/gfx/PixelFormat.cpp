// Pixel format sizes and row conversions, including the block-compressed formats.
#include "platform/gfx/PixelFormat.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace plat::gfx {
namespace {

// Widens a 5-bit value by repeating its top bits below: 31 becomes 248 | 7 = 255 and 17 becomes
// 136 | 4 = 140. The input must not exceed 31.
inline uint32_t x5(uint32_t v) {
  return (v << 3) | (v >> 2);
}
// The 6-bit counterpart: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
inline uint32_t x6(uint32_t v) {
  return (v << 2) | (v >> 4);
}
// Multiplying by 0x11 writes the 4 bits twice: 0xA becomes 0xAA.
inline uint32_t x4(uint32_t v) {
  return v * 0x11;
}
// Nothing is masked here, so a component above 255 would spill into its neighbour.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Stored values are low byte first. Reading byte by byte also works at odd addresses.
inline uint16_t rd16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline void wr16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

uint32_t from565(uint32_t c) {
  return argb(255, x5(c >> 11 & 31), x6(c >> 5 & 63), x5(c & 31));
}

// Colours of a DXT colour block; fourColour forces the 4-colour mode (DXT3/5).
void dxtPalette(const uint8_t* blk, bool fourColour, uint32_t pal[4]) {
  // The mode is chosen by comparing the raw 16-bit values, not the expanded colours, so the order
  // in which the two end points are stored carries meaning.
  uint32_t c0 = rd16(blk), c1 = rd16(blk + 2);
  uint32_t a = from565(c0), b = from565(c1);
  auto ch = [](uint32_t v, int s) { return int(v >> s & 255); };
  pal[0] = a;
  pal[1] = b;
  if (fourColour || c0 > c1) {
    // The +1 rounds the thirds to nearest: for red and blue end points, (2 * 255 + 0 + 1) / 3 =
    // 170 and (0 + 255 + 1) / 3 = 85.
    uint32_t p2 = 0xFF000000u, p3 = 0xFF000000u;
    for (int s = 0; s <= 16; s += 8) {
      p2 |= uint32_t((2 * ch(a, s) + ch(b, s) + 1) / 3) << s;
      p3 |= uint32_t((ch(a, s) + 2 * ch(b, s) + 1) / 3) << s;
    }
    pal[2] = p2;
    pal[3] = p3;
  } else {
    uint32_t p2 = 0xFF000000u;
    for (int s = 0; s <= 16; s += 8) p2 |= uint32_t((ch(a, s) + ch(b, s)) / 2) << s;
    pal[2] = p2;
    pal[3] = 0;  // transparent black
  }
}

// A DXT1 block is 8 bytes of colour. The other two formats put 8 bytes of alpha in front, so their
// colour half starts at byte 8 and their palette is forced to four colours.
void decodeBlock(Fmt f, const uint8_t* blk, uint32_t out[16]) {
  uint32_t pal[4];
  const uint8_t* colour = f == Fmt::Dxt1 ? blk : blk + 8;
  dxtPalette(colour, f != Fmt::Dxt1, pal);
  uint32_t idx =
      uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 | uint32_t(colour[7]) << 24;
  // Two bits per texel, texel 0 in the lowest bits, row by row.
  for (int i = 0; i < 16; ++i) out[i] = pal[idx >> (2 * i) & 3];
  if (f == Fmt::Dxt3) {
    for (int i = 0; i < 16; ++i) {
      // Two texels share a byte, the even one in the low half.
      uint32_t a = blk[i / 2] >> ((i & 1) * 4) & 15;
      out[i] = (out[i] & 0xFFFFFF) | x4(a) << 24;
    }
  } else if (f == Fmt::Dxt5) {
    uint32_t a0 = blk[0], a1 = blk[1], ap[8] = {a0, a1};
    // The order of the end points selects the ramp: a0 > a1 gives six steps in between (255 and 0
    // give 219 first), otherwise four steps plus fixed 0 and 255.
    if (a0 > a1) {
      for (int i = 1; i < 7; ++i) ap[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
      for (int i = 1; i < 5; ++i) ap[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
      ap[6] = 0;
      ap[7] = 255;
    }
    // The 3-bit indices cross byte boundaries, so all 48 bits are gathered first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(blk[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | ap[bits >> (3 * i) & 7] << 24;
  }
}

// Compresses 16 ARGB texels, row by row, into one block of 8 bytes for DXT1 or 16 for the others.
// The channels are reordered first because the compressor takes R, G, B, A bytes.
void encodeBlock(Fmt f, const uint32_t in[16], uint8_t* blk) {
  uint8_t rgba[64];
  bool anyTransparent = false;
  for (int i = 0; i < 16; ++i) {
    rgba[i * 4 + 0] = uint8_t(in[i] >> 16);
    rgba[i * 4 + 1] = uint8_t(in[i] >> 8);
    rgba[i * 4 + 2] = uint8_t(in[i]);
    rgba[i * 4 + 3] = uint8_t(in[i] >> 24);
    if ((in[i] >> 24) < 128) anyTransparent = true;
  }
  if (f == Fmt::Dxt5) {
    stb_compress_dxt_block(blk, rgba, 1, STB_DXT_NORMAL);
  } else if (f == Fmt::Dxt3) {
    // DXT3 alpha keeps the top 4 bits of each texel, and the compressor then fills the colour half
    // behind it.
    for (int i = 0; i < 8; ++i) blk[i] = uint8_t((in[2 * i] >> 28) | (in[2 * i + 1] >> 28) << 4);
    stb_compress_dxt_block(blk + 8, rgba, 0, STB_DXT_NORMAL);
  } else {
    stb_compress_dxt_block(blk, rgba, 0, STB_DXT_NORMAL);
    if (anyTransparent) {
      // One-bit alpha: 3-colour mode (c0 <= c1) with index 3 for transparent texels.
      uint16_t c0 = rd16(blk), c1 = rd16(blk + 2);
      // Swapping the end points selects three-colour mode. The indices already written no longer
      // fit the new order, so they are all chosen again below.
      if (c0 > c1) {
        wr16(blk, c1);
        wr16(blk + 2, c0);
      }
      uint32_t pal[4];
      dxtPalette(blk, false, pal);
      uint32_t idx = 0;
      for (int i = 0; i < 16; ++i) {
        uint32_t best = 3;
        if ((in[i] >> 24) >= 128) {
          int bestErr = 1 << 30;
          // Index 3 is left out because it means transparent here. The start value 1 << 30 is
          // above the largest possible error, 3 * 255 * 255.
          for (uint32_t k = 0; k < 3; ++k) {
            int err = 0;
            for (int s = 0; s <= 16; s += 8) {
              int d = int(in[i] >> s & 255) - int(pal[k] >> s & 255);
              err += d * d;
            }
            if (err < bestErr) bestErr = err, best = k;
          }
        }
        idx |= best << (2 * i);
      }
      for (int i = 0; i < 4; ++i) blk[4 + i] = uint8_t(idx >> (8 * i));
    }
  }
}

}  // namespace

bool isCompressed(Fmt f) {
  return f == Fmt::Dxt1 || f == Fmt::Dxt3 || f == Fmt::Dxt5;
}

uint32_t bytesPerPixel(Fmt f) {
  switch (f) {
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8:
      return 4;
    case Fmt::R8G8B8:
      return 3;
    case Fmt::R5G6B5:
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5:
    case Fmt::A4R4G4B4:
    case Fmt::A8L8:
    case Fmt::D16:
      return 2;
    case Fmt::L8:
      return 1;
    default:
      return 0;
  }
}

bool isSurfaceFormat(Fmt f) {
  switch (f) {
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8:
    case Fmt::R5G6B5:
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5:
    case Fmt::A4R4G4B4:
    case Fmt::Dxt1:
    case Fmt::Dxt3:
    case Fmt::Dxt5:
      return true;
    default:
      return false;
  }
}

// DXT1 counts as well, since its three-colour mode has a transparent entry.
bool hasAlpha(Fmt f) {
  return f == Fmt::A8R8G8B8 || f == Fmt::A1R5G5B5 || f == Fmt::A4R4G4B4 || f == Fmt::A8L8 || isCompressed(f);
}

// Partial blocks count in full: a DXT1 row 5 pixels wide needs 2 blocks, 16 bytes.
uint32_t rowPitch(Fmt f, uint32_t width) {
  if (isCompressed(f)) return ((width + 3) / 4) * (f == Fmt::Dxt1 ? 8 : 16);
  return width * bytesPerPixel(f);
}

uint32_t rowCount(Fmt f, uint32_t height) {
  return isCompressed(f) ? (height + 3) / 4 : height;
}

// Widened before multiplying so that a large level does not overflow 32 bits. The row pitch itself
// must still fit in 32.
size_t levelBytes(Fmt f, uint32_t width, uint32_t height) {
  return size_t(rowPitch(f, width)) * rowCount(f, height);
}

void decodeRow(Fmt f, const uint8_t* s, uint32_t* d, uint32_t n) {
  switch (f) {
    case Fmt::A8R8G8B8:
      // A straight copy, since in little-endian memory the stored order B, G, R, A is already a
      // 32-bit ARGB value.
      std::memcpy(d, s, size_t(n) * 4);
      break;
    case Fmt::X8R8G8B8:
      for (uint32_t i = 0; i < n; ++i, s += 4) d[i] = (uint32_t(s[0]) | s[1] << 8 | s[2] << 16) | 0xFF000000u;
      break;
    case Fmt::R8G8B8:
      for (uint32_t i = 0; i < n; ++i, s += 3) d[i] = argb(255, s[2], s[1], s[0]);
      break;
    case Fmt::R5G6B5:
      for (uint32_t i = 0; i < n; ++i, s += 2) d[i] = from565(rd16(s));
      break;
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5:
      for (uint32_t i = 0; i < n; ++i, s += 2) {
        uint32_t c = rd16(s);
        uint32_t a = f == Fmt::X1R5G5B5 || (c & 0x8000) ? 255 : 0;
        d[i] = argb(a, x5(c >> 10 & 31), x5(c >> 5 & 31), x5(c & 31));
      }
      break;
    case Fmt::A4R4G4B4:
      for (uint32_t i = 0; i < n; ++i, s += 2) {
        uint32_t c = rd16(s);
        d[i] = argb(x4(c >> 12), x4(c >> 8 & 15), x4(c >> 4 & 15), x4(c & 15));
      }
      break;
    case Fmt::L8:
      for (uint32_t i = 0; i < n; ++i) d[i] = argb(255, s[i], s[i], s[i]);
      break;
    case Fmt::A8L8:
      for (uint32_t i = 0; i < n; ++i, s += 2) d[i] = argb(s[1], s[0], s[0], s[0]);
      break;
    // Depth, block and unknown formats yield transparent black.
    default:
      std::memset(d, 0, size_t(n) * 4);
      break;
  }
}

void encodeRow(Fmt f, const uint32_t* s, uint8_t* d, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = s[i], a = c >> 24, r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    switch (f) {
      case Fmt::A8R8G8B8:
        std::memcpy(d + 4 * i, &c, 4);
        break;
      case Fmt::X8R8G8B8: {
        uint32_t v = c | 0xFF000000u;
        std::memcpy(d + 4 * i, &v, 4);
        break;
      }
      case Fmt::R8G8B8:
        d[3 * i] = uint8_t(b), d[3 * i + 1] = uint8_t(g), d[3 * i + 2] = uint8_t(r);
        break;
      case Fmt::R5G6B5:
        wr16(d + 2 * i, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        break;
      case Fmt::X1R5G5B5:
        wr16(d + 2 * i, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        break;
      case Fmt::A1R5G5B5:
        wr16(d + 2 * i, (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        break;
      case Fmt::A4R4G4B4:
        wr16(d + 2 * i, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        break;
      case Fmt::L8:
        // The weights add up to 256, so white stays 255 after the shift.
        d[i] = uint8_t((r * 77 + g * 150 + b * 29) >> 8);
        break;
      case Fmt::A8L8:
        d[2 * i] = uint8_t((r * 77 + g * 150 + b * 29) >> 8), d[2 * i + 1] = uint8_t(a);
        break;
      default:
        break;
    }
  }
}

// For block formats pitch is the distance between rows of blocks, not rows of pixels. Texels of
// edge blocks that fall outside w or h are dropped.
void decodeLevel(Fmt f, const uint8_t* src, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* dst) {
  if (!isCompressed(f)) {
    for (uint32_t y = 0; y < h; ++y) decodeRow(f, src + size_t(y) * pitch, dst + size_t(y) * w, w);
    return;
  }
  uint32_t blockBytes = f == Fmt::Dxt1 ? 8 : 16, texels[16];
  for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
      decodeBlock(f, src + size_t(by) * pitch + bx * blockBytes, texels);
      for (uint32_t j = 0; j < 4 && by * 4 + j < h; ++j)
        for (uint32_t i = 0; i < 4 && bx * 4 + i < w; ++i)
          dst[size_t(by * 4 + j) * w + bx * 4 + i] = texels[j * 4 + i];
    }
  }
}

void encodeLevel(Fmt f, const uint32_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t pitch) {
  if (!isCompressed(f)) {
    for (uint32_t y = 0; y < h; ++y) encodeRow(f, src + size_t(y) * w, dst + size_t(y) * pitch, w);
    return;
  }
  uint32_t blockBytes = f == Fmt::Dxt1 ? 8 : 16, texels[16];
  for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
      // Texels past the edge repeat the last row and column of the level.
      for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i) {
          // At width 5 the second block takes column 4 four times, so padding adds no foreign
          // colours to the block.
          uint32_t x = std::min(bx * 4 + i, w - 1), y = std::min(by * 4 + j, h - 1);
          texels[j * 4 + i] = src[size_t(y) * w + x];
        }
      encodeBlock(f, texels, dst + size_t(by) * pitch + bx * blockBytes);
    }
  }
}

// Meant for uncompressed formats: encodeRow writes nothing for the others, and the result is then
// 0.
uint32_t quantise(Fmt f, uint32_t c) {
  uint8_t buf[4] = {};
  uint32_t out = 0;
  encodeRow(f, &c, buf, 1);
  decodeRow(f, buf, &out, 1);
  return out;
}

}  // namespace plat::gfx
