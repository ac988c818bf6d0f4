// Processes through /proc and pidfds.
#include "platform/shell/Processes.h"

#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/core/Utf.h"

namespace plat {

namespace {

// The file name of the executable a /proc entry runs; a replaced or deleted file keeps
// its name without the " (deleted)" mark.
bool exeName(int pid, std::string& name) {
  char link[4096];
  const std::string path = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminating NUL, so the string is built from the returned length. It fails
  // for kernel threads and for processes this user may not inspect, and those drop out of the
  // list.
  const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  std::string target(link, size_t(n));
  constexpr std::string_view kDeleted = " (deleted)";
  // "/opt/app (deleted)" has 18 characters; cutting the 10 of the mark leaves "/opt/app".
  if (target.size() > kDeleted.size() &&
      target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    target.resize(target.size() - kDeleted.size());
  const size_t slash = target.rfind('/');
  name = slash == std::string::npos ? target : target.substr(slash + 1);
  return !name.empty();
}

// Returns a new descriptor, or -1 with the reason in errno.
int pidfdOpen(int pid) {
  return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int fd, int sig) {
  return int(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

}  // namespace

std::vector<ProcessEntry> listProcesses() {
  std::vector<ProcessEntry> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Keeps only entries that are a number to the last character: "self" parses as 0, and "12x"
    // leaves a rest at end.
    if (!end || *end || pid <= 0) continue;
    std::string name;
    // A process may end between the directory read and this call; it is then skipped.
    if (exeName(int(pid), name)) out.push_back({int(pid), utf8ToUtf16(name)});
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return out;
}

std::unique_ptr<ProcessHandle> ProcessHandle::open(int pid) {
  if (pid <= 0) return nullptr;
  // The descriptor stays bound to this very process, even if its id is reused later. Signal 0,
  // sent next, delivers nothing and only runs the kernel's existence and permission checks.
  const int fd = pidfdOpen(pid);
  if (fd < 0) return nullptr;
  // A process of another user could be watched but not ended: it is not ours to open.
  if (pidfdSendSignal(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // From here the handle owns fd and its destructor closes it.
  return std::unique_ptr<ProcessHandle>(new ProcessHandle(pid, fd));
}

ProcessHandle::~ProcessHandle() {
  ::close(fd_);
}

bool ProcessHandle::wait(uint32_t ms) const {
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    // A pidfd turns readable when its process ends. Values above 0x7FFFFFFF, such as 0xFFFFFFFF,
    // do not fit poll's int and become -1, which waits without limit; 0 only tests.
    const int rc = ::poll(&p, 1, ms > 0x7FFFFFFF ? -1 : int(ms));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool ProcessHandle::terminate() const {
  return pidfdSendSignal(fd_, SIGKILL) == 0;
}

// Unlike SIGKILL, SIGTERM can be caught, so the process decides how and whether it ends. True
// means only that the signal was sent.
bool ProcessHandle::requestClose() const {
  return pidfdSendSignal(fd_, SIGTERM) == 0;
}

}  // namespace plat
