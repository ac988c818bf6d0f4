// Pixel tests of the rasteriser on tiny targets: coverage and fill rule, texel choice,
// stage operations, blending, alpha and depth tests, 16-bit targets and textures.
#include <gtest/gtest.h>

#include <random>

#include "platform/gfx/Device.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/testing/GfxTestKit.h"

namespace plat::gfx {
namespace {

using testing::makeDevice;
using testing::QuadDrawer;

// Which pixels of the back buffer differ from the clear colour, as rows of '#' and '.'.
std::string coverage(Device& dev, uint32_t background = 0xFF000000) {
  Surface* bb = nullptr;
  dev.getBackBuffer(0, 0, bb);
  std::string out;
  for (uint32_t y = 0; y < bb->height(); ++y) {
    // Whole ARGB words are compared, so a background other than the default has to be given as
    // pixel() reads it back from the target's format, alpha included.
    for (uint32_t x = 0; x < bb->width(); ++x) out += bb->pixel(x, y) == background ? '.' : '#';
    out += '\n';
  }
  return out;
}

uint32_t pixelAt(Device& dev, uint32_t x, uint32_t y) {
  Surface* bb = nullptr;
  dev.getBackBuffer(0, 0, bb);
  return bb->pixel(x, y);
}

// Builds a one-level texture by encoding ARGB rows into the locked memory. The vector must hold at
// least w * h values. The checks are EXPECT because an ASSERT returns without a value and so does
// not compile in a function that returns a texture.
std::unique_ptr<Texture> makeTexture(Device& dev, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                                     Fmt fmt = Fmt::A8R8G8B8) {
  std::unique_ptr<Texture> tex;
  EXPECT_EQ(dev.createTexture(w, h, 1, 0, fmt, Pool::Managed, tex), kOk);
  LockedRect lr;
  EXPECT_EQ(tex->lock(0, lr), kOk);
  // Source rows are w texels apart but stored rows are lr.pitch bytes apart, and the two need not
  // agree for 16-bit formats.
  for (uint32_t y = 0; y < h; ++y) encodeRow(fmt, &argb[size_t(y) * w], lr.bits + size_t(y) * lr.pitch, w);
  tex->unlock(0);
  return tex;
}

// Clears colour and depth, then opens the scene. Depth starts at 1, the far end, so a first quad
// with a smaller z passes a less-or-equal test. A failing ASSERT leaves only this helper, not the
// test that called it.
void begin(Device& dev, uint32_t clear = 0xFF000000) {
  dev.clear(0, nullptr, kClearTarget | kClearZBuffer, clear, 1.f, 0);
  ASSERT_EQ(dev.beginScene(), kOk);
}

// Pixel centres lie on whole coordinates here. Edges at 0.5 and 2.5 take in centres 1 and 2, edges
// at 1 and 3 also take in 1 and 2 but not 3, and 1.1 to 1.9 holds no centre at all.
TEST(Raster, QuadCoverageFollowsPixelCentresAndTopLeftRule) {
  struct Case {
    float l, t, r, b;
    const char* rows;
  } cases[] = {
      // Half-pixel snapped edges cover whole pixels exactly.
      {0.5f, 0.5f, 2.5f, 1.5f, "....\n.##.\n....\n....\n"},
      // Edges through pixel centres: left and top edges are in, right and bottom ones out.
      {1.f, 1.f, 3.f, 3.f, "....\n.##.\n.##.\n....\n"},
      // Less than a pixel between centres: nothing.
      {1.1f, 1.1f, 1.9f, 3.f, "....\n....\n....\n....\n"},
      // Partly outside the target: clipped.
      {-5.5f, 2.5f, 1.5f, 9.f, "....\n....\n....\n##..\n"},
  };
  for (const Case& c : cases) {
    // The strip and the list split the quad into triangles with different vertex orders, and both
    // must cover the same pixels.
    for (bool asList : {false, true}) {
      auto dev = makeDevice(4, 4);
      QuadDrawer q(*dev);
      begin(*dev);
      ASSERT_EQ(q.draw(c.l, c.t, c.r, c.b, 0xFFFFFFFF, 0.5f, 0, 0, 1, 1, asList), kOk);
      dev->endScene();
      EXPECT_EQ(coverage(*dev), c.rows) << c.l << "," << c.t << " list " << asList;
    }
  }
}

TEST(Raster, SharedEdgesAreDrawnOnceWhenBlending) {
  // Two triangles of a quad with additive blending: a pixel drawn twice would be brighter.
  for (bool asList : {false, true}) {
    auto dev = makeDevice(8, 8);
    QuadDrawer q(*dev);
    dev->state().alphaBlend = true;
    dev->state().srcBlend = Blend::One;
    dev->state().dstBlend = Blend::One;
    begin(*dev);
    q.draw(0.5f, 0.5f, 7.5f, 7.5f, 0xFF202020, 0.5f, 0, 0, 1, 1, asList);
    dev->endScene();
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        // The quad spans 0.5 to 7.5, so centres 1 to 7 are inside and row and column 0 keep the
        // clear colour. One addition to black gives 0x20 per channel; a pixel on the shared
        // diagonal drawn by both triangles would show 0x40.
        uint32_t expect = (x >= 1 && x <= 7 && y >= 1 && y <= 7) ? 0xFF202020 : 0xFF000000;
        ASSERT_EQ(pixelAt(*dev, x, y), expect) << x << "," << y << " list " << asList;
      }
  }
}

// With the quad turned, the diagonal and the outer edges cross the pixel grid at odd angles.
// Additive blending reveals a double hit: a pixel must hold either the clear colour or exactly one
// 0x10 step, never 0x20.
TEST(Raster, RotatedQuadTrianglesDoNotOverlap) {
  auto dev = makeDevice(16, 16);
  dev->state().alphaBlend = true;
  dev->state().srcBlend = Blend::One;
  dev->state().dstBlend = Blend::One;
  dev->state().world = transform2D({1, 1}, 0.3f, {0.25f, -0.4f});
  QuadDrawer q(*dev);
  begin(*dev);
  q.draw(2.f, 2.f, 13.f, 13.f, 0xFF101010);
  dev->endScene();
  int covered = 0;
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      uint32_t p = pixelAt(*dev, x, y);
      ASSERT_TRUE(p == 0xFF000000 || p == 0xFF101010) << x << "," << y;
      covered += p == 0xFF101010;
    }
  // How many centres fall inside a turned square depends on its angle and offset, so any count
  // from 109 to 133 is accepted. The colour check above is the strict one.
  EXPECT_NEAR(covered, 121, 12);  // about the 11 x 11 area
}

TEST(Raster, PointSamplingPicksTheTexelUnderEachPixelCentre) {
  auto dev = makeDevice(8, 8);
  std::vector<uint32_t> texels(16);
  // Gives each texel its own colour so that a wrong pick shows which one was taken: texel 1 is
  // 0xFF1F0001 and texel 15 is 0xFFFF000F. The red value peaks at 0xFF and does not spill into
  // alpha.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000 | (i * 0x10 + 0x0F) << 16 | i;
  auto tex = makeTexture(*dev, 4, 4, texels);
  QuadDrawer q(*dev);
  dev->setTexture(0, tex.get());
  begin(*dev);
  q.draw(-0.5f, -0.5f, 3.5f, 3.5f);  // 1:1 at the top-left
  q.draw(3.5f, -0.5f, 7.5f, 7.5f);   // stretched: 1 wide, 2 high per texel
  dev->endScene();
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(*dev, x, y), texels[y * 4 + x]) << x << "," << y;
  // Undoes the stretch: x starts at 4 for texel column 0, and each texel row fills two pixel rows.
  // Pixel (6, 5), for example, must show column 2 of row 2.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 4; x < 8; ++x)
      EXPECT_EQ(pixelAt(*dev, x, y), texels[(y / 2) * 4 + (x - 4)]) << x << "," << y;
}

TEST(Raster, LinearSamplingAtTexelCentresGivesTheTexelsAndBlendsBetween) {
  auto dev = makeDevice(8, 2);
  auto tex = makeTexture(*dev, 2, 1, {0xFF000000, 0xFFFFFFFF});
  dev->state().minFilter = dev->state().magFilter = uint32_t(TexFilter::Linear);
  // Clamping matters for the magnified row: its outer pixels sample beyond the outer texel
  // centres, and wrapping would mix in the texel from the opposite end.
  dev->state().addressU = dev->state().addressV = uint32_t(Address::Clamp);
  QuadDrawer q(*dev);
  dev->setTexture(0, tex.get());
  begin(*dev);
  q.draw(-0.5f, -0.5f, 1.5f, 0.5f);  // 1:1: exactly the texels
  q.draw(-0.5f, 0.5f, 7.5f, 1.5f);   // 4x magnified: a ramp between the two texel centres
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF000000u);
  EXPECT_EQ(pixelAt(*dev, 1, 0), 0xFFFFFFFFu);
  // Pixel centres x = 0..7 sample u*2 - 0.5 = (x + 0.5) / 4 - 0.5: clamped below 0 and above 1.
  EXPECT_EQ(pixelAt(*dev, 0, 1), 0xFF000000u);
  EXPECT_EQ(pixelAt(*dev, 1, 1), 0xFF000000u);
  // Pixel 2 samples at 2.5 / 4 - 0.5 = 0.125, and 0.125 * 255 = 31.9 rounds to 0x20. Pixel 4
  // samples at 0.625, which gives 159.4 and so 0x9F.
  EXPECT_EQ(pixelAt(*dev, 2, 1) & 0xFF, 0x20u);  // 1/8 of the way
  EXPECT_EQ(pixelAt(*dev, 4, 1) & 0xFF, 0x9Fu);  // 5/8 of the way
  EXPECT_EQ(pixelAt(*dev, 7, 1), 0xFFFFFFFFu);
}

TEST(Raster, WrapRepeatsAndClampStretchesTheEdge) {
  auto dev = makeDevice(4, 2);
  auto tex = makeTexture(*dev, 2, 1, {0xFFFF0000, 0xFF00FF00});
  QuadDrawer q(*dev);
  dev->setTexture(0, tex.get());
  begin(*dev);
  dev->state().addressU = uint32_t(Address::Wrap);
  // u runs from 0 to 2 across four pixels, so the centres sample 0.25, 0.75, 1.25 and 1.75. Only
  // the last two lie past the edge and tell the modes apart: wrapping reads 1.25 as 0.25, the red
  // texel, while clamping stays on the green one.
  q.draw(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
  dev->state().addressU = uint32_t(Address::Clamp);
  q.draw(-0.5f, 0.5f, 3.5f, 1.5f, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 2, 0), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(*dev, 3, 0), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(*dev, 2, 1), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(*dev, 3, 1), 0xFF00FF00u);
}

// Expected values follow per channel. Modulate of 0x80 and 0x80 is 128 * 128 / 255, about 0x40,
// and Modulate2x doubles that to 0x80. Subtract takes the diffuse from the texture, so 0x80 - 0x40
// leaves 0x40 and 0x20 - 0x40 stops at 0.
TEST(Raster, StageOperationsCombineTextureAndDiffuse) {
  struct Case {
    StageOp op;
    uint32_t tex, diffuse, expect;
  } cases[] = {
      {StageOp::Modulate, 0xFF808080, 0xFF80FF00, 0xFF408000},
      {StageOp::Modulate2x, 0xFF808080, 0xFF80FF00, 0xFF80FF00},
      {StageOp::Modulate2x, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFFFF},  // clamped
      {StageOp::Subtract, 0xFF80FF20, 0xFF401040, 0xFF40EF00},
      {StageOp::SelectArg1, 0xFF123456, 0xFF000000, 0xFF123456},
  };
  for (const Case& c : cases) {
    auto dev = makeDevice(2, 2);
    // A single texel gives the whole quad one texture colour, so neither filtering nor coordinates
    // can influence the result.
    auto tex = makeTexture(*dev, 1, 1, {c.tex});
    QuadDrawer q(*dev);
    dev->state().colorOp = c.op;
    dev->state().alphaOp = StageOp::Modulate;
    dev->setTexture(0, tex.get());
    begin(*dev);
    q.draw(-0.5f, -0.5f, 1.5f, 1.5f, c.diffuse);
    dev->endScene();
    EXPECT_EQ(pixelAt(*dev, 1, 1), c.expect) << int(c.op);
  }
}

TEST(Raster, WithoutTextureTheVertexColourIsDrawn) {
  auto dev = makeDevice(2, 2);
  QuadDrawer q(*dev);
  // Modulate is set on purpose: with no texture bound it has to behave as if the texel were white.
  // A missing texture read as black would turn the quad black.
  dev->state().colorOp = StageOp::Modulate;
  dev->state().alphaOp = StageOp::Modulate;
  dev->setTexture(0, nullptr);
  begin(*dev);
  q.draw(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF3366CC);
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF3366CCu);
}

TEST(Raster, LightingWithoutLightsLeavesBlack) {
  auto dev = makeDevice(2, 2);
  QuadDrawer q(*dev);
  dev->state().lighting = true;
  // The blue clear colour tells a quad drawn black from a quad that was not drawn.
  begin(*dev, 0xFF0000FF);
  q.draw(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF3366CC);
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF000000u);
}

TEST(Raster, BlendPairsOfTheSpriteModes) {
  const uint32_t dst = 0xFF4080C0, src = 0x80FF4020;  // source alpha 0x80
  auto ch = [](uint32_t c, int s) { return c >> s & 255; };
  // Computes the expected colour channel by channel, blue first, saturating at 255. Alpha is fixed
  // at 0xFF because only colour is compared.
  auto mix = [&](auto f) {
    uint32_t out = 0xFF000000;
    for (int s = 0; s <= 16; s += 8) out |= std::min<uint32_t>(255, f(ch(src, s), ch(dst, s))) << s;
    return out;
  };
  // Division by 255 rounded to nearest. For red in the first pair, 255 * 128 + 64 * 127 = 40768,
  // which gives 160; the blend in the device must round alike to match exactly.
  auto r255 = [](uint32_t t) { return (t + 127) / 255; };
  struct Case {
    Blend s, d;
    uint32_t expect;
  } cases[] = {
      {Blend::SrcAlpha, Blend::InvSrcAlpha,
       mix([&](uint32_t s, uint32_t d) { return r255(s * 128 + d * 127); })},
      {Blend::SrcAlpha, Blend::One, mix([&](uint32_t s, uint32_t d) { return r255(s * 128 + d * 255); })},
      {Blend::Zero, Blend::InvSrcColor, mix([&](uint32_t s, uint32_t d) { return r255(d * (255 - s)); })},
      {Blend::InvSrcColor, Blend::InvSrcColor,
       mix([&](uint32_t s, uint32_t d) { return r255(s * (255 - s) + d * (255 - s)); })},
  };
  for (Fmt target : {Fmt::X8R8G8B8, Fmt::A8R8G8B8}) {
    for (const Case& c : cases) {
      auto dev = makeDevice(2, 1, target);
      auto tex = makeTexture(*dev, 1, 1, {src});
      QuadDrawer q(*dev);
      dev->state().alphaBlend = true;
      dev->state().srcBlend = c.s;
      dev->state().dstBlend = c.d;
      dev->setTexture(0, tex.get());
      begin(*dev, dst);
      q.draw(-0.5f, -0.5f, 1.5f, 0.5f);
      dev->endScene();
      // An A8R8G8B8 target also stores a blended alpha, which this test does not judge, so alpha
      // is forced to opaque before comparing.
      EXPECT_EQ(pixelAt(*dev, 0, 0) | 0xFF000000, c.expect) << int(c.s) << "/" << int(c.d);
    }
  }
}

TEST(Raster, AlphaTestWithReferenceOneDropsOnlyTransparentTexels) {
  auto dev = makeDevice(3, 1);
  // One texel per pixel with alpha 0, 1 and 255: just below the reference, equal to it, and far
  // above.
  auto tex = makeTexture(*dev, 3, 1, {0x00FFFFFF, 0x01FFFFFF, 0xFFFFFFFF});
  QuadDrawer q(*dev);
  dev->state().zEnable = true;
  dev->state().alphaTest = true;
  dev->state().alphaRef = 1;
  dev->state().alphaFunc = Cmp::GreaterEqual;
  dev->setTexture(0, tex.get());
  begin(*dev, 0xFF102030);
  q.draw(-0.5f, -0.5f, 2.5f, 0.5f, 0xFFFFFFFF, 0.25f);
  // A later quad behind the first: only where the first one left the depth untouched.
  dev->setTexture(0, nullptr);
  dev->state().alphaTest = false;
  // At depth 0.75 this quad fails where the first one wrote 0.25 and passes where the cleared
  // depth of 1 is still there. Green therefore shows exactly where the alpha test also held back
  // the depth write.
  q.draw(-0.5f, -0.5f, 2.5f, 0.5f, 0xFF00FF00, 0.75f);
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF00FF00u);  // alpha 0: neither colour nor depth written
  EXPECT_EQ(pixelAt(*dev, 1, 0), 0xFFFFFFFFu);  // alpha 1 passes (blending is off)
  EXPECT_EQ(pixelAt(*dev, 2, 0), 0xFFFFFFFFu);
}

// One D16 step is 1/65535, about 0.000015. An offset of 1e-6 is less than a tenth of a step and is
// lost, while 1e-4 is more than six steps and counts as farther. The compare function is not set
// here, so the device's default is under test too.
TEST(Raster, DepthTestLessEqualWithSixteenBitDepth) {
  auto dev = makeDevice(3, 1);
  QuadDrawer q(*dev);
  dev->state().zEnable = true;
  begin(*dev);
  q.draw(-0.5f, -0.5f, 2.5f, 0.5f, 0xFFFF0000, 0.5f);
  q.draw(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF00FF00, 0.5f);         // equal depth: drawn
  q.draw(0.5f, -0.5f, 1.5f, 0.5f, 0xFF0000FF, 0.5f + 1e-6f);  // same D16 value: drawn
  q.draw(1.5f, -0.5f, 2.5f, 0.5f, 0xFF0000FF, 0.5f + 1e-4f);  // farther by a D16 step: hidden
  dev->endScene();
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(*dev, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(pixelAt(*dev, 2, 0), 0xFFFF0000u);
}

TEST(Raster, SixteenBitTargetsAndTexturesQuantise) {
  auto dev = makeDevice(2, 1, Fmt::R5G6B5);
  auto tex = makeTexture(*dev, 1, 1, {0x12345678}, Fmt::A4R4G4B4);
  QuadDrawer q(*dev);
  dev->setTexture(0, tex.get());
  dev->state().alphaOp = StageOp::SelectArg1;
  begin(*dev, 0xFF8899AA);
  // Covers only the right pixel, so the left one still shows the clear colour after its trip
  // through the 16-bit format.
  q.draw(0.5f, -0.5f, 1.5f, 0.5f);
  dev->endScene();
  // Clear colour through R5G6B5, bits replicated on reading: 0x88 -> 0x8C, 0x99 -> 0x9A, 0xAA -> 0xAD.
  EXPECT_EQ(pixelAt(*dev, 0, 0), 0xFF8C9AADu);
  // Texel 0x12345678 stored as A4R4G4B4 (0x1357) reads as 0x11335577, then R5G6B5.
  EXPECT_EQ(quantise(Fmt::A4R4G4B4, 0x12345678), 0x11335577u);
  EXPECT_EQ(pixelAt(*dev, 1, 0), quantise(Fmt::R5G6B5, 0x11335577));
  // One bit of alpha splits at the middle: 0x7F is stored as 0 and 0x80 as 1, which reads back as
  // 0xFF.
  EXPECT_EQ(quantise(Fmt::A1R5G5B5, 0x7FFF00FF), 0x00FF00FFu);
  EXPECT_EQ(quantise(Fmt::A1R5G5B5, 0x80FF00FF), 0xFFFF00FFu);
}

TEST(Raster, CounterClockwiseTrianglesAreCulledByDefault) {
  auto dev = makeDevice(4, 4);
  QuadDrawer q(*dev);
  begin(*dev);
  // Passing left greater than right swaps the quad's sides and so reverses the winding without
  // moving its area.
  q.draw(3.5f, -0.5f, -0.5f, 3.5f);  // mirrored: both triangles wind the other way
  dev->endScene();
  EXPECT_EQ(coverage(*dev), "....\n....\n....\n....\n");
  // Drawing the same quad again with culling off must fill all 16 pixels, which proves that the
  // empty result came from culling and not from the coordinates.
  dev->state().cull = Cull::None;
  begin(*dev);
  q.draw(3.5f, -0.5f, -0.5f, 3.5f);
  dev->endScene();
  EXPECT_EQ(coverage(*dev), "####\n####\n####\n####\n");
}

TEST(Raster, FastSpritePathMatchesTheGeneralPath) {
  // The same blended, alpha-tested, depth-tested sprites drawn through the sprite paths
  // (alpha test >= 1) and through the general one (alpha test > 0) must agree, on every
  // kind of target.
  std::mt19937 rng(7);
  std::vector<uint32_t> texels(37 * 23), background(64 * 32);
  for (uint32_t& t : texels) t = rng();
  // The sprite texels keep random alpha to exercise the tests and blending, while the background
  // is made opaque.
  for (uint32_t& b : background) b = rng() | 0xFF000000;
  for (Fmt target : {Fmt::X8R8G8B8, Fmt::A8R8G8B8, Fmt::R5G6B5, Fmt::A1R5G5B5}) {
    std::vector<uint32_t> results[2];
    for (int pass = 0; pass < 2; ++pass) {
      auto dev = makeDevice(64, 32, target);
      auto tex = makeTexture(*dev, 37, 23, texels);
      auto bgTex = makeTexture(*dev, 64, 32, background);
      QuadDrawer q(*dev);
      begin(*dev);
      dev->setTexture(0, bgTex.get());
      q.draw(-0.5f, -0.5f, 63.5f, 31.5f, 0xFFFFFFFF, 0.9f);
      dev->state().zEnable = true;
      dev->state().alphaBlend = true;
      dev->state().srcBlend = Blend::SrcAlpha;
      dev->state().dstBlend = Blend::InvSrcAlpha;
      dev->state().alphaTest = true;
      // Alpha is a whole number, so at least 1 and greater than 0 accept the same texels. The two
      // states differ only in form, which is what lets the passes be compared bit for bit.
      dev->state().alphaRef = pass == 0 ? 1 : 0;
      dev->state().alphaFunc = pass == 0 ? Cmp::GreaterEqual : Cmp::Greater;
      dev->setTexture(0, tex.get());
      // The sprites are 37 by 23 pixels like their texture, so texels map one to one. The third
      // reaches past the right and bottom edges of the 64 by 32 target and adds clipping to the
      // comparison.
      q.draw(3.5f, 2.5f, 40.5f, 25.5f, 0xFFFFFFFF, 0.5f);
      q.draw(20.5f, 5.5f, 57.5f, 28.5f, 0xFFFFFFFF, 0.5f);
      q.draw(30.5f, 9.5f, 67.5f, 32.5f, 0xFFFFFFFF, 0.7f);  // behind the others where they overlap
      dev->endScene();
      Surface* bb = nullptr;
      dev->getBackBuffer(0, 0, bb);
      // The pixels are copied out because the device and its back buffer end with this pass.
      results[pass] = bb->toImage().pixels;
    }
    EXPECT_EQ(results[0], results[1]) << uint32_t(target);
  }
}

}  // namespace
}  // namespace plat::gfx
