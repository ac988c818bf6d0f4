// Tests of the launcher replacer: in a folder of its own with the virtual clock (the
// replacement, a launcher that stays read-only through every try, no new launcher), and
// the real program replacing a launcher that is still running for a while.
#include "client/Launcherupdate/Stagehand.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"

extern char** environ;

namespace {

class StagehandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    plat::clearShellRequests();
    plat::setMessageBoxEcho(false);
  }
  void TearDown() override { plat::setMessageBoxEcho(true); }
  std::u16string Folder() const { return dir.win() + u"\\"; }

  Vorn::TempProgramDir dir;
};

TEST_F(StagehandTest, MovesTheNewLauncherInAndStartsItWithoutParameters) {
  plat::ScopedVirtualClock clock;
  dir.write("Launcher.exe", "old");
  dir.write("Launcher.ezp.sc", "new");
  EXPECT_EQ(StagehandMain(Folder()), 0);
  EXPECT_EQ(dir.read("Launcher.exe"), "new");
  EXPECT_FALSE(dir.exists("Launcher.ezp.sc"));
  const auto started = plat::shellRequests();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].target, Folder() + u"Launcher.exe");
  EXPECT_EQ(started[0].params, u"");
  EXPECT_TRUE(plat::messageBoxes().empty());
}

TEST_F(StagehandTest, AReadOnlyLauncherIsTriedTwentyOneTimesThenTheBoxSaysSo) {
  plat::ScopedVirtualClock clock;
  dir.write("Launcher.exe", "old");
  dir.write("Launcher.ezp.sc", "new");
  ASSERT_TRUE(plat::files::setReadOnly(Folder() + u"Launcher.exe", true));
  const uint32_t before = plat::clock().millis();
  plat::files::FaultScope faults;
  EXPECT_EQ(StagehandMain(Folder()), 0);
  EXPECT_EQ(plat::files::operationCount(plat::files::Op::Remove), 21);
  EXPECT_EQ(plat::clock().millis() - before, 21000u);
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Can not update Launcher.exe file");
  EXPECT_EQ(boxes[0].caption, u"Error");
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(dir.read("Launcher.exe"), "old");
  EXPECT_EQ(dir.read("Launcher.ezp.sc"), "new");
  EXPECT_TRUE(plat::shellRequests().empty());
  plat::files::setReadOnly(Folder() + u"Launcher.exe", false);
}

TEST_F(StagehandTest, WithoutANewLauncherTheOldOneIsKept) {
  plat::ScopedVirtualClock clock;
  dir.write("Launcher.exe", "old");
  EXPECT_EQ(StagehandMain(Folder()), 0);
  EXPECT_EQ(dir.read("Launcher.exe"), "old");
  EXPECT_TRUE(plat::shellRequests().empty());
  EXPECT_TRUE(plat::messageBoxes().empty());
}

// The real program: "Launcher.exe" is a program that runs for a while, so its file
// cannot be deleted until it has ended; then the new launcher (a script that notes its
// arguments) takes its place and starts.
TEST_F(StagehandTest, TheProgramWaitsForTheRunningLauncherToEnd) {
  std::filesystem::copy_file(STAGEHAND_PROGRAM_FILE, dir.hostPath("stagehand.dll"));
  std::filesystem::copy_file("/bin/sleep", dir.hostPath("Launcher.exe"));
  dir.write("Launcher.ezp.sc", "#!/bin/sh\necho \"started with [$*]\" > \"$(dirname \"$0\")/started.txt\"\n");

  std::string launcher = dir.hostPath("Launcher.exe").string(), seconds = "2";
  char* oldArgv[] = {launcher.data(), seconds.data(), nullptr};
  pid_t old = -1;
  ASSERT_EQ(::posix_spawn(&old, oldArgv[0], nullptr, nullptr, oldArgv, environ), 0);

  std::string program = dir.hostPath("stagehand.dll").string(), runPrograms = "CVN_RUN_PROGRAMS=1";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(runPrograms.data());
  env.push_back(nullptr);
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, env.data()), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // It could not delete the running launcher at once.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
  ::waitpid(old, nullptr, 0);

  for (int i = 0; i < 500 && !dir.exists("started.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(dir.read("started.txt"), "started with []\n");
  EXPECT_FALSE(dir.exists("Launcher.ezp.sc"));
}

}  // namespace
