// The WAV reader and the null device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/Audio.h"

namespace plat::audio {
namespace {

// A RIFF/WAVE file: format chunk (tag, channels, rate, bits) and a data chunk.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint32_t hz, uint16_t bits, size_t dataBytes,
                         uint32_t claimedData = UINT32_MAX) {
  std::vector<uint8_t> b;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> 8 * i));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  };
  auto tag4 = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag4("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of format chunk and 8 of
  // data header make 36.
  put32(static_cast<uint32_t>(36 + dataBytes));
  tag4("WAVE");
  tag4("fmt ");
  put32(16);
  put16(tag);
  put16(channels);
  put32(hz);
  put32(hz * channels * bits / 8);
  put16(static_cast<uint16_t>(channels * bits / 8));
  put16(bits);
  tag4("data");
  // UINT32_MAX means the true size; another value goes into the header as it is, so a file can
  // claim 5000 bytes while only 100 follow.
  put32(claimedData == UINT32_MAX ? static_cast<uint32_t>(dataBytes) : claimedData);
  for (size_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

TEST(Wav, ReadsPcmAndRefusesEverythingElse) {
  auto ok = parseWav(Wav(1, 2, 22050, 16, 400));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->channels, 2);
  EXPECT_EQ(ok->hz, 22050);
  EXPECT_EQ(ok->pcm.size(), 400u);

  // The first four rows differ from a readable file in one respect each, so a row that is accepted
  // points to the check that was lost.
  struct Bad {
    const char* why;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"adpcm", Wav(2, 1, 8000, 16, 100)},         {"24-bit", Wav(1, 1, 8000, 24, 99)},
      {"three channels", Wav(1, 3, 8000, 8, 99)},  {"data past the end", Wav(1, 1, 8000, 8, 100, 5000)},
      {"not riff", std::vector<uint8_t>(64, 'x')}, {"empty", {}},
  };
  for (const auto& c : bad) EXPECT_FALSE(parseWav(c.bytes)) << c.why;

  // The header takes 44 bytes. A cut below 12 fails the RIFF check, below 20 leaves no chunk
  // header, below 36 makes the format chunk run past the end, and below 44 leaves no whole data
  // header.
  auto whole = Wav(1, 1, 8000, 8, 100);
  for (size_t cut = 0; cut < 44; ++cut)  // every truncated header
    EXPECT_FALSE(parseWav(std::span<const uint8_t>(whole.data(), cut))) << cut;
}

TEST(NullAudio, RecordsOpenFormatCreateAndPlay) {
  // The recorder is shared by the whole process, so lines left by earlier tests must go before the
  // exact comparison below.
  recorder().clear();
  auto dev = makeNull();
  ASSERT_EQ(dev->open(1, kPriority), kOk);
  ASSERT_EQ(dev->setPrimaryFormat(2, 22050, 16), kOk);
  std::unique_ptr<Voice> v;
  auto wav = Wav(1, 1, 8000, 8, 100);
  ASSERT_EQ(dev->createFromWav(wav, v), kOk);
  v->play(false);
  v.reset();
  EXPECT_EQ(recorder().lines(),
            (std::vector<std::string>{"open 2", "format 2 22050 16", "create 8000 1 8 100", "play 100",
                                      "stop", "destroy"}));

  std::unique_ptr<Voice> none;
  std::vector<uint8_t> junk(10, 0);
  EXPECT_EQ(dev->createFromWav(junk, none), kBadFormat);
  EXPECT_EQ(none, nullptr);

  // The forced result is used up by one open. That device stays unopened, so it refuses even a
  // valid wave.
  recorder().failNextOpen(kNoDriver);
  auto failing = makeNull();
  EXPECT_EQ(failing->open(1, kPriority), kNoDriver);
  EXPECT_NE(failing->createFromWav(wav, none), kOk);
}

}  // namespace
}  // namespace plat::audio
