// The launcher's start-up, game start and end.
#include "client/Launcher/LauncherApp.h"

#include <cstdio>

#include "client/Launcher/FirewallProfile.h"
#include "client/Launcher/LauncherDlg.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Registry.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Shell.h"

using namespace Vorn;

namespace {

constexpr size_t kMaxPath = 260;
constexpr int kServerCount = 98;
constexpr int kIniValueSize = 257;  // values of at most 256 characters
constexpr int kSwShowDefault = 10;
// The background colour handed to the plug-in (red 0x4F, green 0x4F, blue 0x5A).
constexpr int kPluginBackground = 5918543;

}  // namespace

bool CLauncherApp::InitInstance() {
  GetHtmlLog();
  GetInput();
  LoadLanguageFromSettings();

  // The program's own file in the program folder, and that folder with a backslash.
  installFolder_ = GetProgramDir() + u"\\";
  ownPath_ = (installFolder_ + GetFileName(plat::moduleFileName(), true, false)).substr(0, kMaxPath);

  LoadPlugin();

  const std::u16string commandLine = plat::commandLine();
  KeepFirewallExceptions(commandLine);
  if (commandLine == u"-install" || commandLine == u"-uninstall") return false;

  CLauncherDlg dialog(*this);
  WriteRegistry();
  const intptr_t result = dialog.DoModal();
  if (result == -1) exitCode_ = 1;
  // No download may outlive the program's services.
  GetDownloadQueue().Stop();
  if (result == plat::ui::kIdOk) StartGame();
  if (unloadPlugin_) unloadPlugin_();
  return false;
}

// The publisher's plug-in is optional: without it, or without both of its exports,
// nothing is called.
void CLauncherApp::LoadPlugin() {
  const std::u16string path = installFolder_ + u"Launcher\\PNLoad.dll";
  if (!plat::DynLib::exists(path)) return;
  plugin_ = plat::DynLib::load(path);
  if (!plugin_) return;
  auto load = plugin_->function<LoadPNPluginFn>("LoadPNPlugin");
  auto unload = plugin_->function<UnLoadPNPluginFn>("UnLoadPNPlugin");
  if (!load || !unload) {
    plugin_.reset();
    return;
  }
  loadPlugin_ = load;
  unloadPlugin_ = unload;
}

void CLauncherApp::NotifyPlugin(plat::WinId dialog) const {
  if (!loadPlugin_) return;
  char line[1024];
  const int n =
      std::snprintf(line, sizeof line, "<MainDlgHandle=\"%d\" GameID=\"577\" BG=\"%d\" Local=\"1\"/>",
                    int(dialog), kPluginBackground);
  loadPlugin_(line, n);
}

// The exceptions of the installation folder ("Corvane") and of the launcher ("Corvane
// Update"). The switches set or remove both; a normal start adds what is missing. The
// results are not looked at: the firewall may well be absent.
void CLauncherApp::KeepFirewallExceptions(const std::u16string& commandLine) {
  if (commandLine == u"-install") {
    AddFirewallException(ownPath_, kFirewallNameLauncher);
    AddFirewallException(installFolder_, kFirewallNameGame);
    return;
  }
  if (commandLine == u"-uninstall") {
    RemoveFirewallException(ownPath_);
    RemoveFirewallException(installFolder_);
    return;
  }
  if (!HasFirewallException(installFolder_)) AddFirewallException(installFolder_, kFirewallNameGame);
  if (!HasFirewallException(ownPath_)) AddFirewallException(ownPath_, kFirewallNameLauncher);
}

// Where the installation lies, for the game and its tools. Failures are ignored.
void CLauncherApp::WriteRegistry() const {
  using plat::Hive;
  using plat::Registry;
  using plat::RegType;
  Registry::createKey(Hive::LocalMachine, kRegistryKey);
  Registry::writeString(Hive::LocalMachine, kRegistryKey, u"Loader", ownPath_, RegType::ExpandSz);
  Registry::writeString(Hive::LocalMachine, kRegistryKey, u"MainProg", installFolder_ + u"cvn.exe",
                        RegType::ExpandSz);
  Registry::writeString(Hive::LocalMachine, kRegistryKey, u"Path", installFolder_, RegType::ExpandSz);
  Registry::writeString(Hive::LocalMachine, kRegistryKey, u"Version", u"2.3", RegType::ExpandSz);
}

bool IsProgramInsideInstallation(std::u16string_view entry) {
  if (entry.empty() || entry[0] == u'\\' || entry[0] == u'/' || entry.find(u':') != std::u16string_view::npos)
    return false;
  size_t start = 0;
  while (start <= entry.size()) {
    const size_t end = entry.find_first_of(u"\\/", start);
    const std::u16string_view part =
        entry.substr(start, end == std::u16string_view::npos ? entry.npos : end - start);
    if (part == u"..") return false;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Starts the chosen server's program with "sls" and the server's number. A number
// without its [client] entry (the file changed after the list was shown) starts nothing.
void CLauncherApp::StartGame() const {
  const std::u16string file = installFolder_ + u"servers2.set";
  std::vector<std::u16string> clients;
  for (int i = 1; i <= kServerCount; ++i) {
    std::u16string entry =
        ReadIniString(u"client", plat::asciiToUtf16(std::to_string(i)), u"", kIniValueSize, file);
    if (entry.empty()) break;
    clients.push_back(std::move(entry));
  }
  int number = 0;
  for (char16_t c : selectedServer_) {
    if (c < u'0' || c > u'9' || number > kServerCount) break;
    number = number * 10 + (c - u'0');
  }
  if (number < 1 || size_t(number) > clients.size()) {
    GetHtmlLog().ErrorText(u"Server " + selectedServer_ +
                           u" has no program in servers2.set: the game is not started.");
    return;
  }
  // The list comes from the update site: its program must lie inside the installation.
  if (!IsProgramInsideInstallation(clients[size_t(number) - 1])) {
    GetHtmlLog().ErrorText(u"Server " + selectedServer_ + u" names a program outside the installation (" +
                           clients[size_t(number) - 1] + u"): the game is not started.");
    return;
  }
  plat::shellOpen(u"open", installFolder_ + clients[size_t(number) - 1], u"sls" + selectedServer_,
                  kSwShowDefault);
}
