// The game client's entry: the platform backend starts (CVN_PLATFORM, else the best one
// that runs here), termination signals become the window's close, then the application
// object runs with the command line and its result is the exit code.
#include <cstdio>
#include <string>

#include "client/cvn/game/shell/ClientApp.h"
#include "platform/backend/Backend.h"
#include "platform/shell/CloseSignals.h"
#include "platform/shell/CommandLine.h"

int main() {
  std::string error;
  if (!plat::startConfiguredBackend(error)) {
    std::fprintf(stderr, "cvn: %s\n", error.c_str());
    return 1;
  }
  plat::routeCloseSignals();
  auto* app = new ClientApp;
  GetApp(app);
  int32_t result = app->Run(plat::commandLine());
  delete app;
  plat::stopBackend();
  return result;
}
