// Text rasterising: layout with the box font, and the real fonts through the face map.
#include "platform/font/TextRaster.h"

#include <gtest/gtest.h>

#include <vector>

namespace plat::font {
namespace {

// Checks layout with exact numbers from the box font, then checks the real fonts through relations
// and loose bounds. The box tests depend on no installed font, while the FreeType tests need
// DejaVu and WenQuanYi Micro Hei on the machine.
TEST(BoxFontLayout, MeasuresLinesTabsAndWordBreaks) {
  auto box = makeBoxFont(10, 16);
  // right and bottom hold the expected width and height, not coordinates. In the tab case, "a"
  // ends at 10, the tab moves to 80 and "b" ends at 90.
  struct Case {
    const char16_t* text;
    int32_t width;  // of the rectangle given
    bool wordBreak;
    int32_t right, bottom;
  } cases[] = {
      {u"abc", 0, false, 30, 16},          {u"", 0, false, 0, 16},
      {u"ab\ncdef", 0, false, 40, 32},     {u"a\tb", 0, false, 90, 16},  // tab stops every 8 average widths
      {u"aaa bbb ccc", 75, true, 70, 32},  {u"aaa bbb ccc", 35, true, 30, 48},
      {u"aaaaaaaa bb", 35, true, 80, 32},   // a word wider than the rectangle stays whole
      {u"中文字体测试", 25, true, 20, 48},  // ideographs break anywhere
      {u"aaa bbb", 200, true, 70, 16},
  };
  for (const Case& c : cases) {
    // The corner is not at zero, so a result that forgot to add it would fail.
    Rect r = box->measure(c.text, Rect{5, 7, 5 + c.width, 7}, c.wordBreak, true, true);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right - r.left, c.right) << "width of case with rectangle " << c.width;
    EXPECT_EQ(r.bottom - r.top, c.bottom) << "height of case with rectangle " << c.width;
  }
}

TEST(BoxFontLayout, DrawsSolidBoxesAndLeavesBlanksEmpty) {
  auto box = makeBoxFont(3, 4);
  std::vector<uint32_t> px(12 * 6, 0);
  ImageView32 view{px.data(), 12, 6, 12};
  // Boxes are 3 by 4: "a" fills columns 1 to 3, the blank covers 4 to 6 and "b" fills 7 to 9, all
  // in rows 1 to 4.
  box->draw(view, 1, 1, u"a b", 0xFFFFFFFFu);
  auto at = [&](int x, int y) { return px[size_t(y) * 12 + size_t(x)]; };
  EXPECT_EQ(at(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(at(3, 4), 0xFFFFFFFFu);
  EXPECT_EQ(at(4, 1), 0u) << "the blank";
  EXPECT_EQ(at(7, 2), 0xFFFFFFFFu);
  EXPECT_EQ(at(0, 0), 0u);
  // The first box keeps only columns 10 and 11 and rows 4 and 5; the second would start at column
  // 13, wholly outside.
  box->draw(view, 10, 4, u"xx", 0xFFu);  // clipped at the picture's edges
  EXPECT_EQ(at(11, 5), 0xFFu);
}

TEST(FreeTypeFonts, FaceMapFindsInstalledFonts) {
  EXPECT_NE(mapFace(u"宋体", false).path.find("wqy"), std::string::npos);
  EXPECT_NE(mapFace(u"Arial", false).path.find("DejaVu"), std::string::npos);
  // An unlisted name takes the default Latin family.
  EXPECT_NE(mapFace(u"NoSuchFace", false).path.find("DejaVu"), std::string::npos);
  EXPECT_TRUE(mapFace(u"System", false).bold);
}

TEST(FreeTypeFonts, ChineseTextIsMeasuredWithTheRealFont) {
  auto ft = makeFreeType();
  ASSERT_NE(ft, nullptr);
  ASSERT_TRUE(ft->select(FontRequest{u"宋体", -12, 400}));
  const int32_t cell = ft->cellHeight();
  EXPECT_GE(cell, 12);
  EXPECT_LE(cell, 18);
  const int32_t han = ft->advance(u'中');
  EXPECT_GE(han, 10);
  EXPECT_EQ(ft->advance(u'文'), han);
  Rect r = ft->measure(u"中文字", Rect{}, false, true, true);
  EXPECT_EQ(r.right, 3 * han);
  EXPECT_EQ(r.bottom, cell);
  // Two characters fill the width exactly and still fit, so only the third wraps.
  Rect wrapped = ft->measure(u"中文字", Rect{0, 0, 2 * han, 0}, true, true, true);
  EXPECT_EQ(wrapped.bottom, 2 * cell);

  // Selecting again on the same raster replaces its faces, size and cached widths.
  ASSERT_TRUE(ft->select(FontRequest{u"Arial", -12, 400}));
  EXPECT_GT(ft->advance(u'W'), ft->advance(u'i')) << "proportional Latin";
  EXPECT_GT(ft->advance(u'中'), 0) << "Chinese falls back to the Chinese face";
  std::vector<uint32_t> px(64 * 32, 0);
  ImageView32 view{px.data(), 64, 32, 64};
  ft->draw(view, 1, 1, u"Hi中", 0xFFFFFFFFu);
  int lit = 0;
  // Counts written pixels rather than comparing shapes, which depend on the installed font
  // version.
  for (uint32_t p : px) lit += p != 0;
  EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace plat::font
