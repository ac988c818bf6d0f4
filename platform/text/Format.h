// printf-style formatting with the rules of the Microsoft C runtime that the program's
// text was written for:
//  - formatW: %s and %c take WIDE text (const char16_t*, char16_t), %S and %C narrow text
//    (const char*, char) in the ANSI code page; %hs/%hc are always narrow, %ls/%ws/%lc/%wc
//    always wide.
//  - formatA: %s/%c narrow, %S/%C wide (converted to the ANSI code page).
//  - Integer sizes: hh, h, l (32 bits, as on Windows), ll, I64 (64 bits), I32, I, z, j, t.
//  - %d %i %u %o %x %X %c %s %f %F %e %E %g %G %a %A %p %%, flags - + space # 0, width,
//    precision and '*'. %p prints the address as 16 upper-case hex digits. %n writes
//    nothing. A null string prints "(null)". An unknown conversion is copied as it stands.
// Numbers always use '.' as the decimal separator, whatever the process locale.
#pragma once

#include <cstdarg>
#include <string>

namespace plat {

std::u16string formatW(const char16_t* fmt, ...);
std::u16string vformatW(const char16_t* fmt, va_list args);

std::string formatA(const char* fmt, ...);
std::string vformatA(const char* fmt, va_list args);

}  // namespace plat
