// Run-time libraries on dlopen.
#include "platform/shell/DynLib.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Process.h"
#include "platform/core/Utf.h"

#include "platform/fs/PathMap.h"

namespace plat {
namespace {

std::mutex& errorMutex() {
  static std::mutex m;
  return m;
}
std::string& errorText() {
  static std::string text;
  return text;
}
void setError(std::string text) {
  std::lock_guard lock(errorMutex());
  errorText() = std::move(text);
}

bool endsWithDll(std::u16string_view p) {
  if (p.size() < 4) return false;
  std::u16string_view tail = p.substr(p.size() - 4);
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return tail[0] == u'.' && lower(tail[1]) == u'd' && lower(tail[2]) == u'l' && lower(tail[3]) == u'l';
}

}  // namespace

DynLib::~DynLib() {
  if (handle_) ::dlclose(handle_);
}

std::string DynLib::hostFile(std::u16string_view winPath) {
  std::u16string p(winPath);
  if (endsWithDll(p)) p.replace(p.size() - 4, 4, u".so");
  auto host = PathMap::toHost(p);
  return host ? host->string() : std::string();
}

bool DynLib::exists(std::u16string_view winPath) {
  std::string host = hostFile(winPath);
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<DynLib> DynLib::load(std::u16string_view winPath) {
  std::string host = hostFile(winPath);
  if (host.empty()) {
    setError("invalid library path");
    return nullptr;
  }
  // A path with a slash is loaded from that file only, never searched for.
  if (host.find('/') == std::string::npos) host = "./" + host;
  void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    setError(why ? why : "dlopen failed");
    return nullptr;
  }
  return std::unique_ptr<DynLib>(new DynLib(handle));
}

std::unique_ptr<DynLib> DynLib::loadByName(std::u16string_view name) {
  if (name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos) {
    setError("not a bare library name");
    return nullptr;
  }
  std::u16string n(name);
  if (endsWithDll(n)) n.replace(n.size() - 4, 4, u".so");
  // In the program's folder and the current one the name is found without regard to
  // case, as on the system the programs were written for.
  std::vector<std::string> candidates;
  auto inFolder = [&](std::u16string folder) {
    if (folder.empty()) return;
    if (folder.back() != u'\\') folder += u'\\';
    if (auto host = PathMap::toHost(folder + n)) candidates.push_back(host->string());
  };
  const std::string exe = hostExecutablePath();
  if (!exe.empty()) inFolder(PathMap::fromHost(std::filesystem::path(exe).parent_path()));
  inFolder(currentFolder());
  const std::string file = utf16ToUtf8(n);
  for (const std::string& path : candidates) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
      return std::unique_ptr<DynLib>(new DynLib(handle));
    const char* why = ::dlerror();
    setError(why ? why : "dlopen failed");
    return nullptr;  // found but unusable: the search ends, as the system's loader's does
  }
  // The system's libraries: the loader's own search of a bare name.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    setError(why ? why : "dlopen failed");
    return nullptr;
  }
  return std::unique_ptr<DynLib>(new DynLib(handle));
}

void* DynLib::symbol(const char* name) const {
  return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::string DynLib::lastError() {
  std::lock_guard lock(errorMutex());
  return errorText();
}

}  // namespace plat
