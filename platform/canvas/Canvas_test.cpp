// Tests of the drawing surface: clipping and origin, copies and stretching, gradients,
// and Pango text placement, colours, background modes and measuring.
#include "platform/canvas/Canvas.h"

#include <gtest/gtest.h>

#include "platform/canvas/Region.h"

namespace plat::gfx {
namespace {

// The tests draw into small in-memory bitmaps and read the pixels back, either one by one or
// reduced to the bounding rectangle of a colour. Geometry is compared exactly, while text is
// checked with tolerances and inequalities, because glyph shapes depend on the installed fonts.
// Bitmaps hold pixels in the form toPixel gives, so a Colour is converted before it is compared.
// The Region cases need no canvas and check lists of rectangles, partly by their order.
constexpr Colour kRed = rgb(255, 0, 0), kBlue = rgb(0, 0, 255), kWhite = rgb(255, 255, 255);

// The smallest rectangle holding every pixel of that colour (empty when there is none).
Rect extentOf(const Bitmap& b, Colour c) {
  // Starts empty and stays so when nothing matches. The union must ignore an empty operand, or (0,
  // 0) would be part of every result.
  Rect r;
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x)
      if (b.at(x, y) == toPixel(c)) r = unite(r, Rect{x, y, x + 1, y + 1});
  return r;
}

// Pixels that are neither of the two colours (text ink, including its smoothed edge).
Rect inkExtent(const Bitmap& b, Colour background) {
  Rect r;
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x)
      if (b.at(x, y) != toPixel(background)) r = unite(r, Rect{x, y, x + 1, y + 1});
  return r;
}

TEST(Canvas, DrawingStaysInsideTheClipAndFollowsTheOrigin) {
  Bitmap b(20, 20);
  // Origin and clip are both bitmap coordinates, so the clip 5..15 becomes 0..10 in local ones.
  Canvas c(b, Point{5, 5}, Rect{5, 5, 15, 15});
  c.fill(Rect{-10, -10, 100, 100}, kRed);
  EXPECT_TRUE(sameRect(extentOf(b, kRed), Rect{5, 5, 15, 15}));
  EXPECT_TRUE(sameRect(c.clipBox(), Rect{0, 0, 10, 10}));

  // The local rectangle moves by the origin: {2, 2, 4, 4} becomes {7, 7, 9, 9} in the bitmap. The
  // saved clip is already in bitmap coordinates and goes back unchanged.
  Rect saved = c.intersectClip(Rect{2, 2, 4, 4});
  c.fill(Rect{0, 0, 10, 10}, kBlue);
  EXPECT_TRUE(sameRect(extentOf(b, kBlue), Rect{7, 7, 9, 9}));
  c.restoreClip(saved);
  // Local row 0 is bitmap row 5. Of the columns -45 to 55 the clip leaves 5 to 14, hence the
  // exclusive right edge 15.
  c.line(Point{-50, 0}, Point{50, 0}, kWhite);
  EXPECT_TRUE(sameRect(extentOf(b, kWhite), Rect{5, 5, 15, 6}));
}

TEST(Canvas, StretchTakesTheNearestSourcePixel) {
  Bitmap src(2, 2);
  src.set(0, 0, 1);
  src.set(1, 0, 2);
  src.set(0, 1, 3);
  src.set(1, 1, 4);
  Bitmap dst(4, 4);
  Canvas c(dst);
  c.stretch(src, src.bounds(), dst.bounds());
  // Listed row by row: each source pixel becomes a block of two by two.
  const std::vector<uint32_t> expected = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
  EXPECT_EQ(dst.pixels(), expected);

  // Shrinking, and a copy clipped by a destination partly outside the bitmap.
  Bitmap small(1, 1);
  // The temporary canvas only points at the bitmap, so the drawn pixel outlives it. The expected 4
  // comes from the lower right quarter of the source; sampling its top-left corner would give 1.
  Canvas(small).stretch(dst, dst.bounds(), small.bounds());
  EXPECT_EQ(small.at(0, 0), 4u);
  Bitmap moved(2, 2);
  // Source pixel (1, 1) lands on (0, 0), the other three fall outside, and the rest of the target
  // keeps its 0.
  Canvas(moved).blit(src, src.bounds(), Point{-1, -1});
  EXPECT_EQ(moved.at(0, 0), 4u);
  EXPECT_EQ(moved.at(1, 1), 0u);
}

TEST(Canvas, GradientRunsFromTheFirstColourToTheSecond) {
  // Eleven columns make ten steps, so column 5 is exactly half way (200 * 5 / 10 = 100) and the
  // last column reaches the end colour itself.
  Bitmap b(11, 1);
  Canvas(b).gradientH(b.bounds(), rgb(0, 0, 0), rgb(200, 100, 0));
  EXPECT_EQ(b.at(0, 0), toPixel(rgb(0, 0, 0)));
  EXPECT_EQ(b.at(5, 0), toPixel(rgb(100, 50, 0)));
  EXPECT_EQ(b.at(10, 0), toPixel(rgb(200, 100, 0)));
}

TEST(Canvas, TextIsDrawnInsideItsRectangleWithTheRequestedAlignment) {
  Bitmap b(200, 40, toPixel(kWhite));
  Canvas c(b);
  c.setBkMode(BkMode::Transparent);
  c.setTextColour(rgb(0, 0, 0));
  c.drawText(u"Options", Rect{0, 0, 200, 40}, kTextCenter | kTextVCenter | kTextSingleLine);
  const Rect ink = inkExtent(b, kWhite);
  ASSERT_FALSE(isEmpty(ink));
  // Centred: equal margins within a few pixels.
  EXPECT_NEAR(ink.left, 200 - ink.right, 3);
  EXPECT_NEAR(ink.top, 40 - ink.bottom, 3);
  EXPECT_EQ(b.at(ink.left + 1, 0) >> 24, 0u);  // the unused byte stays zero

  Bitmap right(200, 20, toPixel(kWhite));
  Canvas rc(right);
  rc.setBkMode(BkMode::Transparent);
  // The text colour is still the default 0, which shows against white. The check leaves four
  // pixels for the space beside the last glyph.
  rc.drawText(u"Options", Rect{0, 0, 200, 20}, kTextRight | kTextSingleLine);
  EXPECT_GE(inkExtent(right, kWhite).right, 196);
}

TEST(Canvas, OpaqueTextFillsItsBoxAndTransparentTextDoesNot) {
  Bitmap b(100, 20, toPixel(kRed));
  Canvas c(b);
  c.setBkColour(kBlue);
  // The mode is left at its default, Opaque. Only the box of the text is filled, not the whole
  // rectangle, so the far corner stays red.
  c.drawText(u"ab", Rect{0, 0, 100, 20}, kTextSingleLine);
  EXPECT_EQ(b.at(0, 0), toPixel(kBlue));
  EXPECT_EQ(b.at(99, 19), toPixel(kRed));

  Bitmap t(100, 20, toPixel(kRed));
  Canvas tc(t);
  tc.setBkMode(BkMode::Transparent);
  tc.drawText(u"ab", Rect{0, 0, 100, 20}, kTextSingleLine);
  EXPECT_TRUE(isEmpty(extentOf(t, kBlue)));
}

TEST(Canvas, TextIsClippedAndCanBeDrawnInTwoColoursSplitByTheClip) {
  Bitmap b(100, 20, 0);
  Canvas c(b);
  // The default background is white, so opaque text would fill its box with the very colour that
  // is later measured as ink.
  c.setBkMode(BkMode::Transparent);
  const Rect box{0, 0, 100, 20};
  Rect saved = c.intersectClip(Rect{0, 0, 50, 20});
  c.setTextColour(kWhite);
  // Both calls lay out the same text in the same box and differ only in clip and colour, so the
  // two halves join into one line of text.
  c.drawText(u"MMMMMMMM", box, kTextCenter | kTextVCenter | kTextSingleLine);
  // Needed before the next narrowing: the left half intersected with the right half would be empty
  // and nothing red would appear.
  c.restoreClip(saved);
  c.intersectClip(Rect{50, 0, 100, 20});
  c.setTextColour(kRed);
  c.drawText(u"MMMMMMMM", box, kTextCenter | kTextVCenter | kTextSingleLine);
  // Only pixels of the exact colour count, so smoothed glyph edges are ignored.
  const Rect white = extentOf(b, kWhite), red = extentOf(b, kRed);
  ASSERT_FALSE(isEmpty(white));
  ASSERT_FALSE(isEmpty(red));
  EXPECT_LE(white.right, 50);
  EXPECT_GE(red.left, 50);
}

TEST(Canvas, MeasuringGrowsWithTheTextAndBreaksWords) {
  Bitmap b(1, 1);
  Canvas c(b);
  // Without kTextWordBreak the width of 0 does not limit the line.
  const TextSize one = c.measureText(u"word", 0, kTextSingleLine);
  const TextSize two = c.measureText(u"word word", 0, kTextSingleLine);
  EXPECT_GT(one.width, 0);
  EXPECT_GT(two.width, one.width);
  // The width holds one word but not two, so three words need three lines; the 3 pixels of slack
  // allow for rounding of line heights.
  const TextSize broken = c.measureText(u"word word word", one.width + 2, kTextWordBreak);
  EXPECT_GE(broken.height, 3 * one.height - 3);
  // Mnemonic marks are not shown unless asked for.
  EXPECT_EQ(c.measureText(u"&Enable", 0, kTextSingleLine).width,
            c.measureText(u"Enable", 0, kTextSingleLine).width);
  EXPECT_EQ(stripMnemonics(u"&Save && exit"), u"Save & exit");
  // Chinese characters have a font too.
  EXPECT_GT(c.measureText(u"选项", 0, kTextSingleLine).width, 8);
}

TEST(Region, HoldsRectanglesWithoutRepeats) {
  Region r;
  r.add(Rect{0, 0, 10, 10});
  r.add(Rect{2, 2, 4, 4});  // inside the first
  r.add(Rect{});
  EXPECT_EQ(r.rects().size(), 1u);
  r.add(Rect{20, 0, 30, 10});
  // Replaces {0, 0, 10, 10} but not {20, 0, 30, 10}, which it does not cover, so two rectangles
  // remain.
  r.add(Rect{-5, -5, 15, 15});  // covers the first
  EXPECT_EQ(r.rects().size(), 2u);
  EXPECT_TRUE(r.contains(-5, -5));
  // (17, 0) is in the gap between 15 and 20: inside bounds(), yet in neither rectangle.
  EXPECT_FALSE(r.contains(17, 0));
  EXPECT_TRUE(r.intersects(Rect{14, 0, 21, 1}));
  EXPECT_TRUE(sameRect(r.bounds(), Rect{-5, -5, 30, 15}));
}

TEST(Region, AFrameAroundANestedRectangleIsWhatIsLeftOfTheOuter) {
  // The remaining pieces are listed in the order subtractNested emits them (top, left, right,
  // bottom), because they are compared by index.
  const struct {
    Rect outer, inner;
    std::vector<Rect> left;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {}},
      {{0, 0, 10, 10}, {2, 3, 8, 9}, {{0, 0, 10, 3}, {0, 3, 2, 9}, {8, 3, 10, 9}, {0, 9, 10, 10}}},
      {{0, 0, 10, 10}, {0, 5, 10, 10}, {{0, 0, 10, 5}}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {{0, 0, 10, 10}}},
  };
  for (const auto& c : cases) {
    const std::vector<Rect> got = subtractNested(c.outer, c.inner);
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of one.
    ASSERT_EQ(got.size(), c.left.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameRect(got[i], c.left[i])) << i;
  }
}

TEST(Region, KeyedRunsCoverOnlyTheBitmapAndSkipTheKeyColour) {
  Bitmap b(3, 2, 0x000000);
  b.set(2, 0, 0xFF00FF);
  b.set(0, 1, 0xFF00FF);
  // An area larger than the bitmap: only the bitmap's pixels count; an offset moves them.
  const std::vector<Rect> runs = colourKeyRuns(b, rgb(255, 0, 255), 5, 4, Point{1, 2});
  const std::vector<Rect> want{{1, 2, 3, 3}, {2, 3, 4, 4}};
  ASSERT_EQ(runs.size(), want.size());
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(sameRect(runs[i], want[i])) << i;
  EXPECT_TRUE(colourKeyRuns(b, rgb(0, 0, 0), 0, 2, Point{}).empty());
}

TEST(Canvas, KeyedCopiesLeaveTheKeyColourOutAndOutlinesUndoThemselves) {
  Bitmap target(6, 6, 0x111111);
  Bitmap src(2, 2, 0x00FF00);
  src.set(1, 1, 0xFF00FF);
  Canvas c(target);
  c.blitKeyed(src, src.bounds(), Point{1, 1}, rgb(255, 0, 255));
  EXPECT_EQ(target.at(1, 1), 0x00FF00u);
  EXPECT_EQ(target.at(2, 2), 0x111111u);
  const std::vector<uint32_t> before = target.pixels();
  // The outline covers columns 0 to 3 and rows 0 to 2, and 0x111111 inverted is 0xEEEEEE. The
  // corners matter: one inverted twice by two meeting sides would look untouched.
  c.xorFrame(Rect{0, 0, 4, 3});
  EXPECT_EQ(target.at(0, 0), 0xEEEEEEu);
  EXPECT_EQ(target.at(3, 2), 0xEEEEEEu);
  EXPECT_EQ(target.at(1, 1), 0x00FF00u);  // inside the outline: untouched
  c.xorFrame(Rect{0, 0, 4, 3});
  EXPECT_EQ(target.pixels(), before);
}

}  // namespace
}  // namespace plat::gfx
