// Tests of the graphics system and the device: adapters and display modes, creation
// with either vertex processing, the lost / not-reset state machine and reset rules,
// frames and presenting, resource limits, the cursor, matrices and result names.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GfxMath.h"
#include "platform/gfx/testing/GfxTestKit.h"

namespace plat::gfx {
namespace {

using testing::makeDevice;
using testing::QuadDrawer;

// The environment is one object shared by the whole process, so a test that changes it must hold
// one of these. Resetting on entry drops whatever an earlier test left; resetting on exit also
// happens when an ASSERT returns early.
struct EnvGuard {
  EnvGuard() { resetEnvironment(); }
  ~EnvGuard() { resetEnvironment(); }
};

// Size, back-buffer format and device window stay at 0 or Unknown on purpose, so creation has to
// complete them.
PresentParams windowedParams() {
  PresentParams pp;
  pp.windowed = true;
  pp.swapEffect = kSwapDiscard;
  pp.backBufferCount = 1;
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = Fmt::D16;
  return pp;
}

TEST(GfxSystem, AdaptersDisplayModesAndDeviceTypes) {
  EnvGuard env;
  auto sys = System::create(kSdkVersion);
  ASSERT_TRUE(sys);
  EXPECT_FALSE(System::create(31));
  DisplayMode mode;
  ASSERT_EQ(sys->adapterDisplayMode(0, mode), kOk);
  EXPECT_EQ(mode.width, uint32_t(config().screenW));
  EXPECT_EQ(mode.format, Fmt::X8R8G8B8);
  // The default environment has one adapter, so 0 is the only valid ordinal.
  EXPECT_EQ(sys->adapterDisplayMode(1, mode), kInvalidCall);
  EXPECT_EQ(sys->checkDeviceType(0, Fmt::X8R8G8B8, Fmt::X8R8G8B8, true), kOk);

  // A 24-bit desktop cannot hold a windowed device until it is switched to 16 bits.
  environment().desktopBits = 24;
  // The display mode follows the current desktop depth, so it is read again after each change; a
  // mode kept from before would still name the old format.
  ASSERT_EQ(sys->adapterDisplayMode(0, mode), kOk);
  EXPECT_EQ(sys->checkDeviceType(0, mode.format, mode.format, false), kNotAvailable);
  EXPECT_EQ(changeDisplayBits(16), kOk);
  ASSERT_EQ(sys->adapterDisplayMode(0, mode), kOk);
  EXPECT_EQ(mode.format, Fmt::R5G6B5);
  EXPECT_EQ(sys->checkDeviceType(0, mode.format, mode.format, true), kOk);
  EXPECT_EQ(changeDisplayBits(0), kOk);  // back to the registry's depth
  // Restoring goes to the registry's depth, 32 by default, and not to the 24 set earlier in this
  // test.
  EXPECT_EQ(environment().desktopBits, registryDisplayBits());

  EXPECT_TRUE(checkLoaderVersion(32, 40));
  EXPECT_FALSE(checkLoaderVersion(32, 41));
}

TEST(GfxSystem, AdaptersNameThemselves) {
  EnvGuard env;
  auto sys = System::create(kSdkVersion);
  // Set after the system was created and still honoured: adapter queries read the environment at
  // call time.
  environment().adapterCount = 3;
  environment().adapterDescriptions = {"Monitor A", "Monitor B"};
  AdapterIdentifier id;
  ASSERT_EQ(sys->adapterIdentifier(1, id), kOk);
  EXPECT_EQ(id.description, "Monitor B");
  // Index 2 has no entry in the two-element list, so the default name is built from the index plus
  // one.
  ASSERT_EQ(sys->adapterIdentifier(2, id), kOk);
  EXPECT_EQ(id.description, "Software Display Adapter 3");
  EXPECT_EQ(sys->adapterIdentifier(3, id), kInvalidCall);
}

TEST(GfxSystem, CreationFallsBackOnlyWhenAskedAndCompletesParameters) {
  EnvGuard env;
  // Only window 7 has a client area here; returning false reports any other window as unknown.
  environment().clientSize = [](WinId w, uint32_t& cw, uint32_t& ch) {
    if (w != 7) return false;
    cw = 640, ch = 480;
    return true;
  };
  auto sys = System::create(kSdkVersion);
  std::unique_ptr<Device> dev;
  PresentParams pp = windowedParams();
  environment().refuseHardwareVertexProcessing = true;
  // A refused hardware request fails outright and leaves the output null. Falling back to software
  // is the caller's job, done below by a second call with the same parameters.
  EXPECT_EQ(sys->createDevice(0, 7, kHardwareVertexProcessing, pp, dev), kNotAvailable);
  EXPECT_FALSE(dev);
  ASSERT_EQ(sys->createDevice(0, 7, kSoftwareVertexProcessing, pp, dev), kOk);
  EXPECT_EQ(dev->behaviour(), kSoftwareVertexProcessing);
  // Windowed with size 0 and no format: the client size and the desktop's format.
  EXPECT_EQ(pp.backBufferWidth, 640u);
  EXPECT_EQ(pp.backBufferHeight, 480u);
  EXPECT_EQ(pp.backBufferFormat, Fmt::X8R8G8B8);
  // No device window was given, so the focus window takes its place and is written back.
  EXPECT_EQ(pp.deviceWindow, 7u);

  PresentParams full = windowedParams();
  full.windowed = false;
  full.backBufferFormat = Fmt::R5G6B5;
  // Window 7 has a client size, but only windowed parameters borrow it; full screen must state its
  // own size.
  EXPECT_EQ(sys->createDevice(0, 7, kSoftwareVertexProcessing, full, dev), kInvalidCall);  // no size
  full.backBufferWidth = 800, full.backBufferHeight = 600;
  ASSERT_EQ(sys->createDevice(0, 7, kSoftwareVertexProcessing, full, dev), kOk);
  Surface* bb = nullptr;
  ASSERT_EQ(dev->getBackBuffer(0, 0, bb), kOk);
  EXPECT_EQ(bb->format(), Fmt::R5G6B5);
  EXPECT_EQ(bb->width(), 800u);

  environment().refuseAllDevices = true;
  EXPECT_EQ(sys->createDevice(0, 7, kSoftwareVertexProcessing, full, dev), kNotAvailable);
  // Devices are still all refused at this point, yet the result is kInvalidCall: contradictory
  // behaviour flags are rejected before availability is considered.
  EXPECT_EQ(sys->createDevice(0, 7, kHardwareVertexProcessing | kSoftwareVertexProcessing, full, dev),
            kInvalidCall);
}

// Walks the whole cycle: operational, lost after loseDevice, not reset after allowReset, and
// operational again only through a successful reset.
TEST(GfxDevice, LostDeviceCanBeResetOnlyOnceAllowed) {
  auto dev = makeDevice(8, 8);
  EXPECT_EQ(dev->testCooperativeLevel(), kOk);
  EXPECT_EQ(dev->present(), kOk);
  dev->loseDevice();
  // A copy, because reset takes its parameters by non-const reference and may write to them.
  PresentParams pp = dev->presentParams();
  EXPECT_EQ(dev->testCooperativeLevel(), kDeviceLost);
  EXPECT_EQ(dev->present(), kDeviceLost);
  EXPECT_EQ(dev->reset(pp), kDeviceLost);
  dev->allowReset();
  EXPECT_EQ(dev->testCooperativeLevel(), kDeviceNotReset);
  // Presenting gives the same answer in both failed states; only testCooperativeLevel tells a
  // caller when a reset is worth trying.
  EXPECT_EQ(dev->present(), kDeviceLost);
  // The hook works once. The failed reset leaves the device in the not-reset state, so the next
  // attempt succeeds without another allowReset.
  dev->failNextReset();
  EXPECT_EQ(dev->reset(pp), kInvalidCall);
  EXPECT_EQ(dev->testCooperativeLevel(), kDeviceNotReset);
  EXPECT_EQ(dev->reset(pp), kOk);
  EXPECT_EQ(dev->testCooperativeLevel(), kOk);
  EXPECT_EQ(dev->present(), kOk);
}

TEST(GfxDevice, ResetRestoresDefaultStateKeepsManagedAndRefusesLiveDefaultResources) {
  EnvGuard env;
  environment().clientSize = [](WinId, uint32_t& w, uint32_t& h) {
    w = 20, h = 10;
    return true;
  };
  auto dev = makeDevice(8, 8);
  std::unique_ptr<Texture> managed;
  ASSERT_EQ(dev->createTexture(4, 4, 1, 0, Fmt::A4R4G4B4, Pool::Managed, managed), kOk);
  LockedRect lr;
  ASSERT_EQ(managed->lock(0, lr, nullptr, kLockNoSysLock), kOk);
  // One A4R4G4B4 texel, low byte first: 0x33, 0xF3 is 0xF333, so alpha is F and each colour is 3.
  // Widening repeats the digit, giving 0xFF333333 when it is read back after the reset.
  lr.bits[0] = 0x33, lr.bits[1] = 0xF3;
  managed->unlock(0);
  // Both values are the opposite of the defaults, so the checks after the reset cannot pass by
  // accident.
  dev->state().alphaBlend = true;
  dev->state().lighting = false;

  std::unique_ptr<Surface> shot;
  ASSERT_EQ(dev->createOffscreenPlainSurface(8, 8, Fmt::A8R8G8B8, Pool::Default, shot), kOk);
  PresentParams pp = dev->presentParams();
  pp.backBufferWidth = pp.backBufferHeight = 0;
  EXPECT_EQ(dev->reset(pp), kInvalidCall);  // a default-pool surface is still alive
  // This destroys the surface through its unique_ptr; the device stops counting it as a live
  // default-pool resource, which unblocks the reset.
  shot.reset();
  ASSERT_EQ(dev->reset(pp), kOk);
  EXPECT_EQ(pp.backBufferWidth, 20u);  // size 0 took the client size and is written back
  EXPECT_EQ(pp.backBufferHeight, 10u);
  EXPECT_EQ(dev->presentParams().backBufferWidth, 20u);
  EXPECT_FALSE(dev->state().alphaBlend);
  EXPECT_TRUE(dev->state().lighting);
  // FixedState itself starts with zEnable false, so the device has to turn it on after restoring
  // the defaults.
  EXPECT_TRUE(dev->state().zEnable);  // automatic depth buffer: depth test on by default
  EXPECT_EQ(managed->level(0)->pixel(0, 0), 0xFF333333u);
}

TEST(GfxDevice, FramesNeedScenesAndPresentCopiesTheBackBuffer) {
  ScopedVirtualClock vclock;
  auto dev = makeDevice(4, 2);
  QuadDrawer q(*dev);
  EXPECT_EQ(q.draw(0, 0, 1, 1), kInvalidCall);  // outside a scene
  EXPECT_EQ(dev->endScene(), kInvalidCall);
  // Fails one call only and must not leave a scene open: the clears below still work and the next
  // beginScene succeeds.
  dev->failNextBeginScene();
  EXPECT_EQ(dev->beginScene(), kInvalidCall);
  // With no rectangles the whole target is cleared, and no scene is needed for it.
  ASSERT_EQ(dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.f, 0), kOk);
  // Left, top, right, bottom, with right and bottom exclusive: only column 1 turns green, so pixel
  // (1, 1) is green and (2, 1) stays black.
  Rect r{1, 0, 2, 2};
  ASSERT_EQ(dev->clear(1, &r, kClearTarget, 0xFF00FF00, 1.f, 0), kOk);
  ASSERT_EQ(dev->beginScene(), kOk);
  EXPECT_EQ(dev->beginScene(), kInvalidCall);
  // A refused present does not count as a frame; presentCount is 1 after the successful one below.
  EXPECT_EQ(dev->present(), kInvalidCall);  // still inside the scene
  ASSERT_EQ(dev->endScene(), kOk);
  uint64_t before = clock().perfCounter();
  ASSERT_EQ(dev->present(), kOk);
  EXPECT_EQ(dev->presented().width, 4u);
  EXPECT_EQ(dev->presented().at(1, 1), 0xFF00FF00u);
  EXPECT_EQ(dev->presented().at(2, 1), 0xFF000000u);
  EXPECT_EQ(dev->presentCount(), 1u);
  // Under virtual time a present advances the clock by one frame step. The counter has 1000 ticks
  // per millisecond, so a step of 16 would add 16000.
  if (config().virtualTime) {
    EXPECT_EQ(clock().perfCounter() - before, uint64_t(config().frameStepMs) * 1000);
  }
}

TEST(GfxDevice, VertexBufferLocksAndDrawsStayInsideTheBuffer) {
  auto dev = makeDevice(4, 4);
  std::unique_ptr<VertexBuffer> vb;
  // At 24 bytes a vertex this holds 16000 vertices, or 4000 quads of four.
  ASSERT_EQ(dev->createVertexBuffer(384000, 0, kFvfSpriteVertex, Pool::Managed, vb), kOk);
  void* p = nullptr;
  // 383904 + 96 is exactly 384000, the end of the buffer, so it is allowed; one byte further is
  // refused and the pointer is nulled.
  EXPECT_EQ(vb->lock(383904, 96, p), kOk);
  EXPECT_EQ(p, static_cast<void*>(vb->data()->bytes.data() + 383904));
  EXPECT_EQ(vb->lock(383905, 96, p), kInvalidCall);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vb->lock(400000, 0, p), kInvalidCall);
  dev->setStreamSource(0, vb.get(), 0, 24);
  dev->setFvf(kFvfSpriteVertex);
  ASSERT_EQ(dev->beginScene(), kOk);
  // A strip of two triangles reads four vertices, here 15996 to 15999. Starting one later would
  // need vertex 16000, which does not exist.
  EXPECT_EQ(dev->drawPrimitive(Prim::TriangleStrip, 15996, 2), kOk);  // the last quad
  EXPECT_EQ(dev->drawPrimitive(Prim::TriangleStrip, 15997, 2), kInvalidCall);
  // Read as a signed number this start is -16, so the range check has to see it as a huge unsigned
  // value to refuse it.
  EXPECT_EQ(dev->drawPrimitive(Prim::TriangleStrip, 0xFFFFFFF0u, 2), kInvalidCall);
  // The range drawn next fits the buffer, so the vertex format alone causes the refusal, and it
  // shows at the draw.
  dev->setFvf(0x42);
  EXPECT_EQ(dev->drawPrimitive(Prim::TriangleStrip, 0, 2), kInvalidCall);
  dev->endScene();
}

TEST(GfxDevice, ResourceCreationLimits) {
  auto dev = makeDevice(4, 4);
  std::unique_ptr<Texture> t;
  EXPECT_EQ(dev->createTexture(256, 256, 1, 0, Fmt::A4R4G4B4, Pool::Managed, t), kOk);
  EXPECT_EQ(t->levels(), 1u);
  EXPECT_EQ(dev->createTexture(256, 64, 0, 0, Fmt::Dxt5, Pool::Managed, t), kOk);
  // The longer side sets the count: 256 halves to 1 in eight steps, making nine levels. The height
  // reaches 1 at level 6 and stays there.
  EXPECT_EQ(t->levels(), 9u);
  EXPECT_EQ(t->width(8), 1u);
  // DXT formats store 4 x 4 blocks, and a width of 6 is not a multiple of 4.
  EXPECT_EQ(dev->createTexture(6, 8, 1, 0, Fmt::Dxt1, Pool::Managed, t), kInvalidCall);
  EXPECT_EQ(dev->createTexture(0, 8, 1, 0, Fmt::A8R8G8B8, Pool::Managed, t), kInvalidCall);
  EXPECT_EQ(dev->createTexture(8, 8, 1, 0, Fmt::D16, Pool::Managed, t), kInvalidCall);
  EXPECT_EQ(dev->createTexture(1u << 20, 8, 1, 0, Fmt::A8R8G8B8, Pool::Managed, t), kInvalidCall);
  std::unique_ptr<Surface> s;
  EXPECT_EQ(dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Managed, s), kInvalidCall);
  ASSERT_EQ(dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, s), kOk);
  LockedRect lr;
  Rect outside{0, 0, 33, 1};
  EXPECT_EQ(s->lock(lr, &outside), kInvalidCall);
  Rect inside{2, 3, 4, 5};
  ASSERT_EQ(s->lock(lr, &inside), kOk);
  // A row is 32 pixels of 4 bytes, 128 in all; top 3 skips three rows and left 2 skips 8 bytes.
  EXPECT_EQ(lr.bits, s->bits() + 3 * 128 + 8);
  EXPECT_EQ(s->lock(lr), kInvalidCall);  // already locked
  EXPECT_EQ(s->unlock(), kOk);
}

TEST(GfxDevice, CursorTakesA32By32ArgbImageAndHotSpot) {
  auto dev = makeDevice(4, 4);
  std::unique_ptr<Surface> img, wrong;
  ASSERT_EQ(dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, img), kOk);
  ASSERT_EQ(dev->createOffscreenPlainSurface(32, 32, Fmt::R5G6B5, Pool::Scratch, wrong), kOk);
  LockedRect lr;
  img->lock(lr);
  uint32_t red = 0xFFFF0000;
  // Row 5, column 6. The row offset uses the pitch of the lock, and this pixel is the one used as
  // the hot spot below.
  std::memcpy(lr.bits + 5 * lr.pitch + 4 * 6, &red, 4);
  img->unlock();
  // The size is right, so only the format can be the reason for the refusal.
  EXPECT_EQ(dev->setCursorProperties(1, 1, *wrong), kInvalidCall);
  ASSERT_EQ(dev->setCursorProperties(6, 5, *img), kOk);
  dev->setCursorPosition(100, 50, 1);
  // The result is the visibility before the call: hidden at first, then already shown on the
  // second call.
  EXPECT_FALSE(dev->showCursor(true));
  EXPECT_TRUE(dev->showCursor(true));
  const CursorState& c = dev->cursor();
  EXPECT_EQ(c.image.at(6, 5), red);
  EXPECT_EQ(c.hotX, 6);
  EXPECT_EQ(c.x, 100);
  EXPECT_TRUE(c.visible);
}

TEST(GfxMath, ProjectionTransformAndProduct) {
  // Points are row vectors, so translation sits in row 3. Half the width and half the height map
  // to 1, and depth 0 to 1 passes through unchanged.
  Mat4 p = orthoLH(800, 600, 0, 1);
  EXPECT_FLOAT_EQ(400 * p.m[0][0], 1.f);
  EXPECT_FLOAT_EQ(300 * p.m[1][1], 1.f);
  EXPECT_FLOAT_EQ(0.5f * p.m[2][2] + p.m[3][2], 0.5f);
  Mat4 t = transform2D({2, 3}, 1.5707964f, {10, 20});
  // (1, 0) scaled to (2, 0), turned a quarter counter-clockwise to (0, 2), moved by (10, 20).
  EXPECT_NEAR(1 * t.m[0][0] + t.m[3][0], 10.f, 1e-5);
  EXPECT_NEAR(1 * t.m[0][1] + t.m[3][1], 22.f, 1e-5);
  Mat4 a = transform2D({1, 1}, 0, {1, 2}), b = transform2D({2, 2}, 0, {5, 5});
  // The left factor applies first: the origin moves to (1, 2), doubles to (2, 4) and ends at (7,
  // 9). The reverse order would give (6, 7).
  Mat4 ab = a * b;  // translate, then scale and translate again
  EXPECT_FLOAT_EQ(ab.m[3][0], 7.f);
  EXPECT_FLOAT_EQ(ab.m[3][1], 9.f);
  EXPECT_EQ(Mat4::identity() * ab, ab);
}

TEST(GfxResults, NamesOfResults) {
  EXPECT_STREQ(resultName(kNotAvailable), "D3DERR_NOTAVAILABLE");
  EXPECT_STREQ(resultName(kFail), "E_FAIL");
  EXPECT_STREQ(resultName(kDeviceLost), "D3DERR_DEVICELOST");
  EXPECT_STREQ(resultName(kInvalidData), "D3DXERR_INVALIDDATA");
  EXPECT_STREQ(resultName(kSndNoDriver), "DSERR_NODRIVER");
  // An unlisted code yields text and not null, so the result can be printed without a check.
  EXPECT_STREQ(resultName(12345), "Unknown");
}

}  // namespace
}  // namespace plat::gfx
