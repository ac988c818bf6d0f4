// Tests of recorded message boxes and shell requests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/DynLib.h"
#include "platform/shell/Shell.h"

namespace plat {
namespace {

// Checks message boxes, shell requests, the command line and library lookup by name through their
// public functions. Box records, request records, the answer function and the echo switch belong
// to the process, not to a test, so the fixture empties both record lists before a test and
// afterwards removes the answer function and turns echo on. The fixture's tests make calls and
// then read the records back. Tests that need files work in a temporary folder made the current
// one, and put the saved folder back before deleting it.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearMessageBoxes();
    clearShellRequests();
    // Boxes shown on purpose would otherwise fill stderr.
    setMessageBoxEcho(false);
  }
  // The records stay untouched here, so a box the test did not take is still there for the check
  // for leftovers described in Shell.h.
  void TearDown() override {
    setMessageBoxAnswers(nullptr);
    setMessageBoxEcho(true);
  }
};

TEST_F(ShellTest, BoxesAreRecordedAndGetTheirDefaultButton) {
  EXPECT_EQ(messageBox(0, u"File Not Found: a.xml", u"File Not Found", kMbOk), kIdOk);
  // The low four bits pick the button set and the next digits the icon and the default. kMbYesNo
  // with kMbDefButton2 is 0x104: set 4 is Yes/No, 0x100 selects the second button, so the answer
  // is kIdNo. The icon bit in the last case must not change the result.
  struct Case {
    uint32_t flags;
    int answer;
  } cases[] = {
      {kMbOkCancel, kIdOk},
      {kMbYesNo, kIdYes},
      {kMbYesNo | kMbDefButton2, kIdNo},
      {kMbRetryCancel, kIdRetry},
      {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore},
      {kMbYesNoCancel | kMbIconError, kIdYes},
  };
  for (const auto& c : cases) EXPECT_EQ(defaultMessageBoxAnswer(c.flags), c.answer) << c.flags;

  // Working out a default answer records nothing, so the one real box from the top of the test is
  // the only entry.
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"File Not Found");
  EXPECT_EQ(boxes[0].text, u"File Not Found: a.xml");
  EXPECT_EQ(boxes[0].answer, kIdOk);
  clearMessageBoxes();
  EXPECT_TRUE(messageBoxes().empty());
  messageBox(0, u"second", u"Taken", kMbOk);
  // Taking returns the records and empties the list in one call, which the last line confirms.
  boxes = takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Taken");
  EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(ShellTest, TestsCanAnswerBoxes) {
  // The answer for "Update" is No although a Yes/No box defaults to Yes, so the result proves that
  // the function was asked.
  setMessageBoxAnswers([](const MessageBoxRecord& r) { return r.caption == u"Update" ? kIdNo : kIdOk; });
  EXPECT_EQ(messageBox(7, u"Install now?", u"Update", kMbYesNo), kIdNo);
  EXPECT_EQ(messageBox(7, u"x", u"BUG", kMbOk), kIdOk);
  auto boxes = takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, 7u);
  EXPECT_EQ(boxes[0].answer, kIdNo);
}

TEST_F(ShellTest, BoxesFromSeveralThreadsAreAllRecorded) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) messageBox(0, u"download failed", u"ERROR", kMbOk);
    });
  for (auto& t : threads) t.join();
  // Four threads times 50 boxes make 200; a record lost to a race would lower the count.
  EXPECT_EQ(takeMessageBoxes().size(), 200u);
}

TEST_F(ShellTest, ShellRequestsAreRecordedNotRun) {
  EXPECT_TRUE(shellOpen(u"open", u"http://example.invalid/pay", u"", 10));
  // The target need not exist: with nothing allowed to start, the request is only recorded and
  // still reports success.
  EXPECT_TRUE(shellOpen(u"", u"Launcher.exe", u"-option", 10));
  auto r = shellRequests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].verb, u"open");
  EXPECT_EQ(r[0].target, u"http://example.invalid/pay");
  EXPECT_EQ(r[0].show, 10);
  EXPECT_EQ(r[1].params, u"-option");
  // The caller passes no folder; shellOpen fills in the current one.
  EXPECT_FALSE(r[1].folder.empty());
  clearShellRequests();
  EXPECT_TRUE(shellRequests().empty());
}

TEST_F(ShellTest, ProgramsRunOnlyWhenAllowed) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/cvnshXXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::u16string saved = currentFolder();
  ASSERT_TRUE(setCurrentFolder(PathMap::fromHost(dir)));
  // A program file as it arrives from an archive: no execute bits, no ".exe".
  std::ofstream(dir + "/Launcher") << "#!/bin/sh\nprintf '%s|' \"$@\" > out.tmp && mv out.tmp out.txt\n";
  // Setting read and write explicitly makes the starting permissions independent of the umask.
  fs::permissions(dir + "/Launcher", fs::perms::owner_read | fs::perms::owner_write);

  shellOpen(u"", u"Launcher.exe", u"-option", 10);
  // Not started: starting sets the execute bits first.
  EXPECT_EQ(fs::status(dir + "/Launcher").permissions() & fs::perms::owner_exec, fs::perms::none);
  ::setenv("CVN_RUN_PROGRAMS", "1", 1);
  // Once the C++ escapes are gone, the line is -option "two words" x\"y. The quotes join two words
  // into one argument and the backslash makes the last quote literal, giving three arguments.
  shellOpen(u"", u"Launcher.exe", u"-option \"two words\" x\\\"y", 10);
  ::unsetenv("CVN_RUN_PROGRAMS");
  // The program runs on its own, so wait up to 500 x 10 ms = 5 s. The script writes out.tmp and
  // then renames it, so out.txt is complete as soon as it exists.
  for (int i = 0; i < 500 && !fs::exists(dir + "/out.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream got;
  got << std::ifstream(dir + "/out.txt").rdbuf();
  EXPECT_EQ(got.str(), "-option|two words|x\"y|");
  // The call that started nothing is recorded as well.
  EXPECT_EQ(shellRequests().size(), 2u);

  setCurrentFolder(saved);
  fs::remove_all(dir);
}

TEST(CommandLine, ArgumentsAfterTheProgramJoinedWithBlanks) {
  // The test runner starts this program with no arguments or with gtest options only.
  std::u16string line = commandLine();
  EXPECT_TRUE(line.empty() || line.substr(0, 2) == u"--") << utf16ToUtf8(line);
  // An override replaces the whole line; nullopt drops it, and the line read at the start must
  // come back.
  overrideCommandLine(u"-option");
  EXPECT_EQ(commandLine(), u"-option");
  overrideCommandLine(std::nullopt);
  EXPECT_EQ(commandLine(), line);
}

TEST(CommandLine, ModuleFileOfAnAddress) {
  // The shared platform library holds messageBox; this program holds the test itself.
  std::u16string lib = moduleFileNameOf(reinterpret_cast<const void*>(&messageBox));
  EXPECT_NE(lib.find(u"libcvnplat"), std::u16string::npos) << utf16ToUtf8(lib);
  EXPECT_EQ(lib.substr(0, 3), u"Z:\\");
  // A static variable lies inside this program's image; a local on the stack would belong to no
  // module.
  static int local = 0;
  EXPECT_EQ(moduleFileNameOf(&local), moduleFileName());
  EXPECT_EQ(moduleFileNameOf(nullptr), u"");
}

// A library asked for by its bare name is found in the current folder without regard to
// case; paths and unknown names find nothing.
TEST(DynLibByName, FindsABareNameInTheCurrentFolder) {
  const std::filesystem::path zlib = "/lib/x86_64-linux-gnu/libz.so.1";
  if (!std::filesystem::exists(zlib)) GTEST_SKIP() << "no zlib to load";
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dynlib." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(zlib, dir / "Zcopy.so", std::filesystem::copy_options::overwrite_existing);
  const std::u16string saved = currentFolder();
  ASSERT_TRUE(setCurrentFolder(PathMap::fromHost(dir)));
  // Both the case and the extension differ from the file Zcopy.so, and the lookup must bridge
  // both.
  std::unique_ptr<DynLib> lib = DynLib::loadByName(u"ZCOPY.DLL");
  ASSERT_TRUE(lib) << DynLib::lastError();
  EXPECT_TRUE(lib->symbol("zlibVersion"));
  // The middle three point at a path or drive, so they must fail even though a matching file is in
  // the current folder.
  for (const char16_t* name : {u"", u"sub\\Zcopy.dll", u"./Zcopy.dll", u"c:Zcopy.dll", u"NoSuchLibrary.dll"})
    EXPECT_FALSE(DynLib::loadByName(name)) << utf16ToUtf8(name);
  // The library object goes before the file it was loaded from is deleted.
  lib.reset();
  setCurrentFolder(saved);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plat
