// Tests of the language table: file choice, English fallback, the marker entry, nested
// references, escapes, fonts, bad files and lookups from several threads.
#include "client/cvn/engine/util/LanguageTable.h"

#include <gtest/gtest.h>

#include <thread>

#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Config.h"
#include "platform/core/Utf.h"

namespace Vorn {

namespace {

// Writes small language files into a temporary program folder, loads one by name and checks the
// chosen path and the expanded texts. The table keeps only the path and reads the files on every
// lookup, so a test may rewrite a file between calls, but a different choice of file needs another
// Load. Most tests use the fixture's own table; the start-up test works on the process-wide one
// and the settings file.
class LanguageTableTest : public ::testing::Test {
 protected:
  // Fixes the second choice of file to CHS, independent of the machine's language.
  void SetUp() override { plat::config().langAbbrev = u"CHS"; }
  void TearDown() override { plat::resetConfig(); }

  std::u16string File(const char16_t* name) { return dir.win() + u"\\Lng\\" + name + u".ini"; }

  TempProgramDir dir;
  LanguageTable table;
};

TEST_F(LanguageTableTest, ChoosesTheNamedFileThenTheUserLanguageThenEnglish) {
  dir.write("Lng/ENG.ini", "[lng]\n");
  // Neither FRA.ini nor CHS.ini exists yet, so the choice falls through to English. Each step
  // below adds the file of the next higher priority and loads the same name again.
  table.Load(u"FRA");
  EXPECT_EQ(table.GetFileName(), File(u"ENG"));

  dir.write("Lng/CHS.ini", "[lng]\n");
  table.Load(u"FRA");
  EXPECT_EQ(table.GetFileName(), File(u"CHS"));

  dir.write("Lng/FRA.ini", "[lng]\n");
  table.Load(u"FRA");
  EXPECT_EQ(table.GetFileName(), File(u"FRA"));

  // With no file at all, the English file is still the choice.
  TempProgramDir empty;
  // The newer temporary folder is now the program folder, as the expected path below shows.
  LanguageTable fresh;
  EXPECT_EQ(fresh.GetFileName(), u"");
  fresh.Load(u"FRA");
  EXPECT_EQ(fresh.GetFileName(), empty.win() + u"\\Lng\\ENG.ini");
}

TEST_F(LanguageTableTest, FollowsOneInclude) {
  dir.write("Lng/A.ini", "[cfg]\ninclude=B\n");
  dir.write("Lng/B.ini", "[cfg]\ninclude=C\n");
  dir.write("Lng/C.ini", "[lng]\n");
  // C.ini exists as well, so following a second include would show up as a different path.
  table.Load(u"A");
  EXPECT_EQ(table.GetFileName(), File(u"B"));  // the include inside B is not followed

  dir.write("Lng/D.ini", "[cfg]\ninclude=Nowhere\n");
  dir.write("Lng/CHS.ini", "[lng]\n");
  table.Load(u"D");
  EXPECT_EQ(table.GetFileName(), File(u"CHS"));  // the include falls back like a name
}

TEST_F(LanguageTableTest, MissingKeysFallBackToEnglishAndCollectThere) {
  dir.write("Lng/ENG.ini", "[lng]\nOK=OK\nOnlyEnglish=English text\n");
  dir.write("Lng/CHS.ini", "[lng]\nOK=\xE7\xA1\xAE\xE5\xAE\x9A\n");  // UTF-8 file, UTF-8 code page
  table.Load(u"CHS");
  // A byte snapshot: a marker entry written by mistake would change the file even if the lookups
  // still returned the right texts.
  const std::string englishBefore = dir.read("Lng/ENG.ini");

  EXPECT_EQ(table.GetText(u"OK"), plat::utf8ToUtf16("确定"));
  EXPECT_EQ(table.GetText(u"OnlyEnglish"), u"English text");
  EXPECT_EQ(dir.read("Lng/ENG.ini"), englishBefore);  // found in English: nothing written

  EXPECT_EQ(table.GetText(u"Nowhere"), kMissingText);
  EXPECT_EQ(ReadIniString(u"lng", u"Nowhere", u"absent", 64, File(u"ENG")), u"E_rr_oR");
  // The default "absent" differs from the marker, so the result tells a key that is not there from
  // a stored marker. Only the English file collects missing keys.
  EXPECT_EQ(ReadIniString(u"lng", u"Nowhere", u"absent", 64, File(u"CHS")), u"absent");
  // The marker entry now answers the English lookup; the result stays the marker.
  EXPECT_EQ(table.GetText(u"Nowhere"), kMissingText);
}

TEST_F(LanguageTableTest, TablesInCodePage936) {
  plat::config().ansiCodePage = 936;
  dir.write("Lng/ENG.ini", "[lng]\n");
  dir.write("Lng/CHS.ini",
            "[cfg]\nName=\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4\n[lng]\nOK=\xC8\xB7\xB6\xA8\nTitle=LNG(OK)!\n");
  table.Load(u"CHS");
  // Title holds LNG(OK)!, so this covers both the decoding of the file and the insertion of the
  // decoded text.
  EXPECT_EQ(table.GetText(u"Title"), plat::utf8ToUtf16("确定!"));
  EXPECT_EQ(ReadIniString(u"cfg", u"Name", u"Error", 256, table.GetFileName()),
            plat::utf8ToUtf16("简体中文"));
}

TEST_F(LanguageTableTest, EnglishAsCurrentFileWritesNothing) {
  dir.write("Lng/ENG.ini", "[lng]\nOK=OK\n");
  table.Load(u"ENG");
  const std::string before = dir.read("Lng/ENG.ini");
  // With English as the current file there is no second table to ask, and the lookup skips the
  // marker write along with the fallback.
  EXPECT_EQ(table.GetText(u"Nowhere"), kMissingText);
  EXPECT_EQ(dir.read("Lng/ENG.ini"), before);
}

TEST_F(LanguageTableTest, ExpandsNestedKeysThenEscapes) {
  dir.write("Lng/ENG.ini",
            "[lng]\n"
            "Outer=A LNG(Inner) B\n"
            "Inner=x\\ny\n"
            "Deep=<LNG(Outer)|LNG(Tab)>\n"
            "Tab=1\\t2\\space3\n"
            "Unclosed=LNG(Inner\n"
            "Unknown=LNG(NoSuchKey)!\n");
  table.Load(u"ENG");
  // The inner lookup replaces its own escapes before returning, so the line break is already real
  // when it is inserted into Outer.
  EXPECT_EQ(table.GetText(u"Outer"), u"A x\ny B");
  // LNG(Outer) is replaced first, then the search restarts from the beginning and finds LNG(Tab).
  EXPECT_EQ(table.GetText(u"Deep"), u"<A x\ny B|1\t2 3>");
  // Without a closing bracket the expansion stops and leaves the text as it is.
  EXPECT_EQ(table.GetText(u"Unclosed"), u"LNG(Inner");
  EXPECT_EQ(table.GetText(u"Unknown"), u"E_rr_oR!");
}

// Self nests until depth 17 exceeds the limit of 16. That level sets the shared reference count to
// its maximum, so every outer level stops too, and the result is one unexpanded reference inside
// 17 pairs of angle brackets. Twice needs this shared count: with two references per text, a depth
// limit alone would let the work double at each level.
TEST_F(LanguageTableTest, SelfReferencesEndInsteadOfRecursingForever) {
  dir.write("Lng/ENG.ini",
            "[lng]\n"
            "Self=<LNG(Self)>\n"
            "Ping=LNG(Pong)\n"
            "Pong=LNG(Ping)\n"
            "Twice=LNG(Twice)LNG(Twice)\n");
  table.Load(u"ENG");
  for (const char16_t* key : {u"Self", u"Ping", u"Twice"}) {
    const std::u16string text = table.GetText(key);
    EXPECT_NE(text.find(u"LNG("), std::u16string::npos);  // left unexpanded at the limit
  }
}

TEST_F(LanguageTableTest, LongTextsAreCutAt511Characters) {
  dir.write("Lng/ENG.ini", "[lng]\nLong=" + std::string(600, 'z') + "\n");
  table.Load(u"ENG");
  // The read buffer of 512 characters includes the terminator, which leaves 511 of the 600.
  EXPECT_EQ(table.GetText(u"Long"), std::u16string(511, u'z'));
}

TEST_F(LanguageTableTest, FontOfTheLanguage) {
  dir.write("Lng/ENG.ini", "[lng]\n");
  dir.write("Lng/CHS.ini", "[cfg]\nName=Chinese\nFont=SimSun\nFontSize=12\n");
  table.Load(u"ENG");
  EXPECT_EQ(table.GetFontName(), u"System");
  EXPECT_EQ(table.GetFontSize(), 9);
  table.Load(u"CHS");
  EXPECT_EQ(table.GetFontName(), u"SimSun");
  EXPECT_EQ(table.GetFontSize(), 12);
}

TEST_F(LanguageTableTest, BadFilesGiveFallbacksNotCrashes) {
  dir.write("Lng/ENG.ini", "[lng]\nOK=OK\n");
  // The strings with zero bytes need explicit lengths, because a plain literal would end at the
  // first zero.
  const std::string bad[] = {
      "",
      "[lng]\nOK=Cut in the mid",
      "[lng",
      std::string("\xFF\xFE[\x00l\x00", 6),
      std::string("\x80\x81\xFE\xFF\x00\x01[lng]\nOK=\xC3", 13),
      "[cfg]\ninclude=\nFontSize=huge\n",
  };
  for (const std::string& bytes : bad) {
    dir.write("Lng/BAD.ini", bytes);
    table.Load(u"BAD");
    const std::u16string ok = table.GetText(u"OK");
    // Only non-emptiness is checked, since the text may come from the damaged file or from the
    // English fallback, depending on the input.
    EXPECT_FALSE(ok.empty());
    // The first miss stores the marker in ENG.ini, which is not rewritten between rounds; later
    // rounds may find it there and must return the same value.
    EXPECT_EQ(table.GetText(u"Absent"), kMissingText);
    EXPECT_GE(table.GetFontSize(), 0);
    EXPECT_FALSE(table.GetFontName().empty());
  }
}

TEST_F(LanguageTableTest, LookupsFromSeveralThreads) {
  dir.write("Lng/ENG.ini", "[lng]\nOK=OK\n");
  // Hello is in CHS.ini but OK only in ENG.ini, so each lookup of Hello reads both files while
  // other threads may be adding markers to the second.
  dir.write("Lng/CHS.ini", "[lng]\nHello=LNG(OK) there\n");
  table.Load(u"CHS");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(table.GetText(u"Hello"), u"OK there");
        // Two threads share each missing key, so writes of the same entry and of different entries
        // can overlap.
        table.GetText(t % 2 ? u"MissingA" : u"MissingB");
      }
    });
  }
  // Reloading the same name keeps the expected texts valid while path_ is replaced under the
  // readers.
  for (int i = 0; i < 20; ++i) table.Load(u"CHS");  // a reload while the workers read
  for (auto& th : threads) th.join();
  EXPECT_EQ(ReadIniString(u"lng", u"MissingA", u"", 64, File(u"ENG")), u"E_rr_oR");
  EXPECT_EQ(ReadIniString(u"lng", u"MissingB", u"", 64, File(u"ENG")), u"E_rr_oR");
  // The original entry must survive the concurrent marker writes.
  EXPECT_EQ(ReadIniString(u"lng", u"OK", u"", 64, File(u"ENG")), u"OK");
}

TEST_F(LanguageTableTest, StartUpChoiceFromTheSettings) {
  dir.write("Lng/ENG.ini", "[lng]\n");
  dir.write("Lng/CHS.ini", "[lng]\n");
  dir.write("Lng/DEU.ini", "[lng]\n");

  // No settings file: the user's language is loaded and written back.
  LoadLanguageFromSettings();
  EXPECT_EQ(GetLanguageTable().GetFileName(), File(u"CHS"));
  // The abbreviation replaces the default value, so the next start takes the branch that loads the
  // stored name.
  EXPECT_EQ(ReadSetting(Setting::kLanguage), u"CHS");

  // A value other than "Default" is loaded by name and, as the check below shows, left unchanged
  // in the settings.
  WriteSetting(u"Options", u"Language", u"DEU");
  LoadLanguageFromSettings();
  EXPECT_EQ(GetLanguageTable().GetFileName(), File(u"DEU"));
  EXPECT_EQ(ReadSetting(Setting::kLanguage), u"DEU");

  // Storing "Default" explicitly acts like a missing key: the user's language is chosen again.
  WriteSetting(u"Options", u"Language", u"Default");
  LoadLanguageFromSettings();
  EXPECT_EQ(GetLanguageTable().GetFileName(), File(u"CHS"));
}

}  // namespace

}  // namespace Vorn
