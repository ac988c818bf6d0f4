// The whole-program test world.
#include "tools/world/World.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "include/common/ProtocolConstants.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "tools/mkdata/Installation.h"
#include "tools/mkdata/MkData.h"

// Prepares a temporary directory and two local servers for a client run, starts the client as a
// child process and collects its exit status and error output. The constructor builds the files,
// starts the servers and last writes their addresses into the client's settings; when a step
// fails, the later ones are skipped. Start spawns the client, WaitForFile watches it without
// taking its status, and Wait reaps it. These methods share pid_, which is positive only while a
// child has still to be reaped.
extern char** environ;

namespace cvnworld {

std::string UniqueLoopback() {
  static int next = 0;
  ++next;
  return "127.78." + std::to_string(::getpid() % 250 + 1) + "." + std::to_string(next % 250 + 1);
}

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file; Exists tells the
// two apart.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

World::World(const std::string& scenario, const Options& options) {
  namespace fs = std::filesystem;
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable string.
  std::string templ = (fs::temp_directory_path() / "cvne2e.XXXXXX").string();
  root_ = ::mkdtemp(templ.data());
  folder_ = root_ / "prog";

  // The chain stops at the first step that fails. Both servers are then still null, so ok() must
  // be checked before server() or http() is used.
  if (!mkdata::BuildInstallation(CVN_DATA_DIR, folder_.string(), mkdata::GeneratedInstallationFiles(), error_,
                                 PNWEBCTRL_FILE) ||
      !mkdata::CopyPrograms({CVN_PROGRAM_FILE, SIDELAMP_FILE}, folder_.string(), error_) ||
      !mkdata::BuildUpdateSite(CVN_DATA_DIR, options.variant, (root_ / "www").string(), error_))
    return;

  cvn::httpfixture::HttpFixture::Options site;
  site.root = (root_ / "www").string();
  http_ = std::make_unique<cvn::httpfixture::HttpFixture>(site);
  if (!http_->start()) {
    error_ = "HTTP fixture: " + http_->error();
    return;
  }

  cvn::testserver::TestServer::Options game = options.server;
  game.port = cvn::kGameServerPort;
  // Other test programs run at the same time and may hold an address: the next one is
  // tried.
  for (int attempt = 0;; ++attempt) {
    // The server takes its address from the options at construction, so each attempt needs a new
    // object and the scenario set again.
    game.bindAddress = UniqueLoopback();
    server_ = std::make_unique<cvn::testserver::TestServer>(game);
    if (!server_->SetScenario(scenario)) {
      error_ = "test server: " + server_->error();
      return;
    }
    if (server_->Start()) break;
    // Attempts count from 0, so the 21st failure is the one that gives up.
    if (attempt == 20) {
      error_ = "test server: " + server_->error();
      return;
    }
  }

  const std::u16string win = plat::PathMap::fromHost(folder_);
  // Widens byte by byte, which is right only for ASCII text such as a dotted address.
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  plat::Profile::write(win + u"\\setting.ini", u"Options", u"UpdateHost", wide(http_->baseUrl()));
  plat::Profile::write(win + u"\\servers2.set", u"servers", u"1", wide(game.bindAddress));
}

World::~World() {
  // The client goes first, so that it no longer uses the servers or the folder when they are taken
  // away.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (server_) server_->Stop();
  if (http_) http_->stop();
  // With an error code, a failed removal does not throw out of the destructor. Setting
  // CVN_E2E_KEEP to anything, even an empty value, keeps the folder.
  std::error_code ec;
  if (!::getenv("CVN_E2E_KEEP")) std::filesystem::remove_all(root_, ec);
}

int World::Run(const std::vector<std::string>& arguments, const std::string& script,
               std::chrono::seconds limit) {
  // A client that could not be started also gives -1; ErrorOutput then still holds the text of the
  // run before.
  if (!Start(arguments, script)) return -1;
  return Wait(limit);
}

bool World::Start(const std::vector<std::string>& arguments, const std::string& script) {
  const std::filesystem::path scriptFile = root_ / "script.txt";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the client starts.
  std::ofstream(scriptFile, std::ios::binary) << script;
  const std::filesystem::path errFile = root_ / "stderr.txt";

  std::vector<std::string> argv = {(folder_ / "cvn").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> rawArgs;
  // The pointers lead into the strings of argv, which must not change from here until the spawn;
  // the same holds for envText below.
  for (auto& a : argv) rawArgs.push_back(a.data());
  rawArgs.push_back(nullptr);
  std::vector<std::string> envText = {"CVN_SCRIPT=" + scriptFile.string(), "CVN_PLATFORM=headless"};
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Inherited values of these two variables are dropped, so the client sees only the ones set
    // above.
    if (v.rfind("CVN_SCRIPT=", 0) != 0 && v.rfind("CVN_PLATFORM=", 0) != 0) envText.push_back(v);
  }
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int spawned = ::posix_spawn(&pid_, rawArgs[0], &actions, nullptr, rawArgs.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // After a failed spawn the content of pid_ is unspecified; -1 keeps Wait and the destructor from
  // signalling a process that is not ours.
  if (spawned != 0) pid_ = -1;
  return spawned == 0;
}

bool World::WaitForFile(const std::string& relative, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Checked before the client's state, so a file that is already there counts even if the client
    // has ended.
    if (std::filesystem::exists(folder_ / relative)) return true;
    if (pid_ <= 0) return false;
    // Zeroed because waitid also returns 0 when nothing has ended yet; only si_pid tells the two
    // cases apart.
    siginfo_t info{};
    // Looks without reaping, so that Wait still gets the status.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

int World::Wait(std::chrono::seconds limit) {
  int result = -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // A normal exit gives its own status, and a death by signal gives 128 plus the signal
      // number, as in a shell: SIGKILL, 9, becomes 137.
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Still running at the limit: the client is killed and reaped, and the result stays -1.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Read only after the client is gone, so its last messages are included.
  errorOutput_ = ReadFile(root_ / "stderr.txt");
  return result;
}

std::string World::Read(const std::string& relative) const {
  return ReadFile(folder_ / relative);
}

bool World::Exists(const std::string& relative) const {
  return std::filesystem::exists(folder_ / relative);
}

}  // namespace cvnworld
