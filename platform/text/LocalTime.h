// Local time as text (strftime conversions, in the "C" locale, local time zone from TZ),
// and the user's language abbreviation.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// strftime of `t` (seconds since 1970) in local time; "" when t < 0 or the time cannot
// be represented. Text in the format other than conversions is kept as it stands.
std::u16string formatLocalTime(const char16_t* fmt, int64_t t);
std::string formatLocalTimeA(const char* fmt, int64_t t);

// The three-letter abbreviation of the user's language ("ENU", "CHS", "CHT", "DEU", ...):
// config().langAbbrev when set, else derived from LC_ALL / LC_MESSAGES / LANG (in that
// order); "ENU" for C/POSIX and for locales without a known abbreviation.
std::u16string userLanguageAbbrev();

// The mapping used above for a locale name such as "zh_CN.UTF-8" (exposed for tests).
std::u16string languageAbbrevForLocale(const std::string& locale);

}  // namespace plat
