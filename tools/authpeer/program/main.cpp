// authpeer: loopback authentication servers (UDP, and HTTP on request) for trying the
// login component by hand.
//   authpeer [--bind 127.0.0.1] [--port 8025] [--http-port 8171] [--account NAME:PASSWORD]...
//            [--second-factor]
// Every account gets recognisable record fields; --second-factor makes static logins ask
// for an e-key or security-card step (e-key password "123456", card password "A1B2").
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "tools/authpeer/AuthPeer.h"
#include "tools/authpeer/HttpAuthPeer.h"

namespace {
// Reads the options, starts the UDP peer and, if asked, an HTTP peer, and gives both the same
// accounts. The main thread then serves nothing itself: it wakes every 100 ms, prints the requests
// logged since the last look and checks the flag a signal sets. The flag is a volatile
// sig_atomic_t because a signal handler may portably write little else. Leaving the try block
// destroys both peers.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::string bind = "127.0.0.1";
  int port = 8025;
  int httpPort = -1;  // no HTTP peer
  bool secondFactor = false;
  std::vector<std::pair<std::string, std::string>> accounts;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value matches only when another argument follows, so a trailing
    // "--port" falls through to the usage text and exit code 2.
    std::string a = argv[i];
    if (a == "--bind" && i + 1 < argc) {
      bind = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--http-port" && i + 1 < argc) {
      httpPort = std::atoi(argv[++i]);
    } else if (a == "--account" && i + 1 < argc) {
      std::string v = argv[++i];
      size_t colon = v.find(':');
      // The first colon divides name from password: "ann:a:b" gives the name "ann" and the
      // password "a:b". Without a colon the whole text is the name and the password is empty.
      accounts.emplace_back(v.substr(0, colon), colon == std::string::npos ? "" : v.substr(colon + 1));
    } else if (a == "--second-factor") {
      secondFactor = true;
    } else {
      std::fprintf(
          stderr,
          "usage: authpeer [--bind 127.0.0.x] [--port N] [--http-port N] [--account NAME:PASSWORD]... "
          "[--second-factor]\n");
      return 2;
    }
  }
  auto addr = plat::parseIpv4(bind);
  // These limits must hold before the casts to uint16_t below, where 70000 would otherwise turn
  // into 4464. A negative HTTP port passes, as it means no HTTP peer.
  if (!addr || port < 0 || port > 65535 || httpPort > 65535) {
    std::fprintf(stderr, "authpeer: bad address or port\n");
    return 2;
  }
  try {
    authpeer::AuthPeer peer(*addr, static_cast<uint16_t>(port));
    std::unique_ptr<authpeer::HttpAuthPeer> http;
    if (httpPort >= 0) http = std::make_unique<authpeer::HttpAuthPeer>(bind, static_cast<uint16_t>(httpPort));
    if (accounts.empty()) accounts.emplace_back("player", "secret");
    for (const auto& [name, password] : accounts) {
      auto acc = authpeer::Account::Make(name, password);
      // The replies are changed before the account is handed over, so both peers are given the
      // same second-factor behaviour.
      if (secondFactor) {
        acc.staticReply = 0x4516;
        acc.staticNewReply = 0x5016;
      }
      peer.AddAccount(name, acc);
      if (http) http->AddAccount(name, acc);
      peer.AddUsbKey("SN-" + name, {"answer-" + name, name});
    }
    // The handlers are set after the peers are built; until then a signal ends the program in its
    // default way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("authpeer listening on %s:%u\n", peer.addressText().c_str(), peer.port());
    if (http) std::printf("authpeer answering HTTP on %s\n", http->url("/cas/").c_str());
    std::fflush(stdout);
    // These count the entries already printed from each log. Each round asks for the whole log
    // again and continues at the count, which relies on the logs growing at their end.
    size_t shown = 0, shownHttp = 0;
    // The flag is looked at between sleeps, so a signal takes effect after about 100 ms at most,
    // once the current round has printed.
    while (!g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      auto reqs = peer.requests();
      for (; shown < reqs.size(); ++shown) {
        const auto& r = reqs[shown];
        std::printf("request 0x%04X seq %u from %s:%u, %zu field(s)\n", r.header.msgCode, r.header.sequence,
                    plat::ipv4Text(r.from.addr).c_str(), r.from.port, r.fields.size());
      }
      if (http) {
        auto log = http->requests();
        for (; shownHttp < log.size(); ++shownHttp)
          std::printf("HTTP %s -> %d\n", log[shownHttp].target.c_str(), log[shownHttp].status);
      }
      // Flushing each round makes the lines appear promptly even when the output goes to a pipe or
      // file.
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "authpeer: %s\n", e.what());
    return 1;
  }
  return 0;
}
