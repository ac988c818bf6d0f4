// Tests of the shared game helpers: language references with names and values, escaped
// new lines, inner references, unclosed and self-naming references; time texts.
#include "client/cvn/game/session/GameHelpers.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"

namespace {

class GameHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Lng/ENG.ini",
               "[lng]\r\nGREET=Hello %name, you have %n ships\r\nTWO=line one\\nline two\r\n"
               "OUTER=Inner: @#$%INNER%$#@\r\nINNER=deep\r\nSELF=LNG(SELF)\r\nBUILD_LEFT_DAY=d\r\n");
    GetLanguageTable().Load(u"ENG");
  }
  TempProgramDir dir_;
};

TEST_F(GameHelpers, LanguageReferencesAreExpandedWithTheirNamesAndValues) {
  struct Case {
    std::u16string in;
    bool escape;
    std::u16string out;
  } cases[] = {
      {u"Quest: LNG(GREET,%name,Ann,%n,3)!", false, u"Quest: Hello Ann, you have 3 ships!"},
      {u"LNG(GREET,%name)", false, u"Hello %name, you have %n ships"},  // a name without value
      {u"LNG(TWO)", true, u"line one\\nline two"},
      {u"LNG(TWO)", false, u"line one\nline two"},
      {u"LNG(OUTER)", false, u"Inner: deep"},
      {u"no reference", false, u"no reference"},
      {u"open LNG(GREET without end", false, u"open LNG(GREET without end"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandLngText(c.in, c.escape), c.out);
}

TEST_F(GameHelpers, AReferenceThatNamesItselfEndsInsteadOfLoopingForEver) {
  EXPECT_EQ(ExpandLngText(u"a LNG(SELF) b", false), u"a LNG(SELF) b");
}

TEST_F(GameHelpers, TimeLeftShowsDaysOnlyWhenThereAreAny) {
  EXPECT_EQ(FormatTimeLeft(90061), u"1d 1:01:01");
  EXPECT_EQ(FormatTimeLeft(59), u"0:00:59");
  EXPECT_EQ(FormatTimeLeft(36000), u"10:00:00");
}

}  // namespace
