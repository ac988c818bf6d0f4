// The software rasteriser: screen-space triangles and axis-aligned quads into a colour
// target with a 16-bit depth buffer, following the fixed-function conventions the
// engine relies on: pixel centres at integer coordinates, the top-left fill rule,
// texel centres at (i + 0.5) / size, stage 0 combining the texture with the diffuse
// colour (no texture: the diffuse colour), alpha test, depth test and blending.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace plat::gfx::raster {

struct Target {
  uint8_t* bits = nullptr;
  uint32_t pitch = 0;  // bytes per row
  uint32_t width = 0, height = 0;
  Fmt format = Fmt::X8R8G8B8;  // X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5 or A1R5G5B5
  uint16_t* depth = nullptr;   // D16, or null
  uint32_t depthPitch = 0;     // in elements
};

struct TexLevel {
  const uint32_t* texels = nullptr;  // ARGB, tightly packed
  uint32_t width = 0, height = 0;
};

struct Pipeline {
  StageOp colorOp = StageOp::Modulate, alphaOp = StageOp::SelectArg1;
  bool alphaTest = false;
  Cmp alphaFunc = Cmp::Always;
  uint8_t alphaRef = 0;
  bool zEnable = true, zWrite = true;
  Cmp zFunc = Cmp::LessEqual;
  bool blend = false;
  Blend src = Blend::One, dst = Blend::Zero;
  Cull cull = Cull::Ccw;
  const TexLevel* levels = nullptr;  // null: no texture bound
  uint32_t levelCount = 0;
  TexFilter minFilter = TexFilter::Point, magFilter = TexFilter::Point, mipFilter = TexFilter::None;
  Address addressU = Address::Wrap, addressV = Address::Wrap;
};

// A vertex after transformation: screen position (pixels), depth 0..1, diffuse ARGB and
// texture coordinates (after the texture transform).
struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

void drawTriangle(const Pipeline& p, const Target& t, const Vertex& a, const Vertex& b, const Vertex& c);

// Draws the two-triangle strip v[0..3] as one rectangle when it is an axis-aligned quad
// laid out as sprites lay theirs out (0-1 and 2-3 vertical edges) with texture
// coordinates, colour and depth that vary along the axes only. Returns false, drawing
// nothing, when it is not such a quad; the caller then draws the two triangles.
bool drawQuad(const Pipeline& p, const Target& t, const Vertex v[4]);

// Fills the target (and depth) rectangle; rect null means the whole target.
void clearTarget(const Target& t, const Rect* rect, uint32_t argb);
void clearDepth(const Target& t, const Rect* rect, float z);

}  // namespace plat::gfx::raster
