// Software rasteriser. Vertices are snapped to 1/256 pixel; coverage is decided with
// integer edge functions per row, so shared edges are drawn exactly once. Spans are
// shaded in chunks: texel fetch, stage combine, then one fused loop for alpha test,
// depth test, blending and the write, chosen once per primitive (no per-pixel dispatch).
#include "platform/gfx/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace plat::gfx::raster {
namespace {

constexpr int kSub = 256;              // sub-pixel steps per pixel
// The limit also keeps the integer arithmetic in range. Snapped coordinates stay below 2^22, their
// differences below 2^23 and the products of two differences below 2^46, far inside 64 bits.
constexpr float kGuard = 16384.f;      // vertices further out than this are not drawn
// Sets the size of the stack buffers in drawSpan. fetch and combine must not be asked for more
// pixels than this at once.
constexpr int kChunk = 64;             // pixels shaded per pass
constexpr double kFix = 4294967296.0;  // 32.32 fixed point

// C++ division cuts toward zero, which is wrong for spans left of the origin: -7 / 4 gives -1, and
// the correction makes it -2.
inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
// Negating twice turns the floor into a ceiling: 7 over 4 gives -floorDiv(-7, 4) = 2.
inline int64_t ceilDiv(int64_t a, int64_t b) {
  return -floorDiv(-a, b);
}

// Rounded division by 255 without a divide: 127 gives 255 * 257 >> 16 = 0 and 128 gives 256 * 257
// >> 16 = 1.
inline uint32_t div255(uint32_t t) {
  return ((t + 128) * 257) >> 16;
}  // exact for t <= 255 * 255
inline uint32_t mul8(uint32_t a, uint32_t b) {
  return div255(a * b);
}

// The same bit replication as in PixelFormat.cpp, so a target pixel read for blending has the
// value that decodeRow would give.
inline uint32_t x5(uint32_t v) {
  return (v << 3) | (v >> 2);
}
inline uint32_t x6(uint32_t v) {
  return (v << 2) | (v >> 4);
}

template <Fmt F>
inline uint32_t readPixel(const uint8_t* row, int x) {
  // The format is a template argument, so each instance keeps one branch. Formats other than the
  // two 32-bit ones are taken to be two bytes per pixel, low byte first.
  if constexpr (F == Fmt::X8R8G8B8 || F == Fmt::A8R8G8B8) {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return F == Fmt::X8R8G8B8 ? v | 0xFF000000u : v;
  } else {
    uint32_t c = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    if constexpr (F == Fmt::R5G6B5)
      return 0xFF000000u | x5(c >> 11) << 16 | x6(c >> 5 & 63) << 8 | x5(c & 31);
    uint32_t a = (F == Fmt::X1R5G5B5 || (c & 0x8000)) ? 0xFF000000u : 0;
    return a | x5(c >> 10 & 31) << 16 | x5(c >> 5 & 31) << 8 | x5(c & 31);
  }
}

template <Fmt F>
inline void writePixel(uint8_t* row, int x, uint32_t c) {
  if constexpr (F == Fmt::X8R8G8B8 || F == Fmt::A8R8G8B8) {
    // The unused byte is stored as 0xFF, so the pixel also reads as opaque when its memory is
    // interpreted with alpha.
    if constexpr (F == Fmt::X8R8G8B8) c |= 0xFF000000u;
    std::memcpy(row + 4 * x, &c, 4);
  } else {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255, v;
    if constexpr (F == Fmt::R5G6B5)
      v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    else if constexpr (F == Fmt::X1R5G5B5)
      v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    else
      v = (c >> 31) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    row[2 * x] = uint8_t(v);
    row[2 * x + 1] = uint8_t(v >> 8);
  }
}

// The values are widened to 64 bits by the caller, so depth is compared as an unsigned quantity.
// Always, and any value not listed, passes.
inline bool compare(Cmp f, int64_t a, int64_t b) {
  switch (f) {
    case Cmp::Never:
      return false;
    case Cmp::Less:
      return a < b;
    case Cmp::Equal:
      return a == b;
    case Cmp::LessEqual:
      return a <= b;
    case Cmp::Greater:
      return a > b;
    case Cmp::NotEqual:
      return a != b;
    case Cmp::GreaterEqual:
      return a >= b;
    default:
      return true;
  }
}

// Blend factor for one channel: s and d are the source and destination channels, sa the
// source alpha.
inline uint32_t factor(Blend f, uint32_t s, uint32_t sa) {
  switch (f) {
    case Blend::Zero:
      return 0;
    case Blend::SrcColor:
      return s;
    case Blend::InvSrcColor:
      return 255 - s;
    case Blend::SrcAlpha:
      return sa;
    case Blend::InvSrcAlpha:
      return 255 - sa;
    default:
      return 255;
  }
}

// Blends the four channels, alpha included, with the same pair of factors. The sum of two products
// can reach 2 * 255 * 255, beyond the range of div255, so it divides for real and then clamps.
// With channel 200 at alpha 128 over 100, 200 * 128 + 100 * 127 = 38300, which gives 150.
inline uint32_t blendPixel(Blend sf, Blend df, uint32_t s, uint32_t d) {
  uint32_t sa = s >> 24, out = 0;
  for (int sh = 0; sh <= 24; sh += 8) {
    uint32_t sc = s >> sh & 255, dc = d >> sh & 255;
    uint32_t t = sc * factor(sf, sc, sa) + dc * factor(df, sc, sa);
    out |= std::min<uint32_t>(255, (t + 127) / 255) << sh;
  }
  return out;
}

struct SpanCtx;
using OutputFn = void (*)(const SpanCtx&, int x, int y, int n, const uint32_t* src, int64_t z, int64_t dz);

// Everything about one primitive that its spans share, filled once by prepare. The pointers refer
// to the caller's pipeline, target and texture levels and own nothing, so those must outlive the
// drawing call.
struct SpanCtx {
  const Pipeline* p;
  const Target* t;
  const TexLevel* level;  // null: no texture
  bool linear;
  bool flatColor;
  uint32_t flatArgb;
  bool passThrough;  // the combined colour is the texel itself
  // Indexed by the alpha of the combined colour. outScalar uses it, while the sprite paths compare
  // with the reference value directly.
  bool alphaPass[256];
  OutputFn out;
};

// ---- output: alpha test, depth, blend, write ----

template <Fmt F>
void outScalar(const SpanCtx& c, int x, int y, int n, const uint32_t* src, int64_t z, int64_t dz) {
  const Pipeline& p = *c.p;
  const Target& t = *c.t;
  uint8_t* row = t.bits + size_t(y) * t.pitch;
  // Null means no depth test and no depth write. depthPitch counts 16-bit entries, whereas pitch
  // counts bytes.
  uint16_t* zrow = (p.zEnable && t.depth) ? t.depth + size_t(y) * t.depthPitch : nullptr;
  bool zWrite = zrow && p.zWrite;
  // Depth advances in the loop header, so a pixel skipped by continue still moves it on.
  for (int i = 0; i < n; ++i, z += dz) {
    uint32_t s = src[i];
    // Tested before depth, so a pixel that fails leaves the depth buffer unchanged too.
    if (!c.alphaPass[s >> 24]) continue;
    // Rounds 32.32 fixed point to the nearest whole depth value.
    int64_t zq = (z + (int64_t(1) << 31)) >> 32;
    if (zq < 0 || zq > 65535) continue;  // outside the near and far planes
    int px = x + i;
    if (zrow) {
      if (!compare(p.zFunc, zq, zrow[px])) continue;
      if (zWrite) zrow[px] = uint16_t(zq);
    }
    uint32_t o = p.blend ? blendPixel(p.src, p.dst, s, readPixel<F>(row, px)) : s;
    writePixel<F>(row, px, o);
  }
}

// Any target with the sprite state (see outSprite32 below), one pixel at a time with
// two colour channels per multiplication; the results equal outScalar's.
template <Fmt F>
void outSpriteScalar(const SpanCtx& c, int x, int y, int n, const uint32_t* src, int64_t z, int64_t) {
  const Pipeline& p = *c.p;
  const Target& t = *c.t;
  // Depth is constant along the span, so one check decides for all its pixels and the last
  // parameter goes unused.
  int64_t zq = (z + (int64_t(1) << 31)) >> 32;
  if (zq < 0 || zq > 65535) return;
  uint8_t* row = t.bits + size_t(y) * t.pitch;
  uint16_t* zr = (p.zEnable && t.depth) ? t.depth + size_t(y) * t.depthPitch + x : nullptr;
  const bool zWrite = zr && p.zWrite, blend = p.blend;
  const uint32_t ref = p.alphaTest ? p.alphaRef : 0;
  const uint16_t z16 = uint16_t(zq);
  for (int i = 0; i < n; ++i) {
    uint32_t s = src[i], a = s >> 24;
    if (a < ref) continue;
    if (zr) {
      if (z16 > zr[i]) continue;
      if (zWrite) zr[i] = z16;
    }
    // At alpha 255 the blend would return the source itself, so reading the target can be skipped.
    if (blend && a != 255) {
      uint32_t d = readPixel<F>(row, x + i), ia = 255 - a;
      // Two channels travel in one 32-bit word, each with 16 bits of room. s * a + d * (255 - a) +
      // 128 is at most 65153, so no carry reaches the upper channel.
      uint32_t rb = (s & 0x00FF00FF) * a + (d & 0x00FF00FF) * ia + 0x00800080;
      uint32_t ag = (s >> 8 & 0x00FF00FF) * a + (d >> 8 & 0x00FF00FF) * ia + 0x00800080;
      // Adding the value's own high byte before the final shift completes the rounded division by
      // 255. For the alpha and green pair the result is already at its final bit position, so it
      // is masked and not shifted.
      rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
      ag = (ag + (ag >> 8 & 0x00FF00FF)) & 0xFF00FF00;
      s = rb | ag;
    }
    writePixel<F>(row, x + i, s);
  }
}

#if defined(__SSE2__)
// 32-bit targets with the sprite state: flat depth, alpha test "greater or equal" (or
// none), depth "less or equal" (or none), and either no blending or source alpha /
// inverse source alpha. Several pixels at a time; the arithmetic equals outScalar's:
// (s * a + d * (255 - a) + 128) * 257 >> 16 is the rounded division by 255.
struct SpriteOut {
  // Both pointers are already advanced to the first pixel of the span, so the loops index them
  // from 0.
  uint32_t* row;
  uint16_t* zr;
  bool zWrite, blend;
  int64_t zq;
  int ref;  // alpha must exceed this
  uint32_t alphaOr;
};

// Shared start of the SSE2 and AVX2 versions. Returns false when the constant depth lies outside
// the near and far planes, in which case the span draws nothing.
inline bool spriteOutSetup(const SpanCtx& c, int x, int y, int64_t z, SpriteOut& o) {
  const Pipeline& p = *c.p;
  const Target& t = *c.t;
  o.zq = (z + (int64_t(1) << 31)) >> 32;
  if (o.zq < 0 || o.zq > 65535) return false;
  o.row = reinterpret_cast<uint32_t*>(t.bits + size_t(y) * t.pitch) + x;
  o.zr = (p.zEnable && t.depth) ? t.depth + size_t(y) * t.depthPitch + x : nullptr;
  o.zWrite = o.zr && p.zWrite;
  o.blend = p.blend;
  // The vector compare offers "greater than", so "alpha >= ref" is written as "alpha > ref - 1".
  // With no alpha test, -1 lets all 256 values through.
  o.ref = p.alphaTest ? int(p.alphaRef) - 1 : -1;
  o.alphaOr = t.format == Fmt::X8R8G8B8 ? 0xFF000000u : 0;
  return true;
}

template <Fmt F>
void outSprite32(const SpanCtx& c, int x, int y, int n, const uint32_t* src, int64_t z, int64_t dz) {
  SpriteOut so;
  if (!spriteOutSetup(c, x, y, z, so)) return;
  uint32_t* row = so.row;
  uint16_t* zr = so.zr;
  const bool zWrite = so.zWrite, blend = so.blend;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ref = _mm_set1_epi32(so.ref), opaque = _mm_set1_epi32(255);
  const __m128i zv = _mm_set1_epi32(int(so.zq));
  const __m128i z4 = _mm_set1_epi16(int16_t(uint16_t(so.zq)));
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128), c257 = _mm_set1_epi16(257);
  const __m128i alphaOr = _mm_set1_epi32(int(so.alphaOr));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i sa = _mm_srli_epi32(s, 24);
    __m128i m = _mm_cmpgt_epi32(sa, ref);
    if (zr) {
      // Depth is widened to 32 bits because the compare is signed: a 16-bit value such as 40000
      // would count as negative. The pixel passes unless the new depth is greater than the stored
      // one.
      __m128i zb = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(zr + i)), zero);
      m = _mm_andnot_si128(_mm_cmpgt_epi32(zv, zb), m);
    }
    int mm = _mm_movemask_epi8(m);
    if (mm == 0) continue;
    __m128i o;
    // When all four pixels pass and none needs blending, the target is overwritten without being
    // read.
    if (mm == 0xFFFF && (!blend || _mm_movemask_epi8(_mm_cmpeq_epi32(sa, opaque)) == 0xFFFF)) {
      o = _mm_or_si128(s, alphaOr);
    } else {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      o = s;
      if (blend) {
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        // Word 3 of each pixel is its alpha. The two shuffles copy it over all four channels, so
        // alpha is blended with the same factor as colour.
        __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
        __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)));
        // Taking the high half of the product with 257 gives (t + 128) * 257 >> 16 in each 16-bit
        // lane. The sums stay below 65536, so the unsigned multiply sees the true values.
        lo = _mm_mulhi_epu16(_mm_add_epi16(lo, c128), c257);
        hi = _mm_mulhi_epu16(_mm_add_epi16(hi, c128), c257);
        o = _mm_packus_epi16(lo, hi);
      }
      o = _mm_or_si128(o, alphaOr);
      // Rejected pixels get their old value back, since the store covers all four.
      o = _mm_or_si128(_mm_and_si128(m, o), _mm_andnot_si128(m, d));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), o);
    if (zWrite) {
      if (mm == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(zr + i), z4);
      } else {
        // The byte mask holds four bits per pixel, so bit 4 * k stands for pixel k.
        for (int k = 0; k < 4; ++k)
          if (mm >> (4 * k) & 1) zr[i + k] = uint16_t(so.zq);
      }
    }
  }
  // The last one to three pixels use the scalar version. z is passed on unchanged because depth is
  // flat.
  if (i < n) outSpriteScalar<F>(c, x + i, y, n - i, src + i, z, dz);
}

// R5G6B5 targets with the sprite state, eight pixels at a time; the arithmetic equals
// outScalar's (channels expanded by bit replication, blended, truncated).
void outSprite565(const SpanCtx& c, int x, int y, int n, const uint32_t* src, int64_t z, int64_t dz) {
  const Pipeline& p = *c.p;
  const Target& t = *c.t;
  int64_t zq = (z + (int64_t(1) << 31)) >> 32;
  if (zq < 0 || zq > 65535) return;
  uint16_t* row = reinterpret_cast<uint16_t*>(t.bits + size_t(y) * t.pitch) + x;
  uint16_t* zr = (p.zEnable && t.depth) ? t.depth + size_t(y) * t.depthPitch + x : nullptr;
  const bool zWrite = zr && p.zWrite, blend = p.blend;
  const __m128i ref = _mm_set1_epi16(int16_t(p.alphaTest ? int(p.alphaRef) - 1 : -1));
  // SSE2 compares 16-bit values as signed. Flipping the top bit of both sides keeps their unsigned
  // order: 0 becomes -32768 and 65535 becomes 32767.
  const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
  const __m128i zBiased = _mm_set1_epi16(int16_t(uint16_t(zq) ^ 0x8000));
  const __m128i z8 = _mm_set1_epi16(int16_t(uint16_t(zq)));
  const __m128i low8 = _mm_set1_epi32(0xFF), c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128),
                c257 = _mm_set1_epi16(257), m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    // Narrowing to 16 bits saturates, which cannot alter values of 255 or less. Alpha and the
    // channels are split apart this way, so eight pixels fit into one register per channel.
    __m128i a = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
    __m128i m = _mm_cmpgt_epi16(a, ref);
    __m128i zb = zr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(zr + i)) : _mm_setzero_si128();
    if (zr) m = _mm_andnot_si128(_mm_cmpgt_epi16(zBiased, _mm_xor_si128(zb, bias)), m);
    int mm = _mm_movemask_epi8(m);
    if (mm == 0) continue;
    __m128i sr = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s0, 16), low8),
                                 _mm_and_si128(_mm_srli_epi32(s1, 16), low8));
    __m128i sg = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s0, 8), low8),
                                 _mm_and_si128(_mm_srli_epi32(s1, 8), low8));
    __m128i sb = _mm_packs_epi32(_mm_and_si128(s0, low8), _mm_and_si128(s1, low8));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    // Needed if any of the eight alphas is below 255. Target channels are expanded to 8 bits
    // first, as readPixel does, so that the rounding agrees with the scalar path.
    if (blend && _mm_movemask_epi8(_mm_cmpeq_epi16(a, c255)) != 0xFFFF) {
      __m128i dr = _mm_and_si128(_mm_srli_epi16(d, 11), m5), dg = _mm_and_si128(_mm_srli_epi16(d, 5), m6),
              db = _mm_and_si128(d, m5);
      dr = _mm_or_si128(_mm_slli_epi16(dr, 3), _mm_srli_epi16(dr, 2));
      dg = _mm_or_si128(_mm_slli_epi16(dg, 2), _mm_srli_epi16(dg, 4));
      db = _mm_or_si128(_mm_slli_epi16(db, 3), _mm_srli_epi16(db, 2));
      __m128i ia = _mm_sub_epi16(c255, a);
      auto mix = [&](__m128i sc, __m128i dc) {
        __m128i tt = _mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_mullo_epi16(dc, ia));
        return _mm_mulhi_epu16(_mm_add_epi16(tt, c128), c257);
      };
      sr = mix(sr, dr);
      sg = mix(sg, dg);
      sb = mix(sb, db);
    }
    // Shifting right and then left drops the low bits of red and green before they are placed at
    // bits 11 and 5.
    __m128i o = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(sr, 3), 11), _mm_slli_epi16(_mm_srli_epi16(sg, 2), 5)),
        _mm_srli_epi16(sb, 3));
    o = _mm_or_si128(_mm_and_si128(m, o), _mm_andnot_si128(m, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), o);
    if (zWrite) {
      // Depth is merged like colour: the new value where the mask is set, the old one elsewhere.
      // Here zb holds loaded data, because zWrite implies a depth row.
      __m128i nz = _mm_or_si128(_mm_and_si128(m, z8), _mm_andnot_si128(m, zb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(zr + i), nz);
    }
  }
  if (i < n) outSpriteScalar<Fmt::R5G6B5>(c, x + i, y, n - i, src + i, z, dz);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CVN_GFX_AVX2 1
// The same eight pixels at a time where the processor has AVX2.
template <Fmt F>
__attribute__((target("avx2"))) void outSprite32Avx2(const SpanCtx& c, int x, int y, int n,
                                                     const uint32_t* src, int64_t z, int64_t dz) {
  // The steps match outSprite32, with twice the pixels per round. This function may be called only
  // after haveAvx2 has returned true, since the processor would otherwise fault on its
  // instructions.
  SpriteOut so;
  if (!spriteOutSetup(c, x, y, z, so)) return;
  uint32_t* row = so.row;
  uint16_t* zr = so.zr;
  const bool zWrite = so.zWrite, blend = so.blend;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ref = _mm256_set1_epi32(so.ref), opaque = _mm256_set1_epi32(255);
  const __m256i zv = _mm256_set1_epi32(int(so.zq));
  const __m128i z8 = _mm_set1_epi16(int16_t(uint16_t(so.zq)));
  const __m256i c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128), c257 = _mm256_set1_epi16(257);
  const __m256i alphaOr = _mm256_set1_epi32(int(so.alphaOr));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i sa = _mm256_srli_epi32(s, 24);
    __m256i m = _mm256_cmpgt_epi32(sa, ref);
    if (zr) {
      __m256i zb = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zr + i)));
      m = _mm256_andnot_si256(_mm256_cmpgt_epi32(zv, zb), m);
    }
    uint32_t mm = uint32_t(_mm256_movemask_epi8(m));
    if (mm == 0) continue;
    __m256i o;
    if (mm == 0xFFFFFFFFu &&
        (!blend || uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, opaque))) == 0xFFFFFFFFu)) {
      o = _mm256_or_si256(s, alphaOr);
    } else {
      __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
      o = s;
      if (blend) {
        // Unpacking works inside each 128-bit half and so does the packing further down, so the
        // pixels come back in their original order without a permute.
        __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
        __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
        __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
        __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(slo, alo),
                                      _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo)));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi),
                                      _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi)));
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, c128), c257);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, c128), c257);
        o = _mm256_packus_epi16(lo, hi);
      }
      o = _mm256_or_si256(o, alphaOr);
      o = _mm256_blendv_epi8(d, o, m);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), o);
    if (zWrite) {
      if (mm == 0xFFFFFFFFu) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zr + i), z8);
      } else {
        for (int k = 0; k < 8; ++k)
          if (mm >> (4 * k) & 1) zr[i + k] = uint16_t(so.zq);
      }
    }
  }
  // Up to seven pixels are left. The SSE2 version takes four of them if it can and hands the rest
  // to the scalar one.
  if (i < n) outSprite32<F>(c, x + i, y, n - i, src + i, z, dz);
}

// The processor is asked once and the answer is kept for later calls.
bool haveAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif
#endif

// Picks the output routine for a whole primitive. The sprite versions hard-code flat depth,
// "greater or equal" alpha, "less or equal" depth and source-alpha blending. A test that is
// switched off does not count against them, whatever its function is set to. Any other combination
// goes to outScalar.
OutputFn chooseOutput(const Pipeline& p, const Target& t, bool flatZ) {
  bool spriteState = flatZ && (!p.alphaTest || p.alphaFunc == Cmp::GreaterEqual) &&
                     (!p.zEnable || !t.depth || p.zFunc == Cmp::LessEqual) &&
                     (!p.blend || (p.src == Blend::SrcAlpha && p.dst == Blend::InvSrcAlpha));
  if (spriteState) {
    switch (t.format) {
      case Fmt::X8R8G8B8:
      case Fmt::A8R8G8B8: {
        bool x8 = t.format == Fmt::X8R8G8B8;
#if defined(CVN_GFX_AVX2)
        if (haveAvx2()) return x8 ? outSprite32Avx2<Fmt::X8R8G8B8> : outSprite32Avx2<Fmt::A8R8G8B8>;
#endif
#if defined(__SSE2__)
        return x8 ? outSprite32<Fmt::X8R8G8B8> : outSprite32<Fmt::A8R8G8B8>;
#else
        return x8 ? outSpriteScalar<Fmt::X8R8G8B8> : outSpriteScalar<Fmt::A8R8G8B8>;
#endif
      }
      case Fmt::R5G6B5:
#if defined(__SSE2__)
        return outSprite565;
#else
        return outSpriteScalar<Fmt::R5G6B5>;
#endif
      case Fmt::X1R5G5B5:
        return outSpriteScalar<Fmt::X1R5G5B5>;
      default:
        return outSpriteScalar<Fmt::A1R5G5B5>;
    }
  }
  // General path. As above, the target is expected to be in one of the five formats with a
  // readPixel case, and the default label stands for the fifth.
  switch (t.format) {
    case Fmt::A8R8G8B8:
      return outScalar<Fmt::A8R8G8B8>;
    case Fmt::R5G6B5:
      return outScalar<Fmt::R5G6B5>;
    case Fmt::X1R5G5B5:
      return outScalar<Fmt::X1R5G5B5>;
    case Fmt::A1R5G5B5:
      return outScalar<Fmt::A1R5G5B5>;
    default:
      return outScalar<Fmt::X8R8G8B8>;
  }
}

// ---- texel fetch ----

inline int64_t address(Address a, int64_t i, int64_t size) {
  // Coordinates inside the texture are the same in each mode. Beyond this line the index is out of
  // range, and size must be positive for the remainders below.
  if (i >= 0 && i < size) return i;
  switch (a) {
    case Address::Clamp:
      return i < 0 ? 0 : size - 1;
    case Address::Mirror: {
      // The pattern repeats every 2 * size texels, with the second half reversed. For size 4,
      // index 5 gives 8 - 1 - 5 = 2 and index -1 becomes 7, which gives 0.
      int64_t m = i % (2 * size);
      if (m < 0) m += 2 * size;
      return m < size ? m : 2 * size - 1 - m;
    }
    default: {
      // C++ remainders keep the sign of the dividend, so negative ones are moved up: for size 4,
      // index -1 becomes 3.
      int64_t m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// Mixes two texels, two channels per multiplication. A lane holds at most 255 * 256 + 128 = 65408,
// so nothing carries over, and f = 0 returns a exactly.
inline uint32_t lerp8(uint32_t a, uint32_t b, uint32_t f) {  // f in 0..256
  uint32_t rbA = a & 0x00FF00FF, gaA = (a >> 8) & 0x00FF00FF;
  uint32_t rbB = b & 0x00FF00FF, gaB = (b >> 8) & 0x00FF00FF;
  uint32_t rb = (rbA * (256 - f) + rbB * f + 0x00800080) >> 8 & 0x00FF00FF;
  uint32_t ga = (gaA * (256 - f) + gaB * f + 0x00800080) & 0xFF00FF00;
  return rb | ga;
}

// Reads n texels starting at u, v (32.32 fixed point, in texels of the chosen level). The result
// is either buf or a pointer straight into the texture, so the caller must treat it as read-only
// and not assume that buf was filled.
const uint32_t* fetch(const SpanCtx& c, int64_t u, int64_t v, int64_t du, int64_t dv, int n, uint32_t* buf) {
  const TexLevel& l = *c.level;
  const Pipeline& p = *c.p;
  int64_t w = l.width, h = l.height;
  if (!c.linear) {
    if (dv == 0) {
      const uint32_t* row = l.texels + address(p.addressV, v >> 32, h) * w;
      int64_t iu = u >> 32;
      // A step of exactly one texel inside one row needs no copy. Both ends of the run are
      // checked, so the pointer cannot run past the row or need wrapping.
      if (du == (int64_t(1) << 32) && iu >= 0 && iu + n <= w) return row + iu;
      for (int i = 0; i < n; ++i, u += du) buf[i] = row[address(p.addressU, u >> 32, w)];
      return buf;
    }
    for (int i = 0; i < n; ++i, u += du, v += dv)
      buf[i] = l.texels[address(p.addressV, v >> 32, h) * w + address(p.addressU, u >> 32, w)];
    return buf;
  }
  const int64_t half = int64_t(1) << 31;
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    // Texel centres lie at half positions, so half a texel is taken off first. u = 2.5 becomes
    // 2.0, texel 2 with weight 0, while u = 3.0 becomes 2.5, an even mix of texels 2 and 3.
    int64_t uu = u - half, vv = v - half;
    int64_t u0 = uu >> 32, v0 = vv >> 32;
    // The top 8 bits of the fraction are the weights, 0 to 255. The shift above rounds down, so
    // the weights are also right for negative coordinates.
    uint32_t fu = uint32_t(uu >> 24 & 255), fv = uint32_t(vv >> 24 & 255);
    int64_t x0 = address(p.addressU, u0, w), x1 = address(p.addressU, u0 + 1, w);
    const uint32_t* r0 = l.texels + address(p.addressV, v0, h) * w;
    const uint32_t* r1 = l.texels + address(p.addressV, v0 + 1, h) * w;
    buf[i] = lerp8(lerp8(r0[x0], r0[x1], fu), lerp8(r1[x0], r1[x1], fu), fv);
  }
  return buf;
}

// ---- stage 0 combine ----

inline uint32_t channelOp(StageOp op, uint32_t t, uint32_t d) {
  switch (op) {
    case StageOp::SelectArg1:
      return t;
    case StageOp::Modulate:
      return mul8(t, d);
    case StageOp::Modulate2x:
      return std::min<uint32_t>(255, 2 * mul8(t, d));
    case StageOp::Subtract:
      return t > d ? t - d : 0;
    default:
      return d;  // Disable, SelectArg2
  }
}

inline uint32_t combinePixel(const Pipeline& p, uint32_t t, uint32_t d) {
  // A disabled colour stage disables alpha as well, so the diffuse colour passes through whole.
  StageOp cop = p.colorOp, aop = p.colorOp == StageOp::Disable ? StageOp::Disable : p.alphaOp;
  uint32_t out = channelOp(aop, t >> 24, d >> 24) << 24;
  for (int sh = 0; sh <= 16; sh += 8) out |= channelOp(cop, t >> sh & 255, d >> sh & 255) << sh;
  return out;
}

// Clamped because stepping along a span can carry a channel slightly below 0 or above 255, which
// would otherwise spill into its neighbour.
inline uint32_t packColor(const int32_t c[4]) {  // a, r, g, b in 16.16
  auto ch = [](int32_t v) { return uint32_t(std::clamp(v >> 16, 0, 255)); };
  return ch(c[0]) << 24 | ch(c[1]) << 16 | ch(c[2]) << 8 | ch(c[3]);
}

const uint32_t* combine(const SpanCtx& c, const uint32_t* tex, int n, int32_t col[4], const int32_t dcol[4],
                        uint32_t* buf) {
  // With a constant colour, col is neither read nor advanced. Without a texture the diffuse colour
  // is the result, whatever the stage operations say.
  if (c.flatColor) {
    if (!tex) {
      std::fill_n(buf, n, c.flatArgb);
      return buf;
    }
    // Hands the texel run on untouched, which may be texture memory returned by fetch.
    if (c.passThrough) return tex;
    for (int i = 0; i < n; ++i) buf[i] = combinePixel(*c.p, tex[i], c.flatArgb);
    return buf;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t d = packColor(col);
    buf[i] = tex ? combinePixel(*c.p, tex[i], d) : d;
    // col is stepped in place, so the next chunk of the same span continues where this one
    // stopped.
    for (int k = 0; k < 4; ++k) col[k] += dcol[k];
  }
  return buf;
}

// ---- primitive setup ----

// Pass table of the alpha test, one entry per alpha value (built once per primitive).
void fillAlphaTable(bool* pass, Cmp f, int ref) {
  switch (f) {
    case Cmp::Never:
      for (int a = 0; a < 256; ++a) pass[a] = false;
      break;
    case Cmp::Less:
      for (int a = 0; a < 256; ++a) pass[a] = a < ref;
      break;
    case Cmp::Equal:
      for (int a = 0; a < 256; ++a) pass[a] = a == ref;
      break;
    case Cmp::LessEqual:
      for (int a = 0; a < 256; ++a) pass[a] = a <= ref;
      break;
    case Cmp::Greater:
      for (int a = 0; a < 256; ++a) pass[a] = a > ref;
      break;
    case Cmp::NotEqual:
      for (int a = 0; a < 256; ++a) pass[a] = a != ref;
      break;
    case Cmp::GreaterEqual:
      for (int a = 0; a < 256; ++a) pass[a] = a >= ref;
      break;
    default:
      for (int a = 0; a < 256; ++a) pass[a] = true;
      break;
  }
}

struct Setup {
  SpanCtx ctx;
  // Both stay 0 when there is no texture, which makes the texture coordinates and their steps 0 as
  // well.
  double texW = 0, texH = 0;  // size of the chosen level
};

inline bool snap(float f, int64_t& out) {
  // Written as a negated "less than" so that NaN is refused along with values that are too large.
  if (!(std::fabs(f) < kGuard)) return false;
  out = std::llround(double(f) * kSub);
  return true;
}

// Chooses level and filter from the texel footprint per pixel (rho in level-0 texels)
// and fills the context for one primitive.
void prepare(Setup& s, const Pipeline& p, const Target& t, double rho, bool flatColor, uint32_t color,
             bool flatZ) {
  SpanCtx& c = s.ctx;
  c.p = &p;
  c.t = &t;
  c.level = nullptr;
  c.linear = false;
  // An empty level 0 is treated as no texture, so the addressing code does not divide by zero.
  if (p.levels && p.levelCount > 0 && p.levels[0].width > 0 && p.levels[0].height > 0) {
    uint32_t li = 0;
    // The small tolerance keeps a 1:1 sprite, whose footprint is off by rounding noise, on the
    // magnification filter and level 0.
    bool minify = rho > 1.0 + 1e-6;
    if (minify && p.mipFilter != TexFilter::None && p.levelCount > 1) {
      // Picks the nearest level on a logarithmic scale: a footprint of 2.8 texels gives log2 =
      // 1.49 and level 1, while 3 texels gives 1.58 and level 2. The last level is the limit.
      double lod = std::log2(rho);
      li = uint32_t(std::min<double>(p.levelCount - 1, std::floor(lod + 0.5)));
    }
    TexFilter f = minify ? p.minFilter : p.magFilter;
    c.level = &p.levels[li];
    c.linear = uint32_t(f) >= uint32_t(TexFilter::Linear);
    s.texW = c.level->width;
    s.texH = c.level->height;
  }
  c.flatColor = flatColor;
  c.flatArgb = color;
  // Modulating with 255 returns the texel exactly, and SelectArg1 returns it anyway, so the
  // combine step can be left out.
  bool modulateWhite = color == 0xFFFFFFFFu &&
                       (p.colorOp == StageOp::Modulate || p.colorOp == StageOp::SelectArg1) &&
                       (p.alphaOp == StageOp::Modulate || p.alphaOp == StageOp::SelectArg1);
  c.passThrough = flatColor && modulateWhite;
  fillAlphaTable(c.alphaPass, p.alphaTest ? p.alphaFunc : Cmp::Always, p.alphaRef);
  c.out = chooseOutput(p, t, flatZ);
}

// Converts to 32.32 fixed point. The limit of 2^30 keeps the scaled value within 2^62. The cast
// cuts toward zero, so one is taken off when that moved a negative value up: -2.5 becomes -2 and
// then -3.
inline int64_t toFix(double v) {
  const double lim = 1073741824.0;  // keep 32.32 values far from overflow
  double t = std::clamp(v, -lim, lim) * kFix + 0.5;
  int64_t i = int64_t(t);
  return i - (t < double(i));  // floor(t): round half up
}

// Shades n pixels of one row from left to right, kChunk at a time: fetch, combine, then the output
// routine. The fixed-point values are advanced here by whole chunks, while combine advances the
// colour itself. Callers must have clipped x and n to the target.
void drawSpan(const SpanCtx& c, int x, int y, int n, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t z,
              int64_t dz, int32_t col[4], const int32_t dcol[4]) {
  uint32_t texBuf[kChunk], srcBuf[kChunk];
  while (n > 0) {
    int k = std::min(n, kChunk);
    const uint32_t* tex = c.level ? fetch(c, u, v, du, dv, k, texBuf) : nullptr;
    const uint32_t* src = combine(c, tex, k, col, dcol, srcBuf);
    c.out(c, x, y, k, src, z, dz);
    u += du * k;
    v += dv * k;
    z += dz * k;
    x += k;
    n -= k;
  }
}

}  // namespace

void drawTriangle(const Pipeline& p, const Target& t, const Vertex& a, const Vertex& b, const Vertex& c) {
  const Vertex* v[3] = {&a, &b, &c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i)
    if (!snap(v[i]->x, X[i]) || !snap(v[i]->y, Y[i])) return;
  // Twice the signed area in squared sub-pixel units. Integers make the zero test exact, so a
  // degenerate triangle leaves before the division by det.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  // Positive area: clockwise on screen (y down). Counter-clockwise ones are culled by default.
  if ((p.cull == Cull::Ccw && area < 0) || (p.cull == Cull::Cw && area > 0)) return;
  // Swapping two corners gives all remaining triangles the same winding, so the edge tests below
  // need one sign only. This comes after culling, which depends on the original winding.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  // Pixels are sampled at whole coordinates. A top at 1.5 pixels is 384 steps, so the first row is
  // 2. The last row may lie exactly on the bottom, and the edge bias then decides whether it is
  // drawn.
  int64_t jLo = std::max<int64_t>(0, ceilDiv(std::min({Y[0], Y[1], Y[2]}), kSub));
  int64_t jHi = std::min<int64_t>(int64_t(t.height) - 1, floorDiv(std::max({Y[0], Y[1], Y[2]}), kSub));
  if (jLo > jHi) return;

  // Attribute planes over screen pixels.
  double x0 = double(X[0]) / kSub, y0 = double(Y[0]) / kSub;
  double ex1 = double(X[1] - X[0]) / kSub, ey1 = double(Y[1] - Y[0]) / kSub;
  double ex2 = double(X[2] - X[0]) / kSub, ey2 = double(Y[2] - Y[0]) / kSub;
  double det = ex1 * ey2 - ex2 * ey1;
  // Solves for the slopes per pixel in x and y of a value given at the three corners. It uses the
  // snapped positions, so the attributes fit the coverage, and det is non-zero because the area
  // is.
  auto plane = [&](double f0, double f1, double f2, double& dx, double& dy) {
    dx = ((f1 - f0) * ey2 - (f2 - f0) * ey1) / det;
    dy = ((f2 - f0) * ex1 - (f1 - f0) * ex2) / det;
  };
  double dudx, dudy, dvdx, dvdy, dzdx, dzdy;
  plane(v[0]->u, v[1]->u, v[2]->u, dudx, dudy);
  plane(v[0]->v, v[1]->v, v[2]->v, dvdx, dvdy);
  plane(v[0]->z, v[1]->z, v[2]->z, dzdx, dzdy);
  bool flatColor = v[0]->color == v[1]->color && v[0]->color == v[2]->color;
  // Only the slope along x matters. Depth may still change from row to row, as each span gets its
  // own start value.
  bool flatZ = dzdx == 0.0;
  double rho = 0;
  if (p.levels && p.levelCount > 0) {
    double W = p.levels[0].width, H = p.levels[0].height;
    // The longer of the two texel steps, one pixel right and one pixel down, measured in level-0
    // texels.
    rho = std::max(std::hypot(dudx * W, dvdx * H), std::hypot(dudy * W, dvdy * H));
  }
  Setup s;
  prepare(s, p, t, rho, flatColor, v[0]->color, flatZ);
  double dcdx[4] = {}, dcdy[4] = {}, c0[4] = {};
  if (!flatColor) {
    for (int k = 0; k < 4; ++k) {
      // Order a, r, g, b, as packColor expects: shifts 24, 16, 8 and 0.
      int sh = 24 - 8 * k;
      double f[3];
      for (int i = 0; i < 3; ++i) f[i] = double(v[i]->color >> sh & 255);
      c0[k] = f[0];
      plane(f[0], f[1], f[2], dcdx[k], dcdy[k]);
    }
  }
  // Must follow prepare, which sets the size of the chosen level. Depth is scaled so that 1.0
  // becomes 65535.
  int64_t du = toFix(dudx * s.texW), dv = toFix(dvdx * s.texH), dz = toFix(dzdx * 65535.0);
  int32_t dcol[4];
  for (int k = 0; k < 4; ++k) dcol[k] = int32_t(std::lround(dcdx[k] * 65536.0));

  struct Edge {
    int64_t dx, dy, ax, ay, bias;
  } e[3];
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    e[i].dx = X[j] - X[i];
    e[i].dy = Y[j] - Y[i];
    e[i].ax = X[i];
    e[i].ay = Y[i];
    // With this winding and y pointing down, an edge that goes up is a left edge and a level one
    // going right is a top edge. Pixels exactly on those count as inside. Elsewhere the bias of 1
    // turns ">= 0" into "> 0", so two triangles sharing an edge do not both draw it.
    bool topLeft = e[i].dy < 0 || (e[i].dy == 0 && e[i].dx > 0);
    e[i].bias = topLeft ? 0 : 1;
  }
  for (int64_t j = jLo; j <= jHi; ++j) {
    int64_t lo = 0, hi = int64_t(t.width) - 1;
    bool empty = false;
    for (const Edge& g : e) {
      // Inside: dx * (py - ay) - dy * (px - ax) >= bias, px = i * kSub.
      int64_t A = -g.dy * kSub;
      int64_t C = g.dx * (j * kSub - g.ay) + g.dy * g.ax - g.bias;
      if (A > 0)
        lo = std::max(lo, ceilDiv(-C, A));
      else if (A < 0)
        hi = std::min(hi, floorDiv(C, -A));
      else if (C < 0)
        empty = true;
    }
    if (empty || lo > hi) continue;
    // Start values are computed afresh from corner 0 in each row, so rounding errors of the steps
    // do not build up from row to row.
    double px = double(lo) - x0, py = double(j) - y0;
    double u = v[0]->u + dudx * px + dudy * py;
    double vv = v[0]->v + dvdx * px + dvdy * py;
    double z = v[0]->z + dzdx * px + dzdy * py;
    int32_t col[4];
    for (int k = 0; k < 4; ++k)
      col[k] =
          flatColor
              ? 0
              : int32_t(std::lround(std::clamp(c0[k] + dcdx[k] * px + dcdy[k] * py, 0.0, 255.0) * 65536.0));
    drawSpan(s.ctx, int(lo), int(j), int(hi - lo + 1), toFix(u * s.texW), toFix(vv * s.texH), du, dv,
             toFix(z * 65535.0), dz, col, dcol);
  }
}

// Draws an axis-aligned rectangle with constant depth and colour. False means the corners do not
// fit this case and nothing was drawn, so the caller still has to draw them another way. True
// means the work is done, including when the rectangle is culled, empty or outside the target.
// Corners 0 and 1 share one vertical side, corners 2 and 3 the other.
bool drawQuad(const Pipeline& p, const Target& t, const Vertex q[4]) {
  int64_t X[4], Y[4];
  for (int i = 0; i < 4; ++i)
    if (!snap(q[i].x, X[i]) || !snap(q[i].y, Y[i])) return false;
  if (X[0] != X[1] || X[2] != X[3] || Y[0] != Y[2] || Y[1] != Y[3]) return false;
  // u may change along x only and v along y only. A rotated texture is refused because each span
  // below runs with a v step of 0.
  if (q[0].u != q[1].u || q[2].u != q[3].u || q[0].v != q[2].v || q[1].v != q[3].v) return false;
  if (q[0].z != q[1].z || q[0].z != q[2].z || q[0].z != q[3].z) return false;
  if (q[0].color != q[1].color || q[0].color != q[2].color || q[0].color != q[3].color) return false;
  // The area formula of drawTriangle for corners 0, 1 and 2, shortened because X[0] equals X[1].
  // Its sign therefore culls in the same way.
  int64_t area = -(Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return true;
  if ((p.cull == Cull::Ccw && area < 0) || (p.cull == Cull::Cw && area > 0)) return true;

  // Left and top edges are inside, right and bottom ones outside (top-left rule).
  int64_t L = std::min(X[0], X[2]), R = std::max(X[0], X[2]);
  int64_t T = std::min(Y[0], Y[1]), B = std::max(Y[0], Y[1]);
  // The end is exclusive. Sides at 0.5 and 3.0 pixels give i0 = 1 and i1 = 3, so pixels 1 and 2
  // are drawn and a neighbour starting at 3.0 continues without gap or overlap.
  int64_t i0 = std::max<int64_t>(0, ceilDiv(L, kSub)), i1 = std::min<int64_t>(t.width, ceilDiv(R, kSub));
  int64_t j0 = std::max<int64_t>(0, ceilDiv(T, kSub)), j1 = std::min<int64_t>(t.height, ceilDiv(B, kSub));
  if (i0 >= i1 || j0 >= j1) return true;

  double xa = double(X[0]) / kSub, ya = double(Y[0]) / kSub;
  // The width keeps its sign, so a mirrored rectangle gets a negative step and is drawn from left
  // to right all the same.
  double dudx = double(q[2].u - q[0].u) / (double(X[2] - X[0]) / kSub);
  double dvdy = double(q[1].v - q[0].v) / (double(Y[1] - Y[0]) / kSub);
  double rho = 0;
  if (p.levels && p.levelCount > 0)
    rho = std::max(std::fabs(dudx) * p.levels[0].width, std::fabs(dvdy) * p.levels[0].height);
  Setup s;
  prepare(s, p, t, rho, true, q[0].color, true);
  // Evaluated at the first visible pixel, so clipping at the left or top does not shift the
  // texture.
  int64_t u = toFix((q[0].u + dudx * (double(i0) - xa)) * s.texW), du = toFix(dudx * s.texW);
  int64_t v = toFix((q[0].v + dvdy * (double(j0) - ya)) * s.texH), dvRow = toFix(dvdy * s.texH);
  int64_t z = toFix(double(q[0].z) * 65535.0);
  int32_t col[4] = {}, dcol[4] = {};
  const SpanCtx& c = s.ctx;
  int n = int(i1 - i0);
  // The most common sprite: texels 1:1 on pixels, point sampled, white diffuse. Each row
  // hands a run of the texture row straight to the output stage.
  bool direct = c.level && !c.linear && c.passThrough && du == (int64_t(1) << 32) && (u >> 32) >= 0 &&
                (u >> 32) + n <= int64_t(c.level->width);
  // v goes from row to row by a fixed-point step, and address folds it back into the texture where
  // it leaves it.
  for (int64_t j = j0; j < j1; ++j, v += dvRow) {
    if (direct) {
      const uint32_t* src =
          c.level->texels + address(p.addressV, v >> 32, c.level->height) * c.level->width + (u >> 32);
      // The whole row goes out in one call, longer than kChunk if need be, since no chunk buffer
      // is involved.
      c.out(c, int(i0), int(j), n, src, z, 0);
    } else {
      drawSpan(c, int(i0), int(j), n, u, v, du, 0, z, 0, col, dcol);
    }
  }
  return true;
}

namespace {

#if defined(CVN_GFX_AVX2)
// Unrolled to 32 values per round, then 8, then the last few singly. The stores accept any
// address. Call it only when haveAvx2 is true.
__attribute__((target("avx2"))) void fillWordsAvx2(uint32_t* p, size_t n, uint32_t v) {
  const __m256i vv = _mm256_set1_epi32(int(v));
  for (; n >= 32; n -= 32, p += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), vv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), vv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), vv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 24), vv);
  }
  for (; n >= 8; n -= 8, p += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), vv);
  std::fill_n(p, n, v);
}
#endif

// Fills n 32-bit values (wide stores where the processor has them).
void fillWords(uint32_t* p, size_t n, uint32_t v) {
#if defined(CVN_GFX_AVX2)
  if (haveAvx2()) return fillWordsAvx2(p, n, v);
#endif
  std::fill_n(p, n, v);
}

// Fills in pairs through fillWords. A start that is not on a 4-byte boundary takes one value
// singly first, and an odd one left at the end is written last. With n = 5 at such a start, that
// is one value, then two pairs. n = 0 writes nothing.
void fillHalfWords(uint16_t* p, size_t n, uint16_t v) {
  if ((reinterpret_cast<uintptr_t>(p) & 2) && n) *p++ = v, --n;
  fillWords(reinterpret_cast<uint32_t*>(p), n / 2, uint32_t(v) * 0x10001u);
  if (n & 1) p[n - 1] = v;
}

// The rectangle clipped to the target; false when nothing is left.
bool clipRect(const Target& t, const Rect* rect, Rect& r) {
  // A null rect means the whole target. Clipping can leave left beyond right, which the final test
  // reports as empty.
  r = Rect{0, 0, int32_t(t.width), int32_t(t.height)};
  if (rect) {
    r.left = std::max(r.left, rect->left), r.top = std::max(r.top, rect->top);
    r.right = std::min(r.right, rect->right), r.bottom = std::min(r.bottom, rect->bottom);
  }
  return r.left < r.right && r.top < r.bottom;
}

}  // namespace

void clearTarget(const Target& t, const Rect* rect, uint32_t argb) {
  Rect r;
  if (!clipRect(t, rect, r)) return;
  size_t n = size_t(r.right - r.left);
  bool whole = n == t.width;
  if (t.format == Fmt::X8R8G8B8 || t.format == Fmt::A8R8G8B8) {
    uint32_t v = t.format == Fmt::X8R8G8B8 ? argb | 0xFF000000u : argb;
    // Rows without padding between them form one block of memory, so full-width clears need a
    // single fill.
    if (whole && t.pitch == t.width * 4) {
      fillWords(reinterpret_cast<uint32_t*>(t.bits + size_t(r.top) * t.pitch), n * size_t(r.bottom - r.top),
                v);
      return;
    }
    for (int y = r.top; y < r.bottom; ++y)
      fillWords(reinterpret_cast<uint32_t*>(t.bits + size_t(y) * t.pitch) + r.left, n, v);
    return;
  }
  // One pixel is converted by the same routine that drawing uses, then repeated, so a cleared
  // pixel equals a drawn one of that colour.
  uint8_t px[2];
  switch (t.format) {
    case Fmt::R5G6B5:
      writePixel<Fmt::R5G6B5>(px, 0, argb);
      break;
    case Fmt::X1R5G5B5:
      writePixel<Fmt::X1R5G5B5>(px, 0, argb);
      break;
    default:
      writePixel<Fmt::A1R5G5B5>(px, 0, argb);
      break;
  }
  uint16_t v = uint16_t(px[0] | px[1] << 8);
  // The same single-fill shortcut for two bytes per pixel.
  if (whole && t.pitch == t.width * 2) {
    fillHalfWords(reinterpret_cast<uint16_t*>(t.bits + size_t(r.top) * t.pitch), n * size_t(r.bottom - r.top),
                  v);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y)
    fillHalfWords(reinterpret_cast<uint16_t*>(t.bits + size_t(y) * t.pitch) + r.left, n, v);
}

void clearDepth(const Target& t, const Rect* rect, float z) {
  Rect r;
  if (!t.depth || !clipRect(t, rect, r)) return;
  // Clamped first so that the value fits 16 bits: 0.5 becomes 32767.5 and rounds to 32768.
  uint16_t v = uint16_t(std::lround(std::clamp(z, 0.f, 1.f) * 65535.f));
  size_t n = size_t(r.right - r.left);
  // depthPitch counts entries, so it is compared with the width directly. Clipping uses the size
  // of the colour target, which the depth buffer must at least match.
  if (n == t.width && t.depthPitch == t.width) {
    fillHalfWords(t.depth + size_t(r.top) * t.depthPitch, n * size_t(r.bottom - r.top), v);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) fillHalfWords(t.depth + size_t(y) * t.depthPitch + r.left, n, v);
}

}  // namespace plat::gfx::raster
