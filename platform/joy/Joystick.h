// Game controllers of the platform layer, with the buffered-data semantics the engine's
// joystick controller expects: a buffer of changes per device (offset 0 = X, 4 = Y,
// 48 + b = button b with bit 0x80 when pressed), an overflow that sends the reader to the
// immediate 272-byte state, and foreground-exclusive acquisition that is lost when the
// window goes to the background. Headless runs have the virtual pads tests attach.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Window.h"

namespace plat::joy {

// Result codes (values of the input interface the programs were written for).
enum : int32_t {
  kOk = 0,
  kFail = int32_t(0x80004005),
  kInputLost = int32_t(0x8007001E),
  kNotAcquired = int32_t(0x8007000C),
  kOtherAppHasPriority = int32_t(0x80070005),
  kBufferOverflow = 1,  // a success code: the buffer overflowed, entries were lost
};

constexpr size_t kStateSize = 272;
constexpr uint32_t kOffsetX = 0;
constexpr uint32_t kOffsetY = 4;
constexpr uint32_t kOffsetButtons = 48;

struct Entry {
  uint32_t offset = 0;
  uint32_t data = 0;
  uint32_t timeMs = 0;
  uint32_t sequence = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::u16string productName() const = 0;
  virtual int32_t setDataFormat() = 0;                    // the extended joystick state
  virtual int32_t setCooperativeLevel(WinId window) = 0;  // exclusive, foreground
  // Walks the device's axes in order, calling `each` with the axis number until it
  // returns false; kOk when the walk ran, an error when the objects cannot be listed.
  virtual int32_t enumerateAxes(const std::function<bool(int axis)>& each) = 0;
  virtual int32_t setAxisRange(int axis, int lo, int hi) = 0;
  virtual int32_t setBufferSize(uint32_t entries) = 0;
  virtual int32_t acquire() = 0;
  virtual void unacquire() = 0;
  // Takes up to `count` entries (count is updated); kOk, kBufferOverflow (entries were
  // lost; those returned are still valid), kInputLost or kNotAcquired.
  virtual int32_t readBuffered(Entry* out, uint32_t& count) = 0;
  virtual int32_t readState(uint8_t (&state)[kStateSize]) = 0;
};

// A controller driven by tests. Changes go into its buffer (and its state) only while it
// is acquired by a window in the foreground; losing the foreground loses acquisition.
class VirtualPad {
 public:
  explicit VirtualPad(std::u16string name) : name_(std::move(name)) {}
  const std::u16string& name() const { return name_; }
  void axis(int x, int y);        // -127..127 each; posts only the axes that changed
  void button(int b, bool down);  // b 0..127
  // Step failures for tests: the next call of that step fails with kFail.
  bool failDataFormat = false, failCooperative = false, failAxisRange = false, failBufferSize = false,
       failEnumerateAxes = false;
  // How many axis ranges were asked for (failed ones included).
  int axisRangeCalls() const { return axisRangeCalls_; }

 private:
  friend class PadDevice;
  void push(uint32_t offset, uint32_t data);
  std::u16string name_;
  std::mutex mutex_;
  std::deque<Entry> buffer_;
  uint32_t capacity_ = 0;
  bool overflow_ = false;
  bool acquired_ = false;
  WinId window_ = 0;
  uint8_t state_[kStateSize] = {};
  uint32_t sequence_ = 0;
  int x_ = 0, y_ = 0;
  std::atomic<int> axisRangeCalls_{0};
};

// The attached controllers of the process.
class Hub {
 public:
  // Creating the input interface; false when a test made it fail.
  bool init();
  void setInitFails(bool fails) { initFails_ = fails; }
  // Product names of the attached controllers in enumeration order; false when the
  // enumeration itself fails.
  bool enumerate(std::vector<std::u16string>& names);
  void setEnumerateFails(bool fails) { enumerateFails_ = fails; }
  // A device for the controller at that position of the enumeration.
  std::unique_ptr<Device> create(size_t index);

  void attach(std::shared_ptr<VirtualPad> pad);
  void detachAll();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<VirtualPad>> pads_;
  bool initFails_ = false;
  bool enumerateFails_ = false;
};

Hub& hub();

}  // namespace plat::joy
