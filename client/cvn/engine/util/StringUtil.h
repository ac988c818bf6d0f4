// Text helpers shared by the client and the launcher: wildcard matching, name checks,
// code-page conversion, search-and-replace, splitting, number and time formatting, URL
// encoding and the C-library-style random numbers.
//
// Wide text is UTF-16 (std::u16string); narrow text is in the ANSI code page of the
// platform unless a function says UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Matching and validation ----

// Whole-text match: "*" matches any run of characters (also none), "?" any one
// character, anything else itself (case-sensitive). False when either argument is null.
bool WildcardMatch(const char16_t* text, const char16_t* pattern);
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern);
bool WildcardMatchA(const char* text, const char* pattern);
bool WildcardMatchA(std::string_view text, std::string_view pattern);

// True when every byte is an ASCII letter (or, with allowDigits, a letter or a digit).
bool IsLatinAlnum(std::string_view text, bool allowDigits);
// True when every character below 256 is a blank, an ASCII digit or an ASCII letter.
bool IsValidNameBasic(std::u16string_view text);
// IsValidNameBasic, and every character above 255 is kana, a CJK ideograph or hangul.
bool IsValidName(std::u16string_view text);

// ---- Conversion ----

std::u16string AnsiToWide(std::string_view text);
std::u16string NarrowToWide(std::string_view text);
std::string WideToNarrow(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// Convert into a caller's buffer of `length` units and always terminate it. A length of
// -1 means "the source length + 1" (wide to ANSI: 2 x source length + 1 bytes). Text that
// does not fit is cut at a character boundary. The checked variants do nothing when a
// pointer is null or the length is 0; the plain ones behave the same.
void AnsiToWideBuf(char16_t* dest, const char* src, int length);
void AnsiToWideBufChecked(char16_t* dest, const char* src, int length);
void WideToAnsiBuf(char* dest, const char16_t* src, int length);
void WideToAnsiBufChecked(char* dest, const char16_t* src, int length);

// Copies into dest (destSize units). count -1 copies the whole source (cut to fit);
// otherwise copies count units (a shorter source padded with zeros) and terminates at
// position count - 1.
void CopyWideText(char16_t* dest, size_t destSize, const char16_t* src, int count);

std::u16string IntToWString(int value);

// ---- Editing ----

// Replaces occurrences of `from` by `to`, every search starting again at the beginning
// of the string: the first `count` occurrences, all when count is 0. When `to` itself
// contains `from` only one replacement is made. An empty `from` changes nothing.
void ReplaceString(std::u16string& text, std::u16string_view from, std::u16string_view to, int count);
void ReplaceStringA(std::string& text, std::string_view from, std::string_view to, int count);
void ReplaceText(std::u16string& text, const char16_t* from, const char16_t* to, int count);

// Splits `text` at `separator` into `parts` (cleared first). With maxParts not 0, the
// part that would be number maxParts takes the rest of the text, separators included.
// Empty parts are kept; an empty text gives one empty part; an empty separator gives
// the whole text as one part.
void SplitString(std::vector<std::u16string>& parts, std::u16string_view text, std::u16string_view separator,
                 int maxParts);

// ---- Formatting ----

// Decimal text with "," before every group of three digits from the right.
std::u16string FormatThousands(int value);
std::u16string FormatThousands64(int64_t value);
// Local time "%Y-%m-%d %H:%M:%S" (withDate) or "%H:%M:%S"; empty for a negative time.
std::u16string FormatTime(int64_t secondsSince1970, bool withDate);
// "[<days>Day ]<h>:<mm>:<ss>"; empty for a negative duration.
std::u16string FormatDuration(int64_t seconds);
// Letters, digits, "-", "." and "_" stay; a blank becomes "+"; anything else "%xx".
std::string UrlEncode(std::string_view text);

// ---- Random numbers (the C library generator, values 0..32767) ----

void SeedRandom();
// A value between the smaller and the larger argument, both included.
int RandomInt(int a, int b);
// lower + r / 32767 x (upper - lower).
float RandomFloat(float a, float b);
