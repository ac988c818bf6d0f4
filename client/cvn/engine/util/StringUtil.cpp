// Text helpers: wildcard matching, name checks, conversion, editing, formatting, random.
#include "client/cvn/engine/util/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/Utf.h"
#include "platform/text/CodePage.h"
#include "platform/text/LocalTime.h"
#include "platform/text/MsvcRand.h"

namespace {

// The classic star-backtracking matcher. A position at the end of a view reads as the
// terminating zero of a C string, so both forms behave alike.
template <class Ch>
bool Match(std::basic_string_view<Ch> text, std::basic_string_view<Ch> pattern) {
  const size_t tn = text.size();
  const size_t pn = pattern.size();
  auto pat = [&](size_t i) { return i < pn ? pattern[i] : Ch(0); };
  size_t t = 0;
  size_t p = 0;
  // Up to the first star each text character has just one possible partner, so a mismatch here is
  // final. Afterwards either the text is used up or the pattern stands at a star, which is why the
  // loop below sets starP and nextT before it can fall back on them.
  while (t < tn && pat(p) != Ch('*')) {
    if (pat(p) != Ch('?') && pat(p) != text[t]) return false;
    ++p;
    ++t;
  }
  size_t starP = 0;  // pattern position after the last star
  size_t nextT = 0;  // text position to retry from
  while (t < tn) {
    const Ch c = pat(p);
    if (c == Ch('*')) {
      ++p;
      if (p >= pn) return true;
      starP = p;
      // The star first matches nothing, and each later failure lets it take one more character.
      // With text "aab" and pattern "*ab", the try at 0 fails on the second "a", the retry from 1
      // matches "ab", and the result is true. Going back to the latest star is enough; earlier
      // ones need no retry.
      nextT = t + 1;
    } else if (c == Ch('?') || c == text[t]) {
      ++p;
      ++t;
    } else {
      p = starP;
      t = nextT++;
    }
  }
  while (pat(p) == Ch('*')) ++p;
  // With the text used up, remaining stars match the empty run, but any other pattern character
  // left over means no match.
  return p >= pn;
}

bool IsAsciiLetter(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(unsigned c) {
  return c >= '0' && c <= '9';
}

template <class Str, class View>
void Replace(Str& text, View from, View to, int count) {
  // An empty search text would be found at position 0 forever.
  if (from.empty()) return;
  // Because every search restarts at the beginning, a replacement containing the search text would
  // be found again without end. The limit overrides the caller's count: "a" to "aa" in "aba" gives
  // "aaba".
  if (to.find(from) != View::npos) count = 1;
  int done = 0;
  for (;;) {
    // Restarting at 0 also finds matches that a replacement has just formed: removing "ab" from
    // "aabb" leaves "ab", which goes in the next round, so the result is empty.
    size_t pos = text.find(from);
    if (pos == Str::npos) break;
    text.replace(pos, from.size(), to);
    ++done;
    if (count != 0 && done >= count) break;
  }
}

template <class Int>
std::u16string Thousands(Int value) {
  using U = std::make_unsigned_t<Int>;
  const bool negative = value < 0;
  // Negating in the unsigned type keeps the smallest value correct: -2147483648 has no positive
  // int, but its magnitude 2147483648 fits.
  U magnitude = negative ? U(0) - U(value) : U(value);
  std::u16string digits;
  int n = 0;
  // Digits are produced from the right and reversed at the end, so 1234567 is built as
  // "765,432,1". The comma is added only when another digit follows, so none can lead the number,
  // and the loop runs at least once so that 0 gives "0".
  do {
    if (n > 0 && n % 3 == 0) digits.push_back(u',');
    digits.push_back(char16_t(u'0' + magnitude % 10));
    magnitude /= 10;
    ++n;
  } while (magnitude != 0);
  if (negative) digits.push_back(u'-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::u16string Decimal(int64_t v) {
  return plat::asciiToUtf16(std::to_string(v));
}

std::u16string TwoDigits(int64_t v) {
  std::u16string s;
  s.push_back(char16_t(u'0' + (v / 10) % 10));
  s.push_back(char16_t(u'0' + v % 10));
  return s;
}

size_t WideLength(const char16_t* s) {
  return std::char_traits<char16_t>::length(s);
}

}  // namespace

// ---- Matching and validation ----

bool WildcardMatch(const char16_t* text, const char16_t* pattern) {
  // The null check must come before the call, since building a view from a null pointer is
  // undefined.
  if (text == nullptr || pattern == nullptr) return false;
  return Match<char16_t>(text, pattern);
}

bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
  return Match(text, pattern);
}

bool WildcardMatchA(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return false;
  return Match<char>(text, pattern);
}

bool WildcardMatchA(std::string_view text, std::string_view pattern) {
  return Match(text, pattern);
}

bool IsLatinAlnum(std::string_view text, bool allowDigits) {
  for (unsigned char c : text) {
    if (!IsAsciiLetter(c) && !(allowDigits && IsAsciiDigit(c))) return false;
  }
  return true;
}

bool IsValidNameBasic(std::u16string_view text) {
  for (char16_t c : text) {
    // Units from 256 up pass unchecked here; IsValidName narrows them further. An empty text
    // passes both checks, so callers must test for emptiness themselves.
    if (c < 256 && c != u' ' && !IsAsciiDigit(c) && !IsAsciiLetter(c)) return false;
  }
  return true;
}

bool IsValidName(std::u16string_view text) {
  if (!IsValidNameBasic(text)) return false;
  for (char16_t c : text) {
    if (c < 256) continue;
    // The test sees single UTF-16 units, so a character stored as a surrogate pair is refused: its
    // halves start at 0xD800, just above the last range. The long-vowel mark 0x30FC lies outside
    // the katakana range and is refused too.
    const bool ok = (c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6) ||
                    (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7AF);
    if (!ok) return false;
  }
  return true;
}

// ---- Conversion ----

std::u16string AnsiToWide(std::string_view text) {
  return plat::fromCodePage(text, plat::kAnsi);
}
std::u16string NarrowToWide(std::string_view text) {
  return AnsiToWide(text);
}
std::string WideToNarrow(std::u16string_view text) {
  return plat::toCodePage(text, plat::kAnsi);
}
std::u16string Utf8ToWide(std::string_view text) {
  return plat::utf8ToUtf16(text);
}
std::string WideToUtf8(std::u16string_view text) {
  return plat::utf16ToUtf8(text);
}

void AnsiToWideBufChecked(char16_t* dest, const char* src, int length) {
  if (dest == nullptr || src == nullptr || length == 0) return;
  // Any negative length counts as -1, and dest must then hold strlen(src) + 1 units. Length 0 has
  // to be gone by now, because capacity - 1 would wrap around to a huge value.
  const size_t capacity = length < 0 ? std::strlen(src) + 1 : size_t(length);
  const std::u16string wide = AnsiToWide(src);
  size_t n = std::min(wide.size(), capacity - 1);
  // Never leave the first half of a surrogate pair at the cut.
  if (n < wide.size() && n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  std::copy_n(wide.data(), n, dest);
  dest[n] = 0;
}

void AnsiToWideBuf(char16_t* dest, const char* src, int length) {
  AnsiToWideBufChecked(dest, src, length);
}

void WideToAnsiBufChecked(char* dest, const char16_t* src, int length) {
  if (dest == nullptr || src == nullptr || length == 0) return;
  const std::u16string_view wide(src);
  const size_t capacity = length < 0 ? 2 * wide.size() + 1 : size_t(length);
  std::string narrow = WideToNarrow(wide);
  if (narrow.size() > capacity - 1) {
    // Keep the longest prefix of whole characters whose conversion fits; the converted
    // length grows with the prefix, so a binary search over the wide length finds it.
    size_t lo = 0;            // a prefix that fits
    size_t hi = wide.size();  // a prefix that does not
    // Stops when lo and hi are neighbours, so lo is the longest prefix that fits. For three
    // two-byte characters and length 6, five bytes are usable: prefixes of 1 and 2 fit, 3 does
    // not, and four bytes plus the terminator are written.
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (WideToNarrow(wide.substr(0, mid)).size() <= capacity - 1)
        lo = mid;
      else
        hi = mid;
    }
    if (lo > 0 && wide[lo - 1] >= 0xD800 && wide[lo - 1] <= 0xDBFF) --lo;
    narrow = WideToNarrow(wide.substr(0, lo));
  }
  std::memcpy(dest, narrow.data(), narrow.size());
  dest[narrow.size()] = 0;
}

void WideToAnsiBuf(char* dest, const char16_t* src, int length) {
  WideToAnsiBufChecked(dest, src, length);
}

void CopyWideText(char16_t* dest, size_t destSize, const char16_t* src, int count) {
  if (dest == nullptr || src == nullptr || destSize == 0 || count == 0) return;
  const size_t srcLen = WideLength(src);
  if (count < 0) {
    const size_t n = std::min(srcLen, destSize - 1);
    std::copy_n(src, n, dest);
    dest[n] = 0;
    return;
  }
  // A source shorter than the count is padded with zeros, so no stale units stay behind
  // the text (record fields travel whole).
  const size_t n = std::min(size_t(count), destSize);
  const size_t copied = std::min(n, srcLen);
  std::copy_n(src, copied, dest);
  std::fill(dest + copied, dest + n, u'\0');
  // The terminator takes the last of the n units, even from a source that fills them: "abcdef"
  // with count 4 gives "abc". Units of dest from n on keep their old contents.
  dest[n - 1] = 0;
}

std::u16string IntToWString(int value) {
  return Decimal(value);
}

// ---- Editing ----

void ReplaceString(std::u16string& text, std::u16string_view from, std::u16string_view to, int count) {
  Replace(text, from, to, count);
}

void ReplaceStringA(std::string& text, std::string_view from, std::string_view to, int count) {
  Replace(text, from, to, count);
}

void ReplaceText(std::u16string& text, const char16_t* from, const char16_t* to, int count) {
  if (from == nullptr || to == nullptr) return;
  Replace(text, std::u16string_view(from), std::u16string_view(to), count);
}

void SplitString(std::vector<std::u16string>& parts, std::u16string_view text, std::u16string_view separator,
                 int maxParts) {
  // Clearing happens before the text is read, so `text` must not be a view of an element of
  // `parts`.
  parts.clear();
  if (separator.empty()) {
    parts.emplace_back(text);
    return;
  }
  size_t start = 0;
  int found = 0;
  for (;;) {
    const size_t pos = text.find(separator, start);
    if (pos == std::u16string_view::npos) break;
    ++found;
    // Stops before cutting at this separator, so the rest stays in one piece: "a,b,c" with
    // maxParts 2 gives "a" and "b,c".
    if (maxParts != 0 && found >= maxParts) break;
    parts.emplace_back(text.substr(start, pos - start));
    start = pos + separator.size();
  }
  parts.emplace_back(text.substr(start));
}

// ---- Formatting ----

std::u16string FormatThousands(int value) {
  return Thousands(value);
}
std::u16string FormatThousands64(int64_t value) {
  return Thousands(value);
}

std::u16string FormatTime(int64_t secondsSince1970, bool withDate) {
  if (secondsSince1970 < 0) return {};
  return plat::formatLocalTime(withDate ? u"%Y-%m-%d %H:%M:%S" : u"%H:%M:%S", secondsSince1970);
}

std::u16string FormatDuration(int64_t seconds) {
  if (seconds < 0) return {};
  std::u16string out;
  const int64_t days = seconds / 86400;
  if (days > 0) out += Decimal(days) + u"Day ";
  const int64_t rest = seconds % 86400;
  // Hours are not padded, minutes and seconds are: 90061 leaves 3661 after one day and gives "1Day
  // 1:01:01".
  out += Decimal(rest / 3600) + u":" + TwoDigits(rest / 60 % 60) + u":" + TwoDigits(rest % 60);
  return out;
}

std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  // The unsigned type keeps c >> 4 within 0..15 for bytes from 0x80 up, so 0xE9 becomes "%e9". A
  // literal "+" becomes "%2b" and stays distinct from an encoded blank.
  for (unsigned char c : text) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_') {
      out.push_back(char(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// ---- Random numbers ----

void SeedRandom() {
  // Only the seconds value enters the seed, so two runs that read the same one draw the same
  // sequence.
  plat::srand(uint32_t(plat::clock().timeOfDay().sec));
}

int RandomInt(int a, int b) {
  if (a > b) std::swap(a, b);
  const int r = plat::rand();
  // For large upper bounds r is scaled over the range and rounded, since a remainder of r cannot
  // exceed 32767. Between 0 and 65534, r = 16384 gives 32768.
  if (b > 32766) return int(std::floor(double(r) / 32767.0 * (double(b) - double(a)) + double(a) + 0.5));
  // The 64-bit arithmetic keeps b - a + 1 from overflowing for far-apart bounds. For 1 to 6, r =
  // 32767 leaves remainder 1 and gives 2.
  return int(int64_t(a) + int64_t(r) % (int64_t(b) - int64_t(a) + 1));
}

float RandomFloat(float a, float b) {
  const float lower = std::min(a, b);
  const float upper = std::max(a, b);
  const int r = plat::rand();
  // Both ends can occur, up to rounding: r = 0 gives the lower bound and r = 32767 the upper.
  return lower + float(r) / 32767.0f * (upper - lower);
}
