// Termination signals as close requests.
#include "platform/shell/CloseSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace plat {
namespace {

std::atomic<WinId>& target() {
  // A function-local static is built on first use, so a window can be named before or after the
  // signal thread starts.
  static std::atomic<WinId> t{0};
  return t;
}

}  // namespace

void setCloseSignalTarget(WinId window) {
  target().store(window);
}

bool routeCloseSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // The mask must be set before the thread starts: the thread inherits it, and sigwait needs both
  // signals blocked, or their default action would end the process.
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  std::thread([set] {
    bool asked = false;
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (asked) _exit(1);
      asked = true;
      // Read when the signal arrives, so the latest window named counts.
      WinId window = target().load();
      if (window)
        windows().post(window, kMsgClose, 0, 0);
      else
        windows().postQuit(0);
    }
  }).detach();
  return true;
}

}  // namespace plat
