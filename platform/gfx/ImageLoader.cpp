// Picture decoding (stb for BMP/PNG/JPG/TGA, our own DDS reader), size, colour-key and
// mip rules, format conversion into textures and surfaces, and PNG writing.
#include "platform/gfx/ImageLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/gfx/PixelFormat.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// Has to stand before the stb_image include, which reads it. It is only the outer limit on a side;
// decodeStb applies the stricter kMaxPicture before it decodes pixels.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace plat::gfx {
namespace {

// Largest picture decoded: a small compressed file (a web picture) cannot make the
// loader allocate more than 64 MB per copy.
constexpr uint32_t kMaxPicture = 4096;

// One mip level, decoded to ARGB. raw is a view, not a copy, so the caller's file bytes must
// outlive it. It stays empty for stb pictures and is emptied when a colour key alters the level.
struct Level {
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> argb;
  std::span<const uint8_t> raw;  // the file's own bytes of this level (DDS)
};

// Result of decode. levels[0] is the full-size picture. levels stays empty when decodeStb was
// asked for the information only.
struct Decoded {
  ImageInfo info;
  Fmt ownFormat = Fmt::Unknown;  // the format a texture keeps when none is asked for
  std::vector<Level> levels;
};

// Assembles a little-endian value byte by byte, so p needs no alignment. The caller must have
// checked that four bytes are there.
uint32_t rd32(const uint8_t* p) {
  return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Counts levels down to 1 x 1, with the shorter side resting at 1: 256 x 64 takes eight halvings,
// so 9 levels.
uint32_t chainLength(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++n;
  return n;
}

// The 24-bit and grey file formats are widened to 32 bits. Other formats stay as they are if a
// surface can have them, and otherwise become A8R8G8B8.
Fmt textureFormatFor(Fmt f) {
  switch (f) {
    case Fmt::R8G8B8:
    case Fmt::L8:
      return Fmt::X8R8G8B8;
    case Fmt::A8L8:
      return Fmt::A8R8G8B8;
    default:
      return isSurfaceFormat(f) ? f : Fmt::A8R8G8B8;
  }
}

// ---- DDS ----

Fmt ddsFormat(const uint8_t* pf) {
  // pf points at the 32-byte pixel format block of the DDS header. Its first four bytes are the
  // block's own size, so the flags start at 4.
  uint32_t flags = rd32(pf + 4), four = rd32(pf + 8), bits = rd32(pf + 12);
  uint32_t r = rd32(pf + 16), g = rd32(pf + 20), b = rd32(pf + 24), a = rd32(pf + 28);
  bool alpha = flags & 0x1;
  if (flags & 0x4) {
    if (four == uint32_t(Fmt::Dxt1) || four == uint32_t(Fmt::Dxt3) || four == uint32_t(Fmt::Dxt5))
      return Fmt(four);
    // This field can hold a plain format number instead of four letters. The numbers accepted here
    // equal the Fmt values, so a cast is enough.
    switch (four) {
      case 20:
      case 21:
      case 22:
      case 23:
      case 24:
      case 25:
      case 26:
      case 50:
      case 51:
        return Fmt(four);
      default:
        return Fmt::Unknown;
    }
  }
  if (flags & 0x20000) {  // luminance
    if (bits == 8 && r == 0xFF) return Fmt::L8;
    if (bits == 16 && r == 0xFF && alpha && a == 0xFF00) return Fmt::A8L8;
    return Fmt::Unknown;
  }
  if (!(flags & 0x40)) return Fmt::Unknown;
  // Channel masks must match exactly. A 32-bit file with red in the lowest byte, for example, ends
  // as Unknown and is refused by decodeDds.
  if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
    return alpha && a == 0xFF000000u ? Fmt::A8R8G8B8 : Fmt::X8R8G8B8;
  if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return Fmt::R8G8B8;
  if (bits == 16) {
    if (r == 0xF800 && g == 0x7E0 && b == 0x1F) return Fmt::R5G6B5;
    if (r == 0x7C00 && g == 0x3E0 && b == 0x1F) return alpha && a == 0x8000 ? Fmt::A1R5G5B5 : Fmt::X1R5G5B5;
    if (r == 0xF00 && g == 0xF0 && b == 0xF && alpha && a == 0xF000) return Fmt::A4R4G4B4;
  }
  return Fmt::Unknown;
}

int32_t decodeDds(std::span<const uint8_t> f, Decoded& out) {
  // 128 bytes are the 4-byte signature and the 124-byte header. This check covers the fixed header
  // reads below, which are not tested one by one.
  if (f.size() < 128 || std::memcmp(f.data(), "DDS ", 4) != 0) return kInvalidData;
  const uint8_t* h = f.data() + 4;
  if (rd32(h) != 124 || rd32(h + 72) != 32) return kInvalidData;
  uint32_t flags = rd32(h + 4), height = rd32(h + 8), width = rd32(h + 12);
  // The mip count field counts only when its flag is set; otherwise the file has one level.
  uint32_t mips = (flags & 0x20000) ? rd32(h + 24) : 1;
  uint32_t caps2 = rd32(h + 108);
  if (width == 0 || height == 0 || width > kMaxPicture || height > kMaxPicture) return kInvalidData;
  if (caps2 & (0x200 | 0x200000)) return kInvalidData;  // cube maps and volumes are not textures here
  Fmt fmt = ddsFormat(h + 72);
  if (fmt == Fmt::Unknown) return kInvalidData;
  // A stored count of 0 becomes 1, and a count beyond the full chain is cut, so the loop cannot go
  // on reading 1 x 1 levels.
  mips = std::clamp<uint32_t>(mips, 1, chainLength(width, height));
  size_t offset = 128;
  uint32_t w = width, hh = height;
  for (uint32_t i = 0; i < mips; ++i) {
    size_t bytes = levelBytes(fmt, w, hh);
    // The offset is compared before the subtraction, because the unsigned difference would wrap if
    // it lay past the end.
    if (bytes == 0 || offset > f.size() || f.size() - offset < bytes)
      break;  // a short file keeps what it holds
    Level l;
    l.w = w;
    l.h = hh;
    l.raw = f.subspan(offset, bytes);
    l.argb.resize(size_t(w) * hh);
    decodeLevel(fmt, l.raw.data(), rowPitch(fmt, w), w, hh, l.argb.data());
    out.levels.push_back(std::move(l));
    offset += bytes;
    w = std::max(1u, w / 2);
    hh = std::max(1u, hh / 2);
  }
  if (out.levels.empty()) return kInvalidData;
  // The reported mip count is the number of levels read, not the header's: a file announcing 9
  // levels but holding 3 reports 3.
  out.info = ImageInfo{width, height, 1, uint32_t(out.levels.size()), fmt, 3, FileType::Dds};
  out.ownFormat = textureFormatFor(fmt);
  return kOk;
}

// ---- stb pictures ----

bool sniff(std::span<const uint8_t> f, FileType& type) {
  auto starts = [&](const char* sig, size_t n) {
    return f.size() >= n && std::memcmp(f.data(), sig, n) == 0;
  };
  // Refused first, since these files would otherwise fall through to the TGA case.
  if (starts("GIF8", 4) || starts("8BPS", 4) || starts("#?RADIANCE", 10) || starts("#?RGBE", 6)) return false;
  if (starts("\x89PNG", 4))
    type = FileType::Png;
  else if (starts("BM", 2))
    type = FileType::Bmp;
  else if (starts("\xFF\xD8\xFF", 3))
    type = FileType::Jpg;
  else
    type = FileType::Tga;
  return true;
}

// An uncompressed BMP must hold all the rows its header announces (the decoder would
// read a short file as black).
bool bmpComplete(std::span<const uint8_t> f) {
  // 54 bytes are the 14-byte file header and the 40-byte information header, which hold every
  // field read below.
  if (f.size() < 54) return false;
  uint32_t offBits = rd32(&f[10]), headerSize = rd32(&f[14]);
  if (headerSize < 40) return true;  // old OS/2 headers: left to the decoder
  int32_t w = int32_t(rd32(&f[18])), h = int32_t(rd32(&f[22]));
  uint32_t bpp = uint32_t(f[28]) | uint32_t(f[29]) << 8, compression = rd32(&f[30]);
  if (compression != 0 && compression != 3) return true;  // run-length data: the decoder checks
  if (w <= 0 || h == 0 || bpp == 0) return false;
  // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // = 3 words, so 12 bytes.
  uint64_t rowBytes = ((uint64_t(w) * bpp + 31) / 32) * 4;
  // A negative height marks rows stored top to bottom. It is widened before the sign change, as
  // the lowest 32-bit value has no positive counterpart.
  uint64_t rows = h < 0 ? uint64_t(-int64_t(h)) : uint64_t(h);
  return uint64_t(offBits) + rowBytes * rows <= f.size();
}

// Every PNG chunk up to the end chunk must lie inside the file. The decoder reserves a
// chunk's announced length before it reads, so a few bytes announcing gigabytes would
// otherwise cost that much memory before the short file is refused.
bool pngChunksFit(std::span<const uint8_t> f) {
  size_t at = 8;  // after the signature
  // At least 8 bytes must remain for length and type. This also keeps the subtraction below from
  // wrapping.
  while (f.size() >= at + 8) {
    const uint8_t* c = &f[at];
    uint64_t length = uint64_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
    if (length + 12 > f.size() - at) return false;  // length, type, data, CRC
    // Only reaching the end chunk counts as complete. Whatever follows it is ignored, and a file
    // that stops without it is refused.
    if (std::memcmp(c + 4, "IEND", 4) == 0) return true;
    at += size_t(length) + 12;
  }
  return false;
}

// A TGA must hold all its pixels after the header, identifier and palette: as plain
// pixels, or as run-length packets that cover the whole picture (the decoder would read
// zeros past the end of a short file, and build a full-size picture from a few bytes).
bool tgaComplete(std::span<const uint8_t> f) {
  if (f.size() < 18) return false;
  const uint32_t type = f[2];
  // Palette entries take whole bytes, so 15-bit entries count as 2 bytes each. Without the palette
  // flag the size is 0, whatever the other fields say.
  const uint64_t palette = f[1] ? uint64_t(f[5] | f[6] << 8) * ((uint64_t(f[7]) + 7) / 8) : 0;
  const uint64_t w = f[12] | f[13] << 8, h = f[14] | f[15] << 8, bytes = (uint64_t(f[16]) + 7) / 8;
  const uint64_t pixels = w * h;
  uint64_t at = 18 + uint64_t(f[0]) + palette;
  if (type == 1 || type == 2 || type == 3) return at + pixels * bytes <= f.size();
  if (type != 9 && type != 10 && type != 11) return true;  // no picture type the decoder reads
  // With no bytes per pixel, packets would need no data beyond their count bytes, and the check
  // would prove nothing.
  if (bytes == 0) return false;
  // Each packet: a count byte, then one pixel repeated or that many pixels. Only the
  // pixels the picture still needs are read from the last one.
  for (uint64_t done = 0; done < pixels;) {
    if (at >= f.size()) return false;
    const uint8_t head = f[at++];
    // The low seven bits hold the count less one, the top bit means repetition. At 3 bytes per
    // pixel, 0x83 is 4 pixels from 3 bytes, while 0x03 is 4 pixels from 12 bytes.
    const uint64_t count = std::min<uint64_t>((head & 0x7F) + 1, pixels - done);
    const uint64_t need = (head & 0x80) ? bytes : count * bytes;
    // at is at most f.size() here, since it was below it before the count byte was taken, so the
    // difference cannot wrap.
    if (need > f.size() - at) return false;
    at += need;
    done += count;
  }
  return true;
}

// Every JPEG Huffman table may list at most 256 codes: the decoder builds its tables in
// fixed arrays of that size and would write past them.
bool jpegTablesFit(std::span<const uint8_t> f) {
  size_t at = 0;  // the decoder takes fill bytes before the start marker
  while (at < f.size() && f[at] == 0xFF) ++at;
  if (at == 0 || at >= f.size() || f[at] != 0xD8) return true;  // not read as a JPEG
  ++at;
  while (at + 4 <= f.size()) {
    // Scan data has no length field, so it is crossed byte by byte until the next 0xFF.
    if (f[at] != 0xFF) {
      ++at;  // entropy-coded data between markers
      continue;
    }
    uint8_t m = f[at + 1];
    // These codes carry no length: fill, a stuffed zero, restart and start markers. After a fill
    // byte only one byte is skipped, because the second 0xFF may itself begin a marker.
    if (m == 0xFF || m == 0x00 || (m >= 0xD0 && m <= 0xD8) || m == 0x01) {
      at += m == 0xFF ? 1 : 2;
      continue;
    }
    if (m == 0xD9) return true;
    // The length includes its own two bytes but not the marker, so a value below 2 is malformed.
    size_t length = size_t(f[at + 2]) << 8 | f[at + 3];
    if (length < 2 || at + 2 + length > f.size()) return false;  // a cut segment holds no picture
    size_t end = at + 2 + length;
    if (m == 0xC4) {
      // One segment may hold several tables. Each has an identifier byte, 16 counts and then as
      // many symbols as the counts add up to, hence the step of 17 + codes.
      for (size_t t = at + 4; t < end;) {
        if (t + 17 > end) return false;
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += f[t + i];
        if (codes > 256) return false;
        t += 17 + codes;
      }
    }
    at = end;
  }
  return true;
}

int32_t decodeStb(std::span<const uint8_t> f, Decoded& out, bool infoOnly) {
  FileType type;
  // stb takes the length as an int, so larger files are refused before the casts below.
  if (!sniff(f, type) || f.size() > size_t(INT32_MAX)) return kInvalidData;
  if (type == FileType::Bmp && !bmpComplete(f)) return kInvalidData;
  if (type == FileType::Png && !pngChunksFit(f)) return kInvalidData;
  // Run for every type, not just Jpg: a file with extra fill bytes before its start marker is
  // sniffed as Tga, yet the decoder would still read it as a JPEG.
  if (!jpegTablesFit(f)) return kInvalidData;
  if (type == FileType::Tga && !tgaComplete(f)) return kInvalidData;
  int w = 0, h = 0, comp = 0;
  // Reads the dimensions without decoding the pixels, so an oversized picture is refused before
  // its memory is reserved.
  if (!stbi_info_from_memory(f.data(), int(f.size()), &w, &h, &comp)) return kInvalidData;
  if (w <= 0 || h <= 0 || uint32_t(w) > kMaxPicture || uint32_t(h) > kMaxPicture) return kInvalidData;
  Fmt fmt = comp == 1 ? Fmt::L8 : comp == 2 ? Fmt::A8L8 : comp == 3 ? Fmt::R8G8B8 : Fmt::A8R8G8B8;
  out.info = ImageInfo{uint32_t(w), uint32_t(h), 1, 1, fmt, 3, type};
  out.ownFormat = textureFormatFor(fmt);
  if (infoOnly) return kOk;
  int dw = 0, dh = 0, dc = 0;
  // The last argument asks for four channels whatever the file has, so the loop below can count on
  // RGBA bytes.
  stbi_uc* px = stbi_load_from_memory(f.data(), int(f.size()), &dw, &dh, &dc, 4);
  if (!px) return kInvalidData;
  // The copy below reads w * h pixels from px, so a decoded size that differs from the announced
  // one could take it past the buffer.
  if (dw != w || dh != h) {
    stbi_image_free(px);
    return kInvalidData;
  }
  Level l;
  l.w = uint32_t(w);
  l.h = uint32_t(h);
  l.argb.resize(size_t(w) * h);
  for (size_t i = 0; i < l.argb.size(); ++i) {
    const stbi_uc* p = px + 4 * i;
    l.argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  stbi_image_free(px);
  out.levels.push_back(std::move(l));
  return kOk;
}

// infoOnly has no effect on DDS files: their levels are decoded anyway, as the reported mip count
// depends on how many the file really holds.
int32_t decode(std::span<const uint8_t> f, Decoded& out, bool infoOnly = false) {
  if (f.size() >= 4 && std::memcmp(f.data(), "DDS ", 4) == 0) return decodeDds(f, out);
  return decodeStb(f, out, infoOnly);
}

// ---- size rules and filtering ----

uint32_t pow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// An explicit size is taken as asked, without rounding to a power of two.
uint32_t targetSize(uint32_t asked, uint32_t file) {
  if (asked == 0 || asked == kDefault) return pow2(file);
  if (asked == kDefaultNonPow2) return file;
  return asked;
}

// Weights of one axis: for each destination index, source indices and weights.
struct Tap {
  uint32_t index;
  float weight;
};

std::vector<std::vector<Tap>> axisTaps(uint32_t src, uint32_t dst, bool point) {
  std::vector<std::vector<Tap>> taps(dst);
  // Source pixels per destination pixel. Going from 4 to 2 it is 2, and the destination centres
  // fall at 1 and 3 on the source axis.
  double scale = double(src) / dst;
  for (uint32_t i = 0; i < dst; ++i) {
    double centre = (i + 0.5) * scale;
    if (point) {
      taps[i].push_back({std::min<uint32_t>(src - 1, uint32_t(centre)), 1.f});
      continue;
    }
    // Tent filter, widened to the source footprint when shrinking.
    double radius = std::max(1.0, scale);
    // A slightly generous range; the distance test in the loop drops what lies outside the tent.
    // From 4 to 2, index 0 tries -2 to 3 and keeps -1 to 2.
    int lo = int(std::floor(centre - radius - 0.5)), hi = int(std::ceil(centre + radius - 0.5));
    double sum = 0;
    std::vector<Tap> t;
    for (int s = lo; s <= hi; ++s) {
      double d = std::fabs((s + 0.5) - centre) / radius;
      if (d >= 1.0) continue;
      // Samples beyond the border repeat the edge pixel, so one index can occur twice. From 4 to
      // 2, the first pixel weighs source 0 by 0.125 + 0.375, source 1 by 0.375 and source 2 by
      // 0.125.
      uint32_t idx = uint32_t(std::clamp(s, 0, int(src) - 1));
      t.push_back({idx, float(1.0 - d)});
      sum += 1.0 - d;
    }
    if (t.empty()) t.push_back({std::min<uint32_t>(src - 1, uint32_t(centre)), 1.f}), sum = 1;
    // Weights are brought to a sum of 1, so an area of one colour keeps its value.
    for (Tap& x : t) x.weight = float(x.weight / sum);
    taps[i] = std::move(t);
  }
  return taps;
}

// Works in two passes, first along the rows into mid (dw x sh), then down the columns. mid holds
// floats, so rounding to 8 bits happens only once, at the end.
std::vector<uint32_t> resample(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                               uint32_t dh, bool point) {
  auto tx = axisTaps(sw, dw, point), ty = axisTaps(sh, dh, point);
  std::vector<float> mid(size_t(dw) * sh * 4);
  for (uint32_t y = 0; y < sh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {};
      for (const Tap& t : tx[x]) {
        uint32_t c = src[size_t(y) * sw + t.index];
        // k = 0 is alpha, then red, green and blue. The channels are filtered independently;
        // colours are not weighted by alpha.
        for (int k = 0; k < 4; ++k) acc[k] += t.weight * float(c >> (24 - 8 * k) & 255);
      }
      std::memcpy(&mid[(size_t(y) * dw + x) * 4], acc, sizeof acc);
    }
  std::vector<uint32_t> out(size_t(dw) * dh);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {};
      for (const Tap& t : ty[y])
        for (int k = 0; k < 4; ++k) acc[k] += t.weight * mid[(size_t(t.index) * dw + x) * 4 + k];
      uint32_t c = 0;
      for (int k = 0; k < 4; ++k) c |= uint32_t(std::clamp(std::lround(acc[k]), 0L, 255L)) << (24 - 8 * k);
      out[size_t(y) * dw + x] = c;
    }
  return out;
}

// The picture brought to w x h by the filter rule.
std::vector<uint32_t> fit(const Level& l, uint32_t w, uint32_t h, uint32_t filter) {
  if (l.w == w && l.h == h) return l.argb;
  // Only the low byte selects the filter. Every kind except none and point ends in the tent
  // filter, so linear and box scale the same way here.
  uint32_t kind = filter == kDefault ? kFilterTriangle : (filter & 0xFF);
  if (kind == kFilterNone) {
    std::vector<uint32_t> out(size_t(w) * h, 0);
    // Copied row by row because the two widths may differ; the smaller width and height crop what
    // does not fit.
    for (uint32_t y = 0; y < std::min(h, l.h); ++y)
      std::memcpy(&out[size_t(y) * w], &l.argb[size_t(y) * l.w], size_t(std::min(w, l.w)) * 4);
    return out;
  }
  return resample(l.argb, l.w, l.h, w, h, kind == kFilterPoint);
}

// Makes the next mip level from the one above. Kinds other than none and point average 2 x 2
// pixels.
std::vector<uint32_t> halve(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                            uint32_t dh, uint32_t mipFilter) {
  uint32_t kind = mipFilter == kDefault ? kFilterBox : (mipFilter & 0xFF);
  if (kind == kFilterNone || kind == kFilterPoint) return resample(src, sw, sh, dw, dh, true);
  std::vector<uint32_t> out(size_t(dw) * dh);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      // The limits matter once a side has shrunk to 1: both columns are then column 0 and only the
      // rows are averaged. An odd side loses its last column, as 5 to 2 reads columns 0 to 3.
      uint32_t x0 = std::min(sw - 1, 2 * x), x1 = std::min(sw - 1, 2 * x + 1);
      uint32_t y0 = std::min(sh - 1, 2 * y), y1 = std::min(sh - 1, 2 * y + 1);
      uint32_t p[4] = {src[size_t(y0) * sw + x0], src[size_t(y0) * sw + x1], src[size_t(y1) * sw + x0],
                       src[size_t(y1) * sw + x1]};
      uint32_t c = 0;
      for (int s = 0; s <= 24; s += 8) {
        uint32_t sum = 0;
        for (uint32_t v : p) sum += v >> s & 255;
        // Adding 2 rounds to the nearest value: a sum of 10 gives 3, not 2.
        c |= ((sum + 2) / 4) << s;
      }
      out[size_t(y) * dw + x] = c;
    }
  return out;
}

void applyColourKey(Decoded& d, uint32_t key) {
  if (key == 0) return;
  for (Level& l : d.levels) {
    bool changed = false;
    for (uint32_t& p : l.argb)
      if (p == key) p = 0, changed = true;
    // The file's own bytes still contain the key colour. Dropping them makes loadTexture encode
    // the changed pixels instead of copying raw.
    if (changed) l.raw = {};
  }
}

// argb must hold exactly the surface's width x height pixels, as the size is taken from the
// surface.
void writeLevel(Surface& s, const std::vector<uint32_t>& argb) {
  encodeLevel(s.format(), argb.data(), s.width(), s.height(), s.bits(), s.pitch());
  s.markChanged();
}

}  // namespace

int32_t imageInfo(std::span<const uint8_t> file, ImageInfo& out) {
  Decoded d;
  if (int32_t r = decode(file, d, true); failed(r)) return r;
  out = d.info;
  return kOk;
}

int32_t loadTexture(Device& dev, std::span<const uint8_t> file, uint32_t width, uint32_t height,
                    uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                    uint32_t mipFilter, uint32_t colourKey, ImageInfo* info, std::unique_ptr<Texture>& out) {
  // Cleared first, so each failure return leaves the caller without a texture.
  out.reset();
  Decoded d;
  if (int32_t r = decode(file, d); failed(r)) return r;
  Fmt fmt = format == Fmt::Unknown ? d.ownFormat : format;
  if (!isSurfaceFormat(fmt)) return kInvalidCall;
  uint32_t w = targetSize(width, d.info.width), h = targetSize(height, d.info.height);
  // Compressed formats are stored in 4 x 4 blocks, so sides are rounded up to a multiple of 4: 10
  // becomes 12 and 2 becomes 4.
  if (isCompressed(fmt)) w = (std::max(w, 4u) + 3) & ~3u, h = (std::max(h, 4u) + 3) & ~3u;
  if (w > kMaxPicture || h > kMaxPicture) return kInvalidCall;
  uint32_t chain = chainLength(w, h);
  uint32_t n = (levels == 0 || levels == kDefault) ? chain : std::min(levels, chain);
  std::unique_ptr<Texture> tex;
  if (int32_t r = dev.createTexture(w, h, n, usage, fmt, pool, tex); failed(r)) return r;
  // Has to come before any scaling, which would blend key pixels with their neighbours so that
  // they no longer equal the key.
  applyColourKey(d, colourKey);

  // The file's lower levels fit only if its top level is used unscaled. Otherwise the whole chain
  // is derived from the scaled picture.
  bool topFromFile = d.levels[0].w == w && d.levels[0].h == h;
  std::vector<uint32_t> cur = fit(d.levels[0], w, h, filter);
  uint32_t cw = w, ch = h;
  for (uint32_t i = 0; i < tex->levels(); ++i) {
    Surface& s = *tex->level(i);
    if (i > 0) {
      // A stored level also becomes the source for the next one: a 256 x 256 file with 3 levels
      // fills levels 0 to 2 of a full chain, and level 3 is averaged from level 2.
      uint32_t nw = s.width(), nh = s.height();
      if (topFromFile && i < d.levels.size() && d.levels[i].w == nw && d.levels[i].h == nh)
        cur = d.levels[i].argb;
      else
        cur = halve(cur, cw, ch, nw, nh, mipFilter);
      cw = nw, ch = nh;
    }
    // The stored bytes are used only if format, dimensions and byte count all agree and no colour
    // key changed the level. For compressed formats this avoids the loss of a second encoding.
    const Level* same = topFromFile && i < d.levels.size() ? &d.levels[i] : nullptr;
    if (same && !same->raw.empty() && fmt == d.info.format && same->w == s.width() && same->h == s.height() &&
        same->raw.size() == levelBytes(fmt, s.width(), s.height())) {
      std::memcpy(s.bits(), same->raw.data(), same->raw.size());  // the file's own bytes, not re-encoded
      s.markChanged();
    } else {
      writeLevel(s, cur);
    }
  }
  if (info) *info = d.info;
  out = std::move(tex);
  return kOk;
}

int32_t loadTextureFromFile(Device& dev, std::u16string_view path, uint32_t width, uint32_t height,
                            uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                            uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                            std::unique_ptr<Texture>& out) {
  // Needed here too, because an unreadable file returns before loadTexture can clear it.
  out.reset();
  std::optional<std::vector<uint8_t>> bytes = files::readAll(path);
  if (!bytes) return kNotAvailable;
  return loadTexture(dev, *bytes, width, height, levels, usage, format, pool, filter, mipFilter, colourKey,
                     info, out);
}

int32_t loadTextureFromFile(Device& dev, const std::string& hostPath, uint32_t width, uint32_t height,
                            uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                            uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                            std::unique_ptr<Texture>& out) {
  return loadTextureFromFile(dev, PathMap::fromHost(hostPath), width, height, levels, usage, format, pool,
                             filter, mipFilter, colourKey, info, out);
}

int32_t loadSurface(Surface& dst, std::span<const uint8_t> file, uint32_t filter, uint32_t colourKey,
                    ImageInfo* info) {
  if (dst.locked()) return kInvalidCall;
  Decoded d;
  if (int32_t r = decode(file, d); failed(r)) return r;
  applyColourKey(d, colourKey);
  // Only the top level is used, scaled to the surface's size; further DDS levels are ignored.
  writeLevel(dst, fit(d.levels[0], dst.width(), dst.height(), filter));
  if (info) *info = d.info;
  return kOk;
}

int32_t copySurface(Surface& dst, const Surface& src, uint32_t filter, uint32_t colourKey) {
  if (dst.locked() || src.locked()) return kInvalidCall;
  // img has its own pixels, so the key and the scaling below leave src unchanged.
  Image img = src.toImage();
  Level l;
  l.w = img.width;
  l.h = img.height;
  l.argb = std::move(img.pixels);
  // Applied before fit for the same reason as in loadTexture: scaled pixels would no longer equal
  // the key.
  if (colourKey)
    for (uint32_t& p : l.argb)
      if (p == colourKey) p = 0;
  writeLevel(dst, fit(l, dst.width(), dst.height(), filter));
  return kOk;
}

namespace {
std::vector<uint8_t> encodePngImage(const Image& img, bool alpha) {
  std::vector<uint8_t> rgba(img.pixels.size() * 4);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    uint32_t c = img.pixels[i];
    // PNG wants the bytes in the order R, G, B, A, whereas the pixel value holds alpha in its top
    // byte.
    rgba[4 * i] = uint8_t(c >> 16), rgba[4 * i + 1] = uint8_t(c >> 8), rgba[4 * i + 2] = uint8_t(c);
    rgba[4 * i + 3] = alpha ? uint8_t(c >> 24) : 255;
  }
  std::vector<uint8_t> out;
  // stb calls back through a plain function pointer, so the lambda captures nothing and receives
  // the vector as ctx. It appends, so the data may come in several pieces.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // On failure a partial result is discarded; the savePng functions take an empty vector as the
  // sign of failure.
  if (!stbi_write_png_to_func(sink, &out, int(img.width), int(img.height), 4, rgba.data(),
                              int(img.width) * 4))
    out.clear();
  return out;
}
}  // namespace

std::vector<uint8_t> encodePng(const Surface& s) {
  // For formats without alpha the file gets 255 throughout, whatever the top byte of the pixels
  // holds.
  return encodePngImage(s.toImage(), hasAlpha(s.format()));
}

std::vector<uint8_t> encodePng(const Image& image, bool alpha) {
  return encodePngImage(image, alpha);
}

int32_t savePng(const Image& image, const std::string& hostPath) {
  std::vector<uint8_t> png = encodePngImage(image, false);
  // Checked before writing, so a failed encoding does not touch the target file.
  if (png.empty()) return kFail;
  return files::writeAll(PathMap::fromHost(hostPath), png) ? kOk : kFail;
}

int32_t savePng(const Surface& s, std::u16string_view path) {
  std::vector<uint8_t> png = encodePng(s);
  if (png.empty()) return kFail;
  return files::writeAll(path, png) ? kOk : kFail;
}

int32_t savePng(const Surface& s, const std::string& hostPath) {
  return savePng(s, PathMap::fromHost(hostPath));
}

}  // namespace plat::gfx
