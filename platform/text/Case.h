// Case mapping of UTF-16 text, one code unit at a time, as the Windows ordinal
// case-insensitive comparisons do (both sides upper-cased, then compared by code unit).
// The mapping covers the whole Basic Multilingual Plane (simple case mappings only:
// "ß" stays "ß"); surrogates are left alone.
#pragma once

#include <string>
#include <string_view>

namespace plat {

char16_t toUpper(char16_t c);
char16_t toLower(char16_t c);
std::u16string toUpper(std::u16string_view s);
std::u16string toLower(std::u16string_view s);

// <0, 0, >0 like wcscmp, comparing the upper-cased code units.
int compareNoCase(std::u16string_view a, std::u16string_view b);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);

// ASCII-only case-insensitive comparison of narrow text (bytes >= 0x80 compared as they are).
int compareNoCaseA(std::string_view a, std::string_view b);

}  // namespace plat
