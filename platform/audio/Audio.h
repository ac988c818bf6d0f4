// Sound output of the platform layer: a reader of RIFF/WAVE files (PCM, 8 or 16 bits),
// and an audio device with one voice per sound. The running backend makes the devices
// (plat::backend().makeAudio()): headless runs get a null device, a real run mixes
// through SDL2.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/window/WindowSystem.h"

namespace plat::audio {

// Result codes (values of the sound interface the programs were written for).
enum : int32_t {
  kOk = 0,
  kFail = int32_t(0x80004005),
  kNoDriver = int32_t(0x88780078),
  kBadFormat = int32_t(0x88780064),
  kInvalidParam = int32_t(0x80070057),
};

// Cooperative levels.
enum CooperativeLevel : int { kNormal = 1, kPriority = 2 };

struct WavInfo {
  int channels = 0;
  int hz = 0;
  int bits = 0;
  std::span<const uint8_t> pcm;  // into the parsed bytes
};

// Parses a RIFF/WAVE file held in memory: PCM format, 1 or 2 channels, 8 or 16 bits. Any
// truncated, inconsistent or other file gives nothing; never reads outside `bytes`.
std::optional<WavInfo> parseWav(std::span<const uint8_t> bytes);

class Voice {
 public:
  virtual ~Voice() = default;  // destroying a voice stops it
  virtual int32_t play(bool loop) = 0;
  virtual void stop() = 0;
  virtual bool playing() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int32_t open(WinId window, int cooperativeLevel) = 0;
  virtual int32_t setPrimaryFormat(int channels, int hz, int bits) = 0;
  // Creates a voice that owns a copy of the sound's samples.
  virtual int32_t createFromWav(std::span<const uint8_t> wavFile, std::unique_ptr<Voice>& out) = 0;
};

// A device that plays nothing: it accepts what a real device accepts (opening, the primary
// format, PCM waves) and its voices only keep their playing state. The headless backend's.
std::unique_ptr<AudioDevice> makeNull();
// SDL2 output: mixes the playing voices to 22050 Hz stereo 16-bit with linear resampling.
// Falls back to nothing (returns nullptr) when no output device can be opened.
std::unique_ptr<AudioDevice> makeSdl();

}  // namespace plat::audio
