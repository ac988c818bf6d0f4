// The null audio device: plays nothing.
#include <memory>

#include "platform/audio/Audio.h"

namespace plat::audio {
namespace {

class NullVoice final : public Voice {
 public:
  int32_t play(bool) override {
    playing_ = true;
    return kOk;
  }
  void stop() override { playing_ = false; }
  bool playing() const override { return playing_; }

 private:
  bool playing_ = false;
};

class NullDevice final : public AudioDevice {
 public:
  int32_t open(WinId, int) override {
    opened_ = true;
    return kOk;
  }
  int32_t setPrimaryFormat(int, int, int) override { return opened_ ? kOk : kFail; }
  int32_t createFromWav(std::span<const uint8_t> file, std::unique_ptr<Voice>& out) override {
    out.reset();
    if (!opened_) return kFail;
    if (!parseWav(file)) return kBadFormat;
    out = std::make_unique<NullVoice>();
    return kOk;
  }

 private:
  bool opened_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> makeNull() {
  return std::make_unique<NullDevice>();
}

}  // namespace plat::audio
