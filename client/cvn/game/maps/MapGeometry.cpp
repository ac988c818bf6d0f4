// Plane geometry of the maps. Every intermediate value is rounded to single precision where
// the maps' results depend on it, so headings and distances are the same on every build.
#include "client/cvn/game/maps/MapGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

// Pi in single precision, widened as it stands.
constexpr double kPiF = static_cast<double>(3.14159265358979f);

}  // namespace

float IntDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Each difference's size is below 2^32, so each square fits 64 bits; their sum may not,
  // so it is added in 128 bits.
  const uint64_t dx = uint64_t(std::abs(int64_t(x2) - x1));
  const uint64_t dy = uint64_t(std::abs(int64_t(y2) - y1));
  const unsigned __int128 s = static_cast<unsigned __int128>(dx * dx) + dy * dy;
  return FastSqrt(static_cast<float>(s));
}

float FastSqrt(float x) {
  const int32_t a = std::bit_cast<int32_t>(x) >> 1;
  const float r = std::bit_cast<float>(0x5F3759DFu - static_cast<uint32_t>(a));
  const float e = std::bit_cast<float>(static_cast<uint32_t>(a) + 0x1FBCF800u);
  return static_cast<float>(0.5 * (double(x) * double(r) + double(e)));
}

float Distance(float x1, float y1, float x2, float y2) {
  const double dx = double(x2) - double(x1);
  const double dy = double(y2) - double(y1);
  const float sum = static_cast<float>(dx * dx + dy * dy);
  return static_cast<float>(std::sqrt(double(sum)));
}

float PolarX(float centre, float radius, float angle) {
  const float c = static_cast<float>(std::cos(double(angle)));
  return static_cast<float>(double(centre) + double(radius) * double(c));
}

float PolarY(float centre, float radius, float angle) {
  const float s = static_cast<float>(std::sin(double(angle)));
  return static_cast<float>(double(centre) + double(radius) * double(s));
}

float AngleTo(float x1, float y1, float x2, float y2) {
  const float d = Distance(x1, y1, x2, y2);
  if (!(d > 0)) return 0;  // equal points (or a NaN): no direction
  // Rounding can put a quotient a hair beyond 1; the arc functions would give NaN there.
  const float c = std::clamp(static_cast<float>((double(x2) - double(x1)) / double(d)), -1.0f, 1.0f);
  const float s = std::clamp(static_cast<float>((double(y2) - double(y1)) / double(d)), -1.0f, 1.0f);
  const float a = static_cast<float>(std::acos(double(c)));
  const float b = static_cast<float>(std::asin(double(s)));
  if (b < 0) return static_cast<float>(kPiF * 2.0 - double(a));
  return a;
}
