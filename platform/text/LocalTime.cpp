// Local time formatting and the language abbreviation of the user's locale.
#include "platform/text/LocalTime.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/core/Config.h"
#include "platform/core/Utf.h"

namespace plat {

// Formats a time in the local zone and works out the user's language abbreviation. The wide
// formatter goes through UTF-8 and the narrow one, which does the strftime work. The language side
// asks the configuration first, then the environment, and looks the locale name up in a fixed
// table.
std::string formatLocalTimeA(const char* fmt, int64_t t) {
  if (fmt == nullptr || t < 0 || *fmt == 0) return {};
  time_t tt = static_cast<time_t>(t);
  std::tm tmv{};
  // localtime_r need not read TZ itself, so this picks up a change made since the last call.
  tzset();
  if (localtime_r(&tt, &tmv) == nullptr) return {};
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // A first guess at the size: "%H:%M" has 5 characters and gets 104 bytes. Each retry has four
  // times as much.
  size_t cap = std::strlen(fmt) * 8 + 64;
  for (int attempt = 0; attempt < 4; ++attempt, cap *= 4) {
    std::string buf(cap, '\0');
    size_t n =
        cLocale ? strftime_l(buf.data(), cap, fmt, &tmv, cLocale) : std::strftime(buf.data(), cap, fmt, &tmv);
    // strftime returns 0 both when the buffer is too small and when the result is empty, so the
    // retries are bounded and end in "".
    if (n > 0) {
      buf.resize(n);
      return buf;
    }
  }
  return {};
}

std::u16string formatLocalTime(const char16_t* fmt, int64_t t) {
  if (fmt == nullptr) return {};
  return utf8ToUtf16(formatLocalTimeA(utf16ToUtf8(fmt).c_str(), t));
}

std::u16string languageAbbrevForLocale(const std::string& locale) {
  // Language and territory, without codeset or modifier: "zh_CN.UTF-8@x" -> "zh", "CN".
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  std::string lang = name.substr(0, name.find('_'));
  std::string terr = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
  struct Entry {
    const char* lang;
    const char* terr;  // "" matches any territory (the language's default)
    const char* abbrev;
  };
  static const Entry table[] = {
      {"en", "US", "ENU"}, {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"},
      {"en", "IE", "ENI"}, {"en", "", "ENU"},   {"zh", "CN", "CHS"}, {"zh", "SG", "ZHI"}, {"zh", "TW", "CHT"},
      {"zh", "HK", "ZHH"}, {"zh", "MO", "ZHM"}, {"zh", "", "CHS"},   {"de", "AT", "DEA"}, {"de", "CH", "DES"},
      {"de", "", "DEU"},   {"fr", "BE", "FRB"}, {"fr", "CA", "FRC"}, {"fr", "CH", "FRS"}, {"fr", "", "FRA"},
      {"es", "MX", "ESM"}, {"es", "", "ESN"},   {"pt", "PT", "PTG"}, {"pt", "", "PTB"},   {"it", "", "ITA"},
      {"ja", "", "JPN"},   {"ko", "", "KOR"},   {"ru", "", "RUS"},   {"nl", "BE", "NLB"}, {"nl", "", "NLD"},
      {"pl", "", "PLK"},   {"cs", "", "CSY"},   {"sv", "", "SVE"},   {"da", "", "DAN"},   {"fi", "", "FIN"},
      {"nb", "", "NOR"},   {"no", "", "NOR"},   {"nn", "", "NON"},   {"el", "", "ELL"},   {"hu", "", "HUN"},
      {"tr", "", "TRK"},   {"th", "", "THA"},   {"vi", "", "VIT"},   {"uk", "", "UKR"},   {"ar", "", "ARA"},
      {"he", "", "HEB"},   {"id", "", "IND"},   {"ms", "", "MSL"},   {"ro", "", "ROM"},   {"sk", "", "SKY"},
      {"bg", "", "BGR"},   {"hr", "", "HRV"},
  };
  // An exact territory match comes first, so the order of table rows does not decide between
  // "zh_TW" and plain "zh".
  for (const auto& e : table)
    if (lang == e.lang && terr == e.terr) return asciiToUtf16(e.abbrev);
  // The second pass takes the language's default row: "en_ZA" has no row of its own and gives ENU.
  for (const auto& e : table)
    if (lang == e.lang && *e.terr == 0) return asciiToUtf16(e.abbrev);
  return u"ENU";
}

std::u16string userLanguageAbbrev() {
  if (!config().langAbbrev.empty()) return config().langAbbrev;
  // The first variable that is not empty decides, even if its locale is unknown: LC_ALL=C gives
  // ENU whatever LANG holds.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != 0) return languageAbbrevForLocale(v);
  }
  return u"ENU";
}

}  // namespace plat
