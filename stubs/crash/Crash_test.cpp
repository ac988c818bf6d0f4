// Tests of the crash reporter stand-in: a fatal signal leaves a report folder with the
// attached files.
#include "stubs/crash/Crash.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/PathMap.h"

namespace {

namespace fs = std::filesystem;

// Attaches one file that exists and one that does not, ignoring both results, so a single report
// shows a copied file and a failed one.
int AttachLog(Crash::Report report) {
  Crash::AddFile(report, "log.htm", "Log File");
  Crash::AddFile(report, "missing.ini", "Setting INI File");
  return 1;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string.
    std::string templ = (fs::temp_directory_path() / "cvncrash.XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    saved = plat::currentFolder();
    ASSERT_TRUE(plat::setCurrentFolder(plat::PathMap::fromHost(dir)));
    std::ofstream(dir / "Log.htm") << "<html>log</html>";
  }
  // The handler goes first, then the current folder is put back, so that it no longer names the
  // folder deleted last.
  void TearDown() override {
    Crash::Uninstall();
    plat::setCurrentFolder(saved);
    fs::remove_all(dir);
  }
  // Gives the first entry of the "Crash" folder, or an empty path when the folder holds none.
  fs::path OnlyReport() {
    fs::path crash = dir / "Crash";
    EXPECT_TRUE(fs::is_directory(crash));
    for (auto& e : fs::directory_iterator(crash)) return e.path();
    return {};
  }
  fs::path dir;
  std::u16string saved;
};

TEST_F(CrashTest, ReportHoldsTitleSignalAndTheAttachedFiles) {
  ASSERT_TRUE(Crash::Install(AttachLog, "help@example.org", "Corvane - Ver 3.0 Crash Report"));
  std::u16string folder = Crash::WriteReport(SIGSEGV);
  ASSERT_FALSE(folder.empty());
  fs::path report = OnlyReport();
  std::ifstream in(report / "report.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("title: Corvane - Ver 3.0 Crash Report"), std::string::npos);
  EXPECT_NE(text.str().find("support: help@example.org"), std::string::npos);
  EXPECT_NE(text.str().find("signal: 11"), std::string::npos);
  EXPECT_NE(text.str().find("missing.ini (Setting INI File) - could not be copied"), std::string::npos);
  // The log is found whatever the case of its name.
  EXPECT_TRUE(fs::exists(report / "log.htm") || fs::exists(report / "Log.htm"));
}

TEST_F(CrashTest, AddFileOutsideAReportFails) {
  // A handler is installed but no signal is being reported, so both a made-up handle and a null
  // one must be refused.
  Crash::Install(AttachLog, "", "");
  int dummy = 0;
  EXPECT_FALSE(Crash::AddFile(&dummy, "log.htm", "Log File"));
  EXPECT_FALSE(Crash::AddFile(nullptr, "log.htm", "Log File"));
}

TEST_F(CrashTest, FatalSignalWritesTheReportAndEndsTheProcess) {
  // The block runs in a child process, which shares the temporary folder, so the parent can look
  // for the report after the child dies. KilledBySignal demands death by SIGABRT itself; an
  // ordinary exit fails the test.
  EXPECT_EXIT(
      {
        Crash::Install(AttachLog, "help@example.org", "t");
        raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  fs::path report = OnlyReport();
  EXPECT_TRUE(fs::exists(report / "report.txt"));
}

}  // namespace
