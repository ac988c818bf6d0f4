// The launcher's entry: termination signals become the window's close, a whole-program
// script (CVN_SCRIPT) is attached, then the application object runs once.
#include "client/Launcher/LauncherApp.h"
#include "client/Launcher/LauncherScript.h"
#include "platform/shell/CloseSignals.h"

int main() {
  plat::routeCloseSignals();
  AttachLauncherScript();
  CLauncherApp app;
  app.InitInstance();
  return app.ExitCode();
}
