// The engine's text helpers.
#include "auth/engine/EngineText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/Utf.h"
#include "platform/text/CodePage.h"

namespace authtext {

namespace {
// Turns UTF-8 templates into ANSI text and copies results into a caller's buffer. AnsiFormat
// converts only the template, so its text arguments must already be in the code page. kOutSize
// bounds both the formatted text and what SetOut writes.
constexpr size_t kOutSize = 2048;
}

std::string Ansi(const char* utf8) {
  return plat::toCodePage(plat::utf8ToUtf16(utf8));
}

std::string AnsiFormat(const char* utf8Template, ...) {
  std::string fmt = Ansi(utf8Template);
  char buf[kOutSize];
  va_list args;
  va_start(args, utf8Template);
  std::vsnprintf(buf, sizeof buf, fmt.c_str(), args);
  va_end(args);
  return buf;
}

void SetOut(char* out, const std::string& text) {
  if (!out) return;
  size_t n = std::min(text.size(), kOutSize - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

std::string TickText() {
  // The longest value, "-2147483648", takes 12 bytes with its NUL.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(plat::clock().millis()));
  return buf;
}

}  // namespace authtext
