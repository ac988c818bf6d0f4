// UTF-8 <-> UTF-16 conversion.
#include "platform/core/Utf.h"

#include <cstdint>

namespace plat {

// Converts text by decoding one code point at a time and encoding it again, with surrogate pairs
// for those above U+FFFF. Malformed UTF-8 never stops the conversion but becomes U+FFFD. The ASCII
// variants work unit by unit, keep the length and put '?' for whatever does not fit.
std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 AF decodes to
    // 0x2F, below 0x80.
    uint32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
      min = 0x10000;
    }
    // len is still 0 for a stray continuation byte or an impossible lead byte; the second test
    // keeps the loop from reading past the end.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      // Skips one byte only, so a valid character right after a broken lead byte is still found.
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F680 leaves 0xF680: the upper bits 0x3D give D83D, the lower ten bits 0x280 give DE80.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  // Only an estimate; the string grows if the text needs more.
  out.reserve(s.size() * 3 / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // Joins two units only when a low surrogate really follows, without looking past the end.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // For example U+661F splits into 6, 0x18 and 0x1F, giving E6 98 9F.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string asciiToUtf16(std::string_view s) {
  // One unit per input byte, so a character of three UTF-8 bytes becomes three question marks.
  std::u16string out(s.size(), u'?');
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) out[i] = b;
  }
  return out;
}

std::string utf16ToAscii(std::u16string_view s) {
  // Likewise one byte per unit: a surrogate pair becomes two question marks.
  std::string out(s.size(), '?');
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] < 0x80) out[i] = static_cast<char>(s[i]);
  }
  return out;
}

}  // namespace plat
