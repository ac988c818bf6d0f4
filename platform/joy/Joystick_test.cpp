// Virtual pads and SDL2's joysticks: buffered entries, overflow, axis ranges,
// foreground-exclusive acquisition.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/joy/Joystick.h"

namespace plat::joy {
namespace {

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
  n = 16;
  EXPECT_EQ(dev->readBuffered(e, n), kOk);
  EXPECT_EQ(n, 0u);
}

TEST_F(PadTest, OverflowIsReportedAndTheStateStaysCurrent) {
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
  EXPECT_EQ(hub().create(2), nullptr);
  hub().setEnumerateFails(true);
  EXPECT_FALSE(hub().enumerate(names));
  hub().detachAll();
}

// SDL2's joysticks, driven through one of SDL's own virtual joysticks, which is read
// exactly like an attached one.
class SdlStickTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    auto source = makeSdlControllers();
    ASSERT_NE(source, nullptr) << SDL_GetError();
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);  // the handle the test moves the stick with
    ASSERT_NE(stick, nullptr);
    hub().setSource(std::move(source));
  }
  void TearDown() override {
    sdl.reset();
    if (stick) SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    hub().setSource(nullptr);
    PadTest::TearDown();
  }
  // The machine's controllers come before the virtual pads.
  void Open() {
    std::vector<std::u16string> names;
    ASSERT_TRUE(hub().enumerate(names));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), u"Pad One");
    sdl = hub().create(static_cast<size_t>(index));
    ASSERT_NE(sdl, nullptr);
    ASSERT_EQ(sdl->setDataFormat(), kOk);
    ASSERT_EQ(sdl->setCooperativeLevel(win), kOk);
    ASSERT_EQ(sdl->enumerateAxes([&](int a) { return sdl->setAxisRange(a, -127, 127) == kOk; }), kOk);
    ASSERT_EQ(sdl->setBufferSize(16), kOk);
    ASSERT_EQ(sdl->acquire(), kOk);
  }
  // Asks for more than the buffer can hold, so what it holds shows.
  std::vector<Entry> Read(int32_t expect) {
    Entry e[32];
    uint32_t n = 32;
    EXPECT_EQ(sdl->readBuffered(e, n), expect);
    return std::vector<Entry>(e, e + n);
  }
  int index = -1;
  SDL_Joystick* stick = nullptr;
  std::unique_ptr<Device> sdl;
};

TEST_F(SdlStickTest, ChangesArriveAsBufferedEntriesInTheAxisRange) {
  Open();
  EXPECT_TRUE(Read(kOk).empty());
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  SDL_JoystickSetVirtualButton(stick, 3, 1);
  auto got = Read(kOk);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].offset, kOffsetX);
  EXPECT_EQ(static_cast<int32_t>(got[0].data), 127);
  EXPECT_EQ(got[1].offset, kOffsetY);
  EXPECT_EQ(static_cast<int32_t>(got[1].data), -127);
  EXPECT_EQ(got[2].offset, kOffsetButtons + 3);
  EXPECT_EQ(got[2].data, 0x80u);
  SDL_JoystickSetVirtualAxis(stick, 0, 0);
  SDL_JoystickSetVirtualButton(stick, 3, 0);
  got = Read(kOk);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(static_cast<int32_t>(got[0].data), 0);
  EXPECT_EQ(got[1].data, 0u);
}

TEST_F(SdlStickTest, MoreChangesThanTheBufferHoldsOverflowToTheImmediateState) {
  Open();
  for (int b = 0; b < 20; ++b) SDL_JoystickSetVirtualButton(stick, b, 1);
  EXPECT_EQ(Read(kBufferOverflow).size(), 16u);
  uint8_t state[kStateSize];
  ASSERT_EQ(sdl->readState(state), kOk);
  for (int b = 0; b < 20; ++b) EXPECT_EQ(state[kOffsetButtons + b], 0x80) << b;
  EXPECT_EQ(state[kOffsetButtons + 20], 0);
}

TEST_F(SdlStickTest, TheBackgroundLosesTheDeviceUntilItIsAcquiredInFront) {
  Open();
  windows().setForeground(0);
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  EXPECT_TRUE(Read(kInputLost).empty());
  EXPECT_EQ(sdl->acquire(), kOtherAppHasPriority);
  EXPECT_TRUE(Read(kNotAcquired).empty());
  windows().setForeground(win);
  ASSERT_EQ(sdl->acquire(), kOk);
  EXPECT_TRUE(Read(kOk).empty());  // what happened in the background is not replayed
  SDL_JoystickSetVirtualButton(stick, 0, 0);
  EXPECT_EQ(Read(kOk).size(), 1u);
}

}  // namespace
}  // namespace plat::joy
