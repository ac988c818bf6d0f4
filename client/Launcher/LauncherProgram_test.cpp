// Whole-program runs of "Launcher.exe" in a program folder of its own: the firewall
// switches change the test profile file and end without a window.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/Launcher/testing/LauncherTestKit.h"
#include "platform/fw/Firewall.h"

extern char** environ;

namespace {

class LauncherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(LAUNCHER_PROGRAM_FILE, kit.dir.hostPath("Launcher.exe"));
    firewall_ = kit.dir.hostPath("firewall.txt").string();
  }
  // Runs the program with the arguments and the extra environment; its exit status, or
  // -1 when it did not end within the limit.
  int Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), kit.dir.hostPath("Launcher.exe").string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  std::vector<plat::fw::FirewallState::Entry> Entries() {
    auto state = plat::fw::parseFirewallFile(kit.dir.read("firewall.txt"));
    return state ? state->entries : std::vector<plat::fw::FirewallState::Entry>{};
  }

  LauncherTestKit kit;
  std::string firewall_;
};

TEST_F(LauncherProgram, InstallAndUninstallSetAndRemoveBothFirewallEntries) {
  const std::string env = "CVN_FIREWALL_FILE=" + firewall_;
  ASSERT_EQ(Run({"-install"}, {env}), 0);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"Corvane Update");
  EXPECT_EQ(entries[0].path, kit.dir.win() + u"\\Launcher.exe");
  EXPECT_EQ(entries[1].name, u"Corvane");
  EXPECT_EQ(entries[1].path, kit.dir.win() + u"\\");
  ASSERT_EQ(Run({"-uninstall"}, {env}), 0);
  EXPECT_TRUE(Entries().empty());
  // Without the test profile there is no firewall: nothing to change, no file made.
  std::filesystem::remove(firewall_);
  ASSERT_EQ(Run({"-install"}), 0);
  EXPECT_FALSE(kit.dir.exists("firewall.txt"));
}

}  // namespace
