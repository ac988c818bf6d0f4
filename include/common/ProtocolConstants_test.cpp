// The shared constants: the index-name shift restores every byte, the session key is
// never "no key".
#include <gtest/gtest.h>

#include "include/common/ProtocolConstants.h"

// The loop counter is an int because a uint8_t would wrap at 255 and never end the loop. Example:
// 100 shifts to (99 + 43) % 127 + 1 = 16, and 16 unshifts to (15 + 84) % 127 + 1 = 100.
TEST(IndexNameShift, IsABijectionOnPositiveBytesAndKeepsTheRest) {
  bool seen[256] = {};
  for (int b = 0; b < 256; ++b) {
    uint8_t s = cvn::ShiftIndexNameByte(static_cast<uint8_t>(b));
    EXPECT_EQ(cvn::UnshiftIndexNameByte(s), b);
    if (b == 0 || b >= 0x80)
      EXPECT_EQ(s, b);
    else
      EXPECT_TRUE(s >= 1 && s <= 127);
    // A repeated output would mean two bytes share one stored form.
    EXPECT_FALSE(seen[s]);
    seen[s] = true;
  }
}

TEST(SessionKey, IsDeterministicAndNeverStartsWithZero) {
  uint8_t k1[8], k2[8];
  cvn::DeriveSessionKey("tester", "tester", k1);
  cvn::DeriveSessionKey("tester", "tester", k2);
  EXPECT_EQ(0, memcmp(k1, k2, 8));
  // Roughly one hash in 256 has a zero low byte, so this many names should reach the 0x5A
  // replacement several times.
  for (int i = 0; i < 2000; ++i) {
    std::string a = "acct" + std::to_string(i);
    cvn::DeriveSessionKey(a, a, k1);
    EXPECT_NE(k1[0], 0);
  }
  for (uint8_t b : cvn::kDefaultScramblerKey) EXPECT_NE(b, 0);
}
