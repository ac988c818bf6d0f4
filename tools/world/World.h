// The world of a whole-program test: a fresh program folder made by the data tool with
// the built client and overlay in it, the HTTP fixture serving the update site, the test
// game server on a loopback address of its own, and the client run with a script.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/httpfixture/HttpFixture.h"
#include "tools/testserver/TestServer.h"

namespace cvnworld {

class World {
 public:
  struct Options {
    // The update site offers the files of data/variants/<variant>/ as updates (none:
    // everything is current).
    std::string variant;
    // The game server's options (its address and port are the world's).
    cvn::testserver::TestServer::Options server;
  };
  // Builds the program folder and the update site; the game server plays `scenario`.
  World(const std::string& scenario, const Options& options);
  explicit World(const std::string& scenario) : World(scenario, Options{}) {}
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Runs "cvn <arguments>" with the script and waits for its end; the exit status, or
  // -1 when it did not end in time (it is then killed).
  int Run(const std::vector<std::string>& arguments, const std::string& script,
          std::chrono::seconds limit = std::chrono::seconds(180));
  // The same in steps: start the client, watch it, wait for its end.
  bool Start(const std::vector<std::string>& arguments, const std::string& script);
  pid_t Pid() const { return pid_; }
  // Waits until the file exists in the program folder; false after the limit or when the
  // client has ended.
  bool WaitForFile(const std::string& relative, std::chrono::milliseconds limit);
  int Wait(std::chrono::seconds limit);

  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::string Path(const std::string& relative) const { return (folder_ / relative).string(); }
  // Standard error of the last run (a failed script step says there which one failed).
  const std::string& ErrorOutput() const { return errorOutput_; }

  cvn::testserver::TestServer& server() { return *server_; }
  cvn::httpfixture::HttpFixture& http() { return *http_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path folder_;
  std::unique_ptr<cvn::httpfixture::HttpFixture> http_;
  std::unique_ptr<cvn::testserver::TestServer> server_;
  std::string errorOutput_;
  std::string error_;
  pid_t pid_ = -1;
};

// A loopback address of this process alone (the game server's port is fixed).
std::string UniqueLoopback();

}  // namespace cvnworld
