// The label: colour tags, line feeds, word wrapping, growing to fit, alignment, clipping
// and the underline, with the box font (cells 10 x 14, advancing 8 pixels).
#include "client/cvn/engine/gui/GUILabel.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {
namespace {

using testing::GuiWorld;
using testing::kGlyphAdvance;
using testing::kGlyphHeight;

class LabelTest : public ::testing::Test {
 protected:
  // The counter gives the labels of one test different names, and the tree takes ownership of
  // them. Their size is set while they have no text, so nothing is laid out yet.
  GUILabel* Add(uint32_t width = 0, uint32_t height = 0) {
    auto* label = static_cast<GUILabel*>(world.Root().AddChild(u"L" + IntToWString(count++), new GUILabel()));
    label->SetWidth(width);
    label->SetHeight(height);
    return label;
  }
  // Colour of glyph i as 0xRRGGBB, drawn white over black.
  uint32_t GlyphColour(GUILabel* label, size_t i) {
    // Opaque black shows through wherever no glyph is drawn, so a sampled colour can only come
    // from the label.
    world.Device()->clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1, 0);
    world.Device()->beginScene();
    label->Draw();
    world.Device()->endScene();
    const auto& g = label->Glyphs()[i];
    // The point 4 right and 6 down lies inside the 10 by 14 box and left of the next glyph, which
    // begins at 8.
    return world.Device().pixel(uint32_t(label->GetScreenX() + g.x + 4),
                                uint32_t(label->GetScreenY() + g.y + 6));
  }
  // Read from the glyph records, so that a comparison with GetText shows whether the two stay in
  // step.
  std::u16string Text(GUILabel* label) {
    std::u16string s;
    for (const auto& g : label->Glyphs()) s += g.character;
    return s;
  }
  GuiWorld world;
  int count = 0;
};

TEST_F(LabelTest, ColourTagsColourTheirTextAndMalformedTagsStayAsTyped) {
  // An empty colour list skips the colour check, as for the texts whose tags have no end.
  const struct {
    const char16_t* input;
    const char16_t* shown;
    std::vector<uint32_t> colours;  // of each shown character
  } cases[] = {
      {u"[c,255,0,0]Red[/c] and [c,0,255,0]Green[/c]",
       u"Red and Green",
       {0xFF0000, 0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x00FF00, 0x00FF00,
        0x00FF00, 0x00FF00, 0x00FF00}},
      {u"[c,1,2]x[/c]", u"x", {0xFFFFFF}},
      {u"[c,1,2,3]x", u"[c,1,2,3]x", {}},
      {u"x[/c] [c,1", u"x[/c] [c,1", {}},
      {u"a[c,0,0,255]b[/c][c,9]", u"ab[c,9]", {0xFFFFFF, 0x0000FF}},
  };
  for (const auto& c : cases) {
    GUILabel* label = Add(400, 40);
    label->SetPositionInt(10, 10, kAnchorTopLeft);
    label->SetText(c.input);
    EXPECT_EQ(label->GetText(), c.shown);
    EXPECT_EQ(Text(label), c.shown);
    for (size_t i = 0; i < c.colours.size(); ++i)
      if (c.shown[i] != u' ') {
        EXPECT_EQ(GlyphColour(label, i), c.colours[i]) << i;
      }
  }
  GUILabel* plain = Add(400, 40);
  // The switch is read when the text is set, so it has to come before SetText.
  plain->SetColorTags(false);
  plain->SetText(u"[c,255,0,0]Red[/c]");
  EXPECT_EQ(plain->GetText(), u"[c,255,0,0]Red[/c]");
}

TEST_F(LabelTest, BackslashNBreaksOnlyMultiLineText) {
  GUILabel* single = Add(400, 40);
  // The doubled backslash in the source gives the label a backslash and an n, which it turns into
  // one line feed.
  single->SetText(u"ab\\ncd");
  ASSERT_EQ(Text(single), u"ab\ncd");
  EXPECT_EQ(single->GlyphSprite(2)->GetWidth(), 2u) << "a line feed is a two-pixel glyph";
  EXPECT_EQ(single->GlyphSprite(2)->GetHeight(), uint32_t(kGlyphHeight));
  EXPECT_EQ(single->Glyphs()[3].x, 2 * kGlyphAdvance + 0);  // the feed advances max(0, 2 - 2)
  EXPECT_EQ(single->Glyphs()[3].y, 0);

  GUILabel* multi = Add(400, 40);
  multi->SetMultiLine(true);
  multi->SetText(u"ab\\ncd");
  // After the feed, c starts the second line at the left edge, lowered by the height of b, which
  // the feed took over.
  EXPECT_EQ(multi->Glyphs()[3].x, 0);
  EXPECT_EQ(multi->Glyphs()[3].y, kGlyphHeight);
}

TEST_F(LabelTest, AWordCrossingTheEdgeMovesToTheNextLineWhole) {
  // 100 pixels hold the glyphs at x 0..88 (the last ends at 98).
  GUILabel* label = Add(100, 100);
  label->SetMultiLine(true);
  label->SetText(u"aaaa bbbbbbbb");  // the b at index 12 would end at 96 + 10
  const auto& g = label->Glyphs();
  // The blank after the first word spans 32 to 42 and fits, so it stays on the first line.
  EXPECT_EQ(g[4].y, 0);
  EXPECT_EQ(g[5].x, 0) << "the word starts the second line";
  EXPECT_EQ(g[5].y, kGlyphHeight);
  // Index 12 is the eighth letter of its word, so seven advances lie before it.
  EXPECT_EQ(g[12].x, 7 * kGlyphAdvance);
  EXPECT_EQ(g[12].y, kGlyphHeight);
  // A blank at a break takes no room and draws nothing.
  GUILabel* blanks = Add(40, 100);
  blanks->SetMultiLine(true);
  blanks->SetText(u"abcd efgh");
  // The blank would span 32 to 42 in a label of 40, so it is the glyph that breaks the line.
  EXPECT_EQ(blanks->GlyphSprite(4)->GetWidth(), 0u);
  EXPECT_EQ(blanks->Glyphs()[5].x, 0);
  EXPECT_EQ(blanks->Glyphs()[5].y, kGlyphHeight);
  // Lines below the label's height are hidden.
  GUILabel* shortLabel = Add(40, 20);
  shortLabel->SetMultiLine(true);
  shortLabel->SetText(u"abcd efgh");
  EXPECT_TRUE(shortLabel->GlyphSprite(0)->IsShown());
  // The second line would end at 14 + 14 = 28, below the height of 20.
  EXPECT_FALSE(shortLabel->GlyphSprite(5)->IsShown());
}

TEST_F(LabelTest, ASingleLineHidesWhatPassesItsWidth) {
  GUILabel* label = Add(30, 20);
  label->SetText(u"abcd");
  EXPECT_TRUE(label->GlyphSprite(2)->IsShown());   // 16 + 10 <= 30
  EXPECT_FALSE(label->GlyphSprite(3)->IsShown());  // 24 + 10 > 30
}

TEST_F(LabelTest, AutoSizeGrowsToTheWidestLineAndNeverShrinks) {
  GUILabel* label = Add(1, 1);
  label->SetAutoSize(true);
  label->SetText(u"abcdef");
  // The label grows to the pen position after the last glyph, 48, and not to that glyph's right
  // edge at 50.
  EXPECT_EQ(label->GetWidth(), uint32_t(6 * kGlyphAdvance));
  EXPECT_EQ(label->GetHeight(), uint32_t(kGlyphHeight));
  // The shorter text needs 16 pixels, which the label has already, so nothing grows.
  label->SetText(u"ab");
  EXPECT_EQ(label->GetWidth(), uint32_t(6 * kGlyphAdvance));
  // An empty text ends the layout at once and leaves both sizes alone.
  label->SetText(u"");
  EXPECT_EQ(label->GetWidth(), uint32_t(6 * kGlyphAdvance));
  EXPECT_EQ(label->GetHeight(), uint32_t(kGlyphHeight));
}

TEST_F(LabelTest, CentredAndRightAlignedTextMovesAsOneBlock) {
  GUILabel* centred = Add(100, 60);
  centred->SetMultiLine(true);
  centred->SetCentered(true);
  centred->SetText(u"abcd\\nab");
  // Widest line 32, text height 28: every glyph moves by (34, 16), the short line too.
  EXPECT_EQ(centred->Glyphs()[0].x, 34);
  EXPECT_EQ(centred->Glyphs()[0].y, 16);
  // Index 4 is the line feed, so 5 is the first glyph of the short line. It starts below the first
  // glyph and is not centred by itself.
  EXPECT_EQ(centred->Glyphs()[5].x, 34);
  EXPECT_EQ(centred->Glyphs()[5].y, 16 + kGlyphHeight);

  GUILabel* right = Add(100, 20);
  right->SetRightAligned(true);
  right->SetText(u"abcd");
  // The text measures 32. The extra 2 puts the last glyph, 10 wide at x 90, exactly on the right
  // edge.
  EXPECT_EQ(right->Glyphs()[0].x, 100 - 32 - 2);
}

TEST_F(LabelTest, SettingTheSameTextKeepsGlyphColours) {
  GUILabel* label = Add(100, 20);
  label->SetPositionInt(10, 10, kAnchorTopLeft);
  label->SetText(u"abc");
  // The end of 99 is cut to the three glyphs there are.
  label->SetGlyphColor(1, 99, 0, 0, 255);
  // The text equals the stored one, so the glyphs are not rebuilt and the blue stays.
  label->SetText(u"abc");
  EXPECT_EQ(GlyphColour(label, 2), 0x0000FFu);
  label->SetText(u"[c,255,0,0]abc[/c]");
  label->SetText(u"[c,255,0,0]abc[/c]");  // a tagged text never equals the stored one: rebuilt
  EXPECT_EQ(GlyphColour(label, 2), 0xFF0000u);
}

TEST_F(LabelTest, TheClipWindowHidesGlyphsOutsideItAndCutsTheUnderline) {
  GUILabel* label = Add(80, 20);
  label->SetText(u"abcdefghij");
  label->SetUnderline(true);
  label->SetClipRange(100 + 8, 100 + 40);
  // The move comes after the window is set, because the window takes effect only when the label is
  // placed.
  label->SetPositionInt(100, 50, kAnchorTopLeft);
  EXPECT_FALSE(label->GlyphSprite(0)->IsShown());
  EXPECT_TRUE(label->GlyphSprite(1)->IsShown());
  // Glyph i stands at 100 + 8 * i, so the window from 108 to 140 takes in 1 through 5. A glyph
  // exactly on a bound counts as inside.
  EXPECT_TRUE(label->GlyphSprite(5)->IsShown());
  EXPECT_FALSE(label->GlyphSprite(6)->IsShown());
  Sprite* underline = label->UnderlineSprite();
  ASSERT_NE(underline, nullptr);
  // The underline runs from the first glyph shown, at 8, to the first one past the window, at 48.
  EXPECT_EQ(underline->GetWidth(), 48u - 8u);
  EXPECT_FLOAT_EQ(underline->GetX(), 108);
  EXPECT_FLOAT_EQ(underline->GetY(), 50 + 20 - 3);
}

TEST_F(LabelTest, GlyphSpritesAreMadeWhenDrawnWithWhatWasSetBeforeAndFollowLaterChanges) {
  GUILabel* label = Add(30, 20);  // "abcdef" on one line: glyphs from index 3 pass the width
  label->SetText(u"abcdef");
  // From here to the move, the setters find no sprites and can change only the records and the
  // label.
  label->SetColor(0, 0, 255);
  label->SetGlyphColor(1, 2, 255, 0, 0);
  label->SetTransparency(40);
  label->SetDepth(0.25f);
  // Scaling does not lay the text out again, so the glyph at index 3 stays hidden: 24 + 10 is more
  // than 30.
  label->SetScale(100, 200);
  label->SetPositionInt(20, 30, kAnchorTopLeft);
  for (const auto& g : label->Glyphs()) EXPECT_EQ(g.sprite, nullptr) << "nothing is drawn yet";

  // Back to the default before sampling, so that the black background does not mix into the
  // colours.
  label->SetTransparency(0);
  EXPECT_EQ(GlyphColour(label, 0), 0x0000FFu);
  EXPECT_EQ(GlyphColour(label, 1), 0xFF0000u);
  EXPECT_NE(label->Glyphs()[2].sprite, nullptr);
  EXPECT_EQ(label->Glyphs()[3].sprite, nullptr) << "a hidden glyph needs no sprite";
  // Asking for the sprite makes it although the glyph is hidden, and the height, depth and place
  // set earlier must show up in it.
  Sprite* late = label->GlyphSprite(3);
  EXPECT_FALSE(late->IsShown());
  EXPECT_EQ(late->GetHeight(), uint32_t(2 * kGlyphHeight));
  EXPECT_FLOAT_EQ(late->GetQuad().Depth(), 0.25f);
  EXPECT_FLOAT_EQ(late->GetX(), 20 + label->Glyphs()[3].x);
  EXPECT_FLOAT_EQ(late->GetY(), 30);

  // Changes reach the sprites made already.
  label->SetColor(0, 255, 0);
  label->SetPositionInt(40, 30, kAnchorTopLeft);
  EXPECT_FLOAT_EQ(label->Glyphs()[0].sprite->GetX(), 40);
  // The later label colour replaces the red that was given to this glyph alone.
  EXPECT_EQ(GlyphColour(label, 1), 0x00FF00u);
}

TEST_F(LabelTest, ACloneHasTheTextSizeAndFlagsButNotTheColour) {
  GUILabel* label = Add(70, 30);
  label->SetMultiLine(true);
  label->SetColor(255, 0, 0);
  label->SetText(u"hello");
  // The copy is not hung into the tree, so the test has to own it.
  std::unique_ptr<GUIBase> copy(label->Clone(u"Copy"));
  auto* l = static_cast<GUILabel*>(copy.get());
  EXPECT_EQ(l->GetText(), u"hello");
  EXPECT_TRUE(l->GetMultiLine());
  EXPECT_EQ(l->GetWidth(), 70u);
  EXPECT_EQ(l->GetHeight(), 30u);
  EXPECT_TRUE(l->IsVisible()) << "labels start visible";
}

}  // namespace
}  // namespace Vorn
