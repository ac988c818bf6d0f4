// pnxhost: registers component libraries and calls their classes by name (see PnxHost.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pnxhost/PnxHost.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  int status = pnxhost::Run(args, &out, &err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}
