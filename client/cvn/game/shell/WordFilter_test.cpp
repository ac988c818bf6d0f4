// Tests of the word filter: list files with their separators, refusing and masking, and
// that only a Simplified Chinese language table loads the lists.
#include "client/cvn/game/shell/WordFilter.h"

#include <gtest/gtest.h>

#include "client/cvn/game/shell/testing/ShellTestKit.h"

namespace {

std::string ListFile(const std::string& utf8) {
  return "\xEF\xBB\xBF" + utf8;
}

TEST(WordFilter, SeparatorsSplitTheListAndAnyListedWordRefusesATextThatHoldsIt) {
  WordFilter filter;
  filter.SetList(0, ListFile("alpha（beta）\r\ngamma、delta(eps)\r\n\r\n"));
  const auto& words = filter.List(0);
  for (const char16_t* w : {u"alpha", u"beta", u"gamma", u"delta", u"eps"})
    EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << std::string(w, w + 1);
  EXPECT_TRUE(filter.Contains(u"my betaname", 0));
  EXPECT_FALSE(filter.Contains(u"Beta", 0));  // exact, case-sensitive
  EXPECT_FALSE(filter.Contains(u"clean", 0));
  EXPECT_FALSE(filter.Contains(u"alpha", 1));  // the other list is empty
}

TEST(WordFilter, MaskingReplacesEachWordByTwoStarsInListOrder) {
  WordFilter filter;
  filter.SetList(1, ListFile("ab\r\nabc\r\nx"));
  EXPECT_EQ(filter.Mask(u"ab ab", 1), u"** **");
  EXPECT_EQ(filter.Mask(u"abab", 1), u"****");
  EXPECT_EQ(filter.Mask(u"abc", 1), u"**c");  // the shorter word, listed first, wins
  EXPECT_EQ(filter.Mask(u"nothing", 0), u"nothing");
}

TEST(WordFilter, AFileWithoutByteOrderMarkLosesItsFirstBytesAndTextEndsAtAZero) {
  WordFilter filter;
  filter.SetList(0, std::string("abcword\r\nstop\0hidden", 20));
  EXPECT_EQ(filter.List(0), (std::vector<std::u16string>{u"word", u"stop"}));
  filter.SetList(0, "abc");
  EXPECT_FALSE(filter.Contains(u"anything", 0));
}

TEST(WordFilter, WithoutASimplifiedChineseTableNothingIsRead) {
  WordFilter filter;
  filter.Load();  // the English table: no list file is asked for
  EXPECT_TRUE(filter.List(0).empty());
  EXPECT_TRUE(filter.List(1).empty());
}

}  // namespace
