// INI access for every INI file the client and the launcher touch, the helpers bound to
// "setting.ini" in the program folder, and the keys of "setting.ini" with their defaults.
//
// File names: a name whose second character is ':' is used as it is; any other name is
// taken relative to the program folder ("servers2.set" and "\servers2.set" both mean
// program folder + "\servers2.set"). Names and values are wide text; a missing file or
// key gives the default; write failures are not reported.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Vorn {

// The value of section/key (at most size - 1 characters), or the default when the key or
// the file is missing. A size below 1 gives the empty text.
std::u16string ReadIniString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                             int size, std::u16string_view file);
// Writes section/key = value, creating the file, the section or the key as needed.
void WriteIniString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                    std::u16string_view file);

// Program folder + "\setting.ini".
std::u16string SettingsFilePath();
// The value from "setting.ini", at most 255 characters; the default when missing.
std::u16string ReadSetting(std::u16string_view section, std::u16string_view key,
                           std::u16string_view def = {});
// The decimal value of ReadSetting; text that does not begin with a number gives 0.
int ReadSettingInt(std::u16string_view section, std::u16string_view key, std::u16string_view def);
void WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view value);

// One key of "setting.ini" with the default its reader passes.
struct SettingKey {
  std::u16string_view section;
  std::u16string_view key;
  std::u16string_view def;
};

std::u16string ReadSetting(const SettingKey& k);
int ReadSettingInt(const SettingKey& k);

// The keys of "setting.ini". Where the client and the launcher pass different defaults,
// both are listed.
namespace Setting {
// Video: client area, mode and the Direct3D device parameters.
inline constexpr SettingKey kScreenWidthClient{u"Video", u"ScreenWidth", u"914"};
inline constexpr SettingKey kScreenWidthLauncher{u"Video", u"ScreenWidth", u"800"};
inline constexpr SettingKey kScreenHeightClient{u"Video", u"ScreenHeight", u"685"};
inline constexpr SettingKey kFullScreenClient{u"Video", u"FullScreen", u"1"};
inline constexpr SettingKey kFullScreenLauncher{u"Video", u"FullScreen", u"0"};
inline constexpr SettingKey kSaveSize{u"Video", u"SaveSize", u"0"};
inline constexpr SettingKey kAdapter{u"Video", u"Adapter", u"0"};
inline constexpr SettingKey kDeviceType{u"Video", u"DeviceType", u"1"};
inline constexpr SettingKey kVertexProcessing{u"Video", u"VertexProcessing", u"64"};
inline constexpr SettingKey kWindowed{u"Video", u"Windowed", u"0"};
inline constexpr SettingKey kRefreshRate{u"Video", u"RefreshRate", u"0"};
inline constexpr SettingKey kDepth{u"Video", u"Depth", u"16"};
inline constexpr SettingKey kBackBufferFormat{u"Video", u"BackBufferFormat", u"23"};
// Read once as a number and once as text; the text "DEFAULT" selects the default interval.
inline constexpr SettingKey kPresentationIntervalNumber{u"Video", u"PresentationInterval", u"0"};
inline constexpr SettingKey kPresentationIntervalText{u"Video", u"PresentationInterval", u"DEFAULT"};

// Windows: chat window size and the one-time F2 hint.
inline constexpr SettingKey kChatWidth{u"Windows", u"ChatWidth", u"400"};
inline constexpr SettingKey kChatHeight{u"Windows", u"ChatHeight", u"200"};
inline constexpr SettingKey kLastF2{u"Windows", u"LastF2", u"0"};

// Chat: received lines have a title text replaced and two web host names blanked out; a
// line of the player's matching the blocked wildcard pattern is shown but not sent. Empty
// (nothing replaced, nothing blocked) unless set.
inline constexpr SettingKey kChatTitleText{u"Chat", u"TitleText", u""};
inline constexpr SettingKey kChatTitleReplacement{u"Chat", u"TitleReplacement", u""};
inline constexpr SettingKey kChatRemovedHost1{u"Chat", u"RemovedHost1", u""};
inline constexpr SettingKey kChatRemovedHost2{u"Chat", u"RemovedHost2", u""};
inline constexpr SettingKey kChatBlockedPattern{u"Chat", u"BlockedPattern", u""};

// Options: language table name (first read "Default", second read "ENG") and skin folder.
inline constexpr SettingKey kLanguage{u"Options", u"Language", u"Default"};
inline constexpr SettingKey kLanguageSecond{u"Options", u"Language", u"ENG"};
inline constexpr SettingKey kSkin{u"Options", u"Skin", u"Default"};

// Sound: on when enable > 0; volumes 0..100; mixrate and channels are the launcher's.
inline constexpr SettingKey kSoundEnable{u"Sound", u"enable", u"1"};
inline constexpr SettingKey kMusicVol{u"Sound", u"Musicvol", u"70"};
inline constexpr SettingKey kSoundVol{u"Sound", u"Soundvol", u"70"};
inline constexpr SettingKey kMixRate{u"Sound", u"mixrate", u"22050"};
inline constexpr SettingKey kChannels{u"Sound", u"channels", u"16"};

// Input: the 1-based position of the joystick to open in the list of attached game
// controllers, and the 28 action bindings (first key a keyboard key name, second a
// joystick axis or button name).
inline constexpr SettingKey kJoystick{u"Input", u"Joystick", u"1"};
inline constexpr std::array<SettingKey, 28> kInputBindings{{
    {u"Input", u"MoveUp1", u"W"},      {u"Input", u"MoveUp2", u"JoyY"},    {u"Input", u"MoveDown1", u"S"},
    {u"Input", u"MoveDown2", u"JoyY"}, {u"Input", u"MoveLeft1", u"A"},     {u"Input", u"MoveLeft2", u"JoyX"},
    {u"Input", u"MoveRight1", u"D"},   {u"Input", u"MoveRight2", u"JoyX"}, {u"Input", u"LA1", u"Q"},
    {u"Input", u"LA2", u"JoyB6"},      {u"Input", u"LB1", u"E"},           {u"Input", u"LB2", u"JoyB4"},
    {u"Input", u"Attack1", u"L"},      {u"Input", u"Attack2", u"JoyB1"},   {u"Input", u"Cancel1", u"K"},
    {u"Input", u"Cancel2", u"JoyB2"},  {u"Input", u"Special1", u"J"},      {u"Input", u"Special2", u"JoyB3"},
    {u"Input", u"Menu1", u"I"},        {u"Input", u"Menu2", u"JoyB0"},     {u"Input", u"RA1", u"O"},
    {u"Input", u"RA2", u"JoyB7"},      {u"Input", u"RB1", u"U"},           {u"Input", u"RB2", u"JoyB5"},
    {u"Input", u"Select1", u"F"},      {u"Input", u"Select2", u"JoyB8"},   {u"Input", u"Start1", u"H"},
    {u"Input", u"Start2", u"JoyB11"},
}};
}  // namespace Setting

}  // namespace Vorn
