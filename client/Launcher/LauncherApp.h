// The launcher program's application object: what happens before and after the main
// dialog. It prepares the log and the language table, loads the publisher's optional
// plug-in, keeps the firewall exceptions of the launcher and of the installation folder
// in place, records the installation in the registry, runs the main dialog and, when it
// ends with OK, starts the game client on the chosen server. The command line
// "-install" or "-uninstall" only sets or removes the firewall exceptions.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/shell/DynLib.h"
#include "platform/window/WindowSystem.h"

// Whether a server list's program entry names a file inside the installation folder: a
// relative path without a ".." part (no drive, no leading slash or backslash).
bool IsProgramInsideInstallation(std::u16string_view entry);

class CLauncherApp {
 public:
  // The plug-in's exports (the publisher's library "Launcher\PNLoad.dll").
  using LoadPNPluginFn = int32_t (*)(const char* line, int32_t length);
  using UnLoadPNPluginFn = void (*)();

  // The registry key the installation is recorded under (HKEY_LOCAL_MACHINE).
  static constexpr std::u16string_view kRegistryKey = u"SOFTWARE\\PNNT\\kto";

  // The whole run. Returns false in every case (the program then ends); ExitCode()
  // tells how it went.
  bool InitInstance();
  int ExitCode() const { return exitCode_; }

  // Hands the main dialog's window to the plug-in, when one is loaded.
  void NotifyPlugin(plat::WinId dialog) const;

  // The number (1 to 98, decimal) of the server chosen in the main dialog.
  void SetSelectedServer(std::u16string number) { selectedServer_ = std::move(number); }
  const std::u16string& SelectedServer() const { return selectedServer_; }

  // The launcher's own path and the installation folder (ending in a backslash).
  const std::u16string& OwnPath() const { return ownPath_; }
  const std::u16string& InstallFolder() const { return installFolder_; }

 private:
  void LoadPlugin();
  void KeepFirewallExceptions(const std::u16string& commandLine);
  void WriteRegistry() const;
  void StartGame() const;

  std::u16string ownPath_;
  std::u16string installFolder_;
  std::u16string selectedServer_;
  std::unique_ptr<plat::DynLib> plugin_;
  LoadPNPluginFn loadPlugin_ = nullptr;
  UnLoadPNPluginFn unloadPlugin_ = nullptr;
  int exitCode_ = 0;
};
