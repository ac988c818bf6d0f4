// Conversion between UTF-16 text and narrow text in a code page (the "ANSI" code page,
// UTF-8, 936, 1252, ...), through glibc iconv. Never fails: bytes that are not valid in
// the code page become '?' (U+FFFD for UTF-8), characters the code page cannot hold
// become '?', one per character, as the Windows conversion functions do by default.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr int kAnsi = 0;  // the process's ANSI code page: config().ansiCodePage
constexpr int kUtf8 = 65001;

// Narrow text in code page `cp` to UTF-16.
std::u16string fromCodePage(std::string_view text, int cp = kAnsi);
// UTF-16 to narrow text in code page `cp`.
std::string toCodePage(std::u16string_view text, int cp = kAnsi);

// The code page kAnsi stands for at this moment.
int ansiCodePage();

// True when iconv can convert the code page on this machine (65001 always can).
bool codePageAvailable(int cp);

}  // namespace plat
