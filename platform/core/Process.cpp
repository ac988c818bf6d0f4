// Process end, module path and debug output.
#include "platform/core/Process.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/Utf.h"

namespace plat {
namespace {
// Holds the process-wide state behind the exit trap and the debug sink. The trap is a count, not a
// flag, so nested traps work and exitProcess throws until the last one is gone.
std::atomic<int> trapDepth{0};
std::mutex sinkMutex;
std::function<void(std::u16string_view)>& sink() {
  static std::function<void(std::u16string_view)> s;
  return s;
}
}  // namespace

void exitProcess(int code) {
  if (trapDepth.load() > 0) throw ExitCalled(code);
  // _Exit runs no destructors or exit handlers and need not flush, so buffered output is written
  // here.
  std::fflush(nullptr);
  std::_Exit(code);
}

ExitTrap::ExitTrap() {
  ++trapDepth;
}
ExitTrap::~ExitTrap() {
  --trapDepth;
}

std::string hostExecutablePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero; the returned length marks the end.
  return std::string(buf, static_cast<size_t>(n));
}

void debugOut(std::u16string_view text) {
  // Held while the sink runs, so a sink must not call debugOut or setDebugSink itself.
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (sink()) {
    sink()(text);
    return;
  }
  std::fprintf(stderr, "[debug] %s", utf16ToUtf8(text).c_str());
}

void setDebugSink(std::function<void(std::u16string_view)> s) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  sink() = std::move(s);
}

}  // namespace plat
