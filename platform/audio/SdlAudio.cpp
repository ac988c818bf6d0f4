// Sound output through SDL2: every playing voice is resampled linearly and mixed into
// one 22050 Hz stereo 16-bit stream.
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/Audio.h"

namespace plat::audio {
namespace {

// Plays sounds by converting each wave to 16-bit stereo at its own rate and resampling it while
// mixing. The device, its voices and the SDL callback share one Mixer: voices enter themselves in
// its list, and the callback, on SDL's audio thread, sums them into each output buffer. The
// mixer's mutex guards the list and the play state of the voices. A device must be opened before
// it can create voices.
constexpr int kOutHz = 22050;

struct Mixer;

struct Samples {
  std::vector<int16_t> lr;  // interleaved stereo at the source rate
  int hz = 0;
};

class SdlVoice final : public Voice {
 public:
  SdlVoice(std::shared_ptr<Mixer> mixer, Samples s);
  ~SdlVoice() override;
  int32_t play(bool loop) override;
  void stop() override;
  bool playing() const override;

  // Mixes into `out` (stereo frames); called with the device locked.
  void mix(int32_t* out, int frames);

 private:
  // Shared ownership keeps the mutex and the list alive for a voice that outlives its device.
  std::shared_ptr<Mixer> mixer_;
  Samples s_;
  double pos_ = 0;  // in source frames
  bool playing_ = false;
  bool loop_ = false;
};

struct Mixer {
  SDL_AudioDeviceID dev = 0;
  std::mutex mutex;
  // Not owned: a voice adds itself when constructed and removes itself when destroyed.
  std::vector<SdlVoice*> voices;

  static void callback(void* user, Uint8* stream, int len) {
    auto* m = static_cast<Mixer*>(user);
    // A stereo 16-bit frame takes 4 bytes, so a buffer of 4096 bytes holds 1024 frames.
    const int frames = len / 4;
    // Sums need more than 16 bits: two voices at 30000 give 60000, which is clamped to 32767 only
    // after all are added.
    std::vector<int32_t> acc(static_cast<size_t>(frames) * 2, 0);
    {
      std::lock_guard<std::mutex> lock(m->mutex);
      for (SdlVoice* v : m->voices) v->mix(acc.data(), frames);
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
  }
};

SdlVoice::SdlVoice(std::shared_ptr<Mixer> mixer, Samples s) : mixer_(std::move(mixer)), s_(std::move(s)) {
  std::lock_guard<std::mutex> lock(mixer_->mutex);
  mixer_->voices.push_back(this);
}

SdlVoice::~SdlVoice() {
  // Waits for a mix in progress; once the pointer is out of the list, the callback can no longer
  // reach this voice.
  std::lock_guard<std::mutex> lock(mixer_->mutex);
  auto& v = mixer_->voices;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

int32_t SdlVoice::play(bool loop) {
  std::lock_guard<std::mutex> lock(mixer_->mutex);
  pos_ = 0;
  loop_ = loop;
  // A sound without samples never starts, since mix would otherwise read a frame that does not
  // exist.
  playing_ = !s_.lr.empty();
  return kOk;
}

void SdlVoice::stop() {
  std::lock_guard<std::mutex> lock(mixer_->mutex);
  playing_ = false;
}

bool SdlVoice::playing() const {
  std::lock_guard<std::mutex> lock(mixer_->mutex);
  return playing_;
}

void SdlVoice::mix(int32_t* out, int frames) {
  // Takes no lock, because the callback already holds the mutex and locking it twice on one thread
  // is not allowed.
  if (!playing_) return;
  const size_t n = s_.lr.size() / 2;
  // Source frames per output frame: 11025 Hz gives 0.5, so each source frame spans two output
  // frames.
  const double step = static_cast<double>(s_.hz) / kOutHz;
  for (int f = 0; f < frames; ++f) {
    if (pos_ >= static_cast<double>(n)) {
      if (!loop_) {
        playing_ = false;
        return;
      }
      pos_ -= static_cast<double>(n);
    }
    const size_t i = static_cast<size_t>(pos_);
    // The last frame has no successor: a loop blends it into frame 0, a single play holds its
    // value.
    const size_t j = i + 1 < n ? i + 1 : (loop_ ? 0 : i);
    // At position 2.25 the result is 0.75 of frame 2 plus 0.25 of frame 3.
    const double t = pos_ - static_cast<double>(i);
    for (int c = 0; c < 2; ++c)
      out[2 * f + c] += static_cast<int32_t>(s_.lr[2 * i + c] * (1 - t) + s_.lr[2 * j + c] * t);
    pos_ += step;
  }
}

class SdlDevice final : public AudioDevice {
 public:
  SdlDevice() : mixer_(std::make_shared<Mixer>()) {}
  ~SdlDevice() override {
    // Closing ends the callbacks, which hold a raw pointer to the mixer, before this device gives
    // up its share of it.
    if (mixer_->dev) SDL_CloseAudioDevice(mixer_->dev);
  }
  int32_t open(WinId, int) override {
    SDL_AudioSpec want{}, have{};
    want.freq = kOutHz;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Mixer::callback;
    want.userdata = mixer_.get();
    // The final 0 allows no format changes, so SDL converts where needed and the callback can rely
    // on the requested format.
    mixer_->dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!mixer_->dev) return kNoDriver;
    // SDL opens devices paused; without this the callback would not run.
    SDL_PauseAudioDevice(mixer_->dev, 0);
    return kOk;
  }
  int32_t setPrimaryFormat(int, int, int) override { return mixer_->dev ? kOk : kFail; }
  int32_t createFromWav(std::span<const uint8_t> file, std::unique_ptr<Voice>& out) override {
    out.reset();
    if (!mixer_->dev) return kFail;
    auto wav = parseWav(file);
    if (!wav) return kBadFormat;
    Samples s;
    s.hz = wav->hz;
    const size_t bytesPerSample = static_cast<size_t>(wav->bits / 8);
    const size_t frames = wav->pcm.size() / (bytesPerSample * wav->channels);
    s.lr.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) {
        // Mono feeds the same sample to both sides. In 16-bit stereo, the right sample of frame 3
        // starts at byte (3 * 2 + 1) * 2 = 14.
        const size_t k = (f * wav->channels + (wav->channels == 2 ? c : 0)) * bytesPerSample;
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        int16_t v = bytesPerSample == 1 ? static_cast<int16_t>((wav->pcm[k] - 128) << 8)
                                        : static_cast<int16_t>(wav->pcm[k] | wav->pcm[k + 1] << 8);
        s.lr[2 * f + c] = v;
      }
    }
    out = std::make_unique<SdlVoice>(mixer_, std::move(s));
    return kOk;
  }

 private:
  std::shared_ptr<Mixer> mixer_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeSdl() {
  // Only the subsystem is started here; a missing output device shows later, when open returns
  // kNoDriver.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  return std::make_unique<SdlDevice>();
}

}  // namespace plat::audio
