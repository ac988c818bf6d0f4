// Sound: effect sounds read from the package and played one at a time (a new effect stops
// the previous one). Music is never played; screens still ask for it by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace Vorn {

struct SoundPosition {
  float x = 0, y = 0, z = 0;
};

class AudioBase {
 public:
  // Reads [Sound] enable, Musicvol and Soundvol; both volumes are clamped to 0..100.
  AudioBase();
  virtual ~AudioBase() = default;
  AudioBase(const AudioBase&) = delete;
  AudioBase& operator=(const AudioBase&) = delete;

  virtual void PlayMusic(const std::u16string& file, bool loop) = 0;
  virtual void PlaySound(const std::string& file, bool loop, const SoundPosition& position) = 0;

  bool Enabled() const { return enabled_; }
  int32_t MusicVolume() const { return musicVolume_; }
  int32_t SoundVolume() const { return soundVolume_; }
  // The music playing: always empty, because music is not played.
  const std::u16string& CurrentMusic() const { return currentMusic_; }

 protected:
  bool enabled_;
  int32_t musicVolume_;
  int32_t soundVolume_;
  std::u16string currentMusic_;
};

class CDSound : public AudioBase {
 public:
  // Opens the audio device on the game window (priority level, 2 channels, 22050 Hz,
  // 16 bits). Failures are checked and logged; the object still exists and plays nothing.
  CDSound();
  ~CDSound() override;

  void PlayMusic(const std::u16string&, bool) override {}
  void PlaySound(const std::string& file, bool loop, const SoundPosition& position) override;

 private:
  std::unique_ptr<plat::audio::AudioDevice> device_;
  bool opened_ = false;
  std::unique_ptr<plat::audio::Voice> current_;
};

// The process-wide sound object: a non-null argument replaces it first (the stored object
// is owned from then on); the result is the stored object.
AudioBase* GetSound(AudioBase* sound = nullptr);
// Deletes the stored object.
void DeleteSound();

}  // namespace Vorn
