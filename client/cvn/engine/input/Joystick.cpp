// The game-controller device controller.
#include "client/cvn/engine/input/Joystick.h"

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/Settings.h"

namespace Vorn {
namespace {

namespace joy = plat::joy;

// A poll never re-acquires more often than this; a device that keeps reporting lost
// input would otherwise hold the user-interface thread forever.
constexpr int kMaxReacquire = 64;

// Polls one game controller and turns its changes into named events. Create picks the device,
// configures it and acquires it, and a failed setup step leaves no device behind. Update then
// drains the buffered entries through OnEntry, which updates the axis and button state and posts
// the matching events. When the buffer has overflowed, the buttons are compared with an immediate
// snapshot instead, and any failed read ends in an attempt to acquire the device again.
void Post(const std::u16string& name, std::u16string argument = {}) {
  GetEventManager().Post(name, std::move(argument), false);
}

std::u16string ButtonName(int b) {
  std::string d = "JoyB" + std::to_string(b);
  return std::u16string(d.begin(), d.end());
}

}  // namespace

// Dropping the device here makes Update return at once after a failed Create; the constant false
// lets Create return this call directly.
bool CJoy::Fail(const char16_t* line) {
  GetHtmlLog().ErrorText(line);
  ReleaseDevice();
  return false;
}

bool CJoy::Create(plat::WinId window) {
  ReleaseDevice();
  enumerated_ = 0;
  names_.clear();
  std::vector<std::u16string> attached;
  const bool listed = joy::hub().enumerate(attached);
  // The setting counts from 1 while create() takes the zero-based index: a value of 2 opens
  // attached[1]. The loop runs on after a match so that names_ lists every controller.
  const int chosen = ReadSettingInt(u"Input", u"Joystick", u"1");
  for (size_t i = 0; listed && i < attached.size(); ++i) {
    ++enumerated_;
    names_.push_back(attached[i]);
    if (!device_ && enumerated_ == chosen) device_ = joy::hub().create(i);
  }
  if (!listed || !device_) return Fail(u"<li>Unable to create DirectInput Joystick device.");
  if (device_->setDataFormat() != joy::kOk) return Fail(u"<li>Unable to set the Joystick data format.");
  if (device_->setCooperativeLevel(window) != joy::kOk)
    return Fail(u"<li>Unable to set the Joystick cooperative level.");
  // A range that cannot be set stops the walk, not the creation.
  const int32_t walked =
      device_->enumerateAxes([this](int axis) { return device_->setAxisRange(axis, -127, 127) == joy::kOk; });
  if (walked != joy::kOk) return Fail(u"<li>Unable to Set the Joystick XY Range.");
  // Matches the 16-entry array that Update reads into.
  if (device_->setBufferSize(16) != joy::kOk)
    return Fail(u"<li>Unable to set the Joystick Property to BUFFERED DEVICE.");
  // The result is not checked because Update acquires again whenever a read fails.
  device_->acquire();
  GetHtmlLog().InfoText(u"<li>DirectInput Joystick device created OK.");
  return true;
}

void CJoy::ReleaseDevice() {
  if (!device_) return;
  device_->unacquire();
  device_.reset();
}

bool CJoy::IsButtonDown(uint32_t button) const {
  // Only the low byte counts: 0x103 asks for button 3, while 40 is out of range and gives false.
  const uint32_t b = button & 0xFF;
  return b < 32 && buttons_[b];
}

void CJoy::OnEntry(const joy::Entry& e) {
  // The centre zone runs from -63 to 63. For example, data 0x9C becomes -100 and posts "JoyX" and
  // "JoyXL", while 63 posts just "JoyXC".
  auto axis = [](const std::u16string& event, int8_t v, char16_t high, char16_t low) {
    if (v > 63) {
      Post(event);
      Post(event + high);
    } else if (v < -63) {
      Post(event);
      Post(event + low);
    } else {
      Post(event + u'C');
    }
  };
  if (e.offset == joy::kOffsetX) {
    x_ = static_cast<int8_t>(e.data & 0xFF);
    axis(u"JoyX", x_, u'R', u'L');
  } else if (e.offset == joy::kOffsetY) {
    y_ = static_cast<int8_t>(e.data & 0xFF);
    axis(u"JoyY", y_, u'B', u'T');
  } else if (e.offset >= joy::kOffsetButtons && e.offset < joy::kOffsetButtons + 32) {
    const int b = static_cast<int>(e.offset - joy::kOffsetButtons);
    const std::u16string name = ButtonName(b);
    if (e.data & 0x80) {
      Post(u"JoyPress", name);
      Post(name + u" Down");
      buttons_[b] = true;
    } else {
      Post(name + u" Up");
      buttons_[b] = false;
    }
  }
}

// Brings buttons_ back in line after an overflow, posting an event just for buttons whose state
// differs from the remembered one. If the snapshot cannot be read, the old state stays.
void CJoy::FromImmediateState() {
  uint8_t state[joy::kStateSize];
  if (device_->readState(state) != joy::kOk) return;
  for (int b = 0; b < 32; ++b) {
    const bool down = (state[joy::kOffsetButtons + b] & 0x80) != 0;
    if (down && !buttons_[b]) {
      buttons_[b] = true;
      Post(ButtonName(b) + u" Down");
    } else if (!down && buttons_[b]) {
      buttons_[b] = false;
      Post(ButtonName(b) + u" Up");
    }
  }
}

void CJoy::Reacquire() {
  for (int i = 0; i < kMaxReacquire && device_->acquire() == joy::kInputLost; ++i) {
  }
}

void CJoy::Update() {
  if (!device_) return;
  joy::Entry entries[16];
  uint32_t count = 16;
  const int32_t r = device_->readBuffered(entries, count);
  if (r == joy::kOk) {
    for (uint32_t i = 0; i < count; ++i) OnEntry(entries[i]);
    return;
  }
  // The resync reads the device before Reacquire touches it.
  if (r == joy::kBufferOverflow) FromImmediateState();
  Reacquire();
}

}  // namespace Vorn
