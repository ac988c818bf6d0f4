// The launcher's start-up.
#include "client/Launcher/LauncherApp.h"

#include "client/Launcher/FirewallProfile.h"
#include "client/Launcher/Options.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/CommandLine.h"

using namespace Vorn;

bool CLauncherApp::InitInstance() {
  GetHtmlLog();
  GetInput();
  LoadLanguageFromSettings();

  // The program's own file in the program folder, and that folder with a backslash.
  installFolder_ = GetProgramDir() + u"\\";
  ownPath_ = installFolder_ + GetFileName(plat::moduleFileName(), true, false);

  const std::u16string commandLine = plat::commandLine();
  KeepFirewallExceptions(commandLine);
  if (commandLine == u"-install" || commandLine == u"-uninstall") return false;

  if (commandLine == u"-option") {
    COptions options;
    exitCode_ = options.DoModal() == -1 ? 1 : 0;
    return false;
  }
  ShowErrorBox(
      u"The server list and the update of the installation are not part of this launcher yet; "
      u"start it with -option for the options.",
      u"Launcher");
  exitCode_ = 1;
  return false;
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
