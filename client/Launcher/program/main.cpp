// The launcher's entry: termination signals become the window's close, then the
// application object runs once.
#include "client/Launcher/LauncherApp.h"
#include "platform/shell/CloseSignals.h"

int main() {
  plat::routeCloseSignals();
  CLauncherApp app;
  app.InitInstance();
  return app.ExitCode();
}
