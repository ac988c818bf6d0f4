// Tests of the application object: the production wiring of every engine seam, the
// start-up in its order with each of its failure rows (in process, on the headless
// window system), and the program itself: an empty command line, and SIGTERM as the
// window's close.
#include "client/cvn/game/shell/ClientApp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "platform/gfx/Device.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TestDriver.h"
#include "tools/httpfixture/HttpFixture.h"
#include "webpanel/testing/PanelTestKit.h"

extern char** environ;

namespace {

using shelltest::InstalledOverlay;
using shelltest::ProgramFolder;

TEST(ClientAppWiring, TheProductionWiringLeavesNoEngineSeamEmpty) {
  {
    ClientApp app;
    EXPECT_EQ(Vorn::MissingSeams(Vorn::GetEngineSeams()), std::vector<std::string>{});
    ASSERT_NE(app.Overlay(), nullptr);  // created by the engine through its seam
  }
  // The seams go with the application object; the engine would refuse to run on them.
  EXPECT_EQ(Vorn::MissingSeams(Vorn::GetEngineSeams()).size(), 21u);
}

// Counts deliveries of "Program Exit". Screens that delete themselves on it restart the
// walk of its listeners, so one post can reach this watch more than once.
class ExitWatch : public Vorn::EventBase {
 public:
  ExitWatch() { Vorn::GetEventManager().Register(u"Program Exit", this); }
  int32_t OnEvent(const std::u16string&, const std::u16string&) override {
    ++count;
    return 0;
  }
  bool Posted() const { return count > 0; }
  int count = 0;
};

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    plat::gfx::resetEnvironment();
    pnlmtest::InstallPanel(ProgramFolder::Dir().host());
    ProgramFolder::Dir().write("UI/Default/mouse.xml", "<MouseCursor/>");
    // The updater window's download of the update list waits on the line for the whole
    // test: the downloader neither finishes nor retries (a retry's pause would move the
    // virtual clock).
    http.stop();  // a test that runs the start-up again sets up again
    http.setRoute("/kto2/gamefiles/update.lst", "");
    cvn::httpfixture::Fault slow;
    slow.delayMs = 120000;
    http.setFault("/kto2/gamefiles/update.lst", slow);
    ASSERT_TRUE(http.start()) << http.error();
    WriteSettings(true);
  }
  void WriteSettings(bool windowed) {
    ProgramFolder::Dir().write("setting.ini",
                               "[Video]\r\nFullScreen=0\r\nWindowed=" + std::string(windowed ? "1" : "0") +
                                   "\r\n[Options]\r\nLanguage=ENG\r\nUpdateHost=" + http.baseUrl() + "\r\n");
  }
  void TearDown() override {
    // The downloader lives on with the process: its worker ends and is joined before the
    // virtual clock it reads goes, and the queued list goes.
    GetDownloadQueue().Stop();
    GetDownloadQueue().Clear();
    http.stop();
    app.reset();
    Vorn::GetInput().Free();
    Vorn::DeleteSound();
    Vorn::SetKeyboard(nullptr);
    Vorn::SetMouse(nullptr);
    Vorn::GetSceneManager().GetRoot().RemoveAllChildren();  // the cursor node takes its sprite along
    plat::gfx::resetEnvironment();
    std::filesystem::remove(ProgramFolder::Dir().hostPath("LMConfig.dat"));
    Vorn::GetEventManager().DispatchQueued();
  }
  ClientApp& MakeApp() {
    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    return *app;
  }
  bool WindowExists() { return plat::windows().classExists(u"QuorvashGame"); }

  plat::TestDriver driver;
  cvn::httpfixture::HttpFixture http;
  std::unique_ptr<ClientApp> app;
  ExitWatch exits;
};

TEST_F(StartUpTest, AnEmptyCommandLineEndsAtOnceAfterTheEngineLoadedAndUnloadedTheOverlay) {
  InstalledOverlay overlay(SIDELAMP_FILE, "");
  EXPECT_EQ(MakeApp().Run(u""), 0);
  EXPECT_FALSE(WindowExists());
  EXPECT_EQ(exits.count, 0);
  app.reset();
  EXPECT_EQ(overlay.Calls(), (std::vector<std::string>{"InitExW 256 577 Corvane", "Terminal"}));
}

TEST_F(StartUpTest, TheStartUpRunsInOrderIntoTheMainLoopAndPostsProgramExitAfterIt) {
  InstalledOverlay overlay(SIDELAMP_FILE, "");
  ClientApp& a = MakeApp();
  Vorn::SceneNode* rootsDuringLoop = nullptr;
  driver.onIdle([&](int) {
    if (Vorn::SceneNode* cvn = Vorn::GetSceneManager().GetRoot().FindChild(u"CVN"))
      rootsDuringLoop = cvn->FindChild(u"UI");
  });
  driver.quitAfterFrames(3);
  EXPECT_EQ(a.Run(u"sls1"), 0);
  EXPECT_EQ(a.CommandLine(), u"sls1");
  EXPECT_TRUE(ProgramFolder::Dir().exists("cvn.idx"));  // the package was mounted (and made)
  EXPECT_TRUE(plat::windows().isWindow(a.Engine().Window()));
  EXPECT_EQ(a.Engine().ClientWidth(), 914);
  ASSERT_NE(a.InterfaceRoot(), nullptr);
  EXPECT_EQ(rootsDuringLoop, a.InterfaceRoot());
  EXPECT_EQ(a.InterfaceRoot()->GetParent(), a.GameRoot());
  EXPECT_TRUE(exits.Posted());
  // The first screens: the updater window, with the update list from the set host queued.
  EXPECT_NE(Vorn::GetSceneManager().GetRoot().FindChild(u"UpdateDownload"), nullptr);
  EXPECT_TRUE(GetDownloadQueue().Contains(http.url("/kto2/gamefiles/update.lst")));
  EXPECT_TRUE(plat::messageBoxes().empty());
  app.reset();
  // Started on the device after it existed, made active, placed, and unloaded at the end.
  EXPECT_EQ(overlay.Calls(), (std::vector<std::string>{"InitExW 256 577 Corvane", "Start", "SetMode 2",
                                                       "SetPosition 864 0", "Terminal"}));
}

TEST_F(StartUpTest, EachFailureOfTheStartUpEndsTheRunAsItsRowSays) {
  struct Case {
    const char* name;
    std::function<void(ClientApp&)> arrange;
    bool window;        // a game window was made
    bool programExits;  // "Program Exit" posted
    bool box = true;    // the failure is reported in a message box
  } cases[] = {
      {"package cannot be mounted",
       [](ClientApp&) { std::filesystem::create_directories(ProgramFolder::Dir().hostPath("cvn.idx")); },
       false, false},
      {"service panel cannot be created",
       [](ClientApp&) { std::filesystem::remove(ProgramFolder::Dir().hostPath("LMConfig.dat")); }, true, true,
       false},
      {"device cannot be initialised", [](ClientApp&) { plat::gfx::environment().failLoaderVersion = true; },
       true, true},
      {"input cannot be installed", [](ClientApp&) { Vorn::GetEngineSeams().renderFrame = nullptr; }, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cvn.idx"));
    std::filesystem::remove(ProgramFolder::Dir().hostPath("cvn.dat"));
    SetUp();
    exits.count = 0;
    ClientApp& a = MakeApp();
    c.arrange(a);
    driver.quitAfterFrames(1);
    EXPECT_EQ(a.Run(u"sls1"), 0);
    EXPECT_EQ(WindowExists(), c.window);
    EXPECT_EQ(exits.Posted(), c.programExits);
    EXPECT_EQ(a.InterfaceRoot(), nullptr);  // the main loop was never reached
    EXPECT_EQ(!plat::takeMessageBoxes().empty(), c.box);
    TearDown();
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cvn.idx"));
    std::filesystem::remove(ProgramFolder::Dir().hostPath("cvn.dat"));
  }
}

TEST_F(StartUpTest, AnExclusiveFullScreenDeviceWaitsTwoSecondsBeforeTheScreensAreBuilt) {
  uint32_t elapsed[2] = {};
  for (int windowed : {1, 0}) {
    WriteSettings(windowed == 1);
    ClientApp& a = MakeApp();
    driver.quitAfterFrames(1);
    const uint32_t start = driver.clock().millis();
    EXPECT_EQ(a.Run(u"sls1"), 0);
    elapsed[windowed] = driver.clock().millis() - start;
    EXPECT_EQ(a.Device().Windowed(), windowed == 1);
    TearDown();
    SetUp();
  }
  EXPECT_GE(elapsed[0], 2000u);  // virtual time: the pause before the screens
  EXPECT_LT(elapsed[1], 2000u);
}

TEST_F(StartUpTest, ClosingTheWindowCancelsTheUpdateDownloaderAndEndsTheLoop) {
  ClientApp& a = MakeApp();
  driver.onIdle([&](int pass) {
    if (pass == 2) driver.close();
  });
  driver.quitAfterFrames(1000);
  EXPECT_EQ(a.Run(u"sls1"), 0);
  EXPECT_LT(driver.idlePasses(), 1000);
  EXPECT_TRUE(exits.Posted());
}

// ---- the program --------------------------------------------------------------------

// A program folder with the built client in it, as the installation has it.
class ProgramRun {
 public:
  ProgramRun() {
    std::string templ = (std::filesystem::temp_directory_path() / "cvnrun.XXXXXX").string();
    folder_ = ::mkdtemp(templ.data());
    std::filesystem::copy_file(CVN_PROGRAM_FILE, folder_ / "cvn");
    std::filesystem::copy_file(SIDELAMP_FILE, folder_ / "Sidelamp.so");
    pnlmtest::InstallPanel(folder_);
    Write("setting.ini", shelltest::kSettings);
    Write("UI/Default/mouse.xml", "<MouseCursor/>");
    Write("UI/Default/Update.xml", shelltest::kUpdateLayout);
  }
  ~ProgramRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((folder_ / relative).parent_path());
    std::ofstream(folder_ / relative, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Starts the client with the test's environment plus `env` ("NAME=value"); its standard
  // error goes to "stderr.txt" in the folder.
  bool Start(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {(folder_ / "cvn").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // Headless unless the test names a backend: no test but the display smoke tests opens
    // windows, even where a display is there.
    env.push_back("CVN_PLATFORM=headless");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    const std::string errors = (folder_ / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&io, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = ::posix_spawn(&pid_, raw[0], &io, nullptr, raw.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&io);
    return ok;
  }
  std::string Path(const std::string& relative) const { return (folder_ / relative).string(); }
  // The exit status, or -1 when the program is still running after the limit.
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  bool WaitForText(const std::string& relative, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Read(relative).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

TEST(Program, AnEmptyCommandLineExitsAtOnceWithZero) {
  ProgramRun run;
  ASSERT_TRUE(run.Start({}));
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 0);
  EXPECT_EQ(run.Read("Sidelamp.log"), "InitExW 256 577 Corvane\nTerminal\n");
  EXPECT_EQ(run.Read("cvn.idx"), "");  // nothing was mounted
}

TEST(Program, ABackendThatIsNotThereEndsTheProgramWithAClearError) {
  ProgramRun run;
  ASSERT_TRUE(run.Start({"sls1"}, {"CVN_PLATFORM=no-such-backend"}));
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 1);
  EXPECT_NE(run.Read("stderr.txt").find("cvn: there is no platform backend \"no-such-backend\""),
            std::string::npos)
      << run.Read("stderr.txt");
  EXPECT_EQ(run.Read("Sidelamp.log"), "");  // nothing else started
}

TEST(Program, TheWindowBackendWithoutADisplayEndsTheProgramWithAClearError) {
  ProgramRun run;
  ASSERT_TRUE(run.Start({"sls1"}, {"CVN_PLATFORM=gtk", "DISPLAY=", "WAYLAND_DISPLAY="}));
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 1);
  EXPECT_EQ(
      run.Read("stderr.txt"),
      "cvn: no platform backend could start (gtk: there is no display to show windows on (neither DISPLAY "
      "nor WAYLAND_DISPLAY is set))\n");
  EXPECT_EQ(run.Read("Sidelamp.log"), "");
}

TEST(Program, TerminationSignalsCloseTheWindowAndTheProgramEndsNormally) {
  for (int signal : {SIGTERM, SIGINT}) {
    ProgramRun run;
    ASSERT_TRUE(run.Start({"sls1"}));
    // The overlay is placed just before the main loop starts.
    ASSERT_TRUE(run.WaitForText("Sidelamp.log", "SetPosition", std::chrono::seconds(60)));
    ::kill(run.pid(), signal);
    EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 0) << signal;
    EXPECT_NE(run.Read("Sidelamp.log").find("Terminal"), std::string::npos);
  }
}

TEST(Program, AWholeProgramScriptDrivesTheRunningClient) {
  ProgramRun run;
  run.Write("ok.script", "dump " + run.Path("scene.txt") + "\nquit\n");
  ASSERT_TRUE(run.Start({"sls1"}, {"CVN_SCRIPT=" + run.Path("ok.script")}));
  EXPECT_EQ(run.Wait(std::chrono::seconds(60)), 0);
  const std::string scene = run.Read("scene.txt");
  EXPECT_EQ(scene.rfind("Root (0, 0) ", 0), 0u) << scene;
  EXPECT_NE(scene.find("\n  CVN (0, 0) 0x0 visible\n    UI (0, 0) "), std::string::npos) << scene;

  ProgramRun failing;
  failing.Write("bad.script", "clicknode Nowhere\nquit\n");
  ASSERT_TRUE(failing.Start({"sls1"}, {"CVN_SCRIPT=" + failing.Path("bad.script")}));
  EXPECT_EQ(failing.Wait(std::chrono::seconds(60)), 2) << "a failed step ends the program with status 2";
}

}  // namespace
