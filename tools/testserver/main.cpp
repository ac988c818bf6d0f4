// cvn-fakeserver: runs the game server fixture on a loopback address until interrupted and
// prints (or writes) the transcript as JSON lines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "include/common/ProtocolConstants.h"
#include "tools/testserver/TestServer.h"

namespace {
// Turns command-line options into a TestServer configuration, starts that server and passes its
// transcript lines to a file or to standard output. main fills the options, builds the server from
// them, picks the scenario and sets both sinks, and only then starts it. The signal handler shares
// nothing with main but gStop, which ends the waiting loop. The exit status is 2 for bad usage, 1
// for a failed start and 0 after a stop by signal.
volatile std::sig_atomic_t gStop = 0;
// Sets a flag and nothing more, since little else is allowed inside a signal handler; the stopping
// itself is done in main.
void OnSignal(int) {
  gStop = 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: cvn-fakeserver [--bind 127.0.0.x] [--port N] [--scenario NAME] [--pack none|0|19]\n"
               "                      [--player-id N] [--clock-skew SECONDS] [--end-delay MS]\n"
               "                      [--transcript FILE]\n"
               "scenarios:");
  // The names come from the server itself, so a new scenario shows up here without a change to the
  // text.
  for (const std::string& name : cvn::testserver::TestServer::ScenarioNames())
    std::fprintf(stderr, " %s", name.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  cvn::testserver::TestServer::Options options;
  options.port = cvn::kGameServerPort;
  std::string scenario = "session", transcriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Each option takes a value, so a last argument standing alone is refused, even one with a
    // known name.
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    if (a == "--bind")
      options.bindAddress = v;
    else if (a == "--port")
      options.port = static_cast<uint16_t>(std::atoi(v.c_str()));
    else if (a == "--scenario")
      scenario = v;
    else if (a == "--transcript")
      transcriptPath = v;
    else if (a == "--player-id")
      options.playerId = std::atoi(v.c_str());
    else if (a == "--clock-skew")
      options.clockSkewSeconds = std::atoll(v.c_str());
    else if (a == "--end-delay")
      options.endDelayMs = std::atoi(v.c_str());
    else if (a == "--pack") {
      if (v == "none")
        options.pack = cvn::testserver::Pack::None;
      else if (v == "0")
        options.pack = cvn::testserver::Pack::Command0;
      else if (v == "19")
        options.pack = cvn::testserver::Pack::Command19;
      else
        return Usage();
    } else
      return Usage();
  }
  cvn::testserver::TestServer server(options);
  if (!server.SetScenario(scenario)) return Usage();
  std::ofstream file;
  // Appends, so the transcripts of several runs collect in one file. If it cannot be opened,
  // is_open stays false and the lines go to standard output.
  if (!transcriptPath.empty()) file.open(transcriptPath, std::ios::app);
  server.SetTranscriptSink([&](const std::string& line) {
    if (file.is_open())
      file << line << std::endl;
    else
      std::cout << line << std::endl;
  });
  // The chat scenario's log of the client's chat commands, for the person watching.
  server.SetChatLogSink(
      [](const std::string& line) { std::fprintf(stderr, "cvn-fakeserver: chat %s\n", line.c_str()); });
  if (!server.Start()) {
    std::fprintf(stderr, "cvn-fakeserver: %s\n", server.error().c_str());
    return 1;
  }
  // Status goes to standard error, which keeps standard output free for transcript lines.
  std::fprintf(stderr, "cvn-fakeserver: %s:%u, scenario %s\n", server.address().c_str(), server.port(),
               scenario.c_str());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!gStop) pause();
  // The sink refers to file, which is destroyed before server because it is declared later; the
  // server is therefore stopped while both still exist.
  server.Stop();
  return 0;
}
