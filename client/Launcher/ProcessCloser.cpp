// Closing running programs by name.
#include "client/Launcher/ProcessCloser.h"

#include "platform/text/Case.h"

// Matches file names against the process list, opens the first hit, asks it to close, and
// terminates it if the wait fails.
std::unique_ptr<plat::ProcessHandle> ProcessCloser::Find(std::u16string_view exeName) const {
  for (const plat::ProcessEntry& p : plat::listProcesses())
    if (plat::equalsNoCase(p.exeName, exeName)) return plat::ProcessHandle::open(p.pid);
  // Null also when the first match could not be opened.
  return nullptr;
}

void ProcessCloser::CloseByName(std::u16string_view exeName) const {
  std::unique_ptr<plat::ProcessHandle> process = Find(exeName);
  if (!process) return;
  process->requestClose();
  if (!process->wait(kCloseWaitMs)) process->terminate();
}
