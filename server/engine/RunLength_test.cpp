// The run-length code against golden vectors, and the scrambling operation's properties.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "include/common/ProtocolConstants.h"
#include "server/engine/RunLength.h"
#include "server/engine/Scrambler.h"

namespace {
// Compares the run-length code with hand-written streams, probes its limits at the exact byte and
// one off, and sends random data through both directions. The small helpers turn integer lists
// into byte strings and wrap the two calls, so that each test reads as input against output. The
// last tests apply the scrambling operation in place and check each byte against the rule, then
// undo it with a second call.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}
std::string Unpack(const std::string& in, bool* ok = nullptr, size_t max = static_cast<size_t>(-1)) {
  std::string out;
  bool r = UnpackRunLength(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out, max);
  if (ok) *ok = r;
  return out;
}
std::string Pack(const std::string& in) {
  std::string out;
  PackRunLength(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
  return out;
}
}  // namespace

TEST(RunLength, UnpackGoldenVectors) {
  // A count byte above 0x7F is negative: 0xFD is -3 and yields three 'Z', 0x81 is -127 and 0x80 is
  // -128, the longest repeat.
  struct Case {
    std::string in, out;
  } cases[] = {
      {Bytes({0x03, 0x41, 0x42, 0x43, 0xFD, 0x5A}), "ABCZZZ"},
      {Bytes({0x81, 0x00}), std::string(127, '\0')},
      {Bytes({0x80, 0x07}), std::string(128, '\x07')},
      {Bytes({0x00, 0x07, 0x01, 0x41}), "A"},  // a zero count yields nothing but eats its byte
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(Unpack(c.in, &ok), c.out);
    EXPECT_TRUE(ok);
  }
}

TEST(RunLength, UnpackRefusesShortRunsEmptyInputAndOversizeOutput) {
  // The three inputs are a literal run that claims five bytes but has two, a repeat count without
  // its value byte, and no input at all.
  for (const std::string& bad : {Bytes({0x05, 0x41, 0x42}), Bytes({0xFD}), std::string()}) {
    bool ok = true;
    Unpack(bad, &ok);
    EXPECT_FALSE(ok);
  }
  // Two bytes may claim 128 bytes of output: a bound keeps a hostile stream small.
  std::string bomb;
  for (int i = 0; i < 1000; ++i) bomb += Bytes({0x80, 0x00});
  bool ok = true;
  // 4096 / 128 = 32 pairs fit exactly, and the 33rd is refused. All 1000 pairs need 128,000 bytes,
  // which is why that cap succeeds below.
  std::string out = Unpack(bomb, &ok, 4096);
  EXPECT_FALSE(ok);
  EXPECT_LE(out.size(), 4096u);
  EXPECT_EQ(Unpack(bomb, &ok, 128000).size(), 128000u);
  EXPECT_TRUE(ok);
}

TEST(RunLength, TheOutputCapHoldsForEveryRunKindAndCountsOnlyNewBytes) {
  const std::string literalThenRepeat = Bytes({0x05, 'a', 'b', 'c', 'd', 'e', 0xF6, 'z'});  // 5 + 10
  const std::string repeatThenLiteral = Bytes({0xF6, 'z', 0x05, 'a', 'b', 'c', 'd', 'e'});  // 10 + 5
  // The runs yield 2 + 2 + 1 + 128 + 3 = 136 bytes. Cap 133 fills up just before the last literal
  // run, 135 falls one byte short inside it, and 5 stops at the long repeat.
  const std::string mixed = Bytes({0x02, 'a', 'b', 0xFE, 'r', 0x01, 'c', 0x80, 'q', 0x03, 'x', 'y', 'z'});
  struct Case {
    const std::string* in;
    size_t cap;
    bool ok;
  } cases[] = {
      {&literalThenRepeat, 15, true},
      {&literalThenRepeat, 14, false},
      {&literalThenRepeat, 5, false},
      {&literalThenRepeat, 4, false},
      {&repeatThenLiteral, 15, true},
      {&repeatThenLiteral, 14, false},
      {&repeatThenLiteral, 10, false},
      {&repeatThenLiteral, 9, false},
      {&mixed, 136, true},
      {&mixed, 135, false},
      {&mixed, 133, false},
      {&mixed, 5, false},
      {&mixed, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in->size() << " bytes, cap " << c.cap);
    std::string out = "kept";  // bytes already there do not count against the cap
    bool ok = UnpackRunLength(reinterpret_cast<const uint8_t*>(c.in->data()), c.in->size(), out, c.cap);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(out.substr(0, 4), "kept");
    EXPECT_LE(out.size(), 4 + c.cap);
  }
}

TEST(RunLength, ARunMayEndExactlyAtTheInputsEndButNotOnePast) {
  // Each row holds a complete stream and the same stream without its last byte, with the final run
  // once a literal and once a repeat.
  struct Case {
    std::string in;
    bool ok;
  } cases[] = {
      {Bytes({0x03, 'A', 'B', 'C'}), true},          {Bytes({0x03, 'A', 'B'}), false},
      {Bytes({0xFD, 'Z', 0x02, 'A', 'B'}), true},    {Bytes({0xFD, 'Z', 0x02, 'A'}), false},
      {Bytes({0x02, 'A', 'B', 0xFD, 'Z'}), true},    {Bytes({0x02, 'A', 'B', 0xFD}), false},
      {Bytes({0x7F}) + std::string(127, 'L'), true}, {Bytes({0x7F}) + std::string(126, 'L'), false},
  };
  for (const auto& c : cases) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> exact(c.in.begin(), c.in.end());
    std::string out;
    EXPECT_EQ(UnpackRunLength(exact.data(), exact.size(), out), c.ok) << c.in.size();
  }
}

TEST(RunLength, PackGoldenVectors) {
  // 130 bytes without a repeat exceed one literal run, so they must be split into 127 and 3.
  std::string distinct;
  for (int i = 0; i < 130; ++i) distinct.push_back(static_cast<char>(i));
  // 300 equal bytes become 127 + 127 + 46, and 0xD2 is -46. In "xxABBBy" the two 'x' are too short
  // for a repeat and join the 'A' in one literal run of three.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"AAAAB", Bytes({0xFC, 0x41, 0x01, 0x42})},
      {std::string(300, 'b'), Bytes({0x81, 'b', 0x81, 'b', 0xD2, 'b'})},
      {"AB", Bytes({0x02, 0x41, 0x42})},
      {distinct, std::string(1, 127) + distinct.substr(0, 127) + std::string(1, 3) + distinct.substr(127)},
      {"", ""},
      {"xxABBBy", Bytes({0x03, 'x', 'x', 'A', 0xFD, 'B', 0x01, 'y'})},
  };
  for (const auto& c : cases) EXPECT_EQ(Pack(c.in), c.out);
}

TEST(RunLength, PackThenUnpackRestoresRandomInput) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // The length is 1 to 2000 and never 0, because the unpacker refuses empty input. The fixed
    // seed makes a failure repeatable.
    std::string in(rng() % 2000 + 1, '\0');
    for (auto& c : in) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng() % 3);  // many runs
    bool ok = false;
    EXPECT_EQ(Unpack(Pack(in), &ok), in);
    EXPECT_TRUE(ok);
  }
}

TEST(Scrambler, KeepsZeroAndKeyBytesAndIsItsOwnInverse) {
  const uint8_t(&key)[8] = cvn::kDefaultScramblerKey;
  // 1000 bytes are fifteen 64-byte blocks and a tail of 40, so both loops of ScrambleRange run.
  std::vector<uint8_t> data(1000);
  std::mt19937 rng(3);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // The steps 13 and 17 share no factor with the key length 8, so the planted zeros and key bytes
  // reach all eight key positions.
  for (size_t i = 0; i < data.size(); i += 13) data[i] = 0;
  for (size_t i = 5; i < data.size(); i += 17) data[i] = key[i % 8];
  auto original = data;
  ScrambleRange(key, data.data(), data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (original[i] == 0 || original[i] == key[i % 8])
      EXPECT_EQ(data[i], original[i]) << i;
    else
      EXPECT_EQ(data[i], original[i] ^ key[i % 8]) << i;
  }
  ScrambleRange(key, data.data(), data.size());
  EXPECT_EQ(data, original);
}

TEST(Scrambler, EveryRangeStartsAtKeyPositionZero) {
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t a[3] = {0x10, 0x10, 0x10};
  ScrambleRange(key, a, 3);
  EXPECT_EQ(a[0], 0x11);
  EXPECT_EQ(a[1], 0x12);
  EXPECT_EQ(a[2], 0x13);
  uint8_t b[1] = {0x10};
  // A second call starts again at key[0] and gives 0x10 ^ 1 = 0x11; carrying on from the first
  // call would have used key[3].
  ScrambleRange(key, b, 1);
  EXPECT_EQ(b[0], 0x11);
}
