// Tests of the word filter: list files with their separators, refusing and masking, mixed
// scripts, hostile list files, the matcher against a word-by-word search on random lists,
// and that only a Simplified Chinese language table loads the lists.
#include "client/cvn/game/shell/WordFilter.h"

#include <gtest/gtest.h>

#include <random>

#include "client/cvn/engine/util/StringUtil.h"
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

TEST(WordFilter, LatinAndChineseWordsAreFoundAndMaskedInMixedText) {
  WordFilter filter;
  filter.SetList(1, ListFile("坏蛋、fool\r\n笨"));
  EXPECT_EQ(filter.Mask(u"you fool, 坏蛋坏蛋 and 笨fool", 1), u"you **, **** and ****");
  EXPECT_EQ(filter.Mask(u"坏人 foo", 1), u"坏人 foo");  // a prefix of a word is no match
  filter.SetList(0, ListFile("坏蛋"));
  EXPECT_TRUE(filter.Contains(u"abc坏蛋", 0));
  EXPECT_FALSE(filter.Contains(u"坏 蛋", 0));
}

TEST(WordFilter, StarWordsAreMaskedAsAWordByWordReplacementWould) {
  WordFilter filter;
  // "*" is inside "**": its replacement stops after the first occurrence; "a**" appears
  // only once "bad" was masked.
  filter.SetList(1, ListFile("bad\r\na**\r\n*"));
  EXPECT_EQ(filter.Mask(u"abad*", 1), u"****");  // a*** -> *** -> ****
  EXPECT_EQ(filter.Mask(u"x*y*z", 1), u"x**y*z");
}

TEST(WordFilter, HostileListFilesLoadWithoutHarm) {
  WordFilter filter;
  // Invalid UTF-8 becomes replacement characters; the good words around it still count.
  filter.SetList(0, ListFile("good\xFF\xFEword\r\n\xE6\x98\r\n\r\n\r\n\r\nnext"));
  EXPECT_TRUE(filter.Contains(u"a next b", 0));
  EXPECT_TRUE(filter.Contains(u"good\uFFFD\uFFFDword", 0));
  EXPECT_FALSE(filter.Contains(u"good", 0));
  // Only empty lines: nothing is refused.
  filter.SetList(0, ListFile("\r\n\r\n\r\n、（）()"));
  EXPECT_FALSE(filter.Contains(u"anything", 0));
  EXPECT_EQ(filter.Mask(u"anything", 0), u"anything");
  // A 1 MiB line is one word.
  const std::string longWord(1 << 20, 'q');
  filter.SetList(1, ListFile("short\r\n" + longWord));
  EXPECT_FALSE(filter.Contains(std::u16string(1000, u'q'), 1));
  EXPECT_TRUE(filter.Contains(u"x" + std::u16string(1 << 20, u'q'), 1));
  EXPECT_EQ(filter.Mask(std::u16string(1 << 20, u'q') + u"q short", 1), u"**q **");
}

// The word-by-word search the matcher replaces, as the reference for random lists.
bool ReferenceContains(const std::vector<std::u16string>& words, const std::u16string& text) {
  for (const auto& w : words)
    if (!w.empty() && text.find(w) != std::u16string::npos) return true;
  return false;
}
std::u16string ReferenceMask(const std::vector<std::u16string>& words, std::u16string text) {
  for (const auto& w : words)
    if (!w.empty()) ReplaceString(text, w, u"**", 0);
  return text;
}

TEST(WordFilter, MatcherAgreesWithAWordByWordSearchOnRandomLists) {
  // A small alphabet with Chinese characters, a surrogate pair half and '*' makes
  // overlaps, prefixes, suffixes, duplicates and star words common.
  const char16_t alphabet[] = {u'a', u'b', u'*', u'汉', 0xD83D, u'(', 0x4E00, 0x4E01};
  std::mt19937 rng(7);
  auto randomText = [&](size_t maxLen) {
    std::u16string t(rng() % (maxLen + 1), u'a');
    for (auto& c : t) c = alphabet[rng() % std::size(alphabet)];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::u16string> words(rng() % 12);
    std::string file;
    for (auto& w : words) {
      w = randomText(4);
      if (w.find(u'(') != std::u16string::npos || w.find(char16_t(0xD83D)) != std::u16string::npos) w.clear();
      file += WideToUtf8(w) + "\r\n";
    }
    // Every other round, words of many first units give the root its table by unit.
    if (round % 2)
      for (char16_t k = 0; k < 100; ++k)
        file += WideToUtf8(std::u16string{char16_t(0x4E00 + k), u'a'}) + "\r\n";
    WordFilter filter;
    filter.SetList(1, ListFile(file));
    const auto& list = filter.List(1);
    for (int t = 0; t < 20; ++t) {
      const std::u16string text = randomText(16);
      ASSERT_EQ(filter.Contains(text, 1), ReferenceContains(list, text)) << "round " << round;
      ASSERT_EQ(filter.Mask(text, 1), ReferenceMask(list, text)) << "round " << round;
    }
  }
}

}  // namespace
