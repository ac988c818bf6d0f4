// Effect sounds: settings, one effect at a time, failures that play nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/audio/Audio.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

// An 8-bit mono PCM file with `samples` samples.
ByteBuffer Wav(size_t samples) {
  ByteBuffer b;
  auto put32 = [&](uint32_t v) {
    // RIFF numbers are little-endian, so the lowest byte goes first: 136 becomes 88 00 00 00 in
    // hex.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> 8 * i));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: 4 bytes for WAVE, 24 for the format chunk
  // and 8 for the data header make 36. For 100 samples the field holds 136 and the file has 144
  // bytes.
  put32(static_cast<uint32_t>(36 + samples));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  // PCM, one channel, 8000 samples a second; at one byte per sample the byte rate is 8000 too and
  // the block size is 1.
  put16(1);
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  tag("data");
  put32(static_cast<uint32_t>(samples));
  // Samples of 8 bits are unsigned, so 0x80 is the middle of the range, which is silence.
  b.insert(b.end(), samples, 0x80);
  return b;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder and the message boxes outlive a single test, so what earlier tests left is
    // cleared first.
    plat::audio::recorder().clear();
    plat::clearMessageBoxes();
    hit = Wav(100);
    shield = Wav(200);
    junk = ByteBuffer(30, 'x');
    GetzPak().RegisterMemoryFile("\\Sound\\hit.wav", hit);
    GetzPak().RegisterMemoryFile("\\Sound\\shield.wav", shield);
    GetzPak().RegisterMemoryFile("\\Sound\\junk.wav", junk);
  }
  void TearDown() override {
    GetzPak().UnregisterMemoryFile("\\Sound\\hit.wav");
    GetzPak().UnregisterMemoryFile("\\Sound\\shield.wav");
    GetzPak().UnregisterMemoryFile("\\Sound\\junk.wav");
  }
  void Settings(const std::string& sound) { dir.write("setting.ini", "[Sound]\r\n" + sound); }
  std::vector<std::string> Played() {
    std::vector<std::string> out;
    // Keeps just the lines about voices, so that device setup does not disturb the comparisons.
    for (const auto& l : plat::audio::recorder().lines())
      if (l.starts_with("play") || l == "stop" || l == "destroy") out.push_back(l);
    return out;
  }

  TempProgramDir dir;
  ByteBuffer hit, shield, junk;
};

TEST_F(SoundTest, ANewEffectStopsThePreviousOneEvenWhenItIsNoWave) {
  Settings("enable=1\r\nSoundvol=70\r\n");
  // The settings are read in the constructor, so they have to be written before the object is
  // made.
  CDSound sound;
  sound.PlaySound("\\Sound\\hit.wav", false, {});
  sound.PlaySound("\\Sound\\shield.wav", true, {});
  EXPECT_EQ(Played(), (std::vector<std::string>{"play 100", "stop", "destroy", "play 200 loop"}));
  sound.PlaySound("\\Sound\\junk.wav", false, {});  // not a wave file: the loop stops, nothing plays
  EXPECT_EQ(Played().back(), "destroy");
  EXPECT_TRUE(plat::messageBoxes().empty());
}

TEST_F(SoundTest, DisabledOrQuietSoundKeepsTheCurrentEffect) {
  struct Case {
    const char* settings;
    bool plays;
  } cases[] = {
      {"enable=1\r\nSoundvol=3\r\n", true},
      {"enable=1\r\nSoundvol=2\r\n", false},
      {"enable=0\r\nSoundvol=70\r\n", false},
      {"enable=1\r\nSoundvol=-5\r\n", false},
  };
  for (const auto& c : cases) {
    Settings(c.settings);
    // The sound of the previous round was destroyed at the end of its scope and may have recorded
    // lines; clearing now keeps them out of this case.
    plat::audio::recorder().clear();
    CDSound sound;
    sound.PlaySound("\\Sound\\hit.wav", false, {});
    EXPECT_EQ(!Played().empty(), c.plays) << c.settings;
  }
}

TEST_F(SoundTest, VolumesAreClampedAndMusicNeverPlays) {
  Settings("Musicvol=150\r\nSoundvol=-5\r\n");
  CDSound sound;
  EXPECT_EQ(sound.MusicVolume(), 100);
  EXPECT_EQ(sound.SoundVolume(), 0);
  sound.PlayMusic(u"\\BGM\\battle.ogg", true);
  EXPECT_TRUE(sound.CurrentMusic().empty());
  // With an empty section the defaults apply: enabled, and a music volume of 70.
  Settings("");
  CDSound defaults;
  EXPECT_TRUE(defaults.Enabled());
  EXPECT_EQ(defaults.MusicVolume(), 70);
}

TEST_F(SoundTest, ADeviceThatCannotOpenIsReportedAndPlaysNothing) {
  Settings("enable=1\r\n");
  // Has to be set before the constructor, which is where the device is opened.
  plat::audio::recorder().failNextOpen(plat::audio::kNoDriver);
  CDSound sound;
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"ERROR");
  sound.PlaySound("\\Sound\\hit.wav", false, {});
  EXPECT_TRUE(Played().empty());
}

TEST_F(SoundTest, TheAccessorKeepsTheObject) {
  Settings("");
  EXPECT_EQ(GetSound(), nullptr);
  auto* s = new CDSound;
  // From this call on the accessor owns the object, so the test must not delete it itself;
  // DeleteSound does.
  EXPECT_EQ(GetSound(s), s);
  EXPECT_EQ(GetSound(), s);
  DeleteSound();
  EXPECT_EQ(GetSound(), nullptr);
}

}  // namespace
}  // namespace Vorn
