// Basic types of the graphics device: formats, pools, state enums, result codes,
// rectangles, matrices and plain ARGB images. Numeric values follow the fixed-function
// conventions the engine was written against, so stored settings keep their meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::gfx {

using WinId = uint32_t;  // the window the device presents into; 0 = none

constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

enum class Fmt : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  L8 = 50,
  A8L8 = 51,
  D16 = 80,
  Dxt1 = fourcc('D', 'X', 'T', '1'),
  Dxt3 = fourcc('D', 'X', 'T', '3'),
  Dxt5 = fourcc('D', 'X', 'T', '5'),
};

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

enum class Blend : uint8_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6
};

// Stage operations the engine uses; arguments are fixed: texture (arg 1) and the diffuse
// colour (arg 2, "current" at stage 0).
enum class StageOp : uint8_t {
  Disable = 1,
  SelectArg1 = 2,
  SelectArg2 = 3,
  Modulate = 4,
  Modulate2x = 5,
  Subtract = 10
};

// Sampler filters; values above Linear (anisotropic and the rest) filter linearly.
enum class TexFilter : uint32_t { None = 0, Point = 1, Linear = 2 };
enum class Address : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };
enum class Cmp : uint8_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull : uint8_t { None = 1, Cw = 2, Ccw = 3 };
enum class Prim : uint32_t { TriangleList = 4, TriangleStrip = 5 };

// Texture-coordinate transform flags of stage 0: Disable passes (u, v) through,
// Count2 multiplies (u, v, 1) by the texture matrix.
enum class TexTransform : uint32_t { Disable = 0, Count2 = 2 };

// Results. Negative values are failures.
enum : int32_t {
  kOk = 0,
  kFail = int32_t(0x80004005),
  kOutOfMemory = int32_t(0x8007000E),
  kInvalidArg = int32_t(0x80070057),
  kOutOfVideoMemory = int32_t(0x8876017C),
  kWrongTextureFormat = int32_t(0x88760818),
  kDeviceLost = int32_t(0x88760868),
  kDeviceNotReset = int32_t(0x88760869),
  kNotAvailable = int32_t(0x8876086A),
  kInvalidCall = int32_t(0x8876086C),
  kInvalidData = int32_t(0x88760B59),  // image loader: the file is not a readable picture
  kSndNoDriver = int32_t(0x88780078),
  kSndAllocated = int32_t(0x8878000A),
  kSndBadFormat = int32_t(0x88780064),
  kSndInvalidCall = int32_t(0x88780032),
};
inline bool failed(int32_t r) {
  return r < 0;
}

// Name of a result as error texts and language keys use it ("D3DERR_NOTAVAILABLE",
// "E_FAIL", ...); "Unknown" for a value without a name.
const char* resultName(int32_t result);

// Behaviour flags of device creation.
constexpr uint32_t kSoftwareVertexProcessing = 32;
constexpr uint32_t kHardwareVertexProcessing = 64;

// The one vertex layout the device draws: position, diffuse colour, one texture pair.
constexpr uint32_t kFvfXyz = 0x002, kFvfDiffuse = 0x040, kFvfTex1 = 0x100;
constexpr uint32_t kFvfSpriteVertex = kFvfXyz | kFvfDiffuse | kFvfTex1;  // 0x142, 24 bytes

constexpr uint32_t kPresentIntervalDefault = 0, kPresentIntervalOne = 1,
                   kPresentIntervalImmediate = 0x80000000u;
constexpr uint32_t kSwapDiscard = 1;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Vec2 {
  float x = 0, y = 0;
};

// Row-vector 4x4 matrix: a point is transformed as p * M, translation in row 3.
struct Mat4 {
  float m[4][4] = {};
  static Mat4 identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.f;
    return r;
  }
  bool operator==(const Mat4&) const = default;
};

// A plain 32-bit ARGB picture (0xAARRGGBB per pixel, rows top to bottom).
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(uint32_t x, uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

}  // namespace plat::gfx
