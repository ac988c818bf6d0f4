// Virtual pads: buffered entries, overflow, foreground-exclusive acquisition.
#include <gtest/gtest.h>

#include "platform/joy/Joystick.h"

namespace plat::joy {
namespace {

// Checks the virtual pad through the same calls a reader makes. SetUp creates a foreground window,
// attaches one pad to the shared hub and takes its device through format, window, buffer size and
// acquisition, in that order. Tests then change the pad and read the device back. TearDown
// releases the device and clears the hub and window system, since both are shared by the whole
// process.
class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows().reset();
    WindowClass cls;
    cls.name = u"PadTest";
    cls.proc = [](WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
      return windows().defaultProc(w, m, wp, lp);
    };
    windows().registerClass(cls);
    CreateParams p;
    p.className = u"PadTest";
    p.width = p.height = 100;
    win = windows().create(p);
    windows().setForeground(win);
    pad = std::make_shared<VirtualPad>(u"Pad One");
    hub().detachAll();
    hub().attach(pad);
    dev = hub().create(0);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->setDataFormat(), kOk);
    ASSERT_EQ(dev->setCooperativeLevel(win), kOk);
    ASSERT_EQ(dev->setBufferSize(16), kOk);
    ASSERT_EQ(dev->acquire(), kOk);
  }
  void TearDown() override {
    dev.reset();
    hub().detachAll();
    windows().reset();
  }
  WinId win = 0;
  std::shared_ptr<VirtualPad> pad;
  std::unique_ptr<Device> dev;
};

TEST_F(PadTest, ChangesArriveBufferedInOrder) {
  // Y is already 0, so this queues a single entry and the button becomes the second.
  pad->axis(127, 0);
  pad->button(3, true);
  Entry e[16];
  uint32_t n = 16;
  ASSERT_EQ(dev->readBuffered(e, n), kOk);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(e[0].offset, kOffsetX);
  EXPECT_EQ(static_cast<int8_t>(e[0].data & 0xFF), 127);
  EXPECT_EQ(e[1].offset, kOffsetButtons + 3);
  EXPECT_EQ(e[1].data, 0x80u);
  // The count is both input and output, so it has to be set again before each read.
  n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kOk);
  EXPECT_EQ(n, 0u);
}

TEST_F(PadTest, OverflowIsReportedAndTheStateStaysCurrent) {
  // With the press below this makes 21 changes for a buffer of 16. The last five are dropped,
  // button 7 among them, yet the state still shows it pressed.
  for (int i = 0; i < 20; ++i) pad->button(i % 2, i % 2 == 0);
  pad->button(7, true);
  Entry e[16];
  uint32_t n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kBufferOverflow);
  EXPECT_EQ(n, 16u);
  uint8_t state[kStateSize];
  ASSERT_EQ(dev->readState(state), kOk);
  EXPECT_EQ(state[kOffsetButtons + 7], 0x80);
}

TEST_F(PadTest, LosingTheForegroundLosesTheDeviceUntilReacquired) {
  windows().setForeground(0);
  pad->button(0, true);  // not seen: the window is in the background
  Entry e[16];
  uint32_t n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kInputLost);
  n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kNotAcquired);
  EXPECT_EQ(dev->acquire(), kOtherAppHasPriority);
  windows().setForeground(win);
  EXPECT_EQ(dev->acquire(), kOk);
  // A release is queued even though the reader saw no press. A count of 1 shows that the press
  // made in the background was not kept.
  pad->button(0, false);
  n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kOk);
  EXPECT_EQ(n, 1u);
}

TEST(Hub, EnumeratesAttachedPadsInOrder) {
  hub().detachAll();
  std::vector<std::u16string> names;
  ASSERT_TRUE(hub().enumerate(names));
  EXPECT_TRUE(names.empty());
  hub().attach(std::make_shared<VirtualPad>(u"A"));
  hub().attach(std::make_shared<VirtualPad>(u"B"));
  ASSERT_TRUE(hub().enumerate(names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"B"}));
  // Two pads occupy positions 0 and 1, so 2 is the first index past the end.
  EXPECT_EQ(hub().create(2), nullptr);
  hub().setEnumerateFails(true);
  EXPECT_FALSE(hub().enumerate(names));
  // This also turns the enumeration failure off again for later users of the hub.
  hub().detachAll();
}

}  // namespace
}  // namespace plat::joy
