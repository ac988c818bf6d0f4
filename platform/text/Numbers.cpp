// C runtime style number parsing for narrow and wide text.
#include "platform/text/Numbers.h"

#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace plat {
namespace {

bool isSpace(uint32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Ch>
int64_t parseInt(std::basic_string_view<Ch> t, int64_t lo, int64_t hi) {
  size_t i = 0;
  while (i < t.size() && isSpace(static_cast<uint32_t>(t[i]))) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  // Accumulate the magnitude up to one past the limit; beyond that it only clamps.
  const uint64_t limit = neg ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
  uint64_t mag = 0;
  bool over = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (over) continue;
    mag = mag * 10 + static_cast<uint64_t>(t[i] - '0');
    if (mag > limit) over = true;
  }
  if (over) return neg ? lo : hi;
  return neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
}

template <class Ch>
double parseDouble(std::basic_string_view<Ch> t) {
  // strtod (in the "C" locale) decides where the number ends; characters outside ASCII
  // can never be part of it.
  std::string ascii;
  ascii.reserve(t.size());
  for (Ch c : t) {
    auto u = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Ch>>(c));
    if (u == 0 || u >= 0x80) break;
    ascii.push_back(static_cast<char>(u));
  }
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (!cLocale) return std::strtod(ascii.c_str(), nullptr);
  return strtod_l(ascii.c_str(), nullptr, cLocale);
}

}  // namespace

int32_t wtoi(std::u16string_view t) {
  return static_cast<int32_t>(parseInt(t, INT32_MIN, INT32_MAX));
}
int32_t wtol(std::u16string_view t) {
  return wtoi(t);
}
int64_t wtoi64(std::u16string_view t) {
  return parseInt(t, INT64_MIN, INT64_MAX);
}
double wtof(std::u16string_view t) {
  return parseDouble(t);
}

int32_t atoi(std::string_view t) {
  return static_cast<int32_t>(parseInt(t, INT32_MIN, INT32_MAX));
}
int32_t atol(std::string_view t) {
  return atoi(t);
}
int64_t atoi64(std::string_view t) {
  return parseInt(t, INT64_MIN, INT64_MAX);
}
double atof(std::string_view t) {
  return parseDouble(t);
}

}  // namespace plat
