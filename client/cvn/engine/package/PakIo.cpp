// Temporary host implementation until the platform file layer and utilities land.
#include "client/cvn/engine/package/PakIo.h"

#include <cstdio>

#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/text/CodePage.h"

namespace Vorn::pakio {

// Builds Windows-style paths from the host executable's folder, so /opt/cvn/game gives Z:\opt\cvn,
// leaves text conversion to the platform layer, and sends boxes and errors to stderr, while info
// messages are dropped and a language key serves as its own text.
std::u16string ProgramDir() {
  std::string exe = plat::hostExecutablePath();
  exe = exe.substr(0, exe.rfind('/'));
  for (char& c : exe)
    if (c == '/') c = '\\';
  return u"Z:" + plat::utf8ToUtf16(exe);
}
std::u16string MakeAbsolute(std::u16string_view path) {
  if (path.size() >= 2 && path[1] == u':') return std::u16string(path);
  std::u16string out = ProgramDir();
  // \UI\a.xml joins as it is, UI\a.xml gets a backslash first, and an empty path gives the folder
  // with a trailing backslash.
  if (path.empty() || path[0] != u'\\') out += u'\\';
  out += path;
  return out;
}
std::string ToAnsi(std::u16string_view text) { return plat::toCodePage(text); }
std::u16string FromAnsi(std::string_view text) { return plat::fromCodePage(text); }
std::u16string LangText(std::u16string_view key) { return std::u16string(key); }
void ShowBox(std::u16string_view text, std::u16string_view caption) {
  std::fprintf(stderr, "[box] %s: %s\n", plat::utf16ToUtf8(caption).c_str(), plat::utf16ToUtf8(text).c_str());
}
void LogError(std::u16string_view text) { std::fprintf(stderr, "[red] %s\n", plat::utf16ToUtf8(text).c_str()); }
void LogInfo(std::u16string_view) {}
bool MatchesWildcard(std::u16string_view text, std::u16string_view pattern) {
  // Only the pattern *.idx can match, and the case of the ending counts.
  return pattern == u"*.idx" && text.size() >= 4 && text.substr(text.size() - 4) == u".idx";
}

}  // namespace Vorn::pakio
