// INI access helpers and the "setting.ini" helpers.
#include "client/cvn/engine/util/Settings.h"

#include "client/cvn/engine/util/FileUtil.h"
#include "platform/fs/Profile.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

constexpr int kSettingValueSize = 256;  // values of "setting.ini": at most 255 characters

// The file-name rule of the INI helpers. Names of any length are accepted; nothing is
// copied into a fixed buffer.
std::u16string IniPath(std::u16string_view file) {
  std::u16string path(file);
  MakeAbsolutePath(path);
  return path;
}

}  // namespace

std::u16string ReadIniString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                             int size, std::u16string_view file) {
  if (size < 1) return {};
  return plat::Profile::read(IniPath(file), section, key, def, size_t(size));
}

void WriteIniString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                    std::u16string_view file) {
  plat::Profile::write(IniPath(file), section, key, value);
}

std::u16string SettingsFilePath() {
  return GetProgramDir() + u"\\setting.ini";
}

std::u16string ReadSetting(std::u16string_view section, std::u16string_view key, std::u16string_view def) {
  return plat::Profile::read(SettingsFilePath(), section, key, def, kSettingValueSize);
}

int ReadSettingInt(std::u16string_view section, std::u16string_view key, std::u16string_view def) {
  return plat::wtoi(ReadSetting(section, key, def));
}

void WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  plat::Profile::write(SettingsFilePath(), section, key, value);
}

std::u16string ReadSetting(const SettingKey& k) {
  return ReadSetting(k.section, k.key, k.def);
}

int ReadSettingInt(const SettingKey& k) {
  return ReadSettingInt(k.section, k.key, k.def);
}

}  // namespace Vorn
