// Tests of the BMP reader and writer: every bit depth and row order it knows, and a
// clear refusal of files that are cut short, of another format or of a form it does not
// decode.
#include "platform/canvas/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plat::gfx {
namespace {

// Checks the reader against BMP files assembled byte by byte from a layout description, so that
// decoding is tested apart from the writer; one round trip then ties the two together. Each
// accepted layout is compared with its full list of pixels, top row first. The refusal cases start
// from one good file, damage it in one respect and look for the matching part of the message. The
// last test covers the rectangle and colour helpers.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Describes a file for build(), which checks nothing, so impossible values reach the reader
// unchanged. The defaults give a 2 by 2 picture of 24 bits; only rows must be supplied.
struct BmpLayout {
  int32_t w = 2, h = 2;
  uint16_t bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;
  bool topDown = false;
  bool core = false;
  uint32_t colorsUsed = 0;
  std::vector<std::vector<uint8_t>> rows;  // top row first, unpadded
};

std::vector<uint8_t> build(const BmpLayout& s) {
  const uint32_t stride = ((uint32_t(s.w) * s.bpp + 31) / 32) * 4;
  std::vector<uint8_t> header, pal, data;
  if (s.core) {
    put32(header, 12);
    put16(header, uint32_t(s.w));
    put16(header, uint32_t(s.h));
    put16(header, 1);
    put16(header, s.bpp);
  } else {
    put32(header, 40);
    put32(header, uint32_t(s.w));
    // A negative height is how the file says that its rows run top to bottom.
    put32(header, uint32_t(s.topDown ? -s.h : s.h));
    put16(header, 1);
    put16(header, s.bpp);
    put32(header, s.compression);
    put32(header, 0);
    put32(header, 3780);
    put32(header, 3780);
    put32(header, s.colorsUsed);
    put32(header, 0);
    // The masks count as part of header here, so the pixel offset computed below moves past them.
    for (uint32_t m : s.masks) put32(header, m);
  }
  for (uint32_t c : s.palette) {
    pal.push_back(uint8_t(c));
    pal.push_back(uint8_t(c >> 8));
    pal.push_back(uint8_t(c >> 16));
    // Palette entries take 3 bytes after a core header and 4 after the longer one.
    if (!s.core) pal.push_back(0);
  }
  for (int32_t i = 0; i < int32_t(s.rows.size()); ++i) {
    // Rows are described top first, so for a bottom-up file they are taken from the back.
    const auto& r = s.rows[s.topDown ? size_t(i) : s.rows.size() - 1 - size_t(i)];
    std::vector<uint8_t> padded(r);
    // Resizing pads the row with zeros: 9 pixels of 1 bit fill 2 bytes and grow to a stride of 4.
    // With a width of 0 it drops the bytes altogether.
    padded.resize(stride, 0);
    data.insert(data.end(), padded.begin(), padded.end());
  }
  std::vector<uint8_t> out{'B', 'M'};
  // Without palette or masks this is 14 + 40 = 54.
  const uint32_t off = uint32_t(14 + header.size() + pal.size());
  put32(out, uint32_t(off + data.size()));
  put32(out, 0);
  put32(out, off);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), pal.begin(), pal.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint32_t> pixels(const Bitmap& b) {
  return b.pixels();
}

TEST(Bitmap, WriterAndReaderRoundTrip) {
  Bitmap b(5, 3);
  // Each pixel gets its own value, (4, 2) being 0x020407, so swapped rows, columns or channels
  // would show. Width 5 also forces a padding byte in each row.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) b.set(x, y, uint32_t(x * 0x100 + y * 0x10000 + 7));
  auto read = readBmp(writeBmp(b));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width(), 5);
  EXPECT_EQ(read->height(), 3);
  EXPECT_EQ(pixels(*read), pixels(b));
}

TEST(Bitmap, DecodesEveryBitDepthAndRowOrder) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::vector<uint32_t> expected;
  };
  auto layout = [](int32_t w, int32_t h, uint16_t bpp) {
    BmpLayout s;
    s.w = w;
    s.h = h;
    s.bpp = bpp;
    return s;
  };
  BmpLayout mono = layout(9, 2, 1);
  mono.palette = {0x000000, 0xFFFFFF};
  // Nine pixels make the last one of each row come from the top bit of a second byte.
  mono.rows = {{0b10101010, 0b10000000}, {0x55, 0x00}};
  BmpLayout four = layout(3, 1, 4);
  four.palette = {0x010203, 0xC80000, 0x00C800};
  four.colorsUsed = 3;
  // Indices 1, 2 and 0; the odd width leaves the last half byte unused.
  four.rows = {{0x12, 0x00}};
  BmpLayout eight = layout(2, 2, 8);
  eight.palette = {0x0A141E, 0x28323C};
  // With no colour count in a core header, the reader finds the two entries from the pixel offset:
  // (32 - 26) / 3 = 2.
  eight.core = true;
  eight.rows = {{0, 1}, {1, 0}};
  BmpLayout rgb555 = layout(2, 1, 16);
  // Little-endian 0x7C00 and 0x001F, full red and full blue.
  rgb555.rows = {{0x00, 0x7C, 0x1F, 0x00}};
  BmpLayout rgb565 = layout(2, 1, 16);
  rgb565.compression = 3;
  rgb565.masks = {0xF800, 0x07E0, 0x001F};
  rgb565.rows = {{0x00, 0xF8, 0xE0, 0x07}};
  BmpLayout rgb24 = layout(2, 2, 24);
  // Bytes are stored blue, green, red, so 1, 2, 3 is the pixel 0x030201.
  rgb24.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  BmpLayout topDown32 = layout(2, 2, 32);
  topDown32.topDown = true;
  topDown32.rows = {{0, 0, 0xFF, 0, 0, 0xFF, 0, 0}, {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}};
  const std::vector<Case> cases = {
      {"1 bit",
       mono,
       {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF,
        0, 0xFFFFFF, 0}},
      {"4 bits", four, {0xC80000, 0x00C800, 0x010203}},
      {"8 bits, core header", eight, {0x0A141E, 0x28323C, 0x28323C, 0x0A141E}},
      {"16 bits 5-5-5", rgb555, {0xFF0000, 0x0000FF}},
      {"16 bits with masks", rgb565, {0xFF0000, 0x00FF00}},
      {"24 bits", rgb24, {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
      {"32 bits top-down", topDown32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto b = readBmp(build(c.layout), &error);
    // Stops the test here on a refusal, since the next line dereferences the result.
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(pixels(*b), c.expected);
  }
}

TEST(Bitmap, RefusesBadFilesWithTheReason) {
  BmpLayout good;
  good.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  // 70 bytes: 54 of headers and two rows of 8, each with 2 bytes of padding. Cutting 4 therefore
  // loses real pixels, while cutting 2 would still be accepted.
  const std::vector<uint8_t> file = build(good);
  auto with = [&](auto change) {
    BmpLayout s = good;
    change(s);
    return build(s);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
  std::vector<Case> cases = {
      {"empty", {}, "not a bitmap file"},
      {"another format", png, "not a bitmap file"},
      {"cut in the file header", std::vector<uint8_t>(file.begin(), file.begin() + 20),
       "cut short in its header"},
      {"cut in the info header", std::vector<uint8_t>(file.begin(), file.begin() + 40),
       "cut short in its header"},
      {"cut in the pixels", std::vector<uint8_t>(file.begin(), file.end() - 4), "cut short in its pixels"},
      {"run-length compressed", with([](BmpLayout& s) { s.compression = 1; }), "compressed"},
      {"odd depth", with([](BmpLayout& s) { s.bpp = 7; }), "bits per pixel"},
      {"no width", with([](BmpLayout& s) { s.w = 0; }), "without pixels"},
      {"too wide", with([](BmpLayout& s) { s.w = kMaxBitmapSide + 1; }), "too large"},
      {"palette larger than the depth", with([](BmpLayout& s) {
         s.bpp = 1;
         // One bit per pixel allows two entries, so a count of three is refused before the palette
         // is read.
         s.colorsUsed = 3;
         s.palette = {0, 0, 0};
       }),
       "palette larger"},
  };
  // A file cut inside its palette.
  BmpLayout paletted = good;
  paletted.bpp = 8;
  paletted.colorsUsed = 200;
  paletted.palette.assign(200, 0x123456);
  paletted.rows = {{0, 1}, {2, 3}};
  std::vector<uint8_t> cutPalette = build(paletted);
  // Keeps 100 of the 800 palette bytes. The stored offset still points past all 200 entries, so
  // the reader expects every one, and it reports the palette before it looks at the pixels.
  cutPalette.resize(14 + 40 + 100);
  cases.push_back({"palette cut short", cutPalette, "cut short in its palette"});
  // A pixel offset beyond the end of the file.
  std::vector<uint8_t> farOffset = file;
  // The low two bytes of the pixel offset: 54 becomes 65,535, far beyond the 70 bytes present.
  farOffset[10] = 0xFF;
  farOffset[11] = 0xFF;
  cases.push_back({"pixels beyond the end", farOffset, "cut short before its pixels"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(readBmp(c.bytes, &error));
    // Only part of the message is matched, so its wording around that part may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(Bitmap, RectangleHelpers) {
  EXPECT_TRUE(sameRect(intersect(Rect{0, 0, 10, 10}, Rect{5, 5, 20, 20}), Rect{5, 5, 10, 10}));
  // Touching edges share no pixel, because right is exclusive.
  EXPECT_TRUE(isEmpty(intersect(Rect{0, 0, 5, 5}, Rect{5, 0, 10, 5})));
  EXPECT_TRUE(sameRect(unite(Rect{}, Rect{1, 2, 3, 4}), Rect{1, 2, 3, 4}));
  EXPECT_TRUE(sameRect(unite(Rect{0, 0, 1, 1}, Rect{4, 4, 5, 6}), Rect{0, 0, 5, 6}));
  EXPECT_EQ(rgb(1, 2, 3), 0x030201u);
  EXPECT_EQ(toPixel(rgb(1, 2, 3)), 0x010203u);
  EXPECT_EQ(fromPixel(0x010203u), rgb(1, 2, 3));
}

}  // namespace
}  // namespace plat::gfx
