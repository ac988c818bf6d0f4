// Tests of the main dialog and its update flow against the HTTP fixture: the server list
// (a gap ends it), a server's file list and the files Start fetches (a cut download
// resumes, deletions, names and members that try to leave the folder), an installation
// that is up to date, a second choice while files are coming, a server without an
// address, and the game clients Start closes.
#include "client/Launcher/LauncherDlg.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "client/Launcher/LauncherApp.h"
#include "client/Launcher/ProcessCloser.h"
#include "client/Launcher/testing/LauncherTestKit.h"
#include "client/Launcher/testing/UpdateSite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"
#include "platform/text/Case.h"
#include "platform/ui/Automation.h"
#include "platform/ui/WebBrowser.h"

// Checks the launcher dialog by driving a real one in the test's own thread: a test publishes
// files on a local web server, opens the dialog, chooses rows and presses buttons by control id,
// then handles messages until an expected state shows. The download worker's reports reach the
// dialog only while messages are handled, so progress has to be pumped for and cannot just be
// waited for. Settings and the download queue are shared by the whole process, so the fixture sets
// them before a dialog opens and puts the queue back afterwards. The last test needs no dialog and
// closes real child processes, which inherit this environment.
extern char** environ;

using namespace plat;
using namespace Vorn;

namespace {

class LauncherDialog : public ::testing::Test {
 protected:
  // Must run before Open, because the dialog asks for the server list and the web page as it
  // opens, and both addresses come from these settings. The 20 ms retry delay lets several failed
  // attempts fit into PumpUntil's ten seconds.
  void SetUp() override {
    GetLanguageTable().Load(u"ENG");
    WriteSetting(u"Options", u"UpdateHost", asciiToUtf16(site.Base() + "/"));
    WriteSetting(u"Web", u"Host", u"http://www.corvane.test");
    GetDownloadQueue().SetRetryDelayMs(20);
    clearMessageBoxes();
    setMessageBoxEcho(false);
    ui::clearWebNavigations();
  }
  // The dialog goes first, so that a worker waiting for a report to be handled is let go before
  // the queue is cancelled and emptied. The queue outlives the test; leftover entries or the short
  // delay would carry over into the next one.
  void TearDown() override {
    dlg.reset();
    GetDownloadQueue().Cancel();
    GetDownloadQueue().Clear();
    GetDownloadQueue().SetRetryDelayMs(5000);
    setMessageBoxEcho(true);
  }

  // Creates the dialog without running it modally, so the test keeps control and pumps the
  // messages itself. A failed ASSERT here leaves only this helper, not the calling test.
  void Open() {
    dlg = std::make_unique<CLauncherDlg>(app);
    ASSERT_TRUE(dlg->create()) << dlg->error();
    windows().setForeground(dlg->handle());
  }
  // Runs the dialog's messages (the worker's reports among them) until the condition
  // holds; false after ten seconds.
  bool PumpUntil(const std::function<bool()>& condition) {
    // A steady clock keeps the limit right even if the system time is changed. Messages are
    // handled before the condition is looked at, so even a condition that already holds gets one
    // round of pumping.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      LauncherTestKit::Pump(*dlg);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  ui::ListBox& List() {
    list.attach(dlg->item(CLauncherDlg::kServerList));
    return list;
  }
  bool StartEnabled() { return windows().isEnabled(dlg->item(CLauncherDlg::kStart)); }
  std::string Status() { return utf16ToUtf8(windows().text(dlg->item(CLauncherDlg::kStatus))); }
  std::string Text(const char16_t* key) { return utf16ToUtf8(GetLanguageTable().GetText(key)); }
  // Rows count from zero while server numbers start at one: row 2 is "Server 3", whose files lie
  // under "/s3/".
  void Choose(int row) {
    std::string error;
    ASSERT_TRUE(ui::chooseRow(CLauncherDlg::kServerList, row, &error)) << error;
  }
  void Press(int id) {
    std::string error;
    ASSERT_TRUE(ui::pressControl(id, &error)) << error;
  }
  // Servers 1 to 5 and 7 with their programs; 6 has none, which ends the list.
  void PublishServers() {
    std::vector<UpdateSite::Server> servers;
    // Seven servers are published but five rows are expected, since the entry without a program at
    // 6 also hides 7. Server 2 has a program but no address, so it still takes up row 1.
    for (int n : {1, 2, 3, 4, 5, 6, 7})
      servers.push_back({n, "Server " + std::to_string(n), n == 6 ? "" : "cvn.exe",
                         n == 2 ? "" : site.Base() + "/s" + std::to_string(n) + "/"});
    site.PublishServerList(servers);
  }

  LauncherTestKit kit;
  UpdateSite site;
  CLauncherApp app;
  // Holds a reference to app, so it must be destroyed before app; TearDown sees to that, and the
  // order of these members would as well.
  std::unique_ptr<CLauncherDlg> dlg;
  ui::ListBox list;
};

TEST_F(LauncherDialog, ListsTheServersThenFetchesTheChosenListAndTheFilesStartAsksFor) {
  PublishServers();
  kit.dir.write("data/readme.txt", "old readme");
  kit.dir.write("same.txt", "same");
  kit.dir.write("gone.txt", "to be deleted");
  // The third value marks a file for deletion. The entries cover an outdated file, an unchanged
  // one, a missing one, a deletion and a path that climbs out of the folder.
  site.PublishFiles("/s3/", {{"\\data\\readme.txt", "new readme"},
                             {"\\same.txt", "same"},
                             {"\\bin\\tool.dat", std::string(100000, 't')},
                             {"\\gone.txt", "", true},
                             {"\\..\\outside.txt", "outside"}});
  // The tool arrives cut the first time; the next request continues it.
  cvn::httpfixture::Fault cut;
  cut.closeAfter = 100;
  cut.times = 1;
  site.http.setFault("/s3/bin/tool.dat", cut);
  // A member whose name would leave the folder: only its bytes count.
  site.http.setRoute("/s3/data/readme.txt",
                     UpdateSite::ZipOf({{"../../escaped.txt", mkdata::ByteBuffer{'n', 'e', 'w', ' ', 'r', 'e',
                                                                                 'a', 'd', 'm', 'e'}}}));

  Open();
  EXPECT_EQ(ui::webNavigations(), std::vector<std::u16string>{u"http://www.corvane.test/update2/"});
  EXPECT_EQ(windows().text(dlg->handle()), u"Corvane Update");
  EXPECT_EQ(windows().text(dlg->item(CLauncherDlg::kWebPage)), u"http://www.corvane.test/update2/");
  // The status at rest is a single space, not an empty text.
  ASSERT_TRUE(PumpUntil([&] { return List().getCount() == 5 && Status() == " "; })) << Status();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(List().getText(i), asciiToUtf16("Server " + std::to_string(i + 1)));
  EXPECT_FALSE(StartEnabled());

  Choose(2);
  ASSERT_TRUE(PumpUntil([&] { return StartEnabled(); }));
  EXPECT_EQ(Status(), Text(u"Downloadinf_05"));
  EXPECT_EQ(app.SelectedServer(), u"3");
  EXPECT_EQ(dlg->State().fileListUrl, site.Base() + "/s3/clientup.lst");
  EXPECT_FALSE(kit.dir.exists("clientup.lst"));
  // Deletions are carried out as soon as the file list is handled, before Start is pressed; only
  // fetching waits for the button.
  EXPECT_FALSE(kit.dir.exists("gone.txt"));
  EXPECT_TRUE(site.http.requestsFor("/s3/data/readme.txt").empty()) << "files wait for Start";

  Press(CLauncherDlg::kStart);
  ASSERT_TRUE(PumpUntil([&] { return dlg->ended(); })) << Status();
  EXPECT_EQ(dlg->result(), ui::kIdOk);
  EXPECT_EQ(kit.dir.read("data/readme.txt"), "new readme");
  EXPECT_EQ(kit.dir.read("bin/tool.dat"), std::string(100000, 't'));
  EXPECT_EQ(kit.dir.read("same.txt"), "same");
  const auto tool = site.http.requestsFor("/s3/bin/tool.dat");
  ASSERT_EQ(tool.size(), 2u);
  // The first reply broke off after 100 bytes, offsets 0 to 99, so the second request has to begin
  // at offset 100. A start at 0 would mean the part already received was thrown away.
  EXPECT_EQ(tool[1].rangeStart, 100);
  EXPECT_TRUE(site.http.requestsFor("/s3/same.txt").empty());
  // "/s3/" followed by "../outside.txt" comes out as "/outside.txt" on the server, so this is
  // where a request for that entry would show up.
  EXPECT_TRUE(site.http.requestsFor("/outside.txt").empty());
  EXPECT_FALSE(std::filesystem::exists(kit.dir.host().parent_path() / "outside.txt"));
  // Counted from the installation folder, "../../escaped.txt" would land two folders up.
  EXPECT_FALSE(std::filesystem::exists(kit.dir.host().parent_path().parent_path() / "escaped.txt"));
  EXPECT_FALSE(kit.dir.exists("escaped.txt"));
  EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(LauncherDialog, AnInstallationThatIsUpToDateEndsAtStart) {
  PublishServers();
  kit.dir.write("same.txt", "same");
  site.PublishFiles("/s1/", {{"\\same.txt", "same"}});
  Open();
  ASSERT_TRUE(PumpUntil([&] { return List().getCount() == 5; }));
  Choose(0);
  ASSERT_TRUE(PumpUntil([&] { return StartEnabled(); }));
  // Start is enabled even with nothing to fetch, but the status text differs from the one shown
  // for outdated files.
  EXPECT_EQ(Status(), Text(u"Downloadinf_04"));
  Press(CLauncherDlg::kStart);
  // One round of messages is enough, because no download has to finish before the dialog ends.
  LauncherTestKit::Pump(*dlg);
  EXPECT_TRUE(dlg->ended());
  EXPECT_EQ(dlg->result(), ui::kIdOk);
  EXPECT_EQ(app.SelectedServer(), u"1");
}

TEST_F(LauncherDialog, ASecondChoiceDiscardsTheFirstServersDownloads) {
  PublishServers();
  // The second file is there to be still waiting in the queue while the first is held up; if the
  // queue were not emptied by the new choice, it would be requested later.
  site.PublishFiles("/s1/", {{"\\a-slow.dat", "slow"}, {"\\b-next.dat", "next"}});
  site.PublishFiles("/s3/", {{"\\three.dat", "three"}});
  cvn::httpfixture::Fault slow;
  slow.delayMs = 1500;
  site.http.setFault("/s1/a-slow.dat", slow);
  Open();
  ASSERT_TRUE(PumpUntil([&] { return List().getCount() == 5; }));
  Choose(0);
  ASSERT_TRUE(PumpUntil([&] { return StartEnabled(); }));
  Press(CLauncherDlg::kStart);
  // Waits until the slow request has reached the server, so the second choice falls in the middle
  // of a download. The reply's 1.5 second delay leaves time for it.
  ASSERT_TRUE(PumpUntil([&] { return !site.http.requestsFor("/s1/a-slow.dat").empty(); }));
  EXPECT_FALSE(StartEnabled());

  Choose(2);
  // Start stays off until the new server's list has been handled, so the wait below cannot succeed
  // on the first server's state.
  EXPECT_FALSE(StartEnabled());
  ASSERT_TRUE(PumpUntil([&] { return StartEnabled(); }));
  EXPECT_EQ(app.SelectedServer(), u"3");
  Press(CLauncherDlg::kStart);
  ASSERT_TRUE(PumpUntil([&] { return dlg->ended(); }));
  EXPECT_EQ(kit.dir.read("three.dat"), "three");
  EXPECT_TRUE(site.http.requestsFor("/s1/b-next.dat").empty());
  EXPECT_FALSE(kit.dir.exists("b-next.dat"));
}

TEST_F(LauncherDialog, AServerWithoutAddressFailsUntilCancelled) {
  PublishServers();
  Open();
  ASSERT_TRUE(PumpUntil([&] { return List().getCount() == 5; }));
  Choose(1);
  LauncherTestKit::Pump(*dlg);
  // With an empty address only the file name is left, which has no host to fetch from.
  EXPECT_EQ(dlg->State().fileListUrl, "clientup.lst");
  // The list cannot be fetched: the queue says so and tries again.
  ASSERT_TRUE(PumpUntil([&] { return Status().find(Text(u"DownloadErr_02")) != std::string::npos; }))
      << Status();
  EXPECT_FALSE(StartEnabled());
  Press(CLauncherDlg::kCancel);
  LauncherTestKit::Pump(*dlg);
  EXPECT_TRUE(dlg->ended());
  EXPECT_EQ(dlg->result(), ui::kIdCancel);
}

TEST_F(LauncherDialog, AServerListThatCannotBeFetchedLeavesTheListEmpty) {
  cvn::httpfixture::Fault missing;
  missing.status = 404;
  site.http.setFault("/servers2.set", missing);
  Open();
  // A second request shows that the first failure was dealt with and tried again. After just one,
  // the list might be empty only because the reply had not been handled yet.
  ASSERT_TRUE(PumpUntil([&] { return site.http.requestsFor("/servers2.set").size() >= 2; }));
  LauncherTestKit::Pump(*dlg);
  EXPECT_EQ(List().getCount(), 0);
  EXPECT_FALSE(StartEnabled());
}

// A running program under a game client's name: Start asks it to close; one that will
// not is ended after five seconds.
TEST(ProcessCloser, ClosesTheFirstProcessOfTheNameAndEndsOneThatWillNotClose) {
  Vorn::TempProgramDir dir;
  // The process id keeps the names unique, so closing by name cannot hit a process of another test
  // run.
  const std::string polite = "closer-polite-" + std::to_string(::getpid()) + ".exe";
  const std::string stubborn = "closer-stubborn-" + std::to_string(::getpid()) + ".exe";
  // Copies of real programs are used because a process is looked up by the name of its program
  // file.
  std::filesystem::copy_file("/bin/sleep", dir.hostPath(polite));
  std::filesystem::copy_file("/bin/sh", dir.hostPath(stubborn));
  auto start = [&](const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), dir.hostPath(name).string());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so the program path had to be inserted before
    // this; a later change to args could leave them dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
  };
  const pid_t a = start(polite, {"30"});
  // The empty trap makes the shell ignore SIGTERM, so a polite request has no effect and only
  // SIGKILL, which cannot be ignored, ends it.
  const pid_t b = start(stubborn, {"-c", "trap '' TERM; while :; do sleep 1; done"});
  ProcessCloser closer;
  // Starting a process does not mean it can be found by name yet; this allows 200 tries of 10 ms,
  // about two seconds.
  for (int i = 0; i < 200 && !(closer.Find(asciiToUtf16(polite)) && closer.Find(asciiToUtf16(stubborn))); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(closer.Find(toUpper(asciiToUtf16(polite))));  // case is ignored

  // waitpid also removes the ended child from the process table, where it would otherwise remain
  // as a zombie.
  auto ended = [](pid_t pid, int& status) { return ::waitpid(pid, &status, 0) == pid; };
  const auto began = std::chrono::steady_clock::now();
  closer.CloseByName(asciiToUtf16(polite));
  int status = 0;
  ASSERT_TRUE(ended(a, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // Four seconds is less than the closer's full wait, so passing shows that it returns once the
  // process has gone and does not sit out the time.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));

  closer.CloseByName(asciiToUtf16(stubborn));
  ASSERT_TRUE(ended(b, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(ProcessCloser::kCloseWaitMs));
  EXPECT_FALSE(closer.Find(asciiToUtf16(polite)));
}

}  // namespace
