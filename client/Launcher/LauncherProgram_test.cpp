// Whole-program runs of "Launcher.exe" in a program folder of its own: the firewall
// switches change the test profile file and end without a window; scripted runs against
// the HTTP fixture choose a server, update the installation and start the recording game
// client, or receive a new launcher and hand over to the replacer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/Launcher/testing/LauncherTestKit.h"
#include "client/Launcher/testing/UpdateSite.h"
#include "platform/core/Utf.h"
#include "platform/fs/Registry.h"
#include "platform/fw/Firewall.h"

extern char** environ;

namespace {

class LauncherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(LAUNCHER_PROGRAM_FILE, kit.dir.hostPath("Launcher.exe"));
    firewall_ = kit.dir.hostPath("firewall.txt").string();
  }
  std::string Host(const std::string& relative) { return kit.dir.hostPath(relative).string(); }
  // An installation for scripted runs: the replacer, the recording game client as
  // "cvn.exe", the plug-in stand-in, the update server's address and a script.
  std::vector<std::string> Install(const UpdateSite& site, const std::string& script) {
    std::filesystem::copy_file(STAGEHAND_PROGRAM_FILE, kit.dir.hostPath("stagehand.dll"));
    std::filesystem::copy_file(FAKE_CLIENT_FILE, kit.dir.hostPath("cvn.exe"));
    std::filesystem::create_directories(kit.dir.hostPath("Launcher"));
    std::filesystem::copy_file(PNLOAD_FILE, kit.dir.hostPath("Launcher/PNLoad.so"));
    kit.dir.write("setting.ini", "[Options]\r\nLanguage=ENG\r\nUpdateHost=" + site.Base() +
                                     "\r\n[Web]\r\nHost=" + site.Base() + "\r\n");
    kit.dir.write("script.txt", script);
    std::filesystem::create_directories(kit.dir.hostPath("registry"));
    return {"CVN_SCRIPT=" + Host("script.txt"), "CVN_RUN_PROGRAMS=1", "CVN_REGISTRY_DIR=" + Host("registry")};
  }
  // Waits for a file to appear (something another process writes).
  bool Appears(const std::string& relative) {
    for (int i = 0; i < 3000 && !kit.dir.exists(relative); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return kit.dir.exists(relative);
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
    // What the program writes to its standard error (the boxes it shows) is kept.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = kit.dir.hostPath("stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -2;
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

TEST_F(LauncherProgram, AScriptedRunUpdatesTheInstallationAndStartsTheGameOnTheChosenServer) {
  UpdateSite site;
  std::vector<UpdateSite::Server> servers;
  for (int n : {1, 2, 3, 4, 5, 6, 7})
    servers.push_back({n, "Server " + std::to_string(n), n == 6 ? "" : "cvn.exe",
                       site.Base() + "/s" + std::to_string(n) + "/"});
  site.PublishServerList(servers);
  site.PublishFiles("/s3/", {{"\\data\\readme.txt", "new readme"}, {"\\same.txt", "same"}});
  site.http.setRoute("/update2/", "<html><body>News</body></html>");
  kit.dir.write("data/readme.txt", "old readme");
  kit.dir.write("same.txt", "same");
  const std::string out = Host("out");
  auto env = Install(site,
                     "waitrows 1092 5\n"
                     "dump " +
                         out +
                         "-list.txt\n"
                         "shot " +
                         out +
                         "-shot.png\n"
                         "choose 1092 2\n"
                         "read 1092 " +
                         out +
                         "-status.txt\n"
                         "waitenabled 1\n"
                         "read 1018 " +
                         out +
                         "-status.txt\n"
                         "press 1\n");
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");

  ASSERT_TRUE(Appears("fakeclient.log"));
  EXPECT_EQ(kit.dir.read("fakeclient.log"), "sls3\n");
  EXPECT_EQ(kit.dir.read("data/readme.txt"), "new readme");
  EXPECT_FALSE(kit.dir.exists("clientup.lst"));
  const std::string list = kit.dir.read("out-list.txt");
  EXPECT_NE(list.find("1092 ListBox visible enabled sel=-1"), std::string::npos) << list;
  // The dialog's picture as PNG.
  EXPECT_EQ(kit.dir.read("out-shot.png").substr(0, 4), "\x89PNG");
  EXPECT_NE(list.find(site.Base() + "/update2/"), std::string::npos) << list;
  EXPECT_EQ(kit.dir.read("out-status.txt"),
            "1092 \"Server 3\"\n1018 \"Some files are out of date. Press Start to fetch them.\"\n");
  ASSERT_EQ(site.http.requestsFor("/servers2.set").size(), 1u);
  ASSERT_EQ(site.http.requestsFor("/s3/clientup.lst").size(), 1u);
  ASSERT_EQ(site.http.requestsFor("/s3/data/readme.txt").size(), 1u);
  EXPECT_TRUE(site.http.requestsFor("/s3/same.txt").empty());

  // The installation in the registry: expandable strings stored with their NUL.
  plat::Registry::setFolder(Host("registry"));
  const std::u16string key = u"SOFTWARE\\PNNT\\kto";
  const std::u16string folder = kit.dir.win() + u"\\";
  for (auto [name, value] :
       std::vector<std::pair<std::u16string, std::u16string>>{{u"Loader", folder + u"Launcher.exe"},
                                                              {u"MainProg", folder + u"cvn.exe"},
                                                              {u"Path", folder},
                                                              {u"Version", u"2.3"}}) {
    auto v = plat::Registry::read(plat::Hive::LocalMachine, key, name);
    ASSERT_TRUE(v) << plat::utf16ToUtf8(name);
    EXPECT_EQ(v->type, plat::RegType::ExpandSz);
    EXPECT_EQ(v->data.size(), (value.size() + 1) * 2);
    EXPECT_EQ(plat::Registry::readString(plat::Hive::LocalMachine, key, name), value);
  }
  plat::Registry::setFolder("");

  // The plug-in got the dialog's line and was unloaded at the end.
  const std::string plugin = kit.dir.read("Launcher/PNLoad.log");
  EXPECT_NE(plugin.find("LoadPNPlugin <MainDlgHandle=\""), std::string::npos) << plugin;
  EXPECT_NE(plugin.find("\" GameID=\"577\" BG=\"5918543\" Local=\"1\"/>"), std::string::npos) << plugin;
  EXPECT_NE(plugin.find("\nUnLoadPNPlugin\n"), std::string::npos) << plugin;
}

TEST_F(LauncherProgram, ServerTwelveStartsTheGameWithTwoDigits) {
  UpdateSite site;
  std::vector<UpdateSite::Server> servers;
  for (int n = 1; n <= 12; ++n)
    servers.push_back(
        {n, "Server " + std::to_string(n), "cvn.exe", site.Base() + "/s" + std::to_string(n) + "/"});
  site.PublishServerList(servers);
  site.PublishFiles("/s12/", {});
  auto env = Install(site, "waitrows 1092 12\nchoose 1092 11\nwaitenabled 1\npress 1\n");
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");
  ASSERT_TRUE(Appears("fakeclient.log"));
  EXPECT_EQ(kit.dir.read("fakeclient.log"), "sls12\n");
}

// A server list from the update site naming a program by a path that leaves the
// installation starts nothing and says why (here the path even leads back to the game).
TEST_F(LauncherProgram, AProgramPathLeavingTheInstallationIsNotStarted) {
  UpdateSite site;
  const std::string back = "..\\" + kit.dir.hostPath("").parent_path().filename().string() + "\\cvn.exe";
  site.PublishServerList({{1, "Server 1", back, site.Base() + "/s1/"}});
  site.PublishFiles("/s1/", {});
  auto env = Install(site, "waitrows 1092 1\nchoose 1092 0\nwaitenabled 1\npress 1\n");
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(kit.dir.exists("fakeclient.log"));
  EXPECT_NE(kit.dir.read("Log.htm").find("names a program outside the installation"), std::string::npos)
      << kit.dir.read("Log.htm");
}

// Cancel starts no game; the plug-in is unloaded all the same. A plug-in without
// "UnLoadPNPlugin" is released unused.
TEST_F(LauncherProgram, ACancelledRunStartsNoGameAndAnIncompletePlugInIsNeverCalled) {
  UpdateSite site;
  site.PublishServerList({{1, "Server 1", "cvn.exe", site.Base() + "/s1/"}});
  auto env = Install(site, "waitrows 1092 1\npress 2\n");
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");
  const std::string plugin = kit.dir.read("Launcher/PNLoad.log");
  EXPECT_EQ(plugin.substr(0, 13), "LoadPNPlugin ");
  EXPECT_EQ(plugin.substr(plugin.size() - 15), "UnLoadPNPlugin\n");
  EXPECT_FALSE(kit.dir.exists("fakeclient.log"));

  std::filesystem::remove(kit.dir.hostPath("Launcher/PNLoad.log"));
  std::filesystem::copy_file(PNLOAD_NO_UNLOAD_FILE, kit.dir.hostPath("Launcher/PNLoad.so"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");
  EXPECT_FALSE(kit.dir.exists("Launcher/PNLoad.log"));
}

TEST_F(LauncherProgram, ANewLauncherHandsOverToTheReplacerWhichStartsIt) {
  UpdateSite site;
  site.PublishServerList({{1, "Server 1", "cvn.exe", site.Base() + "/s1/"}});
  // The new launcher notes how it was started; the file after it is never fetched.
  site.PublishFiles(
      "/s1/", {{"\\Launcher.exe", "#!/bin/sh\necho \"new launcher [$*]\" > \"$(dirname \"$0\")/new.txt\"\n"},
               {"\\later.dat", "later"}});
  auto env = Install(site, "waitrows 1092 1\nchoose 1092 0\nwaitenabled 1\npress 1\n");
  ASSERT_EQ(Run({}, env), 0) << kit.dir.read("stderr.txt");
  EXPECT_NE(kit.dir.read("stderr.txt").find("[box] Launcher: A new launcher has arrived."), std::string::npos)
      << kit.dir.read("stderr.txt");
  EXPECT_EQ(site.http.requestsFor("/s1/Launcher.ezp").size(), 1u);
  EXPECT_TRUE(site.http.requestsFor("/s1/later.dat").empty());
  EXPECT_FALSE(kit.dir.exists("fakeclient.log"));

  // The replacer waited for the old launcher to end, moved the new one in and started it.
  ASSERT_TRUE(Appears("new.txt")) << kit.dir.read("stderr.txt");
  EXPECT_EQ(kit.dir.read("new.txt"), "new launcher []\n");
  EXPECT_FALSE(kit.dir.exists("Launcher.ezp.sc"));
  EXPECT_EQ(kit.dir.read("Launcher.exe").substr(0, 9), "#!/bin/sh");
}

}  // namespace
