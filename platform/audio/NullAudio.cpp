// The null audio device: plays nothing, records everything.
#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Config.h"

namespace plat::audio {

// Stands in for sound output by turning device and voice calls into text lines that a test can
// compare in order. Devices and voices write to one process-wide recorder, whose mutex guards both
// the lines and the result forced on the next open. A device must be opened before it takes a
// format or creates voices; refused calls of those two kinds leave no line.
void Recorder::add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
}

// Returns a copy, so the caller can read it without the lock while other threads add lines.
std::vector<std::string> Recorder::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void Recorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
  nextOpen_ = kOk;
}

void Recorder::failNextOpen(int32_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  nextOpen_ = result;
}

// Reads and resets under one lock, so a forced failure reaches exactly one open and later ones
// succeed again.
int32_t Recorder::takeOpenResult() {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t r = nextOpen_;
  nextOpen_ = kOk;
  return r;
}

Recorder& recorder() {
  static Recorder r;
  return r;
}

namespace {

class NullVoice final : public Voice {
 public:
  explicit NullVoice(size_t bytes) : bytes_(bytes) {}
  ~NullVoice() override {
    // Must come before the destroy line: a voice still playing records stop and then destroy, an
    // idle one only destroy.
    stop();  // destroying a voice stops it
    recorder().add("destroy");
  }
  int32_t play(bool loop) override {
    playing_ = true;
    recorder().add("play " + std::to_string(bytes_) + (loop ? " loop" : ""));
    return kOk;
  }
  void stop() override {
    if (playing_) recorder().add("stop");
    // A voice plays until it is stopped, even without loop, because no time passes here. A second
    // stop records nothing.
    playing_ = false;
  }
  bool playing() const override { return playing_; }

 private:
  size_t bytes_;
  bool playing_ = false;
};

class NullDevice final : public AudioDevice {
 public:
  int32_t open(WinId, int level) override {
    int32_t r = recorder().takeOpenResult();
    recorder().add("open " + std::to_string(level) + (r == kOk ? "" : " failed"));
    // A failed open also closes a device that was open before.
    opened_ = r == kOk;
    return r;
  }
  int32_t setPrimaryFormat(int channels, int hz, int bits) override {
    if (!opened_) return kFail;
    recorder().add("format " + std::to_string(channels) + " " + std::to_string(hz) + " " +
                   std::to_string(bits));
    return kOk;
  }
  int32_t createFromWav(std::span<const uint8_t> file, std::unique_ptr<Voice>& out) override {
    // Releases the caller's previous voice first, so its stop and destroy lines precede the new
    // create line, and a failure leaves the pointer null.
    out.reset();
    if (!opened_) return kFail;
    auto wav = parseWav(file);
    if (!wav) return kBadFormat;
    recorder().add("create " + std::to_string(wav->hz) + " " + std::to_string(wav->channels) + " " +
                   std::to_string(wav->bits) + " " + std::to_string(wav->pcm.size()));
    // Only the byte count is kept, so the voice does not depend on the file's memory.
    out = std::make_unique<NullVoice>(wav->pcm.size());
    return kOk;
  }

 private:
  bool opened_ = false;
};

std::function<std::unique_ptr<AudioDevice>()>& factory() {
  static std::function<std::unique_ptr<AudioDevice>()> f;
  return f;
}

}  // namespace

std::unique_ptr<AudioDevice> makeNull() {
  return std::make_unique<NullDevice>();
}

std::unique_ptr<AudioDevice> makeDevice() {
  if (factory()) return factory()();
  if (config().backend == Config::Backend::Headless) return makeNull();
  auto sdl = makeSdl();
  return sdl ? std::move(sdl) : makeNull();
}

void setDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> f) {
  factory() = std::move(f);
}

}  // namespace plat::audio
