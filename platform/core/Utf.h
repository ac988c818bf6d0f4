// UTF-8 <-> UTF-16 conversion. Wide text in this system is UTF-16 (std::u16string).
// Invalid input never fails: bad UTF-8 bytes become U+FFFD, lone surrogates are encoded
// as three-byte sequences so that a round trip keeps them.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

// ASCII-only widening and narrowing for literals and identifiers (bytes >= 0x80 and
// units >= 0x80 become '?').
std::u16string asciiToUtf16(std::string_view s);
std::string utf16ToAscii(std::u16string_view s);

}  // namespace plat
