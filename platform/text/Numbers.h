// Number parsing with the rules of the C runtime's atoi/_wtoi/atof/_wtof: leading white
// space, an optional sign, then the longest run of digits; anything else ends the number,
// and text without a number gives 0. Out-of-range integers clamp to the type's limits.
// The decimal separator is always '.'.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

int32_t wtoi(std::u16string_view text);    // _wtoi
int32_t wtol(std::u16string_view text);    // _wtol (long is 32 bits on Windows)
int64_t wtoi64(std::u16string_view text);  // _wtoi64
double wtof(std::u16string_view text);     // _wtof: decimal, exponent, "inf", "nan", hex

int32_t atoi(std::string_view text);
int32_t atol(std::string_view text);
int64_t atoi64(std::string_view text);
double atof(std::string_view text);

}  // namespace plat
