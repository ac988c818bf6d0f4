// SDL2's joysticks behind the buffered controller interface. SDL reports states; each read
// compares the state with the one of the last read and queues an entry per change (X, Y
// and buttons 0 to 127), up to the buffer size, beyond which the read reports an overflow.
// Foreground-exclusive like every device: a window in the background loses it.
#include <SDL.h>

#include <cstring>
#include <deque>

#include "platform/core/Clock.h"
#include "platform/core/Utf.h"
#include "platform/joy/Joystick.h"

namespace plat::joy {
namespace {

constexpr int kButtons = 128;

struct State {
  int32_t x = 0, y = 0;
  uint8_t buttons[kButtons] = {};
};

class SdlStick final : public Device {
 public:
  explicit SdlStick(SDL_Joystick* js) : js_(js) {}
  ~SdlStick() override { SDL_JoystickClose(js_); }

  std::u16string productName() const override {
    const char* name = SDL_JoystickName(js_);
    return utf8ToUtf16(name ? name : "");
  }
  int32_t setDataFormat() override {
    formatSet_ = true;
    return kOk;
  }
  int32_t setCooperativeLevel(WinId window) override {
    window_ = window;
    return kOk;
  }
  int32_t enumerateAxes(const std::function<bool(int axis)>& each) override {
    int n = SDL_JoystickNumAxes(js_);
    if (n < 0) return kFail;
    for (int a = 0; a < n && each(a); ++a) {
    }
    return kOk;
  }
  int32_t setAxisRange(int axis, int lo, int hi) override {
    if (axis < 0 || axis >= SDL_JoystickNumAxes(js_) || lo >= hi) return kFail;
    if (axis < 2) range_[axis] = {lo, hi};
    return kOk;
  }
  int32_t setBufferSize(uint32_t entries) override {
    capacity_ = entries;
    return kOk;
  }
  int32_t acquire() override {
    if (!formatSet_ || !SDL_JoystickGetAttached(js_)) return kFail;  // unplugged: no retry
    if (window_ != 0 && windows().foreground() != window_) return kOtherAppHasPriority;
    if (!acquired_) {
      acquired_ = true;
      buffer_.clear();
      overflow_ = false;
      SDL_JoystickUpdate();
      last_ = current();  // what is held when acquiring is no change
    }
    return kOk;
  }
  void unacquire() override { acquired_ = false; }

  int32_t readBuffered(Entry* out, uint32_t& count) override {
    const bool wasAcquired = acquired_;
    if (!usable()) {
      count = 0;
      return wasAcquired ? kInputLost : kNotAcquired;  // the first read after a loss says so
    }
    poll();
    uint32_t n = 0;
    while (n < count && !buffer_.empty()) {
      out[n++] = buffer_.front();
      buffer_.pop_front();
    }
    count = n;
    if (overflow_) {
      overflow_ = false;
      return kBufferOverflow;
    }
    return kOk;
  }

  int32_t readState(uint8_t (&state)[kStateSize]) override {
    const bool wasAcquired = acquired_;
    if (!usable()) return wasAcquired ? kInputLost : kNotAcquired;
    SDL_JoystickUpdate();
    State s = current();
    std::memset(state, 0, kStateSize);
    std::memcpy(state + kOffsetX, &s.x, 4);
    std::memcpy(state + kOffsetY, &s.y, 4);
    std::memcpy(state + kOffsetButtons, s.buttons, kButtons);
    return kOk;
  }

 private:
  struct Range {
    int lo = -32768, hi = 32767;
  };

  // True while acquired, attached and (when tied to a window) in the foreground; a loss
  // unacquires and drops the buffer.
  bool usable() {
    if (!acquired_) return false;
    if (!SDL_JoystickGetAttached(js_) || (window_ != 0 && windows().foreground() != window_)) {
      acquired_ = false;
      buffer_.clear();
      return false;
    }
    return true;
  }

  int32_t axis(int i) const {
    if (i >= SDL_JoystickNumAxes(js_)) return 0;
    // SDL's -32768..32767 onto the range set for the axis, ends onto ends.
    const int64_t v = SDL_JoystickGetAxis(js_, i);
    const Range& r = range_[i];
    return static_cast<int32_t>(r.lo + (v + 32768) * (int64_t(r.hi) - r.lo) / 65535);
  }

  State current() const {
    State s;
    s.x = axis(0);
    s.y = axis(1);
    const int buttons = SDL_JoystickNumButtons(js_);
    for (int b = 0; b < kButtons && b < buttons; ++b) s.buttons[b] = SDL_JoystickGetButton(js_, b) ? 0x80 : 0;
    return s;
  }

  void push(uint32_t offset, uint32_t data) {
    if (buffer_.size() >= capacity_) {
      overflow_ = true;
      return;
    }
    buffer_.push_back(Entry{offset, data, plat::clock().millis(), ++sequence_});
  }

  void poll() {
    SDL_JoystickUpdate();
    State now = current();
    if (now.x != last_.x) push(kOffsetX, static_cast<uint32_t>(now.x));
    if (now.y != last_.y) push(kOffsetY, static_cast<uint32_t>(now.y));
    for (int b = 0; b < kButtons; ++b)
      if (now.buttons[b] != last_.buttons[b]) push(kOffsetButtons + static_cast<uint32_t>(b), now.buttons[b]);
    last_ = now;
  }

  SDL_Joystick* js_;
  WinId window_ = 0;
  bool formatSet_ = false;
  bool acquired_ = false;
  bool overflow_ = false;
  uint32_t capacity_ = 0;
  uint32_t sequence_ = 0;
  Range range_[2];
  State last_;
  std::deque<Entry> buffer_;
};

class SdlSource final : public ControllerSource {
 public:
  ~SdlSource() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
  std::vector<std::u16string> names() override {
    SDL_JoystickUpdate();  // takes in what was plugged in or out
    std::vector<std::u16string> out;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      const char* name = SDL_JoystickNameForIndex(i);
      out.push_back(utf8ToUtf16(name ? name : ""));
    }
    return out;
  }
  std::unique_ptr<Device> create(size_t index) override {
    if (index >= static_cast<size_t>(SDL_NumJoysticks())) return nullptr;
    SDL_Joystick* js = SDL_JoystickOpen(static_cast<int>(index));
    return js ? std::make_unique<SdlStick>(js) : nullptr;
  }
};

}  // namespace

std::unique_ptr<ControllerSource> makeSdlControllers() {
  // The window belongs to the presenter, so the joysticks must report while SDL has none.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
  return std::make_unique<SdlSource>();
}

}  // namespace plat::joy
