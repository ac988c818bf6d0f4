// The end of the process, the module path and debug output.
//
// exitProcess is where "the program ends here" happens. Tests install an ExitTrap so the
// call throws ExitCalled instead, and the exit path can be observed in-process.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

struct ExitCalled : std::runtime_error {
  explicit ExitCalled(int c) : std::runtime_error("exitProcess(" + std::to_string(c) + ") called"), code(c) {}
  int code;
};

// Ends the process at once with the code (flushing C streams), or throws ExitCalled
// while an ExitTrap is installed.
[[noreturn]] void exitProcess(int code);

// While alive, exitProcess throws ExitCalled{code} instead of ending the process.
class ExitTrap {
 public:
  ExitTrap();
  ~ExitTrap();
  ExitTrap(const ExitTrap&) = delete;
  ExitTrap& operator=(const ExitTrap&) = delete;
};

// Full host path of the running program (/proc/self/exe).
std::string hostExecutablePath();

// Debug output: not part of any log; goes to stderr with a prefix, or to a sink a test set.
void debugOut(std::u16string_view text);
void setDebugSink(std::function<void(std::u16string_view)> sink);

}  // namespace plat
