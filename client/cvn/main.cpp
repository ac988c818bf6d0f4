// The game client's entry: termination signals become the window's close, then the
// application object runs with the command line and its result is the exit code.
#include "client/cvn/game/shell/ClientApp.h"
#include "platform/shell/CloseSignals.h"
#include "platform/shell/CommandLine.h"

int main() {
  plat::routeCloseSignals();
  auto* app = new ClientApp;
  GetApp(app);
  int32_t result = app->Run(plat::commandLine());
  delete app;
  return result;
}
