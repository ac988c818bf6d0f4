// Upper/lower case tables for the BMP, built once from the C.UTF-8 locale's mappings.
#include "platform/text/Case.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstdint>
#include <memory>

namespace plat {
namespace {

// Fills two tables with the upper and lower case of each 16-bit code unit and answers wide-text
// questions by indexing them. The unit itself is the index, so no range check is needed. The
// tables are built on the first call and only read after that, so threads can share them.
// compareNoCaseA stands apart: it folds a to z by arithmetic and uses no table.
struct Tables {
  std::array<char16_t, 0x10000> upper;
  std::array<char16_t, 0x10000> lower;
  Tables() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    for (uint32_t c = 0; c < 0x10000; ++c) {
      char16_t u = static_cast<char16_t>(c), l = static_cast<char16_t>(c);
      if (c >= 0xD800 && c < 0xE000) {
        // surrogates map to themselves
      } else if (loc) {
        auto tu = static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), loc));
        auto tl = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), loc));
        // A mapping outside the BMP does not fit one code unit, so such a character keeps itself.
        if (tu < 0x10000) u = static_cast<char16_t>(tu);
        if (tl < 0x10000) l = static_cast<char16_t>(tl);
      } else if (c < 0x80) {
        // Without the locale only ASCII letters are mapped: 'a' (97) becomes 'A' (65).
        if (c >= 'a' && c <= 'z') u = static_cast<char16_t>(c - 32);
        if (c >= 'A' && c <= 'Z') l = static_cast<char16_t>(c + 32);
      }
      upper[c] = u;
      lower[c] = l;
    }
    if (loc) freelocale(loc);
  }
};

const Tables& tables() {
  // The static is initialised once even when threads race here. The two tables take 256 KB, kept
  // on the heap.
  static const auto t = std::make_unique<Tables>();
  return *t;
}

}  // namespace

char16_t toUpper(char16_t c) {
  return tables().upper[c];
}
char16_t toLower(char16_t c) {
  return tables().lower[c];
}

std::u16string toUpper(std::u16string_view s) {
  const Tables& t = tables();
  std::u16string out(s);
  for (auto& c : out) c = t.upper[c];
  return out;
}

std::u16string toLower(std::u16string_view s) {
  const Tables& t = tables();
  std::u16string out(s);
  for (auto& c : out) c = t.lower[c];
  return out;
}

int compareNoCase(std::u16string_view a, std::u16string_view b) {
  const Tables& t = tables();
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Folding up decides the order against the characters between Z and a: 'a' counts as 0x41 and
    // sorts before '_' (0x5F).
    char16_t x = t.upper[a[i]], y = t.upper[b[i]];
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && compareNoCase(a, b) == 0;
}

int compareNoCaseA(std::string_view a, std::string_view b) {
  auto up = [](char c) {
    // As unsigned values, bytes from 0x80 up sort after ASCII and not as negative numbers.
    auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 32 : u;
  };
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = up(a[i]), y = up(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace plat
