// The printf engine behind formatW and formatA (Microsoft C runtime conventions).
#include "platform/text/Format.h"

#include <locale.h>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/text/CodePage.h"

namespace plat {
namespace {

// Turns a printf format and its arguments into text, with one template serving both UTF-16 and
// narrow output. The public functions hand an argument list to run, which copies literal text and
// parses each conversion into a Spec, a Size and a text width. It then fetches the argument and
// passes it to an append helper that adds the finished field to the output string. Integers are
// laid out here, floating point goes through snprintf, and text of the other character type is
// converted first. Argument types must match the conversions, since nothing checks them.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: not given
};

// The size prefix decides which type va_arg reads and how far the value is narrowed; Ptr is read
// as 64 bits.
enum class Size { Default, Char, Short, Long, LongLong, Ptr };

template <class Ch>
void pad(std::basic_string<Ch>& out, size_t n, Ch c) {
  out.append(n, c);
}

// Appends text already converted to the output type, with width, '-' and '0' applied
// (the Microsoft runtime pads strings with zeros when asked to).
template <class Ch>
void appendPadded(std::basic_string<Ch>& out, std::basic_string_view<Ch> text, const Spec& s) {
  size_t w = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  size_t fill = w > text.size() ? w - text.size() : 0;
  // Zeros go only on the left: with '-' the fill is spaces after the text, even when '0' was
  // given.
  if (!s.left) pad(out, fill, static_cast<Ch>(s.zero ? '0' : ' '));
  out.append(text);
  if (s.left) pad(out, fill, static_cast<Ch>(' '));
}

// The sign travels apart from the magnitude, so one routine serves signed and unsigned values.
// Example: %05d with -42 has a body of 3, so the fill is 2 and the output is "-", then "00", then
// "42".
template <class Ch>
void appendInt(std::basic_string<Ch>& out, uint64_t mag, bool negative, bool isSigned, unsigned base,
               bool upper, const Spec& s) {
  // Digits are stored lowest first and read back in reverse; the longest case is the 22 octal
  // digits of a 64-bit value.
  char digits[72];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Zero with an explicit precision of 0 produces no digits, so n stays 0.
  if (!(mag == 0 && s.precision == 0)) {
    do {
      digits[n++] = set[mag % base];
      mag /= base;
    } while (mag != 0);
  }
  int precision = s.precision < 0 ? 1 : s.precision;
  int zeros = precision > n ? precision - n : 0;
  // Octal '#' needs one leading zero, added only when neither the precision nor the value supplies
  // it: 8 gives 010, while 0 stays 0.
  if (base == 8 && s.alt && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;

  char prefix[3] = {0, 0, 0};
  int pn = 0;
  if (isSigned) {
    if (negative)
      prefix[pn++] = '-';
    else if (s.plus)
      prefix[pn++] = '+';
    else if (s.space)
      prefix[pn++] = ' ';
  }
  if (base == 16 && s.alt && n > 0 && !(n == 1 && digits[0] == '0')) {
    prefix[pn++] = '0';
    prefix[pn++] = upper ? 'X' : 'x';
  }
  size_t body = static_cast<size_t>(pn + zeros + n);
  size_t w = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  size_t fill = w > body ? w - body : 0;
  // A precision or '-' switches the '0' flag off for integers; the fill is then spaces.
  bool zeroPad = s.zero && !s.left && s.precision < 0;
  if (!s.left && !zeroPad) pad(out, fill, static_cast<Ch>(' '));
  for (int i = 0; i < pn; ++i) out.push_back(static_cast<Ch>(prefix[i]));
  // Zero fill comes after the prefix so that the sign and 0x stay in front.
  if (zeroPad) pad(out, fill, static_cast<Ch>('0'));
  pad(out, static_cast<size_t>(zeros), static_cast<Ch>('0'));
  while (n > 0) out.push_back(static_cast<Ch>(digits[--n]));
  if (s.left) pad(out, fill, static_cast<Ch>(' '));
}

// Rebuilds the conversion for snprintf from the parsed flags, passing width and precision through
// '*'. A precision of -1 counts as not given there, so snprintf applies its own default.
template <class Ch>
void appendFloat(std::basic_string<Ch>& out, double v, char conv, const Spec& s) {
  char pattern[16];
  int k = 0;
  pattern[k++] = '%';
  if (s.left) pattern[k++] = '-';
  if (s.plus) pattern[k++] = '+';
  if (s.space) pattern[k++] = ' ';
  if (s.alt) pattern[k++] = '#';
  if (s.zero) pattern[k++] = '0';
  pattern[k++] = '*';
  pattern[k++] = '.';
  pattern[k++] = '*';
  pattern[k++] = conv;
  pattern[k] = 0;
  // The "C" locale for this thread while printing: '.' is always the decimal separator.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // uselocale affects only the calling thread, and the previous locale must be put back before
  // returning.
  locale_t old = cLocale ? uselocale(cLocale) : nullptr;
  char small[128];
  std::string big;
  const char* text = small;
  // snprintf returns the full length even when the text was cut off, so a result of 128 or more is
  // printed again into a buffer of len + 1.
  int len = std::snprintf(small, sizeof small, pattern, s.width, s.precision, v);
  if (len >= 0 && static_cast<size_t>(len) >= sizeof small) {
    big.assign(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern, s.width, s.precision, v);
    text = big.data();
  }
  if (old) uselocale(old);
  // A negative length, the error result of snprintf, adds nothing.
  for (int i = 0; i < len; ++i) out.push_back(static_cast<Ch>(text[i]));
}

// Text of a string argument in the output character type.
inline std::u16string convertText(const char* narrow, char16_t*) {
  return fromCodePage(narrow);
}
inline std::string convertText(const char16_t* wide, char*) {
  return toCodePage(wide);
}

template <class Ch>
std::basic_string<Ch> nullText() {
  const char* t = "(null)";
  return std::basic_string<Ch>(t, t + 6);
}

// text is a view of either the argument or converted, so converted has to live until appendPadded
// has copied it.
template <class Ch, class ArgCh>
void appendString(std::basic_string<Ch>& out, const ArgCh* arg, const Spec& s) {
  std::basic_string<Ch> converted;
  std::basic_string_view<Ch> text;
  if (arg == nullptr) {
    converted = nullText<Ch>();
    text = converted;
  } else if constexpr (std::is_same_v<Ch, ArgCh>) {
    // Only read as far as the precision allows: the text need not be terminated then.
    size_t n = 0;
    if (s.precision >= 0) {
      while (n < static_cast<size_t>(s.precision) && arg[n] != 0) ++n;
    } else {
      while (arg[n] != 0) ++n;
    }
    text = std::basic_string_view<Ch>(arg, n);
  } else {
    // The null pointer only picks the convertText overload for the output type. The whole argument
    // is converted before the precision applies, so it must be terminated.
    converted = convertText(arg, static_cast<Ch*>(nullptr));
    text = converted;
  }
  // Precision counts units of the output type and shortens "(null)" too: %.3s gives "(nu".
  if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision))
    text = text.substr(0, static_cast<size_t>(s.precision));
  appendPadded(out, text, s);
}

// Builds a string and not a single unit, because one converted character can take several bytes in
// the code page. Precision plays no part.
template <class Ch>
void appendChar(std::basic_string<Ch>& out, int value, bool wideArg, const Spec& s) {
  std::basic_string<Ch> text;
  if constexpr (std::is_same_v<Ch, char16_t>) {
    if (wideArg)
      text.push_back(static_cast<char16_t>(value));
    else
      text = fromCodePage(std::string(1, static_cast<char>(value)));
  } else {
    if (wideArg)
      text = toCodePage(std::u16string(1, static_cast<char16_t>(value)));
    else
      text.push_back(static_cast<char>(value));
  }
  appendPadded(out, std::basic_string_view<Ch>(text), s);
}

// Arguments are fetched in the order '*' width, '*' precision, value. Each branch must take
// exactly what the caller passed, or later conversions read the wrong ones.
template <class Ch>
std::basic_string<Ch> run(const Ch* fmt, va_list ap) {
  std::basic_string<Ch> out;
  if (fmt == nullptr) return out;
  constexpr bool kWide = std::is_same_v<Ch, char16_t>;
  const Ch* p = fmt;
  while (*p) {
    if (*p != '%') {
      const Ch* start = p;
      while (*p && *p != '%') ++p;
      out.append(start, p);
      continue;
    }
    // Kept so that an unknown or unfinished conversion can be copied out as written.
    const Ch* specStart = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    Spec s;
    for (;; ++p) {
      if (*p == '-')
        s.left = true;
      else if (*p == '+')
        s.plus = true;
      else if (*p == ' ')
        s.space = true;
      else if (*p == '#')
        s.alt = true;
      else if (*p == '0')
        s.zero = true;
      else
        break;
    }
    if (*p == '*') {
      s.width = va_arg(ap, int);
      // A negative '*' width means '-' plus its magnitude; INT32_MIN has no positive counterpart
      // and becomes 0.
      if (s.width < 0) {
        s.left = true;
        s.width = s.width == INT32_MIN ? 0 : -s.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') s.width = s.width > 100000000 ? s.width : s.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      // A '.' without digits means precision 0, not the default.
      s.precision = 0;
      if (*p == '*') {
        s.precision = va_arg(ap, int);
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9')
          s.precision = s.precision > 100000000 ? s.precision : s.precision * 10 + (*p++ - '0');
      }
    }
    Size size = Size::Default;
    int textWidth = 0;  // -1 narrow (h), +1 wide (l, w)
    // Longer prefixes are tested before their first letters, or hh would be taken as h and I64 as
    // I. size matters to integers only, textWidth to characters and strings only.
    if (p[0] == 'h' && p[1] == 'h') {
      size = Size::Char;
      p += 2;
    } else if (*p == 'h') {
      size = Size::Short;
      textWidth = -1;
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = Size::LongLong;
      p += 2;
    } else if (*p == 'l') {
      size = Size::Long;
      textWidth = 1;
      ++p;
    } else if (*p == 'w') {
      textWidth = 1;
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = Size::LongLong;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      size = Size::Long;
      p += 3;
    } else if (*p == 'I' || *p == 'z' || *p == 'j' || *p == 't') {
      size = Size::Ptr;
      ++p;
    } else if (*p == 'L') {
      ++p;
    }

    Ch conv = *p;
    // The format ended inside a conversion. Leaving the loop here keeps p from stepping past the
    // terminator.
    if (conv == 0) {
      out.append(specStart, p);
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v;
        switch (size) {
          case Size::Char:
            v = static_cast<signed char>(va_arg(ap, int));
            break;
          case Size::Short:
            // Narrowing keeps the low 16 bits: 70000 prints as 4464.
            v = static_cast<int16_t>(va_arg(ap, int));
            break;
          case Size::LongLong:
          case Size::Ptr:
            v = va_arg(ap, long long);
            break;
          default:
            // Long lands here as well, so %ld reads an int.
            v = static_cast<int32_t>(va_arg(ap, int));
            break;
        }
        // Negating in unsigned arithmetic avoids overflow for the lowest value, whose magnitude is
        // 2^63.
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        appendInt(out, mag, v < 0, true, 10, false, s);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v;
        switch (size) {
          case Size::Char:
            v = static_cast<unsigned char>(va_arg(ap, unsigned));
            break;
          case Size::Short:
            v = static_cast<uint16_t>(va_arg(ap, unsigned));
            break;
          case Size::LongLong:
          case Size::Ptr:
            v = va_arg(ap, unsigned long long);
            break;
          default:
            v = static_cast<uint32_t>(va_arg(ap, unsigned));
            break;
        }
        unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
        appendInt(out, v, false, false, base, conv == 'X', s);
        break;
      }
      case 'p': {
        auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
        Spec ps = s;
        // The precision supplies the leading zeros and also disables the '0' flag.
        ps.precision = 2 * sizeof(void*);
        ps.alt = false;
        appendInt(out, v, false, false, 16, true, ps);
        break;
      }
      case 'c':
      case 'C': {
        int v = va_arg(ap, int);
        // Without a prefix, the lower-case letter means the formatter's own character type and the
        // upper-case letter the other one.
        bool wideArg = textWidth != 0 ? textWidth > 0 : ((conv == 'c') == kWide);
        appendChar(out, v, wideArg, s);
        break;
      }
      case 's':
      case 'S': {
        bool wideArg = textWidth != 0 ? textWidth > 0 : ((conv == 's') == kWide);
        if (wideArg)
          appendString(out, va_arg(ap, const char16_t*), s);
        else
          appendString(out, va_arg(ap, const char*), s);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        appendFloat(out, va_arg(ap, double), static_cast<char>(conv), s);
        break;
      // The argument is still consumed so that the conversions after it stay in step.
      case 'n':
        (void)va_arg(ap, void*);  // never written: a format must not store through an argument
        break;
      default:
        // p is already past the conversion letter, so the copy includes it. No value argument is
        // taken.
        out.append(specStart, p);
        break;
    }
  }
  return out;
}

}  // namespace

// Works on a copy because run advances the list it is given; the caller's list stays where it was.
std::u16string vformatW(const char16_t* fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  std::u16string out = run<char16_t>(fmt, ap);
  va_end(ap);
  return out;
}

std::u16string formatW(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string out = run<char16_t>(fmt, ap);
  va_end(ap);
  return out;
}

std::string vformatA(const char* fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  std::string out = run<char>(fmt, ap);
  va_end(ap);
  return out;
}

std::string formatA(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = run<char>(fmt, ap);
  va_end(ap);
  return out;
}

}  // namespace plat
