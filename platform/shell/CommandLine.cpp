// Command line text and the file of a loaded module.
#include "platform/shell/CommandLine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"

namespace plat {
namespace {

std::mutex& lineMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::u16string>& overridden() {
  static std::optional<std::u16string> o;
  return o;
}

}  // namespace

std::u16string commandLine() {
  {
    // The lock covers only the override; reading the real command line below runs without it.
    std::lock_guard<std::mutex> lock(lineMutex());
    if (overridden()) return *overridden();
  }
  std::string raw;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both stop here, and whatever was read so far is used.
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // NUL-separated arguments; the first is the program.
  std::string joined;
  size_t pos = raw.find('\0');
  bool first = true;
  // Each round starts at the NUL before an argument. For "prog\0-a\0b\0" (10 bytes) pos is 4, then
  // 7, giving "-a b"; at 9 nothing follows the last NUL and the loop ends.
  while (pos != std::string::npos && pos + 1 < raw.size()) {
    size_t end = raw.find('\0', pos + 1);
    if (end == std::string::npos) end = raw.size();
    if (!first) joined.push_back(' ');
    joined.append(raw, pos + 1, end - pos - 1);
    first = false;
    pos = end;
  }
  return utf8ToUtf16(joined);
}

void overrideCommandLine(std::optional<std::u16string> text) {
  std::lock_guard<std::mutex> lock(lineMutex());
  overridden() = std::move(text);
}

std::u16string moduleFileNameOf(const void* address) {
  // dladdr reports failure with 0, unlike most calls here.
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr || !*info.dli_fname)
    return {};
  // Resolves links and relative names to an absolute path, which the mapping below receives;
  // realpath allocates the result, so it is freed here.
  char* real = ::realpath(info.dli_fname, nullptr);
  if (real == nullptr) return {};
  std::u16string out = PathMap::fromHost(real);
  std::free(real);
  return out;
}

}  // namespace plat
