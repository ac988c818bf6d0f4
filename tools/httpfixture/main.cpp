// cvn-fakehttp: serves a folder on a loopback address and prints each request.
//   cvn-fakehttp --root DIR [--bind 127.0.0.1] [--port 8080]
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/httpfixture/HttpFixture.h"

namespace {
// Serves a folder through an HttpFixture until SIGINT or SIGTERM arrives, printing requests as
// they show up in the server's log. main turns the arguments into options, starts the server and
// then polls the log every 200 ms. The signal handler only sets gStop, which the loop tests once a
// round, so the server is stopped from main and not from inside a handler.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
  gStop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  cvn::httpfixture::HttpFixture::Options o;
  o.port = 8080;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i past the value, so the loop does not read it as an option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--root") {
      o.root = next();
    } else if (a == "--bind") {
      o.bindAddress = next();
    } else if (a == "--port") {
      o.port = static_cast<uint16_t>(std::atoi(next().c_str()));
    } else {
      std::fprintf(stderr, "usage: cvn-fakehttp --root DIR [--bind 127.0.0.x] [--port N]\n");
      return 2;
    }
  }
  cvn::httpfixture::HttpFixture server(o);
  if (!server.start()) {
    std::fprintf(stderr, "cvn-fakehttp: %s\n", server.error().c_str());
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("serving %s on %s\n", o.root.empty() ? "(nothing)" : o.root.c_str(), server.baseUrl().c_str());
  // Lets a reader on a pipe see the address at once.
  std::fflush(stdout);
  // Number of log entries already printed; each round continues from there.
  size_t shown = 0;
  while (!gStop) {
    usleep(200 * 1000);
    auto log = server.requests();
    for (; shown < log.size(); ++shown) {
      const auto& r = log[shown];
      std::printf("%s %s -> %d (%llu bytes%s)\n", r.method.c_str(), r.target.c_str(), r.status,
                  static_cast<unsigned long long>(r.bodyBytes),
                  r.rangeStart >= 0 ? (", from " + std::to_string(r.rangeStart)).c_str() : "");
      std::fflush(stdout);
    }
  }
  server.stop();
  return 0;
}
