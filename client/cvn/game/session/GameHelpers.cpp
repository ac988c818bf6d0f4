// Helpers shared by the game session and the in-game screens.
#include "client/cvn/game/session/GameHelpers.h"

#include <vector>

#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/update/PatchList.h"

namespace {

std::u16string Expand(std::u16string text, bool escape, int& budget) {
  for (;;) {
    const size_t open = text.find(u"LNG(");
    if (open == std::u16string::npos) break;
    const size_t close = text.find(u')', open);
    if (close == std::u16string::npos) return text;
    // A language text that names itself would expand for ever; the budget ends it.
    if (--budget < 0) return text;
    std::vector<std::u16string> items;
    Vorn::SplitString(items, std::u16string_view(text).substr(open + 4, close - open - 4), u",", 0);
    std::u16string value = Vorn::GetLanguageTable().GetText(items.empty() ? u"" : items[0]);
    if (escape) Vorn::ReplaceString(value, u"\n", u"\\n", 0);
    // Pairs of name and value; a last name without a value is left alone.
    for (size_t i = 1; i + 1 < items.size(); i += 2) Vorn::ReplaceString(value, items[i], items[i + 1], 0);
    text.replace(open, close - open + 1, value);
  }
  if (text.find(u"@#$%") == std::u16string::npos) return text;
  Vorn::ReplaceString(text, u"@#$%", u"LNG(", 0);
  Vorn::ReplaceString(text, u"%$#@", u")", 0);
  return Expand(std::move(text), false, budget);
}

std::u16string TwoDigits(int64_t v) {
  return (v < 10 ? u"0" : u"") + Vorn::Utf8ToWide(std::to_string(v));
}

}  // namespace

std::u16string ExpandLngText(const std::u16string& text, bool escapeNewLines) {
  int budget = kMaxLngExpansions;
  return Expand(text, escapeNewLines, budget);
}

std::u16string FormatTimeLeft(int64_t seconds) {
  const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
  std::u16string out;
  if (days > 0)
    out = Vorn::Utf8ToWide(std::to_string(days)) + Vorn::GetLanguageTable().GetText(u"BUILD_LEFT_DAY") + u" ";
  return out + Vorn::Utf8ToWide(std::to_string(hours)) + u":" + TwoDigits(minutes) + u":" +
         TwoDigits(seconds % 60);
}

std::u16string AccountFolder() {
  const ClientApp* app = GetApp();
  return Vorn::GetProgramDir() + u"\\cache\\" + Vorn::AnsiToWide(app ? app->AccountName() : std::string()) +
         u"\\";
}

std::u16string AccountCacheFile() {
  return AccountFolder() + u"cache.ini";
}

void PreloadGameData() {
  static const char16_t* const kTextures[] = {
      u"\\Map\\Galaxy\\icon.stx",  u"\\Map\\Planet\\1.stx",     u"\\Map\\Sun\\1.stx",
      u"\\Map\\Warp\\1.stx",       u"\\Map\\Treasure\\1.stx",   u"\\Pic\\Commander\\1.stx",
      u"\\Pic\\Ship\\1.stx",       u"\\Map\\Ship\\1.stx",       u"\\Pic\\SShip\\1.stx",
      u"\\Map\\Planet\\halo.stx",  u"\\Map\\Planet\\halo1.stx", u"\\Map\\Planet\\halo2.stx",
      u"\\Map\\Planet\\halo3.stx", u"\\Map\\Planet\\halo.xac",  u"\\Map\\Planet\\halo1.xac",
      u"\\Map\\Planet\\halo2.xac", u"\\Map\\Planet\\halo3.xac",
  };
  for (const char16_t* name : kTextures) GetPatchList().FetchIfOutdated(name, true);
}
