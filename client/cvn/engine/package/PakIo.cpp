// Temporary host implementation until the platform file layer and utilities land.
#include "client/cvn/engine/package/PakIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/core/Process.h"
#include "platform/core/Utf.h"

namespace Vorn::pakio {
namespace {
std::string Host(std::u16string_view p) {
  std::string s = plat::utf16ToUtf8(p);
  if (s.size() >= 2 && s[1] == ':') s = s.substr(2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}
}  // namespace

std::FILE* Open(std::u16string_view path, const char* mode) { return std::fopen(Host(path).c_str(), mode); }
bool Exists(std::u16string_view path) {
  struct stat st;
  return ::stat(Host(path).c_str(), &st) == 0;
}
bool IsFolder(std::u16string_view path) {
  struct stat st;
  return ::stat(Host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Remove(std::u16string_view path) { return ::unlink(Host(path).c_str()) == 0; }
bool Rename(std::u16string_view from, std::u16string_view to) {
  if (Exists(to)) return false;
  return ::rename(Host(from).c_str(), Host(to).c_str()) == 0;
}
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
  if (path.empty() || path[0] != u'\\') out += u'\\';
  out += path;
  return out;
}
std::string ToAnsi(std::u16string_view text) { return plat::utf16ToUtf8(text); }
std::u16string FromAnsi(std::string_view text) { return plat::utf8ToUtf16(text); }
std::u16string LangText(std::u16string_view key) { return std::u16string(key); }
void ShowBox(std::u16string_view text, std::u16string_view caption) {
  std::fprintf(stderr, "[box] %s: %s\n", plat::utf16ToUtf8(caption).c_str(), plat::utf16ToUtf8(text).c_str());
}
void LogError(std::u16string_view text) { std::fprintf(stderr, "[red] %s\n", plat::utf16ToUtf8(text).c_str()); }
void LogInfo(std::u16string_view) {}
bool MatchesWildcard(std::u16string_view text, std::u16string_view pattern) {
  return pattern == u"*.idx" && text.size() >= 4 && text.substr(text.size() - 4) == u".idx";
}

}  // namespace Vorn::pakio
