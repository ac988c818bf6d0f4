// The launcher program's application object: what happens before and after its dialogs.
// It prepares the log and the language table and keeps the firewall exceptions of the
// launcher and of the installation folder in place; the command line "-install" or
// "-uninstall" only sets or removes them, "-option" opens the options dialog.
//
// Still to come: the publisher plug-in, the registry values, the main dialog with the
// server list and the update, and starting the game. Until then a normal run says so
// and ends with a failure status.
#pragma once

#include <string>

class CLauncherApp {
 public:
  // The whole run. Returns false in every case (the program then ends); ExitCode()
  // tells how it went.
  bool InitInstance();
  int ExitCode() const { return exitCode_; }

  // The launcher's own path and the installation folder (ending in a backslash).
  const std::u16string& OwnPath() const { return ownPath_; }
  const std::u16string& InstallFolder() const { return installFolder_; }

 private:
  void KeepFirewallExceptions(const std::u16string& commandLine);

  std::u16string ownPath_;
  std::u16string installFolder_;
  int exitCode_ = 0;
};
