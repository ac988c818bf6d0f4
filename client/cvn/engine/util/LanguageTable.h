// The language table: the INI file under "\Lng\" of the program folder that holds every
// text the player sees, looked up by key on every call (nothing is cached). A key that
// the current file lacks falls back to "\Lng\ENG.ini"; a key missing there too is added
// to it with the marker value "E_rr_oR", so that missing translations collect in one
// place. "LNG(key)" inside a text stands for that key's text; "\space", "\n" and "\t"
// stand for a blank, a line break and a tab.
//
// Lookups may run on several threads (the user-interface thread and the download worker).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace Vorn {

// The value of a missing key.
inline constexpr std::u16string_view kMissingText = u"E_rr_oR";

class LanguageTable {
 public:
  // Chooses the current file: "\Lng\" + name + ".ini" when it exists, else the file of
  // the user's language abbreviation, else "\Lng\ENG.ini"; then follows its [cfg]
  // include once, with the same fallbacks.
  void Load(std::u16string_view name);
  // The expanded text of a key, or "E_rr_oR" when no table has it.
  std::u16string GetText(std::u16string_view key);
  // [cfg] Font of the current file (default "System") and FontSize (default 9).
  std::u16string GetFontName();
  int GetFontSize();
  // A copy of the current file's full path (empty until loaded).
  std::u16string GetFileName();

 private:
  struct Expansion;
  std::u16string Lookup(std::u16string_view key, Expansion& budget);
  static std::u16string Choose(std::u16string_view name);

  std::mutex mutex_;     // guards path_, which a reload may change while a worker reads
  std::u16string path_;  // full path of the current language file
};

// The process-wide language table, constructed on first use.
LanguageTable& GetLanguageTable();

// The start-up choice of the client and the launcher: reads [Options] Language from
// "setting.ini" (default "Default"); "Default" loads the user's language abbreviation and
// writes it back into the key; any other value loads the key read again with the default
// "ENG".
void LoadLanguageFromSettings();

}  // namespace Vorn
