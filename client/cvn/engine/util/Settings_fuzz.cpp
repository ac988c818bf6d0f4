// Fuzz target: the settings readers over INI files that arrive from outside (setting.ini,
// servers2.set, a skin's config.ini). The input is the file; keys of setting.ini are
// read as text and as numbers, keys of the server list by relative and absolute name, one value
// written back must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/text/Numbers.h"

using namespace Vorn;

namespace {

// One key of each section, numbers and texts: every read parses the whole file, so more
// keys would only repeat the same work.
constexpr const SettingKey* kKeys[] = {
    &Setting::kScreenWidthClient, &Setting::kPresentationIntervalText,
    &Setting::kChatWidth,         &Setting::kLanguage,
    &Setting::kSoundEnable,       &Setting::kJoystick,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempProgramDir dir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dir.write("setting.ini", bytes);
  // Each read parses the file again: numbers are taken from the text as ReadSettingInt does.
  for (const SettingKey* k : kKeys) plat::wtoi(ReadSetting(*k));
  WriteSetting(u"Windows", u"LastF2", u"1");
  if (ReadSetting(Setting::kLastF2) != u"1") __builtin_trap();

  dir.write("servers2.set", bytes);
  ReadIniString(u"servers", u"7", u"", 256, u"servers2.set");
  ReadIniString(u"UI", u"client_version", u"0", 4, dir.win() + u"\\servers2.set");
  return 0;
}
