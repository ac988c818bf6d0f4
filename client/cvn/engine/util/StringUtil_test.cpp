// Tests of the text helpers: wildcards, names, conversion, editing, formatting, random.
#include "client/cvn/engine/util/StringUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/text/MsvcRand.h"

namespace {

// Goes straight to the platform converter instead of Utf8ToWide, which is itself under test here,
// so an error in that helper cannot hide in both the input and the expected value.
std::u16string W(const char* utf8) {
  return plat::utf8ToUtf16(utf8);
}

// One row drives the char, the char16_t pointer and the string_view overloads, so all three have
// to agree on the same answer.
struct WildcardCase {
  const char* text;
  const char* pattern;
  bool match;
};

TEST(WildcardMatch, MatchesTableOfCasesInBothWidths) {
  const WildcardCase cases[] = {
      {"BtDesign Click", "* Click", true},
      {"BtDesign Click", "* click", false},  // case-sensitive
      {"a", "a*", true},
      {"ab", "?", false},
      {"ab", "??", true},
      {"ReplaysList 3 MSWheel Up", "ReplaysList * MSWheel Up", true},
      {"ReplaysList 3 MSWheel Down", "ReplaysList * MSWheel Up", false},
      {"", "", true},
      {"", "*", true},
      {"", "**", true},
      {"", "?", false},
      {"abc", "", false},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"abcabd", "*abd", true},  // needs the backtrack to the star
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*x*i", false},
      {"a*b", "a\\*b", false},  // no escapes
      {"x.frp", "*.frp", true},
      {"x.frp.bak", "*.frp", false},
      {"aXbXc", "*X?", true},
      {"Mouse Enter Bt", "Mouse Enter *", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatchA(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
    // The strings made by W live until the end of the full expression, so the pointers passed here
    // stay valid for the whole call. Keeping such a pointer in a variable for a later statement
    // would leave it dangling.
    EXPECT_EQ(WildcardMatch(W(c.text).c_str(), W(c.pattern).c_str()), c.match)
        << c.text << " / " << c.pattern;
    EXPECT_EQ(WildcardMatch(std::u16string_view(W(c.text)), std::u16string_view(W(c.pattern))), c.match);
  }
}

TEST(WildcardMatch, NullArgumentNeverMatches) {
  // The cast selects the pointer overload; a string_view must not be built from a null pointer.
  EXPECT_FALSE(WildcardMatch(u"abc", static_cast<const char16_t*>(nullptr)));
  // A null text is not treated as an empty one: "*" matches "" in the table above, yet gives false
  // here.
  EXPECT_FALSE(WildcardMatch(static_cast<const char16_t*>(nullptr), u"*"));
  EXPECT_FALSE(WildcardMatchA("abc", static_cast<const char*>(nullptr)));
  EXPECT_FALSE(WildcardMatchA(static_cast<const char*>(nullptr), "*"));
}

TEST(WildcardMatch, WideCharactersCompareByUnit) {
  // Each of the two ideographs is a single UTF-16 unit, so two '?' cover them. In UTF-8 they would
  // take six bytes.
  EXPECT_TRUE(WildcardMatch(W("舰队 Click").c_str(), u"?? Click"));
  EXPECT_FALSE(WildcardMatch(W("舰队").c_str(), u"?"));
}

TEST(NameChecks, AcceptOnlyTheAllowedCharacters) {
  EXPECT_TRUE(IsLatinAlnum("Army", false));
  EXPECT_FALSE(IsLatinAlnum("Army1", false));
  EXPECT_TRUE(IsLatinAlnum("Army1", true));
  EXPECT_FALSE(IsLatinAlnum("Ar my", true));
  // The accented letter arrives as the two bytes C3 A9, neither of which is an ASCII letter or
  // digit.
  EXPECT_FALSE(IsLatinAlnum("Arm\xC3\xA9", true));
  // An empty name passes, as it holds no character to object to. Callers that need a non-empty
  // name have to check that themselves.
  EXPECT_TRUE(IsLatinAlnum("", false));

  // The basic check judges only units below 256, while the full check also wants every higher unit
  // inside one of the script ranges. U+3094 shows the difference: basic lets it through, full
  // refuses it.
  struct Case {
    const char* name;
    bool basic;
    bool full;
  } cases[] = {
      {"Fleet 7", true, true},
      {"Fleet_7", false, false},
      {"Caf\xC3\xA9", false, false},      // Latin-1 letter below 256
      {"第七舰队", true, true},           // CJK ideographs
      {"ひらがな", true, true},           // hiragana U+3041..U+3093
      {"カタカナ", true, true},           // katakana U+30A1..U+30F6
      {"한국", true, true},               // hangul
      {"\xE3\x82\x94", true, false},      // U+3094, just past hiragana
      {"\xE2\x82\xAC", true, false},      // euro sign
      {"\xF0\x9F\x98\x80", true, false},  // surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidNameBasic(W(c.name)), c.basic) << c.name;
    EXPECT_EQ(IsValidName(W(c.name)), c.full) << c.name;
  }
}

class CodePageTest : public ::testing::Test {
 protected:
  // The configuration is shared by the whole process, so a code page set in one test would
  // otherwise carry over into the next. Tests that call UseCodePage therefore need this fixture.
  void TearDown() override { plat::resetConfig(); }
  void UseCodePage(int cp) { plat::config().ansiCodePage = cp; }
};

TEST_F(CodePageTest, ConvertsThroughTheAnsiCodePage) {
  const std::u16string text = W("系统日志");
  EXPECT_EQ(WideToNarrow(text), "系统日志");  // UTF-8 by default
  EXPECT_EQ(AnsiToWide("系统日志"), text);
  // From here to the end of the test the code page is 936, in which the four ideographs take two
  // bytes each, 8 in all, against 12 in UTF-8.
  UseCodePage(936);
  EXPECT_EQ(WideToNarrow(text), "\xCF\xB5\xCD\xB3\xC8\xD5\xD6\xBE");
  EXPECT_EQ(NarrowToWide("\xCF\xB5\xCD\xB3\xC8\xD5\xD6\xBE"), text);
  // UTF-8 helpers ignore the ANSI code page.
  EXPECT_EQ(WideToUtf8(text), "系统日志");
  EXPECT_EQ(Utf8ToWide("系统日志"), text);
}

TEST_F(CodePageTest, BufferConversionTerminatesAndCutsAtCharacterBoundaries) {
  // The -1 length means 2 x length + 1 bytes: enough in code page 936, while UTF-8 needs
  // three bytes per ideograph, so the text is cut after the whole characters that fit.
  const std::u16string text = W("中文");
  char out[16];
  // The filler leaves no zero in the buffer, so the terminator that EXPECT_STREQ relies on must
  // come from the conversion.
  std::memset(out, 'x', sizeof out);
  // Two units allow 2 x 2 + 1 = 5 bytes, one of them for the terminator. The first ideograph uses
  // 3 of the remaining 4, and the second would need 6.
  WideToAnsiBufChecked(out, text.c_str(), -1);
  EXPECT_STREQ(out, "中");
  UseCodePage(936);
  // The same 5 bytes now suffice exactly: two ideographs of two bytes each, plus the terminator.
  WideToAnsiBufChecked(out, text.c_str(), -1);
  EXPECT_STREQ(out, "\xD6\xD0\xCE\xC4");

  std::memset(out, 'x', sizeof out);
  // A positive length counts the terminator, so 4 leaves room for three characters.
  WideToAnsiBuf(out, u"abcdef", 4);
  EXPECT_STREQ(out, "abc");

  char16_t wide[8];
  AnsiToWideBufChecked(wide, "\xD6\xD0\xCE\xC4", -1);
  EXPECT_EQ(std::u16string(wide), text);
  AnsiToWideBuf(wide, "abcdefghijk", 4);
  EXPECT_EQ(std::u16string(wide), u"abc");

  // Checked variants do nothing on null or zero.
  std::memset(out, 'x', sizeof out);
  // Three calls that must write nothing: a null source, a zero length and a null destination. The
  // first two are proved by the filler surviving in out[0], the third by returning at all.
  WideToAnsiBufChecked(out, nullptr, -1);
  WideToAnsiBufChecked(out, u"a", 0);
  WideToAnsiBufChecked(nullptr, u"a", 4);
  EXPECT_EQ(out[0], 'x');
  wide[0] = u'q';
  AnsiToWideBufChecked(wide, nullptr, 4);
  AnsiToWideBufChecked(wide, "a", 0);
  EXPECT_EQ(wide[0], u'q');
}

TEST(CopyWideText, CopiesWholeSourceOrCountMinusOne) {
  char16_t buf[6];
  CopyWideText(buf, 6, u"abc", -1);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // The destination size includes the terminator: 6 units hold five characters and the zero.
  CopyWideText(buf, 6, u"abcdefghij", -1);  // cut to fit
  EXPECT_EQ(std::u16string(buf), u"abcde");
  CopyWideText(buf, 6, u"abcdef", 3);  // terminated at position count - 1
  EXPECT_EQ(std::u16string(buf), u"ab");
  CopyWideText(buf, 6, u"abcdefghij", 50);  // never past the destination
  EXPECT_EQ(std::u16string(buf), u"abcde");
}

TEST(CopyWideText, ACountLongerThanTheSourcePadsWithZerosAndReadsNoFurther) {
  // The source in a block of exactly its size, so that a read past it is caught.
  auto src = std::make_unique<char16_t[]>(4);
  // Four units are copied so that the literal's terminating zero comes along and sits in the last
  // unit of the block.
  std::copy_n(u"abc", 4, src.get());
  struct Case {
    size_t destSize;
    int count;
    // Built with an explicit length, because the expected contents hold zeros in the middle and a
    // plain literal would end at the first one.
    std::u16string expected;  // every unit of the destination afterwards
  } cases[] = {
      {8, 5, std::u16string(u"abc\0\0XXX", 8)},  // count - 1 = 4 units past the text
      {8, 4, std::u16string(u"abc\0XXXX", 8)},  {8, 3, std::u16string(u"ab\0XXXXX", 8)},
      {4, 9, std::u16string(u"abc\0", 4)},  // cut at the destination's end
      {8, 1, std::u16string(u"\0XXXXXXX", 8)},  {8, -1, std::u16string(u"abc\0XXXX", 8)},
  };
  for (const auto& c : cases) {
    // The X filler shows how far the call wrote. With count 5, units 0 to 2 get the text, unit 3
    // the padding and unit 4 the terminator; units 5 to 7 stay X. With count -1 nothing after the
    // text's own zero is touched.
    std::u16string dest(c.destSize, u'X');
    CopyWideText(dest.data(), c.destSize, src.get(), c.count);
    EXPECT_EQ(dest, c.expected) << c.destSize << " " << c.count;
  }
}

TEST_F(CodePageTest, ACutNeverLeavesHalfASurrogatePair) {
  // "ab" and U+1F600, which takes two UTF-16 units and four UTF-8 bytes.
  const std::string narrow = "ab\xF0\x9F\x98\x80";
  const std::u16string wide = u"ab\U0001F600";
  // The lengths in the tables below are worked out from these four units, so the test stops if the
  // literal has another size.
  ASSERT_EQ(wide.size(), 4u);
  struct Case {
    int length;
    std::u16string expected;
  } toWide[] = {{5, wide}, {4, u"ab"}, {3, u"ab"}, {2, u"a"}};
  for (const auto& c : toWide) {
    std::u16string buf(8, u'X');
    AnsiToWideBufChecked(buf.data(), narrow.c_str(), c.length);
    EXPECT_EQ(std::u16string(buf.c_str()), c.expected) << c.length;
  }
  struct NarrowCase {
    int length;
    std::string expected;
  } toNarrow[] = {{7, narrow}, {6, "ab"}, {4, "ab"}, {3, "ab"}, {2, "a"}};
  for (const auto& c : toNarrow) {
    std::string buf(8, 'X');
    WideToAnsiBufChecked(buf.data(), wide.c_str(), c.length);
    EXPECT_EQ(std::string(buf.c_str()), c.expected) << c.length;
  }
}

TEST(NameChecks, EachScriptRangeFromItsFirstToItsLastCharacter) {
  const struct Range {
    char16_t first, last;
  } ranges[] = {{0x3041, 0x3093}, {0x30A1, 0x30F6}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7AF}};
  for (const auto& r : ranges) {
    for (char16_t inside : {r.first, r.last})
      EXPECT_TRUE(IsValidName(std::u16string(1, inside))) << int(inside);
    // The direct neighbours of each range, such as 0x3040 and 0x3094 for the first one, catch a
    // bound that is off by one in either direction.
    for (char16_t outside : {char16_t(r.first - 1), char16_t(r.last + 1)})
      EXPECT_FALSE(IsValidName(std::u16string(1, outside))) << int(outside);
  }
  // Below 256: blanks, digits and letters from their first to their last.
  for (char16_t c : {u' ', u'0', u'9', u'A', u'Z', u'a', u'z'}) {
    EXPECT_TRUE(IsValidNameBasic(std::u16string(1, c))) << int(c);
    EXPECT_TRUE(IsValidName(std::u16string(1, c))) << int(c);
  }
  // Apart from the tab, 0x7F and 0xFF, these are the ASCII neighbours of the allowed ranges: '/'
  // and ':' enclose the digits, '@' and '[' the capitals, '`' and '{' the small letters.
  for (char16_t c : {u'\t', u'/', u':', u'@', u'[', u'`', u'{', char16_t(0x7F), char16_t(0xFF)})
    EXPECT_FALSE(IsValidNameBasic(std::u16string(1, c))) << int(c);
  EXPECT_TRUE(
      IsValidNameBasic(std::u16string(1, char16_t(0x100))));  // above 255 the basic check says nothing
  EXPECT_FALSE(IsValidName(std::u16string(1, char16_t(0x100))));
  for (char c : {'/', ':', '@', '[', '`', '{'}) EXPECT_FALSE(IsLatinAlnum(std::string(1, c), true)) << c;
  for (char c : {'0', '9'}) {
    EXPECT_TRUE(IsLatinAlnum(std::string(1, c), true));
    EXPECT_FALSE(IsLatinAlnum(std::string(1, c), false));
  }
  for (char c : {'A', 'Z', 'a', 'z'}) EXPECT_TRUE(IsLatinAlnum(std::string(1, c), false)) << c;
}

TEST(IntToWString, WritesDecimalText) {
  EXPECT_EQ(IntToWString(0), u"0");
  EXPECT_EQ(IntToWString(-1234), u"-1234");
  // The magnitude of INT_MIN does not fit in an int, so a conversion that first negates the value
  // as an int would overflow.
  EXPECT_EQ(IntToWString(INT_MIN), u"-2147483648");
}

// A count of 0 sets no limit. The "abb" row shows the restart: replacing "ab" by "a" gives "ab",
// which is found again and becomes "a", where a single pass would stop at "ab". Restarting would
// never end when `to` contains `from`, so that case gets one replacement.
TEST(ReplaceString, RestartsFromTheBeginningAndHonoursTheCount) {
  struct Case {
    std::u16string text, from, to;
    int count;
    std::u16string result;
  } cases[] = {
      {u"aa", u"a", u"ab", 0, u"aba"},  // `to` contains `from`: one replacement
      {u"a.b.c", u".", u"", 0, u"abc"},
      {u"a.b.c", u".", u"-", 1, u"a-b.c"},
      {u"a.b.c", u".", u"-", 5, u"a-b-c"},
      {u"abb", u"ab", u"a", 0, u"a"},  // restarting finds the occurrence a replacement made
      {u"abc", u"", u"x", 0, u"abc"},  // empty `from` changes nothing
      {u"abc", u"z", u"x", 0, u"abc"},
  };
  for (auto& c : cases) {
    std::u16string s = c.text;
    ReplaceString(s, c.from, c.to, c.count);
    EXPECT_EQ(s, c.result);
    // The helpers edit the string in place, so each one starts from a fresh copy of the text.
    s = c.text;
    ReplaceText(s, c.from.c_str(), c.to.c_str(), c.count);
    EXPECT_EQ(s, c.result);
    std::string n = plat::utf16ToUtf8(c.text);
    ReplaceStringA(n, plat::utf16ToUtf8(c.from), plat::utf16ToUtf8(c.to), c.count);
    EXPECT_EQ(n, plat::utf16ToUtf8(c.result));
  }
}

// The maximum limits the number of parts, not of cuts: with 2, the second part keeps the rest
// "b|c" unsplit, and 0 means no limit. Empty parts are kept, also after a trailing separator, and
// an empty text still gives one empty part.
TEST(SplitString, SplitsUpToTheMaximum) {
  struct Case {
    std::u16string text, sep;
    int max;
    std::vector<std::u16string> parts;
  } cases[] = {
      {u"a|b|c", u"|", 2, {u"a", u"b|c"}},
      {u"a|b|c", u"|", 0, {u"a", u"b", u"c"}},
      {u"a|b|c", u"|", 1, {u"a|b|c"}},
      {u"a|b|c", u"|", 3, {u"a", u"b", u"c"}},
      {u"a||c|", u"|", 0, {u"a", u"", u"c", u""}},
      {u"", u"|", 0, {u""}},
      {u"a::b::c", u"::", 0, {u"a", u"b", u"c"}},
      {u"abc", u"", 0, {u"abc"}},
  };
  for (const auto& c : cases) {
    // The old entry must be gone afterwards, which proves that the result replaces the vector's
    // contents and is not appended.
    std::vector<std::u16string> parts{u"stale"};
    SplitString(parts, c.text, c.sep, c.max);
    EXPECT_EQ(parts, c.parts);
  }
}

// The negative rows check that the sign is not counted as a digit: -123 gets no comma, and -100000
// gets one after three digits, none after the sign.
TEST(Formatting, ThousandsSeparators) {
  struct Case {
    int64_t value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},
      {123, u"123"},
      {-123, u"-123"},
      {1000, u"1,000"},
      {-1234, u"-1,234"},
      {999999, u"999,999"},
      {1234567, u"1,234,567"},
      {-100000, u"-100,000"},
      {INT_MAX, u"2,147,483,647"},
      {INT_MIN, u"-2,147,483,648"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(int(c.value)), c.text);
  // The magnitude of INT64_MIN is one more than INT64_MAX, so it cannot be held in a signed 64-bit
  // value while the digits are grouped.
  EXPECT_EQ(FormatThousands64(INT64_MIN), u"-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatThousands64(1234567890123LL), u"1,234,567,890,123");
}

// The day part appears only from 86400 seconds on. Hours are not padded, minutes and seconds have
// two digits, and a negative duration gives an empty text.
TEST(Formatting, Durations) {
  struct Case {
    int64_t seconds;
    const char16_t* text;
  } cases[] = {
      {86400 + 3600 + 60 + 1, u"1Day 1:01:01"},
      {59, u"0:00:59"},
      {0, u"0:00:00"},
      {36000, u"10:00:00"},
      {86399, u"23:59:59"},
      {86400, u"1Day 0:00:00"},
      {12 * 86400 + 5, u"12Day 0:00:05"},
      {-1, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(Formatting, LocalTime) {
  // FormatTime gives local time, so the zone is fixed to make the expected texts hold on every
  // machine; tzset makes the C library take up the new value. The setting stays for the rest of
  // the process.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatTime(1700000000, true), u"2023-11-14 22:13:20");
  EXPECT_EQ(FormatTime(1700000000, false), u"22:13:20");
  EXPECT_EQ(FormatTime(0, true), u"1970-01-01 00:00:00");
  EXPECT_EQ(FormatTime(-1, true), u"");
}

TEST(UrlEncode, KeepsUnreservedAndEscapesTheRest) {
  EXPECT_EQ(UrlEncode("\x0a"), "%0a");
  // A blank becomes '+', as in form data, and not "%20".
  EXPECT_EQ(UrlEncode("a b"), "a+b");
  EXPECT_EQ(UrlEncode("Az09-._"), "Az09-._");
  EXPECT_EQ(UrlEncode("~/?&=%"), "%7e%2f%3f%26%3d%25");
  // Escaping works byte by byte, so one ideograph gives three escapes, with the hex digits in
  // lower case.
  EXPECT_EQ(UrlEncode("\xE4\xB8\xAD"), "%e4%b8%ad");
  // The explicit length keeps the zero byte; a view made from the literal alone would be empty.
  EXPECT_EQ(UrlEncode(std::string_view("\0", 1)), "%00");
}

TEST(Random, IntegersStayInTheOrderedRange) {
  plat::srand(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    // The bounds are passed in reverse on purpose: the result must still lie between 1 and 10,
    // both included.
    const int v = RandomInt(10, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    seen.insert(v);
  }
  // All ten values have to turn up within the 2000 draws, so a range that leaves out either end
  // fails. The fixed seed makes the outcome repeatable.
  EXPECT_EQ(seen.size(), 10u);
  for (int i = 0; i < 2000; ++i) {
    // This range is wider than the generator's largest value, 32767, so it exercises the scaled
    // formula and not the remainder.
    const int v = RandomInt(-5, 100000);
    ASSERT_GE(v, -5);
    ASSERT_LE(v, 100000);
  }
  EXPECT_EQ(RandomInt(INT_MIN, INT_MIN), INT_MIN);
}

TEST(Random, FollowsTheGeneratorFormulas) {
  // Seed 1 gives the values 41, 18467, 6334.
  plat::srand(1);
  EXPECT_EQ(RandomInt(0, 100), 41 % 101);
  // Above 32766 the value is scaled: floor(18467 / 32767 x 100000 + 0.5).
  EXPECT_EQ(RandomInt(0, 100000), 56359);
  // The bounds are reversed again, so the smaller one is the base: 2 + 6334 / 32767 x 2 is about
  // 2.387.
  EXPECT_FLOAT_EQ(RandomFloat(4.0f, 2.0f), 2.0f + 6334.0f / 32767.0f * 2.0f);
}

}  // namespace
