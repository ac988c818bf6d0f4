// Sprites: kinds by file name, grids and frames, playback on the virtual clock, blend
// modes read back as pixels, mirroring through the texture matrix, half-pixel placement.
#include "client/cvn/engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "tools/mkdata/SpriteFiles.h"

namespace Vorn {
namespace {

// Checks sprites from the outside: pictures are built in memory, loaded through the sprite's own
// calls and judged by accessors, the texture matrix or pixels read back from a small device. Where
// a picture is loaded, the device and the in-memory files are set up first. Frame numbers run from
// 1, so the expected texture offsets follow from the number minus one. Playback is stepped by a
// virtual clock, which makes the expected frames exact.
TEST(SpriteKinds, TheFileNameChoosesTheKind) {
  struct Case {
    const char16_t* file;
    bool sheet;
  } cases[] = {
      {u"a.spt", true}, {u"\\Map\\x.spt", true}, {u"a.SPT", false}, {u"a.spt.bmp", false}, {u"a.bmp", false}};
  // The end of the name decides, and case counts: "a.SPT" and "a.spt.bmp" both give a plain
  // sprite.
  for (const Case& c : cases) {
    std::unique_ptr<Sprite> s(CreateSpriteForFile(c.file));
    EXPECT_EQ(dynamic_cast<SSprite*>(s.get()) != nullptr, c.sheet);
    EXPECT_FALSE(s->IsLoaded());
  }
}

std::vector<uint8_t> Square(uint32_t size, uint32_t argb) {
  return mkdata::MakeDds(size, size, std::vector<uint32_t>(size_t(size) * size, argb));
}

// A 256-pixel picture in 4 columns and 2 rows gives frames of 64 x 128. Frame 6 has index 5, which
// is column 1 of row 1, hence offsets 1/4 and 1/2; frame 4 is column 3 of row 0, hence 0.75 and 0.
TEST(SpriteFrames, AGridOfFramesAndTheFrameOffset) {
  testing::SceneDevice dev(64, 64);
  testing::MemoryFiles files;
  files.add("g.dds", Square(256, 0xFFFFFFFF));
  Sprite s;
  ASSERT_TRUE(s.LoadGrid(u"g.dds", 4, 2, false));
  EXPECT_EQ(s.GetFrameWidth(), 64u);
  EXPECT_EQ(s.GetFrameHeight(), 128u);
  EXPECT_EQ(s.GetFrameCount(), 8u);
  s.SetFrame(6);
  EXPECT_FLOAT_EQ(s.GetTextureMatrix().m[2][0], 0.25f);
  EXPECT_FLOAT_EQ(s.GetTextureMatrix().m[2][1], 0.5f);
  s.SetFrame(4);
  EXPECT_FLOAT_EQ(s.GetTextureMatrix().m[2][0], 0.75f);
  EXPECT_FLOAT_EQ(s.GetTextureMatrix().m[2][1], 0.f);
  s.SetFrame(9);  // past the last frame: ignored
  EXPECT_EQ(s.GetCurrentFrame(), 4u);
  s.SetFrame(0);
  EXPECT_EQ(s.GetCurrentFrame(), 1u);
  EXPECT_TRUE(s.LoadGrid(u"g.dds", 0x104, 0, false)) << "only the low byte counts; 0 means 1";
  EXPECT_EQ(s.GetFrameWidth(), 64u);
  EXPECT_EQ(s.GetFrameHeight(), 256u);
}

TEST(SpriteFrames, ACloneLoadsTheSameFramesButNothingElse) {
  testing::SceneDevice dev(64, 64);
  testing::MemoryFiles files;
  files.add("g.dds", Square(64, 0xFFFFFFFF));
  Sprite grid, rect;
  ASSERT_TRUE(grid.LoadGrid(u"g.dds", 4, 2, true));
  ASSERT_TRUE(rect.LoadRect(u"g.dds", 8, 40, 4, 20, false, false));
  grid.SetScale(200, 200);
  grid.SetPosition(5, 6);
  // Had the 200 percent scale been copied, the first clone would be 32 wide instead of 64 / 4 =
  // 16. The second keeps the extent of its rectangle, 40 - 8 by 20 - 4.
  std::unique_ptr<Sprite> a(grid.Clone()), b(rect.Clone());
  EXPECT_EQ(a->GetFrameCount(), 8u);
  EXPECT_EQ(a->GetWidth(), 16u) << "the scale is not copied";
  EXPECT_EQ(a->GetX(), 0.f);
  EXPECT_EQ(b->GetFrameWidth(), 32u);
  EXPECT_EQ(b->GetFrameHeight(), 16u);
  EXPECT_EQ(a->GetName(), u"") << "a clone is not registered";
}

TEST(SpriteFrames, PlaybackLoopsPausesAndStopsOnTheVirtualClock) {
  plat::ScopedVirtualClock clock;
  testing::SceneDevice dev(64, 64);
  testing::MemoryFiles files;
  files.add("g.dds", Square(64, 0xFFFFFFFF));
  Sprite s;
  ASSERT_TRUE(s.LoadGrid(u"g.dds", 4, 2, false));
  dev->beginScene();
  auto frameAt = [&](uint32_t ms) {
    clock->advanceMs(ms);
    s.Draw();
    return s.GetCurrentFrame();
  };
  // A tenth of a second per frame over frames 1 to 4, twice. The first draw comes at 0 ms; the
  // eighth step of 100 ms after it ends the second loop.
  s.PlayFrames(0.1f, 1, 4, 2, 0);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 9; ++i) seen.push_back(frameAt(i == 0 ? 0 : 100));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  EXPECT_FALSE(s.IsPlaying()) << "two loops, then it stops on frame 1";
  EXPECT_EQ(frameAt(300), 1u);

  s.PlayFrames(0.1f, 0, 99, 0, 1);  // whole range, endless, one second on frame 1 between loops
  seen.clear();
  for (int i = 0; i < 9; ++i) seen.push_back(frameAt(i == 0 ? 0 : 100));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
  // The pause began with the draw that went back to frame 1. 500 + 450 = 950 ms is still inside
  // the second; 1050 ms is past it, but that draw only restarts the loop, and frame 2 needs
  // another 100 ms.
  EXPECT_EQ(frameAt(500), 1u);
  EXPECT_EQ(frameAt(450), 1u);
  EXPECT_EQ(frameAt(100), 1u) << "the pause ends and the loop starts again";
  EXPECT_EQ(frameAt(100), 2u);
  EXPECT_TRUE(s.IsPlaying());
  dev->endScene();
}

TEST(SpriteDraw, BlendModesReadBackAsPixels) {
  struct Case {
    int32_t mode;
    uint32_t r, g, b;
  } cases[] = {{0, 100, 25, 0},    {1, 200, 125, 100}, {2, 61, 90, 100},
               {3, 122, 113, 100}, {4, 255, 150, 100}, {5, 100, 69, 50}};
  // Texture grey 128 times colour 200, 50, 0 gives a source of about 100, 25, 0 over a background
  // of 100. Mode 0 shows the source, mode 1 the sum 200, 125, 100, and mode 2 the background times
  // one minus the source: 100 * (1 - 100 / 255) = 61 for red.
  for (const Case& c : cases) {
    testing::SceneDevice dev(16, 16);
    testing::MemoryFiles files;
    files.add("grey.dds", Square(8, 0xFF808080));
    Sprite back, s;
    back.LoadRect(u"", 0, 16, 0, 16, false, false);
    back.SetColor(100, 100, 100);
    back.SetDepth(0.9f);
    ASSERT_TRUE(s.LoadGrid(u"grey.dds", 1, 1, false));
    s.SetColor(200, 50, 0);
    s.SetDepth(0.1f);
    s.SetBlendMode(c.mode);
    s.SetPosition(4, 4);
    dev->beginScene();
    back.Draw();
    s.Draw();
    dev->endScene();
    const uint32_t px = dev.pixel(6, 6);
    EXPECT_NEAR(int(px >> 16 & 0xFF), int(c.r), 2) << "mode " << c.mode;
    EXPECT_NEAR(int(px >> 8 & 0xFF), int(c.g), 2) << "mode " << c.mode;
    EXPECT_NEAR(int(px & 0xFF), int(c.b), 2) << "mode " << c.mode;
    EXPECT_EQ(dev.pixel(1, 1), 0x646464u);
  }
}

TEST(SpriteDraw, NegativeXScaleMirrorsInPlace) {
  testing::SceneDevice dev(32, 16);
  testing::MemoryFiles files;
  std::vector<uint32_t> px(64);
  for (int i = 0; i < 64; ++i) px[size_t(i)] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF0000FFu;  // red | blue
  files.add("half.dds", mkdata::MakeDds(8, 8, px));
  Sprite s;
  ASSERT_TRUE(s.LoadGrid(u"half.dds", 1, 1, false));
  s.SetPosition(10, 4);
  auto draw = [&] {
    dev->clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000u, 1.f, 0);
    dev->beginScene();
    s.Draw();
    dev->endScene();
  };
  draw();
  EXPECT_EQ(dev.pixel(10, 5), 0xFF0000u);
  EXPECT_EQ(dev.pixel(17, 5), 0x0000FFu);
  // The sign turns the picture, not the quad: it still covers x 10 to 17, now blue first, and 9
  // and 18 stay black.
  s.SetScale(-100, 100);
  EXPECT_TRUE(s.IsMirrored());
  EXPECT_EQ(s.GetTextureMatrix().m[0][0], -1.f);
  draw();
  EXPECT_EQ(dev.pixel(10, 5), 0x0000FFu) << "mirrored";
  EXPECT_EQ(dev.pixel(17, 5), 0xFF0000u);
  EXPECT_EQ(dev.pixel(9, 5), 0u) << "the top-left corner stays put";
  EXPECT_EQ(dev.pixel(18, 5), 0u);
  s.SetScale(200, 100);
  EXPECT_FALSE(s.IsMirrored());
  EXPECT_EQ(s.GetWidth(), 16u);
}

TEST(SpriteDraw, WholePixelPositionsUseHalfPixelTranslations) {
  testing::SceneDevice dev(64, 48);
  Sprite s;
  s.LoadRect(u"", 0, 8, 0, 6, false, false);
  struct Case {
    float x, y, tx, ty;
  } cases[] = {{10, 20, 9.5f - 32 + 4, 24 - 19.5f - 3},
               {10.5f, 20.5f, 10.5f - 32 + 4, 24 - 20.5f - 3},
               {10.2f, -3.7f, 10.5f - 32 + 4, 24 + 3.5f - 3}};
  // The translation is the centre of the 8 x 6 quad, measured from the screen centre 32, 24 with y
  // upwards. A whole x of 10 becomes 9.5, so 9.5 - 32 + 4 = -18.5; the fractional 10.2 goes to
  // 10.5 and -3.7 to -3.5.
  for (const Case& c : cases) {
    s.SetPosition(c.x, c.y);
    EXPECT_FLOAT_EQ(s.GetTranslation().x, c.tx) << c.x;
    EXPECT_FLOAT_EQ(s.GetTranslation().y, c.ty) << c.y;
  }
  // Address values 1 and 3 come back exchanged, while 2 stays 2.
  s.SetTextureFilter(2, 2, 1);
  EXPECT_EQ(s.GetAddressMode(), 3u);
  s.SetTextureFilter(1, 1, 3);
  EXPECT_EQ(s.GetAddressMode(), 1u);
  s.SetTextureFilter(2, 1, 2);
  EXPECT_EQ(s.GetAddressMode(), 2u);
}

}  // namespace
}  // namespace Vorn
