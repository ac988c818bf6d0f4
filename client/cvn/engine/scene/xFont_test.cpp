// Glyph font: page filling and measuring with the box font, outlines in the texels, and a
// page of mixed Latin and Chinese text with the real font.
#include "client/cvn/engine/scene/xFont.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"

namespace Vorn {
namespace {

// The box font for the lifetime of the object.
struct BoxFont {
  // The size has to be set before an xFont is built or SetupFont is called again, because that is
  // when the font takes its rasteriser.
  BoxFont(int w, int h) { plat::font::useBoxFont(w, h); }
  ~BoxFont() { plat::font::useBoxFont(0, 0); }
};

// Gives the cell's texels row by row from the top. The cell must have been placed: the page entry
// is used without a null check.
std::vector<uint16_t> CellTexels(const GlyphCell& c) {
  TextureEntry* e = GetTextureManager().Find(c.page);
  plat::gfx::LockedRect lr;
  e->texture->lock(0, lr);
  std::vector<uint16_t> out;
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x)
      out.push_back(*reinterpret_cast<uint16_t*>(lr.bits + y * lr.pitch + x * 2));
  e->texture->unlock(0);
  return out;
}

TEST(GlyphFont, AGlyphIsAWhiteBoxWithADarkOutlineInAMarginOfOnePixel) {
  TempProgramDir prog;
  // Declared before the font, so that CacheGlyph finds a device to make pages on, and the font
  // gives its pages back before the device goes.
  testing::SceneDevice dev(64, 64);
  BoxFont box(2, 3);
  xFont font;
  const GlyphCell a = font.GetGlyph(u'A');
  EXPECT_EQ(a.page, u"\\MemoryTexture\\font\\0");
  EXPECT_EQ(a.right - a.left, 4);
  EXPECT_EQ(a.bottom - a.top, 5);
  const uint16_t O = 0xF333, W = 0xFFFF;
  const std::vector<uint16_t> want = {O, O, O, O,  //
                                      O, W, W, O,  //
                                      O, W, W, O,  //
                                      O, W, W, O,  //
                                      O, O, O, O};
  EXPECT_EQ(CellTexels(a), want);
  const GlyphCell blank = font.GetGlyph(u' ');
  EXPECT_EQ(blank.right - blank.left, 4) << "a blank has its measured size";
  // 4 x 5 makes 20 texels. With no lit pixel in the cell nothing draws an outline, so all stay
  // zero.
  EXPECT_EQ(CellTexels(blank), std::vector<uint16_t>(20, 0));
  EXPECT_EQ(blank.left, a.right) << "cells follow each other on the row";
  const TextureEntry* page = GetTextureManager().Find(a.page);
  EXPECT_EQ(page->info.width, 256u);
}

TEST(GlyphFont, CachedCharactersAndPagesByCellHeight) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  // Set directly instead of through BoxFont, because the size changes halfway through the test.
  plat::font::useBoxFont(10, 16);
  xFont font;
  const GlyphCell a = font.GetGlyph(u'a');
  const GlyphCell again = font.GetGlyph(u'a');
  EXPECT_EQ(again.left, a.left);
  EXPECT_EQ(again.page, a.page);
  EXPECT_EQ(font.PageCount(), 1u);

  plat::font::useBoxFont(10, 20);
  ASSERT_TRUE(font.SetupFont(u"System", 9));
  const GlyphCell tall = font.GetGlyph(u'b');
  // 20 + 2 pixels high; the first page has rows of 18, so it cannot take this cell.
  EXPECT_EQ(tall.bottom - tall.top, 22);
  EXPECT_EQ(tall.page, u"\\MemoryTexture\\font\\1") << "another cell height, another page";
  EXPECT_EQ(font.GetGlyph(u'a').page, a.page) << "cached cells stay where they are";
  // Looked up by the whole character: one that shares the low byte of 'a' is a cell of its own.
  const GlyphCell* found = font.FindGlyph(u'a');
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(font.FindGlyph(u'a'), found);
  EXPECT_EQ(found->left, a.left);
  // The low byte 0x61 is that of 'a', but the high byte 0x4E selects another block of the index.
  const GlyphCell* other = font.FindGlyph(char16_t(0x4E61));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, found);
  // The cells are 'a', 'b' and 0x4E61; repeated lookups add nothing.
  EXPECT_EQ(font.CachedCount(), 3u);
  plat::font::useBoxFont(0, 0);

  EXPECT_FALSE(font.MeasureText(u"x", nullptr, true, false));
}

// A 16 x 16 box gives cells of 18. Fourteen take 252 of the 256 pixels in each direction, so 14 *
// 14 = 196 cells fill the page and the next one opens page 1 at its origin.
TEST(GlyphFont, FourteenRowsOfEighteenPixelCellsFillAPage) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  BoxFont box(16, 16);
  xFont font;
  char16_t ch = 0x4E00;
  for (int i = 0; i < 14 * 14; ++i) {
    const GlyphCell c = font.GetGlyph(ch++);
    ASSERT_EQ(c.page, u"\\MemoryTexture\\font\\0") << i;
    ASSERT_LE(c.right, 256);
    ASSERT_LE(c.bottom, 256);
  }
  const GlyphCell next = font.GetGlyph(ch++);
  EXPECT_EQ(next.page, u"\\MemoryTexture\\font\\1");
  EXPECT_EQ(next.left, 0);
  EXPECT_EQ(next.top, 0);
}

// Cells are 102 x 10, so two fit in a row and eight take four rows of one page. A wrap test by
// height alone would accept a third, as 204 + 10 is within 256, and that cell would end at 306.
TEST(GlyphFont, WideCellsNeverPassTheRightEdgeAndHugeCellsAreRefused) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  BoxFont box(100, 8);
  xFont font;
  int pages = 0;
  for (char16_t ch = u'a'; ch < u'a' + 8; ++ch) {
    const GlyphCell c = font.GetGlyph(ch);
    EXPECT_LE(c.right, 256);
    pages = int(font.PageCount());
  }
  EXPECT_EQ(pages, 1);
  // The measured width becomes 302, more than a page, so the character is refused before any page
  // is looked for.
  plat::font::useBoxFont(300, 8);
  font.SetupFont(u"System", 9);
  const GlyphCell huge = font.GetGlyph(u'Z');
  EXPECT_TRUE(huge.page.empty());
}

TEST(GlyphFont, MeasuringAddsTheTwoPixelMargin) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  BoxFont box(6, 12);
  xFont font;
  // The right edge goes in as the wrapping width and comes back as the measured one. Seven
  // characters of 6 pixels need 42, more than 40, so the text breaks at the blank into two lines,
  // 18 wide and 24 high together.
  MeasureRect r{0, 0, 40, 0};
  ASSERT_TRUE(font.MeasureText(u"abc def", &r, false, true));
  EXPECT_EQ(r.right, 18 + 2);
  EXPECT_EQ(r.bottom, 24 + 2);
}

TEST(GlyphFont, APageOfTwoThousandMixedCharactersIsRasterisedAndDrawn) {
  TempProgramDir prog;
  testing::SceneDevice dev(1024, 768);
  xFont font;
  ASSERT_TRUE(font.SetupFont(u"宋体", 9));
  const std::u16string latin = u"The quick brown fox jumps over the lazy dog 0123456789 ";
  const std::u16string han = u"星际舰队指挥官在银河系中建立帝国探索未知的行星与恒星资源";
  SceneManager& sm = GetSceneManager();
  SceneNode* page = sm.GetRoot().CreateChild(u"page");
  int x = 0, y = 0, drawn = 0;
  for (int i = 0; i < 2000; ++i) {
    // Runs of forty Latin and forty Chinese characters alternate, so cells of both kinds are
    // requested from one font.
    const char16_t ch = (i / 40) % 2 ? han[size_t(i) % han.size()] : latin[size_t(i) % latin.size()];
    const GlyphCell c = font.GetGlyph(ch);
    ASSERT_FALSE(c.page.empty());
    const std::u16string name = u"g" + IntToWString(i);
    Sprite* s = sm.AddSprite(name, new Sprite());
    // LoadRect takes left, right, top, bottom here, not the order of the fields in GlyphCell.
    ASSERT_TRUE(s->LoadRect(c.page, c.left, c.right, c.top, c.bottom, false, false));
    SceneNode* n = page->CreateChild(name);
    n->AttachSprite(s);
    n->SetPositionInt(x, y, 0);
    // Stepping by the width without its two-pixel margin lets the outline columns of neighbouring
    // glyphs overlap.
    x += c.right - c.left - 2;
    if (x > 1000) x = 0, y += c.bottom - c.top;
    ++drawn;
  }
  EXPECT_LE(y, 768);
  sm.RenderFrame();
  int lit = 0;
  const plat::gfx::Image& img = dev->presented();
  // Counts only pure white pixels; the blended edges of glyphs do not have to reach it.
  for (uint32_t p : img.pixels) lit += (p & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(lit, 2000 * 5) << "white glyph pixels";
  EXPECT_GE(font.PageCount(), 1u);
  // The scene root is shared and outlives this test, so the nodes are taken off it while the font
  // and the device still exist.
  sm.GetRoot().RemoveAllChildren();
}

}  // namespace
}  // namespace Vorn
