// Finds a running program by its executable's file name and closes it: its windows are
// asked to close, and a program that has not ended after five seconds is ended.
#pragma once

#include <memory>
#include <string_view>

#include "platform/shell/Processes.h"

class ProcessCloser {
 public:
  static constexpr uint32_t kCloseWaitMs = 5000;

  // The first running process whose executable has that file name (case ignored),
  // opened; null when there is none or it cannot be opened.
  std::unique_ptr<plat::ProcessHandle> Find(std::u16string_view exeName) const;
  // Closes the first process of that name, if any.
  void CloseByName(std::u16string_view exeName) const;
};
