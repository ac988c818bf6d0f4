// Tests of the news ticker's texts: rotation in text order, removal of the current text,
// replacement of an existing text's link and colour.
#include "client/cvn/game/shell/GameAd.h"

#include <gtest/gtest.h>

namespace {

std::u16string NextText(GameAd& ad) {
  GameAdItem item;
  ad.Next(item);
  return item.text;
}

TEST(GameAd, TextsRotateInTextOrderAndARemovedCurrentTextRestartsAtTheFirst) {
  GameAd ad;
  EXPECT_TRUE(ad.IsEmpty());
  GameAdItem item{u"stale", u"x", 5};
  ad.Next(item);
  EXPECT_EQ(item.text, u"");
  EXPECT_EQ(item.link, u"");
  EXPECT_EQ(item.color, 0u);

  ad.Add(u"c", u"", 0, 255, 0);
  ad.Add(u"a", u"", 0, 255, 0);
  ad.Add(u"b", u"", 0, 255, 0);
  EXPECT_FALSE(ad.IsEmpty());
  for (const char16_t* expected : {u"a", u"b", u"c", u"a", u"b"}) EXPECT_EQ(NextText(ad), expected);
  ad.Remove(u"b");  // the current text
  EXPECT_EQ(NextText(ad), u"a");
  EXPECT_EQ(NextText(ad), u"c");
  ad.Remove(u"a");
  ad.Remove(u"c");
  EXPECT_TRUE(ad.IsEmpty());
  EXPECT_EQ(NextText(ad), u"");
}

TEST(GameAd, AddingAnExistingTextReplacesItsLinkAndColour) {
  GameAd ad;
  ad.Add(u"news", u"", 255, 255, 140);
  ad.Add(u"news", u"http://example.invalid/a", 128, 255, 255);
  GameAdItem item;
  ad.Next(item);
  EXPECT_EQ(item.link, u"http://example.invalid/a");
  EXPECT_EQ(item.color, 0x80FFFFu);
  ad.Next(item);
  EXPECT_EQ(item.text, u"news");  // still one item
}

}  // namespace
