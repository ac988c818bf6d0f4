// The download code's seam onto the platform and the engine.
#include "client/cvn/net/update/UpdateIo.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/package/PatchEntry.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/win/Window.h"

namespace updateio {
namespace {

// Temporary host mapping until the platform file layer lands: "Z:\a\b" -> "/a/b".
std::string Host(std::u16string_view p) {
  std::string s = plat::utf16ToUtf8(p);
  if (s.size() >= 2 && s[1] == ':') s = s.substr(2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

std::FILE* Open(std::u16string_view path, const char* mode) {
  return std::fopen(Host(path).c_str(), mode);
}

bool Exists(std::u16string_view path) {
  struct stat st;
  return ::stat(Host(path).c_str(), &st) == 0;
}

int64_t FileSize(std::u16string_view path) {
  struct stat st;
  if (::stat(Host(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool Remove(std::u16string_view path) {
  return ::unlink(Host(path).c_str()) == 0;
}

bool Rename(std::u16string_view from, std::u16string_view to) {
  if (Exists(to)) return false;
  return ::rename(Host(from).c_str(), Host(to).c_str()) == 0;
}

bool CreateFolderPath(std::u16string_view folder) {
  std::string h = Host(folder);
  for (size_t i = 1; i <= h.size(); ++i) {
    if (i == h.size() || h[i] == '/') ::mkdir(h.substr(0, i).c_str(), 0777);
  }
  struct stat st;
  return ::stat(h.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSha1(std::u16string_view path, uint8_t digest[20]) {
  std::FILE* f = Open(path, "rb");
  if (!f) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  unsigned char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) EVP_DigestUpdate(ctx, buf, n);
  std::fclose(f);
  EVP_DigestFinal_ex(ctx, digest, nullptr);
  EVP_MD_CTX_free(ctx);
  return true;
}

namespace {
std::u16string gProgramDirForTests;
}

std::u16string ProgramDir() {
  if (!gProgramDirForTests.empty()) return gProgramDirForTests;
  std::string exe = plat::hostExecutablePath();
  exe = exe.substr(0, exe.rfind('/'));
  for (char& c : exe)
    if (c == '/') c = '\\';
  return u"Z:" + plat::utf8ToUtf16(exe);
}

void SetProgramDirForTesting(std::u16string dir) {
  gProgramDirForTests = std::move(dir);
}

std::string ToAnsi(std::u16string_view text) {
  return plat::utf16ToUtf8(text);
}
std::u16string FromAnsi(std::string_view text) {
  return plat::utf8ToUtf16(text);
}

bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
  size_t t = 0, p = 0, star = std::u16string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = t;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

std::u16string LangText(std::u16string_view key) {
  return std::u16string(key);
}

void ShowErrorBox(std::u16string_view text, std::u16string_view caption) {
  std::fprintf(stderr, "[box] %s: %s\n", plat::utf16ToUtf8(caption).c_str(), plat::utf16ToUtf8(text).c_str());
}

void Post(std::u16string_view name, std::u16string_view argument, bool immediate) {
  Vorn::GetEventManager().Post(std::u16string(name), std::u16string(argument), immediate);
}

std::u16string ReadSetting(std::u16string_view, std::u16string_view, std::u16string_view def) {
  return std::u16string(def);
}

bool AddFromArchive(std::u16string_view path) {
  return Vorn::GetzPak().AddFromArchive(path);
}

bool IsSameFile(const std::string& name, const Vorn::PatchEntry& entry) {
  return Vorn::GetzPak().IsSameFile(name, entry);
}

void MarkDeleted(const std::string& name) {
  Vorn::GetzPak().MarkDeleted(name);
}

void SetPackageFetchHook(std::function<void(const std::string& name)> hook) {
  Vorn::GetzPak().SetFetchHook(std::move(hook));
}

bool TakeMessage(bool& quit, int& quitCode) {
  plat::Msg msg;
  quit = false;
  if (!plat::windows().peek(msg, true)) return false;
  if (msg.code == plat::kMsgQuit) {
    quit = true;
    quitCode = static_cast<int>(msg.wParam);
    return true;
  }
  plat::windows().translate(msg);
  plat::windows().dispatch(msg);
  return true;
}

void PostQuit(int code) {
  plat::windows().postQuit(code);
}

}  // namespace updateio
