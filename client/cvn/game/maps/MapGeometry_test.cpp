// Map geometry: the fast square root bit for bit, distances, polar offsets and directions.
#include "client/cvn/game/maps/MapGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

TEST(MapGeometry, FastSqrtGivesTheApproximationBitForBit) {
  const struct {
    float x;
    uint32_t bits;
  } cases[] = {
      {1.0f, 0x3f7a28f0},    // 0.9771872
      {4.0f, 0x3ffa28f0},    // 1.9543743
      {100.0f, 0x41230b1b},  // 10.190211
      {25.0f, 0x40a30b1b},   // 5.0951056, not 5
      {0.0f, 0x1f3cf800},    // about 4.0e-20, not 0
  };
  for (const auto& c : cases) EXPECT_EQ(Bits(FastSqrt(c.x)), c.bits) << c.x;
}

TEST(MapGeometry, IntDistanceGoesThroughFastSqrtAndNeverWraps) {
  EXPECT_EQ(Bits(IntDistance(0, 0, 3, 4)), Bits(FastSqrt(25.0f)));
  EXPECT_EQ(Bits(IntDistance(7, -7, 7, -7)), 0x1f3cf800u);  // equal points: FastSqrt(0)
  // Opposite corners of the integer plane: the squared sum needs 65 bits.
  const float far = IntDistance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(Bits(far), 0x4fba28f0u);
  EXPECT_GT(far, 6.0e9f);
  // Just past what 32-bit sums hold: 46341^2 + 0 is above 2^31.
  EXPECT_NEAR(IntDistance(0, 0, 46341, 0), 46341.0f, 46341.0f * 0.035f);
}

TEST(MapGeometry, DistanceAndPolarOffsets) {
  EXPECT_EQ(Distance(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(Distance(1.5f, 1.5f, 1.5f, 1.5f), 0.0f);
  EXPECT_EQ(PolarX(10, 5, 0), 15.0f);
  EXPECT_EQ(PolarY(10, 5, 0), 10.0f);
  EXPECT_NEAR(PolarY(10, 5, 1.5707964f), 15.0f, 1e-5f);
}

TEST(MapGeometry, AngleToGrowsClockwiseAndIsNeverNegativeOrNaN) {
  const struct {
    float x2, y2;
    float angle;
  } cases[] = {
      {1, 0, 0.0f},       {0, 1, 1.5707964f}, {-1, 0, 3.1415927f},
      {0, -1, 4.712389f}, {0, 0, 0.0f},  // a fleet sent to its own cell: no direction, 0
      {1e-30f, 0, 0.0f},                 // the squared distance underflows to 0
  };
  for (const auto& c : cases) {
    const float a = AngleTo(0, 0, c.x2, c.y2);
    EXPECT_FALSE(std::isnan(a)) << c.x2 << "," << c.y2;
    EXPECT_GE(a, 0.0f);
    EXPECT_EQ(a, c.angle) << c.x2 << "," << c.y2;
  }
  EXPECT_NEAR(AngleTo(10, 10, 11, 11), 0.7853982f, 1e-6f);
  EXPECT_NEAR(AngleTo(10, 10, 9, 9), 3.926991f, 1e-6f);
}

}  // namespace
