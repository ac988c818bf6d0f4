// Tests of the application object: the production wiring of every engine seam, the
// start-up in its order with each of its failure rows (in process, on the headless
// window system), and the program itself: an empty command line, and SIGTERM as the
// window's close.
#include "client/cvn/game/shell/ClientApp.h"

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
#include "platform/gfx/Device.h"
#include "platform/headless/TestDriver.h"
#include "platform/shell/Shell.h"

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

// Records "Program Exit" and what existed when it came.
class ExitWatch : public Vorn::EventBase {
 public:
  ExitWatch() { Vorn::GetEventManager().Register(u"Program Exit", this); }
  int32_t OnEvent(const std::u16string&, const std::u16string&) override {
    ++count;
    return 0;
  }
  int count = 0;
};

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    plat::gfx::resetEnvironment();
    ProgramFolder::Dir().write("LMConfig.dat", shelltest::kPanelConfig);
    ProgramFolder::Dir().write("UI/Default/mouse.xml", "<MouseCursor/>");
  }
  void TearDown() override {
    app.reset();
    Vorn::GetInput().Free();
    Vorn::DeleteSound();
    Vorn::SetKeyboard(nullptr);
    Vorn::ResetMouseAccessor();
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
  EXPECT_EQ(exits.count, 1);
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
    bool window;       // a game window was made
    int programExits;  // "Program Exit" posted
    bool box = true;   // the failure is reported in a message box
  } cases[] = {
      {"package cannot be mounted",
       [](ClientApp&) { std::filesystem::create_directories(ProgramFolder::Dir().hostPath("cvn.idx")); },
       false, 0},
      {"service panel cannot be created",
       [](ClientApp&) { std::filesystem::remove(ProgramFolder::Dir().hostPath("LMConfig.dat")); }, true, 1,
       false},
      {"device cannot be initialised", [](ClientApp&) { plat::gfx::environment().failLoaderVersion = true; },
       true, 1},
      {"input cannot be installed", [](ClientApp&) { Vorn::GetEngineSeams().renderFrame = nullptr; }, true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cvn.idx"));
    std::filesystem::remove(ProgramFolder::Dir().hostPath("cvn.dat"));
    SetUp();
    exits.count = 0;
    plat::windows().reset();
    ClientApp& a = MakeApp();
    c.arrange(a);
    driver.quitAfterFrames(1);
    EXPECT_EQ(a.Run(u"sls1"), 0);
    EXPECT_EQ(WindowExists(), c.window);
    EXPECT_EQ(exits.count, c.programExits);
    EXPECT_EQ(a.InterfaceRoot(), nullptr);  // the main loop was never reached
    EXPECT_EQ(!plat::takeMessageBoxes().empty(), c.box);
    TearDown();
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cvn.idx"));
    std::filesystem::remove(ProgramFolder::Dir().hostPath("cvn.dat"));
  }
}

TEST_F(StartUpTest, ClosingTheWindowCancelsTheUpdateDownloaderAndEndsTheLoop) {
  ClientApp& a = MakeApp();
  driver.onIdle([&](int pass) {
    if (pass == 2) driver.close();
  });
  driver.quitAfterFrames(1000);
  EXPECT_EQ(a.Run(u"sls1"), 0);
  EXPECT_LT(driver.idlePasses(), 1000);
  EXPECT_EQ(exits.count, 1);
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
    Write("LMConfig.dat", shelltest::kPanelConfig);
    Write("setting.ini", "[Video]\r\nFullScreen=0\r\nWindowed=1\r\n[Options]\r\nLanguage=ENG\r\n");
    Write("UI/Default/mouse.xml", "<MouseCursor/>");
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
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> argv = {(folder_ / "cvn").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::vector<std::string> envText(extraEnvironment);
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    return ::posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), env.data()) == 0;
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
