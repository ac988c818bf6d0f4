// Device-independent bitmaps for the drawn dialogs: colour values in the form the
// programs pass them (0x00BBGGRR), a 32-bit picture (0x00RRGGBB per pixel, rows top to
// bottom), and the reader and writer of BMP files.
//
// The reader is strict: a file that is not a bitmap, is cut short, or uses a form the
// reader does not know (compressed data, odd bit depths) is refused with a message that
// says which, never decoded into a partly black picture. It knows 1, 4 and 8 bits per
// pixel with a palette, 16 bits (5-5-5 or bit fields), 24 bits and 32 bits (plain or bit
// fields), bottom-up and top-down rows, and the core, info and later header sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat::gfx {

// A colour as the programs write it: red in the low byte, then green, then blue.
using Colour = uint32_t;
constexpr Colour rgb(uint8_t r, uint8_t g, uint8_t b) {
  return Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
}
constexpr uint8_t redOf(Colour c) {
  return uint8_t(c & 0xFF);
}
constexpr uint8_t greenOf(Colour c) {
  return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t blueOf(Colour c) {
  return uint8_t((c >> 16) & 0xFF);
}
// Pixel value (0x00RRGGBB) of a colour, and back.
constexpr uint32_t toPixel(Colour c) {
  return (uint32_t(redOf(c)) << 16) | (uint32_t(greenOf(c)) << 8) | blueOf(c);
}
constexpr Colour fromPixel(uint32_t p) {
  return rgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Rectangle helpers (right and bottom are exclusive).
inline int32_t widthOf(const Rect& r) {
  return r.right - r.left;
}
inline int32_t heightOf(const Rect& r) {
  return r.bottom - r.top;
}
inline bool isEmpty(const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}
Rect intersect(const Rect& a, const Rect& b);
Rect unite(const Rect& a, const Rect& b);  // the bounding rectangle; empty ones are ignored
Rect offset(const Rect& r, int32_t dx, int32_t dy);
bool contains(const Rect& r, int32_t x, int32_t y);
bool sameRect(const Rect& a, const Rect& b);

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int32_t width, int32_t height, uint32_t pixel = 0);

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  bool empty() const { return w_ == 0 || h_ == 0; }
  Rect bounds() const { return Rect{0, 0, w_, h_}; }

  uint32_t* row(int32_t y) { return px_.data() + size_t(y) * size_t(w_); }
  const uint32_t* row(int32_t y) const { return px_.data() + size_t(y) * size_t(w_); }
  uint32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
  void set(int32_t x, int32_t y, uint32_t pixel) { row(y)[x] = pixel; }
  std::vector<uint32_t>& pixels() { return px_; }
  const std::vector<uint32_t>& pixels() const { return px_; }

 private:
  int32_t w_ = 0, h_ = 0;
  std::vector<uint32_t> px_;
};

// Largest side the reader accepts.
constexpr int32_t kMaxBitmapSide = 16384;

// The picture of a BMP file, or nothing with the reason in `error`.
std::optional<Bitmap> readBmp(std::span<const uint8_t> file, std::string* error = nullptr);
// The same from a file (Windows-style path of the program, mapped by the platform).
std::optional<Bitmap> readBmpFile(std::u16string_view path, std::string* error = nullptr);
// A 24-bit bottom-up BMP file of the picture.
std::vector<uint8_t> writeBmp(const Bitmap& bitmap);

}  // namespace plat::gfx
