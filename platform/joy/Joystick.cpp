// Virtual game controllers and the hub of attached controllers.
#include "platform/joy/Joystick.h"

#include <cstring>

#include "platform/core/Clock.h"

namespace plat::joy {

// Implements the controller interface on top of a shared VirtualPad. A test changes the pad
// through axis and button, which write the state bytes and offer an entry to push; the reader
// takes entries or the whole state through a PadDevice that the Hub creates. Buffer, state and
// acquisition live in the pad under its mutex, so both sides may run on different threads. A
// reader must set the data format before acquiring, and needs a buffer size above 0 to receive
// entries.
class PadDevice final : public Device {
 public:
  explicit PadDevice(std::shared_ptr<VirtualPad> pad) : pad_(std::move(pad)) {}
  ~PadDevice() override { unacquire(); }

  std::u16string productName() const override { return pad_->name(); }
  int32_t setDataFormat() override { return pad_->failDataFormat ? kFail : (formatSet_ = true, kOk); }
  int32_t setCooperativeLevel(WinId window) override {
    if (pad_->failCooperative) return kFail;
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    pad_->window_ = window;
    return kOk;
  }
  int32_t enumerateAxes(const std::function<bool(int)>& each) override {
    if (pad_->failEnumerateAxes) return kFail;
    // The condition does the work: it visits axes 0 and 1 and stops early when the callback
    // returns false.
    for (int axis = 0; axis < 2 && each(axis); ++axis) {
    }
    return kOk;
  }
  int32_t setAxisRange(int, int, int) override {
    // The requested range is not stored; VirtualPad::axis clamps to -127..127 whatever was asked.
    ++pad_->axisRangeCalls_;
    return pad_->failAxisRange ? kFail : kOk;
  }
  int32_t setBufferSize(uint32_t entries) override {
    if (pad_->failBufferSize) return kFail;
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    pad_->capacity_ = entries;
    return kOk;
  }
  int32_t acquire() override {
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    if (!formatSet_) return kFail;
    if (pad_->window_ != 0 && windows().foreground() != pad_->window_) return kOtherAppHasPriority;
    // Acquiring again while already acquired keeps the queued entries; only a fresh acquisition
    // starts with an empty buffer.
    if (!pad_->acquired_) {
      pad_->acquired_ = true;
      pad_->buffer_.clear();
      pad_->overflow_ = false;
    }
    return kOk;
  }
  void unacquire() override {
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    pad_->acquired_ = false;
  }
  int32_t readBuffered(Entry* out, uint32_t& count) override {
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    // Taken before loseIfBackground, which clears the flag and would hide the difference between a
    // new loss and an old one.
    const bool wasAcquired = pad_->acquired_;
    if (!loseIfBackground()) {
      count = 0;
      return wasAcquired ? kInputLost : kNotAcquired;  // the first read after a loss says so
    }
    uint32_t n = 0;
    while (n < count && !pad_->buffer_.empty()) {
      out[n++] = pad_->buffer_.front();
      pad_->buffer_.pop_front();
    }
    count = n;
    if (pad_->overflow_) {
      pad_->overflow_ = false;
      return kBufferOverflow;
    }
    return kOk;
  }
  int32_t readState(uint8_t (&state)[kStateSize]) override {
    std::lock_guard<std::mutex> lock(pad_->mutex_);
    const bool wasAcquired = pad_->acquired_;
    if (!loseIfBackground()) return wasAcquired ? kInputLost : kNotAcquired;
    std::memcpy(state, pad_->state_, kStateSize);
    return kOk;
  }

 private:
  // Foreground-exclusive: a window that left the foreground loses the device. Called with
  // the pad locked; true while the device is usable.
  bool loseIfBackground() {
    if (!pad_->acquired_) return false;
    if (pad_->window_ != 0 && windows().foreground() != pad_->window_) {
      pad_->acquired_ = false;
      pad_->buffer_.clear();
      return false;
    }
    return true;
  }

  std::shared_ptr<VirtualPad> pad_;
  bool formatSet_ = false;
};

void VirtualPad::push(uint32_t offset, uint32_t data) {
  // Called with the mutex held.
  if (!acquired_ || (window_ != 0 && windows().foreground() != window_)) return;
  // A full buffer keeps its oldest entries and drops the new one. Dropped changes use no sequence
  // number, so the numbering shows no gap.
  if (buffer_.size() >= capacity_) {
    overflow_ = true;
    return;
  }
  buffer_.push_back(Entry{offset, data, plat::clock().millis(), ++sequence_});
}

void VirtualPad::axis(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Writes the clamped value to the state first, so the state stays current even when push rejects
  // the entry. For axis(200, 0) from rest, X becomes 127 and is queued, while Y is unchanged and
  // queues nothing. A negative value travels as two's complement: -127 becomes 0xFFFFFF81.
  auto put = [&](uint32_t offset, int v, int& last) {
    int32_t value = v < -127 ? -127 : (v > 127 ? 127 : v);
    std::memcpy(state_ + offset, &value, 4);
    if (value != last) push(offset, static_cast<uint32_t>(value));
    last = value;
  };
  put(kOffsetX, x, x_);
  put(kOffsetY, y, y_);
}

void VirtualPad::button(int b, bool down) {
  if (b < 0 || b >= 128) return;
  std::lock_guard<std::mutex> lock(mutex_);
  state_[kOffsetButtons + b] = down ? 0x80 : 0;
  // Unlike an axis, a button is queued on every call, even when its value repeats. Button 3 has
  // offset 48 + 3 = 51.
  push(kOffsetButtons + static_cast<uint32_t>(b), down ? 0x80 : 0);
}

bool Hub::init() {
  return !initFails_;
}

bool Hub::enumerate(std::vector<std::u16string>& names) {
  if (enumerateFails_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  names.clear();
  for (const auto& p : pads_) names.push_back(p->name());
  return true;
}

std::unique_ptr<Device> Hub::create(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= pads_.size()) return nullptr;
  // The device shares ownership, so the pad outlives a detachAll while a reader still holds it.
  return std::make_unique<PadDevice>(pads_[index]);
}

void Hub::attach(std::shared_ptr<VirtualPad> pad) {
  std::lock_guard<std::mutex> lock(mutex_);
  pads_.push_back(std::move(pad));
}

void Hub::detachAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  pads_.clear();
  // The failure switches are cleared too, so they do not carry over into the next test.
  initFails_ = enumerateFails_ = false;
}

Hub& hub() {
  static Hub h;
  return h;
}

}  // namespace plat::joy
