// The launcher's entry: the platform backend starts (CVN_PLATFORM, else the best one that
// runs here, so a display shows the dialog), termination signals become the window's
// close, a whole-program script (CVN_SCRIPT) is attached, then the application object runs
// once.
#include <cstdio>
#include <string>

#include "client/Launcher/LauncherApp.h"
#include "client/Launcher/LauncherScript.h"
#include "platform/backend/Backend.h"
#include "platform/shell/CloseSignals.h"

int main() {
  std::string error;
  if (!plat::startConfiguredBackend(error)) {
    std::fprintf(stderr, "Launcher: %s\n", error.c_str());
    return 1;
  }
  plat::routeCloseSignals();
  AttachLauncherScript();
  int result = 0;
  {
    CLauncherApp app;
    app.InitInstance();
    result = app.ExitCode();
  }
  plat::stopBackend();
  return result;
}
