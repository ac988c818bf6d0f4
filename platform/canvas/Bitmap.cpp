// Bitmaps, rectangles and the BMP reader and writer.
#include "platform/canvas/Bitmap.h"

#include <algorithm>
#include <bit>

#include "platform/fs/Files.h"

namespace plat::gfx {

// Rectangle arithmetic with exclusive right and bottom edges, pixel storage, and the decoding and
// encoding of BMP bytes. The reader works in a fixed order: header fields, then colour masks or
// palette, then the extent of the pixel data, and only then the decoding loop. That loop has no
// bounds checks of its own, so it depends on every earlier refusal. The writer needs no such
// checks because it sizes its buffer itself and emits a single form, 24 bits bottom-up.
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that miss each other give inverted or zero-width edges; they are all turned into
  // the default Rect.
  if (isEmpty(r)) return Rect{};
  return r;
}

Rect unite(const Rect& a, const Rect& b) {
  // Without these two tests an empty rectangle at the origin would stretch the result to include
  // the origin.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

Rect offset(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool contains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool sameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Negative sizes become 0. The pixel vector is sized from w_ and h_, so these must stay declared
// before it in the class.
Bitmap::Bitmap(int32_t width, int32_t height, uint32_t pixel)
    : w_(std::max(0, width)), h_(std::max(0, height)), px_(size_t(w_) * size_t(h_), pixel) {}

// ---- reader -------------------------------------------------------------------------

namespace {

constexpr uint32_t kCompressionRgb = 0, kCompressionBitFields = 3, kCompressionAlphaBitFields = 6;

// Little-endian read without a range check; the caller must know that at + 1 lies inside the span.
uint32_t u16At(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8);
}
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
  return u16At(b, at) | (u16At(b, at + 2) << 16);
}

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    // A zero mask keeps bits at 0, which makes of() return 0 for a channel the file does not have.
    if (!m) return;
    shift = std::countr_zero(m);
    // For the mask 0x07E0 shift is 5 and bits is 6.
    bits = std::popcount(m);
  }
  uint8_t of(uint32_t v) const {
    if (!bits) return 0;
    uint32_t x = (v & mask) >> shift;
    // A wide channel keeps its top 8 bits: a 10-bit 0x3FF becomes 0xFF.
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    // Spread a narrow channel over 8 bits (0 stays 0, all ones becomes 255).
    uint32_t max = (1u << bits) - 1;
    // Half of max is added to round to nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 =
    // 132.
    return uint8_t((x * 255 + max / 2) / max);
  }
};

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::optional<Bitmap> readBmp(std::span<const uint8_t> file, std::string* error) {
  auto refuse = [&](const char* why) {
    fail(error, why);
    return std::optional<Bitmap>();
  };
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return refuse("not a bitmap file");
  if (file.size() < 14 + 12) return refuse("bitmap file cut short in its header");
  const uint32_t dataOffset = u32At(file, 10);
  const uint32_t headerSize = u32At(file, 14);
  if (headerSize != 12 && headerSize < 40) return refuse("unknown bitmap header");
  // Subtracting from the file size, already at least 26, avoids the 32-bit wrap that adding 14 to
  // a huge headerSize could cause.
  if (headerSize > file.size() - 14) return refuse("bitmap file cut short in its header");

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bitCount = 0, compression = kCompressionRgb, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  if (headerSize == 12) {  // core header
    width = u16At(file, 18);
    // The cast keeps the sign, so a core header can also mark top-down rows with a negative
    // height.
    height = int16_t(u16At(file, 20));
    planes = u16At(file, 22);
    bitCount = u16At(file, 24);
    paletteEntrySize = 3;
  } else {
    width = int32_t(u32At(file, 18));
    height = int32_t(u32At(file, 22));
    planes = u16At(file, 26);
    bitCount = u16At(file, 28);
    compression = u32At(file, 30);
    colorsUsed = u32At(file, 46);
  }
  const bool topDown = height < 0;
  // Height is held in 64 bits, so negating even the smallest 32-bit value does not overflow.
  if (topDown) height = -height;
  if (planes != 1) return refuse("bitmap with more than one plane");
  if (width <= 0 || height <= 0) return refuse("bitmap without pixels");
  // Bounds the sizes computed below: at most 65,536 bytes a row and 2^30 bytes of pixels.
  if (width > kMaxBitmapSide || height > kMaxBitmapSide) return refuse("bitmap too large");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return refuse("unsupported bits per pixel");
  const bool fields = compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
  if (compression != kCompressionRgb && !fields) return refuse("compressed bitmaps are not supported");
  if (fields && bitCount != 16 && bitCount != 32) return refuse("bit fields need 16 or 32 bits per pixel");

  // Colour masks of 16- and 32-bit pixels: after a 40-byte header they follow it, in the
  // later headers they are part of it.
  Channel red, green, blue;
  size_t afterHeader = 14 + size_t(headerSize);
  if (fields) {
    size_t at = 14 + 40;
    if (headerSize == 40) afterHeader += 12 + (compression == kCompressionAlphaBitFields ? 4 : 0);
    // The second test matters for header sizes 41 to 51, which end before the masks do at byte 66.
    if (afterHeader > file.size() || at + 12 > file.size())
      return refuse("bitmap file cut short in its colour masks");
    red = Channel(u32At(file, at));
    green = Channel(u32At(file, at + 4));
    blue = Channel(u32At(file, at + 8));
  } else if (bitCount == 16) {
    red = Channel(0x7C00);
    green = Channel(0x03E0);
    blue = Channel(0x001F);
  } else if (bitCount == 32) {
    red = Channel(0xFF0000);
    green = Channel(0x00FF00);
    blue = Channel(0x0000FF);
  }

  std::vector<uint32_t> palette;
  if (bitCount <= 8) {
    const uint32_t full = 1u << bitCount;
    // Zero means a full palette. With 8 bits, a 40-byte header and pixels at byte 134, the count
    // then drops to (134 - 54) / 4 = 20.
    uint32_t count = colorsUsed == 0 ? full : colorsUsed;
    if (count > full) return refuse("bitmap palette larger than its bit depth allows");
    // Many files keep a shorter palette than their depth allows; where the pixels begin
    // tells how many entries there are.
    if (dataOffset > afterHeader)
      count = std::min<uint64_t>(count, (dataOffset - afterHeader) / paletteEntrySize);
    if (afterHeader + size_t(count) * paletteEntrySize > file.size())
      return refuse("bitmap file cut short in its palette");
    // Sized for the whole depth, not for count, so any index found in the pixels is valid; entries
    // the file lacks are black.
    palette.resize(full, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = afterHeader + size_t(i) * paletteEntrySize;
      palette[i] = (uint32_t(file[at + 2]) << 16) | (uint32_t(file[at + 1]) << 8) | file[at];
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
  const uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
  // Must come before the next test, whose unsigned subtraction would otherwise wrap to a huge
  // size.
  if (dataOffset > file.size()) return refuse("bitmap file cut short before its pixels");
  // The last row needs only its pixels, not its padding.
  const uint64_t lastRow = (uint64_t(width) * bitCount + 7) / 8;
  if (uint64_t(file.size()) - dataOffset < stride * uint64_t(height - 1) + lastRow)
    return refuse("bitmap file cut short in its pixels");

  Bitmap out{int32_t(width), int32_t(height)};
  for (int32_t y = 0; y < out.height(); ++y) {
    // In a bottom-up file the top row of the picture is the last one stored.
    const size_t src = size_t(dataOffset + stride * uint64_t(topDown ? y : out.height() - 1 - y));
    uint32_t* dst = out.row(y);
    for (int32_t x = 0; x < out.width(); ++x) {
      switch (bitCount) {
        case 1:
          // The leftmost pixel is the highest bit: x = 9 reads bit 6 of the second byte.
          dst[x] = palette[(file[src + size_t(x) / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          // The high half of the byte comes first, so 0x12 gives index 1, then 2.
          dst[x] = palette[(file[src + size_t(x) / 2] >> (x % 2 ? 0 : 4)) & 0xF];
          break;
        case 8:
          dst[x] = palette[file[src + size_t(x)]];
          break;
        case 24: {
          const size_t at = src + size_t(x) * 3;
          dst[x] = (uint32_t(file[at + 2]) << 16) | (uint32_t(file[at + 1]) << 8) | file[at];
          break;
        }
        case 16:
        case 32: {
          const uint32_t v =
              bitCount == 16 ? u16At(file, src + size_t(x) * 2) : u32At(file, src + size_t(x) * 4);
          dst[x] = (uint32_t(red.of(v)) << 16) | (uint32_t(green.of(v)) << 8) | blue.of(v);
          break;
        }
      }
    }
  }
  return out;
}

std::optional<Bitmap> readBmpFile(std::u16string_view path, std::string* error) {
  auto bytes = files::readAll(path);
  if (!bytes) {
    fail(error, "bitmap file cannot be read");
    return std::nullopt;
  }
  return readBmp(*bytes, error);
}

// ---- writer -------------------------------------------------------------------------

std::vector<uint8_t> writeBmp(const Bitmap& bitmap) {
  const uint32_t w = uint32_t(bitmap.width()), h = uint32_t(bitmap.height());
  const uint32_t stride = ((w * 24 + 31) / 32) * 4;
  const uint32_t dataSize = stride * h;
  // The zero fill also supplies the fields not written below, such as compression and colours
  // used, and the row padding.
  std::vector<uint8_t> out(54 + size_t(dataSize), 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  // A positive height declares bottom-up rows, which the row loop below must match.
  put32(22, h);
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  put32(38, 3780);  // 96 dots per inch
  put32(42, 3780);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* dst = out.data() + 54 + size_t(h - 1 - y) * stride;
    const uint32_t* src = bitmap.row(int32_t(y));
    for (uint32_t x = 0; x < w; ++x) {
      dst[x * 3] = uint8_t(src[x]);
      dst[x * 3 + 1] = uint8_t(src[x] >> 8);
      dst[x * 3 + 2] = uint8_t(src[x] >> 16);
    }
  }
  return out;
}

}  // namespace plat::gfx
