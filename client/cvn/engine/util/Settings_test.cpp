// Tests of the INI helpers, the "setting.ini" helpers and the keys' defaults.
#include "client/cvn/engine/util/Settings.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

// Checks the INI helpers through files in a temporary program folder, and the key table against a
// second, hand-typed copy of its defaults. AllKeys joins 27 single keys with the 28 input
// bindings, and the bad-file test reads that whole list; it is kept by hand, so a key takes part
// there only once it is added. Each file test creates its TempProgramDir before the first INI
// call, because relative names and "setting.ini" both resolve against that folder. The tests then
// store raw bytes or write through the helpers, and compare what is read back.
std::vector<SettingKey> AllKeys() {
  std::vector<SettingKey> keys = {
      Setting::kScreenWidthClient,
      Setting::kScreenWidthLauncher,
      Setting::kScreenHeightClient,
      Setting::kFullScreenClient,
      Setting::kFullScreenLauncher,
      Setting::kSaveSize,
      Setting::kAdapter,
      Setting::kDeviceType,
      Setting::kVertexProcessing,
      Setting::kWindowed,
      Setting::kRefreshRate,
      Setting::kDepth,
      Setting::kBackBufferFormat,
      Setting::kPresentationIntervalNumber,
      Setting::kPresentationIntervalText,
      Setting::kChatWidth,
      Setting::kChatHeight,
      Setting::kLastF2,
      Setting::kLanguage,
      Setting::kLanguageSecond,
      Setting::kSkin,
      Setting::kSoundEnable,
      Setting::kMusicVol,
      Setting::kSoundVol,
      Setting::kMixRate,
      Setting::kChannels,
      Setting::kJoystick,
  };
  keys.insert(keys.end(), Setting::kInputBindings.begin(), Setting::kInputBindings.end());
  return keys;
}

// The expected texts are typed out again instead of being taken from the header, so an accidental
// edit of a default there fails here. Changing a default on purpose means changing both places.
TEST(SettingKeys, DefaultsOfTheClientAndTheLauncher) {
  struct Case {
    SettingKey key;
    const char16_t* section;
    const char16_t* name;
    const char16_t* def;
  } cases[] = {
      {Setting::kScreenWidthClient, u"Video", u"ScreenWidth", u"914"},
      {Setting::kScreenWidthLauncher, u"Video", u"ScreenWidth", u"800"},
      {Setting::kScreenHeightClient, u"Video", u"ScreenHeight", u"685"},
      {Setting::kFullScreenClient, u"Video", u"FullScreen", u"1"},
      {Setting::kFullScreenLauncher, u"Video", u"FullScreen", u"0"},
      {Setting::kSaveSize, u"Video", u"SaveSize", u"0"},
      {Setting::kAdapter, u"Video", u"Adapter", u"0"},
      {Setting::kDeviceType, u"Video", u"DeviceType", u"1"},
      {Setting::kVertexProcessing, u"Video", u"VertexProcessing", u"64"},
      {Setting::kWindowed, u"Video", u"Windowed", u"0"},
      {Setting::kRefreshRate, u"Video", u"RefreshRate", u"0"},
      {Setting::kDepth, u"Video", u"Depth", u"16"},
      {Setting::kBackBufferFormat, u"Video", u"BackBufferFormat", u"23"},
      {Setting::kPresentationIntervalNumber, u"Video", u"PresentationInterval", u"0"},
      {Setting::kPresentationIntervalText, u"Video", u"PresentationInterval", u"DEFAULT"},
      {Setting::kChatWidth, u"Windows", u"ChatWidth", u"400"},
      {Setting::kChatHeight, u"Windows", u"ChatHeight", u"200"},
      {Setting::kLastF2, u"Windows", u"LastF2", u"0"},
      {Setting::kLanguage, u"Options", u"Language", u"Default"},
      {Setting::kLanguageSecond, u"Options", u"Language", u"ENG"},
      {Setting::kSkin, u"Options", u"Skin", u"Default"},
      {Setting::kSoundEnable, u"Sound", u"enable", u"1"},
      {Setting::kMusicVol, u"Sound", u"Musicvol", u"70"},
      {Setting::kSoundVol, u"Sound", u"Soundvol", u"70"},
      {Setting::kMixRate, u"Sound", u"mixrate", u"22050"},
      {Setting::kChannels, u"Sound", u"channels", u"16"},
      {Setting::kJoystick, u"Input", u"Joystick", u"1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.section, c.section);
    EXPECT_EQ(c.key.key, c.name);
    // One line checks every row, so the key name is added to the failure message to tell which row
    // failed. Copying unit by unit into a narrow string is enough because the key names are ASCII.
    EXPECT_EQ(c.key.def, c.def) << std::string(c.key.key.begin(), c.key.key.end());
  }
  // The rows are compared by index, so the order of kInputBindings is fixed as well as its
  // contents: even positions hold the keyboard key, odd ones the joystick input. Opposite
  // directions share an axis, as MoveUp2 and MoveDown2 both do with JoyY.
  const char16_t* bindings[28][2] = {
      {u"MoveUp1", u"W"},   {u"MoveUp2", u"JoyY"},   {u"MoveDown1", u"S"},  {u"MoveDown2", u"JoyY"},
      {u"MoveLeft1", u"A"}, {u"MoveLeft2", u"JoyX"}, {u"MoveRight1", u"D"}, {u"MoveRight2", u"JoyX"},
      {u"LA1", u"Q"},       {u"LA2", u"JoyB6"},      {u"LB1", u"E"},        {u"LB2", u"JoyB4"},
      {u"Attack1", u"L"},   {u"Attack2", u"JoyB1"},  {u"Cancel1", u"K"},    {u"Cancel2", u"JoyB2"},
      {u"Special1", u"J"},  {u"Special2", u"JoyB3"}, {u"Menu1", u"I"},      {u"Menu2", u"JoyB0"},
      {u"RA1", u"O"},       {u"RA2", u"JoyB7"},      {u"RB1", u"U"},        {u"RB2", u"JoyB5"},
      {u"Select1", u"F"},   {u"Select2", u"JoyB8"},  {u"Start1", u"H"},     {u"Start2", u"JoyB11"},
  };
  for (size_t i = 0; i < 28; ++i) {
    EXPECT_EQ(Setting::kInputBindings[i].section, u"Input");
    EXPECT_EQ(Setting::kInputBindings[i].key, bindings[i][0]);
    EXPECT_EQ(Setting::kInputBindings[i].def, bindings[i][1]);
  }
}

// Every key reads as its default from a settings file that is missing, empty, cut off in
// the middle of a line, or not text at all.
TEST(SettingsFile, BadFilesGiveEveryDefault) {
  // The two binary entries pass their length explicitly, because they contain zero bytes at which
  // a plain C string would end; the second one starts with a zero and would become empty. The last
  // entry is well formed, but its key ScreenWidthX only begins like ScreenWidth, so a reader that
  // matched prefixes would return 5.
  const std::string bad[] = {
      "",
      "[Video]\r\nScreenWid",
      "[Vid",
      std::string("\xFF\xFE\x00\xD8[\x00", 6),  // UTF-16 mark, then a lone surrogate
      std::string("\x00\x01\x02\x80\xC3\x28\xE2\x82", 8),
      "\xEF\xBB\xBF[Video]\nScreenWidthX=5\n",
  };
  // Variant -1 stands for the missing file. The cast to int matters: compared with an unsigned
  // size, -1 would turn into a huge number and the loop would not run at all.
  for (int variant = -1; variant < int(std::size(bad)); ++variant) {
    TempProgramDir dir;
    if (variant >= 0) dir.write("setting.ini", bad[variant]);
    for (const SettingKey& k : AllKeys()) {
      EXPECT_EQ(ReadSetting(k), k.def) << variant << " " << std::string(k.key.begin(), k.key.end());
      // The expected number is converted from the default itself, so defaults that are not numeric
      // can stay in the list: "Default" or "JoyY" must give 0 on both sides.
      EXPECT_EQ(ReadSettingInt(k), plat::wtoi(k.def));
    }
  }
}

TEST(SettingsFile, ReadsWritesAndConvertsNumbers) {
  TempProgramDir dir;
  WriteSetting(u"Video", u"ScreenWidth", u"1024");
  WriteSetting(u"Options", u"Language", u"CHS");
  EXPECT_TRUE(dir.exists("setting.ini"));
  EXPECT_EQ(SettingsFilePath(), dir.win() + u"\\setting.ini");
  // The stored 1024 has to win over the default of 914 that this key carries.
  EXPECT_EQ(ReadSetting(Setting::kScreenWidthClient), u"1024");
  EXPECT_EQ(ReadSettingInt(Setting::kScreenWidthClient), 1024);
  EXPECT_EQ(ReadSetting(u"Options", u"Language"), u"CHS");
  EXPECT_EQ(ReadSetting(u"Options", u"Missing"), u"");  // no default: the empty text

  struct Case {
    const char16_t* value;
    int number;
  } numbers[] = {{u"abc", 0}, {u"42", 42}, {u" 42px", 42}, {u"-7", -7}, {u"", 0}, {u"+3", 3}};
  // Each round overwrites the same key, whose default is 70. The rows for "abc" and the empty
  // value therefore also show that a key which is present but not numeric gives 0 and does not
  // fall back to its default.
  for (const auto& c : numbers) {
    WriteSetting(u"Sound", u"Musicvol", c.value);
    EXPECT_EQ(ReadSettingInt(Setting::kMusicVol), c.number) << std::string(c.value, c.value + 3);
  }
}

TEST(SettingsFile, LongValuesAreCutAndQuotesRemoved) {
  TempProgramDir dir;
  const std::string longValue(400, 'v');
  dir.write("setting.ini",
            "[Options]\r\n"
            "Skin=\"Dark Blue\"\r\n"
            "Language =  ENG  \r\n"
            "Long=" +
                longValue + "\r\n");
  EXPECT_EQ(ReadSetting(Setting::kSkin), u"Dark Blue");
  EXPECT_EQ(ReadSetting(Setting::kLanguage), u"ENG");
  // The 400 characters are cut to 255, one less than the 256 units that ReadSetting asks for.
  EXPECT_EQ(ReadSetting(u"Options", u"Long"), std::u16string(255, u'v'));
  // Section and key names are not case-sensitive.
  EXPECT_EQ(ReadSetting(u"OPTIONS", u"skin"), u"Dark Blue");
}

TEST(IniFiles, NameRuleAndBufferSize) {
  TempProgramDir dir;
  dir.write("x.ini", "[s]\nk=program folder\nlong=abcdefgh\n");
  dir.write("other/y.ini", "[s]\nk=absolute\n");

  EXPECT_EQ(ReadIniString(u"s", u"k", u"def", 64, u"x.ini"), u"program folder");
  EXPECT_EQ(ReadIniString(u"s", u"k", u"def", 64, u"\\x.ini"), u"program folder");
  EXPECT_EQ(ReadIniString(u"s", u"k", u"def", 64, dir.win() + u"\\other\\y.ini"), u"absolute");
  EXPECT_EQ(ReadIniString(u"s", u"k", u"def", 64, u"missing.ini"), u"def");
  EXPECT_EQ(ReadIniString(u"s", u"nokey", u"def", 64, u"x.ini"), u"def");
  // The size counts a terminator, so 4 leaves room for three characters and 1 for none. Size 0 is
  // answered by ReadIniString itself before any file is read.
  EXPECT_EQ(ReadIniString(u"s", u"long", u"def", 4, u"x.ini"), u"abc");
  EXPECT_EQ(ReadIniString(u"s", u"long", u"def", 1, u"x.ini"), u"");
  EXPECT_EQ(ReadIniString(u"s", u"long", u"def", 0, u"x.ini"), u"");

  // The folder UI\Default does not exist, so this write fails silently and the following read
  // falls back to "0".
  WriteIniString(u"UI", u"client_version", u"7", u"UI\\Default\\config.ini");
  EXPECT_EQ(ReadIniString(u"UI", u"client_version", u"0", 16, u"\\UI\\Default\\config.ini"), u"0");
  EXPECT_FALSE(dir.exists("UI/Default/config.ini"));  // writes create no folders
  WriteIniString(u"s", u"new", u"1", u"x.ini");
  EXPECT_EQ(ReadIniString(u"s", u"new", u"0", 16, u"x.ini"), u"1");
  // Adding a key must leave the other keys of the section as they were.
  EXPECT_EQ(ReadIniString(u"s", u"k", u"def", 64, u"x.ini"), u"program folder");
}

}  // namespace

}  // namespace Vorn
