// Tests of the text facility: code pages, the wide formatter, number parsing, case
// mapping, the C runtime generator, local time and language abbreviations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/core/Config.h"
#include "platform/text/Case.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/LocalTime.h"
#include "platform/text/MsvcRand.h"
#include "platform/text/Numbers.h"

namespace plat {
namespace {

// Checks the text functions against fixed expected values, mostly through tables of cases run in a
// loop. Several tests change state shared by the whole process: the configuration, environment
// variables and the random generator. They set what they need first and put back a known state at
// the end, so that later tests do not depend on them. This guard does so for the ANSI code page,
// restoring the saved value when its scope ends.
struct AnsiCodePage {
  explicit AnsiCodePage(int cp) : saved(config().ansiCodePage) { config().ansiCodePage = cp; }
  ~AnsiCodePage() { config().ansiCodePage = saved; }
  int saved;
};

TEST(CodePage, Gbk936RoundTripsChineseText) {
  // "中文" in GBK, the euro sign at 0x80 and the em dash at A1AA as the Windows table has them.
  const std::string gbk = "\xD6\xD0\xCE\xC4 \x80\xA1\xAA";
  const std::u16string wide = u"中文 €—";
  EXPECT_EQ(fromCodePage(gbk, 936), wide);
  EXPECT_EQ(toCodePage(wide, 936), gbk);
  // From here the calls without a code page argument must behave as the explicit 936 calls above.
  AnsiCodePage acp(936);
  EXPECT_EQ(fromCodePage(gbk), wide);
  EXPECT_EQ(toCodePage(wide), gbk);
}

// Each bad unit costs one replacement and conversion resumes right after it. In D6 7F only the
// lead byte is replaced, and 7F is kept as a character.
TEST(CodePage, BadInputFallsBackOneCharacterAtATime) {
  struct Case {
    int cp;
    std::string narrow;
    std::u16string wide;
  } toWide[] = {
      {936,
       "a\xFF"
       "b\xD6\xD0",
       u"a?b中"},             // 0xFF is no lead byte in GBK
      {936, "x\xD6", u"x?"},  // lead byte cut off at the end
      {936,
       "\xD6\x7F"
       "c",
       u"?\x7F"
       "c"},  // lead byte with a byte that cannot trail
      {65001, "a\xFF", u"a\uFFFD"},
      {1252, "caf\xE9 \x80", u"café €"},
  };
  for (const auto& c : toWide) EXPECT_EQ(fromCodePage(c.narrow, c.cp), c.wide) << c.cp << " " << c.narrow;

  struct Back {
    int cp;
    std::u16string wide;
    std::string narrow;
  } toNarrow[] = {
      {936, u"a\u0E01b", "a?b"},            // Thai letters are not in GBK
      {936, u"\U0001F680中", "?\xD6\xD0"},  // one '?' for a whole surrogate pair
      {936, u"x\xD800y", "x?y"},            // lone surrogate
      {1252, u"中€", "?\x80"},
      {65001, u"中", "\xE4\xB8\xAD"},
  };
  for (const auto& c : toNarrow) EXPECT_EQ(toCodePage(c.wide, c.cp), c.narrow) << c.cp;
}

// Each round adds one two-byte and one one-byte character, so 3000 rounds give 9000 bytes. The way
// back shows that no character was lost or split.
TEST(CodePage, LongTextConvertsCompletely) {
  std::u16string wide;
  for (int i = 0; i < 3000; ++i) wide += u"中a";
  std::string gbk = toCodePage(wide, 936);
  EXPECT_EQ(gbk.size(), 9000u);
  EXPECT_EQ(fromCodePage(gbk, 936), wide);
}

// The cases with oversized arguments show the narrowing: %hd keeps 70000 - 65536 = 4464 and %hhu
// keeps 300 - 256 = 44. -2.25 prints as -2.2 because it is an exact tie, which goes to the even
// digit.
TEST(Format, FollowsMicrosoftRuntimeConventions) {
  const char16_t* wide = u"星系";
  struct Case {
    std::u16string got, want;
  } cases[] = {
      {formatW(u"%s/%S", wide, "narrow"), u"星系/narrow"},
      {formatW(u"%hs|%ls|%ws", "h", u"l", u"w"), u"h|l|w"},
      {formatW(u"[%5s][%-5s][%.1s]", u"ab", u"ab", u"ab"), u"[   ab][ab   ][a]"},
      {formatW(u"%02X%02X-%02x", 0xA, 0xFF, 0xBC), u"0AFF-bc"},
      {formatW(u"JoyB%d", 11), u"JoyB11"},
      {formatW(u"%d %i %u", -5, 7, 4294967295u), u"-5 7 4294967295"},
      {formatW(u"%I64d %lld %I64u", -9000000000LL, 9000000000LL, 18446744073709551615ULL),
       u"-9000000000 9000000000 18446744073709551615"},
      {formatW(u"%ld", 123456), u"123456"},
      {formatW(u"%+d % d %05d %-4d| %.3d", 3, 3, -42, 7, 5), u"+3  3 -0042 7   | 005"},
      {formatW(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159), u"   1|2  |3.14"},
      {formatW(u"%#x %#o %o %x", 255, 8, 8, 0), u"0xff 010 10 0"},
      {formatW(u"%c%c%C", u'中', u'a', 'b'), u"中ab"},
      {formatW(u"%f %.2e %g %G", 1.5, 12345.678, 0.0001, 1e20), u"1.500000 1.23e+04 0.0001 1E+20"},
      {formatW(u"%5.1f|%-6.2f|", -2.25, 1.0), u" -2.2|1.00  |"},
      {formatW(u"100%%"), u"100%"},
      {formatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {formatW(u"%p", reinterpret_cast<void*>(0x1234ABCD)), u"000000001234ABCD"},
      {formatW(u"%hd %hhu", 70000, 300), u"4464 44"},
      {formatW(u"%05s", u"ab"), u"000ab"},
      {formatW(u"%y%"), u"%y%"},  // unknown and unfinished conversions stay as text
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, NarrowFormatterTakesNarrowStringsAndConvertsWide) {
  // Runs before the code page is switched and expects the UTF-8 bytes of the character, so it
  // relies on the configured ANSI code page being UTF-8 at this point.
  EXPECT_EQ(formatA("%s=%S %d", "key", u"值", 1), "key=\xE5\x80\xBC 1");
  AnsiCodePage acp(936);
  EXPECT_EQ(formatA("%S", u"中"), "\xD6\xD0");
  EXPECT_EQ(formatW(u"%S", "\xD6\xD0"), u"中");
  EXPECT_EQ(formatA("%-3s|%3c|%X", "a", 'z', 0xBEEFu), "a  |  z|BEEF");
}

// The same text goes through both parsers, which stop at different places: "1e3" is 1 as an
// integer but 1000 as a double, and "0x1A" is 0 but 26. Full-width digits are not digits to
// either.
TEST(Numbers, ParseLikeTheCRuntime) {
  struct Case {
    std::u16string text;
    int32_t i;
    double f;
  } cases[] = {
      {u"42", 42, 42.0},
      {u"  -17abc", -17, -17.0},
      {u"+8", 8, 8.0},
      {u"abc", 0, 0.0},
      {u"", 0, 0.0},
      {u"\t\n 3.75x", 3, 3.75},
      {u"1e3", 1, 1000.0},
      {u"-.5", 0, -0.5},
      {u"99999999999", 2147483647, 99999999999.0},
      {u"-99999999999", -2147483647 - 1, -99999999999.0},
      {u"１２", 0, 0.0},
      {u"0x1A", 0, 26.0},
      {u"- 5", 0, 0.0},
  };
  for (const auto& c : cases) {
    // Copying the units into a narrow string only labels a failure; it is no real conversion.
    EXPECT_EQ(wtoi(c.text), c.i) << std::string(c.text.begin(), c.text.end());
    EXPECT_DOUBLE_EQ(wtof(c.text), c.f);
  }
  EXPECT_EQ(wtoi64(u" 9000000000x"), 9000000000LL);
  // The magnitude exceeds 64 bits, so the result clamps to the lower limit.
  EXPECT_EQ(wtoi64(u"-99999999999999999999"), INT64_MIN);
  EXPECT_EQ(atoi(" 12 34"), 12);
  EXPECT_EQ(atoi64("-9000000000"), -9000000000LL);
  EXPECT_DOUBLE_EQ(atof("2.5e-1"), 0.25);
}

TEST(Case, UpperCasesTheWholeBmpForOrdinalComparison) {
  EXPECT_EQ(toUpper(u"abcÿéжω"), u"ABCŸÉЖΩ");
  EXPECT_EQ(toLower(u"ABCÉЖ中"), u"abcéж中");
  // The capital form of this letter in full case mapping is two letters, so a one-to-one mapping
  // leaves it alone.
  EXPECT_EQ(toUpper(u"ß"), u"ß");
  EXPECT_TRUE(equalsNoCase(u"Setting.INI", u"setting.ini"));
  EXPECT_FALSE(equalsNoCase(u"a", u"ab"));
  // Ordinal on upper-cased units: '_' (0x5F) sorts after 'A'..'Z' but before lower-case text.
  EXPECT_LT(compareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(compareNoCase(u"a_b", u"aZb"), 0);
  EXPECT_EQ(compareNoCaseA("Lng\\CHS.ini", "LNG\\chs.INI"), 0);
}

TEST(MsvcRand, ReproducesTheRuntimeSequence) {
  MsvcRand r;
  const int seed1[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int v : seed1) EXPECT_EQ(r.next(), v);
  // 12345 * 214013 + 2531011 = 2644521496; shifted right by 16 that is 40352, and the mask leaves
  // 7584.
  r.seed(12345);
  EXPECT_EQ(r.next(), 7584);
  // The shared state may have been advanced already, so it is seeded before the sequence is
  // checked.
  srand(1);
  EXPECT_EQ(rand(), 41);
  EXPECT_EQ(rand(), 18467);
  int seen = 0;
  // The new thread must continue the sequence with its third value, not start one of its own.
  // Joining before the check makes reading seen well defined.
  std::thread t([&] { seen = rand(); });
  t.join();
  EXPECT_EQ(seen, 6334);  // one generator for the whole process
  // Returns the shared generator to its starting state.
  srand(1);
}

TEST(LocalTime, FormatsInTheLocalZone) {
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(formatLocalTime(u"%Y-%m-%d %H:%M:%S", 0), u"1970-01-01 00:00:00");
  // 1767225600 is a whole number of days, so only the added 13 hours and 7 minutes show.
  EXPECT_EQ(formatLocalTime(u"%H%M", 1767225600 + 3600 * 13 + 60 * 7), u"1307");
  EXPECT_EQ(formatLocalTime(u"%Y%m%d%H%M%S 星", 86399), u"19700101235959 星");
  EXPECT_EQ(formatLocalTime(u"%H:%M:%S", -1), u"");
  // Shanghai is 8 hours ahead of UTC, so time 0 reads 08:00. This also shows that a TZ change
  // takes effect between calls.
  setenv("TZ", "Asia/Shanghai", 1);
  EXPECT_EQ(formatLocalTime(u"%H:%M", 0), u"08:00");
  setenv("TZ", "UTC", 1);
}

// Covers exact rows, a codeset and a modifier that must be cut off, and names that fall back to
// ENU.
TEST(Language, AbbreviationFromTheLocale) {
  struct Case {
    const char* locale;
    std::u16string abbrev;
  } cases[] = {
      {"en_US.UTF-8", u"ENU"}, {"en_GB", u"ENG"}, {"zh_CN.GB2312", u"CHS"}, {"zh_TW.UTF-8", u"CHT"},
      {"de_DE@euro", u"DEU"},  {"fr_FR", u"FRA"}, {"ja_JP", u"JPN"},        {"ko_KR", u"KOR"},
      {"ru_RU", u"RUS"},       {"C", u"ENU"},     {"POSIX", u"ENU"},        {"C.UTF-8", u"ENU"},
      {"en_ZA", u"ENU"},       {"xx_YY", u"ENU"},
  };
  for (const auto& c : cases) EXPECT_EQ(languageAbbrevForLocale(c.locale), c.abbrev) << c.locale;

  Config saved = config();
  // A configured abbreviation would win over the environment, so it is cleared first.
  config().langAbbrev.clear();
  // LC_ALL is consulted before the other variables, so the machine's own LANG cannot affect the
  // result.
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  EXPECT_EQ(userLanguageAbbrev(), u"CHS");
  config().langAbbrev = u"CHT";
  EXPECT_EQ(userLanguageAbbrev(), u"CHT");
  unsetenv("LC_ALL");
  config() = saved;
}

}  // namespace
}  // namespace plat
