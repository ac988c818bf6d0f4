// Code-page conversion through iconv, with a per-character fallback on bad input.
#include "platform/text/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

#include "platform/core/Config.h"
#include "platform/core/Utf.h"

namespace plat {
namespace {

// Converts text between UTF-16 and a numbered code page. Both directions resolve the number, pass
// UTF-8 to the Utf helpers and otherwise fetch an iconv descriptor from a cache kept per thread.
// They then convert through a fixed buffer in a loop, writing '?' for input that does not convert
// and going on after it. When iconv cannot open the page, a simpler fallback gives the result.
std::string iconvName(int cp) {
  switch (cp) {
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    case 54936:
      return "GB18030";
    case 950:
      return "CP950";
    default:
      return "CP" + std::to_string(cp);
  }
}

// One converter pair per code page and thread: iconv descriptors carry shift state and
// must not be shared between threads.
struct Converters {
  // The value iconv_open returns on failure, so an unopened and a failed converter look the same
  // to the checks.
  iconv_t toWide = reinterpret_cast<iconv_t>(-1);
  iconv_t toNarrow = reinterpret_cast<iconv_t>(-1);
};

class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& [cp, c] : map_) {
      if (c.toWide != reinterpret_cast<iconv_t>(-1)) iconv_close(c.toWide);
      if (c.toNarrow != reinterpret_cast<iconv_t>(-1)) iconv_close(c.toNarrow);
    }
  }
  Converters& get(int cp) {
    auto it = map_.find(cp);
    // Failed opens are cached too, so an unknown page is not tried again on this thread.
    if (it != map_.end()) return it->second;
    Converters c;
    std::string name = iconvName(cp);
    // iconv_open takes the target first, then the source. Naming the byte order keeps a byte order
    // mark out of the output.
    c.toWide = iconv_open("UTF-16LE", name.c_str());
    c.toNarrow = iconv_open(name.c_str(), "UTF-16LE");
    // Map entries do not move when others are added, so the returned reference stays valid while
    // the thread's cache lives.
    return map_.emplace(cp, c).first->second;
  }

 private:
  std::map<int, Converters> map_;
};

Converters& converters(int cp) {
  thread_local ConverterCache cache;
  return cache.get(cp);
}

int resolve(int cp) {
  return cp == kAnsi ? ansiCodePage() : cp;
}

std::u16string latin1Fallback(std::string_view text) {
  std::u16string out;
  for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : u'?');
  return out;
}

}  // namespace

int ansiCodePage() {
  int cp = config().ansiCodePage;
  // A configured value of zero or less selects UTF-8.
  return cp > 0 ? cp : kUtf8;
}

bool codePageAvailable(int cp) {
  cp = resolve(cp);
  if (cp == kUtf8) return true;
  const Converters& c = converters(cp);
  return c.toWide != reinterpret_cast<iconv_t>(-1) && c.toNarrow != reinterpret_cast<iconv_t>(-1);
}

std::u16string fromCodePage(std::string_view text, int cp) {
  cp = resolve(cp);
  if (cp == kUtf8) return utf8ToUtf16(text);
  iconv_t cd = converters(cp).toWide;
  if (cd == reinterpret_cast<iconv_t>(-1)) return latin1Fallback(text);
  // The descriptor is reused between calls; null arguments return it to its initial shift state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  std::u16string out;
  out.reserve(text.size());
  char16_t buf[512];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    // iconv can write output before it reports an error, so what is in the buffer is kept in every
    // case: with 40 of 1024 bytes unused, 984 / 2 = 492 units.
    out.append(buf, (sizeof buf - outLeft) / sizeof(char16_t));
    if (r != static_cast<size_t>(-1)) break;
    // Only the buffer was full. iconv has already moved in and inLeft forward, so the next round
    // continues from there.
    if (errno == E2BIG) continue;
    // An invalid byte, or a lead byte cut off at the end: one '?' for it, go on after it.
    out.push_back(u'?');
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string toCodePage(std::u16string_view text, int cp) {
  cp = resolve(cp);
  if (cp == kUtf8) return utf16ToUtf8(text);
  iconv_t cd = converters(cp).toNarrow;
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf16ToAscii(text);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  std::string out;
  // A first guess and not a limit: GB18030 can need four bytes for one unit.
  out.reserve(text.size() * 2);
  char buf[1024];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    out.append(buf, sizeof buf - outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // Unmappable character or lone surrogate: '?' for the whole character.
    auto unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                      (inLeft > 1 ? static_cast<unsigned char>(in[1]) << 8 : 0));
    // One unit is two bytes, a full surrogate pair four. U+1F600, stored as D83D DE00, therefore
    // gives one '?' and not two.
    size_t skip = 2;
    if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4) {
      auto next =
          static_cast<char16_t>(static_cast<unsigned char>(in[2]) | static_cast<unsigned char>(in[3]) << 8);
      if (next >= 0xDC00 && next < 0xE000) skip = 4;
    }
    // Keeps inLeft, which is unsigned, from wrapping below zero.
    skip = std::min(skip, inLeft);
    out.push_back('?');
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // iconv may hold shift state for stateful encodings; flush it.
  char* outp = buf;
  size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  out.append(buf, sizeof buf - outLeft);
  return out;
}

}  // namespace plat
