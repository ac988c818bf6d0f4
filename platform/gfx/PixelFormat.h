// Pixel formats: sizes, and conversion of rows between a stored format and 32-bit ARGB.
// Expansion replicates the high bits (a 5-bit 31 becomes 255); conversion into a narrower
// format truncates to the format's bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace plat::gfx {

bool isCompressed(Fmt f);
// Bytes per pixel of an uncompressed format; 0 for block formats and unknown ones.
uint32_t bytesPerPixel(Fmt f);
// True for the formats textures and surfaces may be created in.
bool isSurfaceFormat(Fmt f);
// True when the format carries alpha (others read as opaque).
bool hasAlpha(Fmt f);
// Bytes of one row of pixels (of 4-pixel block rows for block formats) and of a whole level.
uint32_t rowPitch(Fmt f, uint32_t width);
uint32_t rowCount(Fmt f, uint32_t height);
size_t levelBytes(Fmt f, uint32_t width, uint32_t height);

// One row of n pixels of an uncompressed format to ARGB and back.
void decodeRow(Fmt f, const uint8_t* src, uint32_t* dst, uint32_t n);
void encodeRow(Fmt f, const uint32_t* src, uint8_t* dst, uint32_t n);

// A whole level to ARGB (w * h pixels, tightly packed) and back; block formats included.
void decodeLevel(Fmt f, const uint8_t* src, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* dst);
void encodeLevel(Fmt f, const uint32_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t pitch);

// A single ARGB value quantised through a format and expanded again.
uint32_t quantise(Fmt f, uint32_t argb);

}  // namespace plat::gfx
