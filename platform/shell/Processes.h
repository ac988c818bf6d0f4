// Other processes: the running programs by executable name (from /proc), a handle on one
// (a pidfd) to wait for its end or end it, and the request to close its windows. A
// process of another user cannot be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ProcessEntry {
  int pid = 0;
  std::u16string exeName;  // the executable's file name (no folder)
};

// Every process whose executable can be read, in process-id order; this process included.
std::vector<ProcessEntry> listProcesses();

class ProcessHandle {
 public:
  // Null when the process does not exist or cannot be opened.
  static std::unique_ptr<ProcessHandle> open(int pid);
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  int pid() const { return pid_; }
  // True when the process has ended, waiting at most `ms` milliseconds for it.
  bool wait(uint32_t ms) const;
  // Ends the process at once.
  bool terminate() const;
  // Asks the process to close its windows, as their close box would: its main window
  // takes a termination signal as its close (see CloseSignals.h).
  bool requestClose() const;

 private:
  ProcessHandle(int pid, int fd) : pid_(pid), fd_(fd) {}
  int pid_;
  int fd_;
};

}  // namespace plat
