// Recording audio devices and the "recording" backend that makes them.
#include "platform/testing/AudioRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/audio/Audio.h"
#include "platform/headless/HeadlessBackend.h"

namespace plat::audio {
namespace {

// Shared by every recording device, so a device that outlives its Recorder stays safe.
struct Log {
  // Guards lines and nextOpen. add() and takeOpenResult() lock it themselves, so calling them
  // while holding it would deadlock.
  std::mutex mutex;
  std::vector<std::string> lines;
  int32_t nextOpen = kOk;

  void add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::move(line));
  }
  // Reading and resetting under one lock makes a result set by failNextOpen() apply to a single
  // open.
  int32_t takeOpenResult() {
    std::lock_guard<std::mutex> lock(mutex);
    int32_t r = nextOpen;
    nextOpen = kOk;
    return r;
  }
};

Log& log() {
  static Log l;
  return l;
}

// Keeps only the byte count of the samples. Nothing ends playback by itself: playing() stays true
// after play() until stop(), even without a loop.
class RecordingVoice final : public Voice {
 public:
  explicit RecordingVoice(size_t bytes) : bytes_(bytes) {}
  ~RecordingVoice() override {
    stop();  // destroying a voice stops it
    log().add("destroy");
  }
  int32_t play(bool loop) override {
    playing_ = true;
    log().add("play " + std::to_string(bytes_) + (loop ? " loop" : ""));
    return kOk;
  }
  void stop() override {
    // Only a playing voice writes a line, so a second stop() in a row leaves no trace.
    if (playing_) log().add("stop");
    playing_ = false;
  }
  bool playing() const override { return playing_; }

 private:
  size_t bytes_;
  bool playing_ = false;
};

class RecordingDevice final : public AudioDevice {
 public:
  // A failed attempt is logged too, as "open 2 failed", and leaves the device closed even if an
  // earlier open had succeeded.
  int32_t open(WinId, int level) override {
    int32_t r = log().takeOpenResult();
    log().add("open " + std::to_string(level) + (r == kOk ? "" : " failed"));
    opened_ = r == kOk;
    return r;
  }
  int32_t setPrimaryFormat(int channels, int hz, int bits) override {
    // Refused calls return before logging, so the log holds no format line for a device that is
    // not open.
    if (!opened_) return kFail;
    log().add("format " + std::to_string(channels) + " " + std::to_string(hz) + " " + std::to_string(bits));
    return kOk;
  }
  int32_t createFromWav(std::span<const uint8_t> file, std::unique_ptr<Voice>& out) override {
    // Emptied first, so no failure path leaves the caller with an older voice.
    out.reset();
    if (!opened_) return kFail;
    auto wav = parseWav(file);
    if (!wav) return kBadFormat;
    // The order is rate, channels, bits, sample bytes: "create 8000 1 8 4000" is half a second of
    // 8-bit mono.
    log().add("create " + std::to_string(wav->hz) + " " + std::to_string(wav->channels) + " " +
              std::to_string(wav->bits) + " " + std::to_string(wav->pcm.size()));
    out = std::make_unique<RecordingVoice>(wav->pcm.size());
    return kOk;
  }

 private:
  bool opened_ = false;
};

class RecordingBackend final : public HeadlessBackend {
 public:
  std::unique_ptr<AudioDevice> makeAudio() override { return std::make_unique<RecordingDevice>(); }
};

constexpr const char* kRecording = "recording";

}  // namespace

Recorder::Recorder() {
  // A static initialiser runs once, so any number of Recorders in a process register the backend a
  // single time.
  static const bool registered =
      registerBackend(kRecording, -1, [] { return std::make_unique<RecordingBackend>(); });
  (void)registered;
  // Drops lines and a pending open result left by an earlier Recorder before the backend starts.
  clear();
  std::string error;
  if (!startBackend(kRecording, error)) {
    std::fprintf(stderr, "audio recorder: %s\n", error.c_str());
    std::abort();
  }
}

Recorder::~Recorder() {
  stopBackend();
}

// Returns a copy made under the lock, so devices may go on logging while the caller reads it.
std::vector<std::string> Recorder::lines() const {
  std::lock_guard<std::mutex> lock(log().mutex);
  return log().lines;
}

void Recorder::clear() {
  std::lock_guard<std::mutex> lock(log().mutex);
  log().lines.clear();
  log().nextOpen = kOk;
}

void Recorder::failNextOpen(int32_t result) {
  std::lock_guard<std::mutex> lock(log().mutex);
  log().nextOpen = result;
}

}  // namespace plat::audio
