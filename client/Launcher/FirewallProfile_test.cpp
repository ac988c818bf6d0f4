// Tests of the launcher's firewall exceptions on the test profile file: no firewall,
// disabled entries, a profile that forbids exceptions, empty paths and failing steps;
// and the start-up's use of them: "-install" and "-uninstall" set and remove both
// entries, a normal start adds only what is missing, other spellings are normal starts.
#include "client/Launcher/FirewallProfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/Launcher/LauncherApp.h"
#include "client/Launcher/testing/LauncherTestKit.h"
#include "platform/core/Utf.h"
#include "platform/shell/CommandLine.h"
#include "platform/ui/Automation.h"

using namespace plat;

namespace {

class FirewallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (kit.dir.host() / "firewall.txt").string();
    ::setenv("CVN_FIREWALL_FILE", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CVN_FIREWALL_FILE");
    overrideCommandLine(std::nullopt);
  }
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::vector<fw::FirewallState::Entry> Entries() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    auto state = fw::parseFirewallFile(all.str());
    return state ? state->entries : std::vector<fw::FirewallState::Entry>{};
  }
  // Runs the launcher's start-up with a command line; returns its exit status. A normal
  // start shows the main dialog, which the player cancels at once (its server list is
  // asked of a port where nobody answers).
  int Start(const char16_t* commandLine) {
    overrideCommandLine(std::u16string(commandLine));
    kit.dir.write("setting.ini", "[Options]\r\nUpdateHost=http://127.0.0.1:9\r\n");
    bool cancelled = false;
    kit.driver.onIdle([&](int) {
      if (!cancelled && windows().foreground()) cancelled = ui::pressControl(ui::kIdCancel);
    });
    CLauncherApp app;
    EXPECT_FALSE(app.InitInstance());
    own = app.OwnPath();
    folder = app.InstallFolder();
    return app.ExitCode();
  }

  LauncherTestKit kit;
  std::string file_;
  std::u16string own, folder;
};

TEST_F(FirewallTest, AnExceptionCountsWhenItsEntryIsEnabledAndExceptionsAreAllowed) {
  Write("entry\t1\tCorvane\tZ:\\game\\\nentry\t0\tCorvane Update\tZ:\\game\\Launcher.exe\n");
  EXPECT_TRUE(HasFirewallException(u"Z:\\game\\"));
  EXPECT_FALSE(HasFirewallException(u"Z:\\game\\Launcher.exe"));  // disabled
  EXPECT_FALSE(HasFirewallException(u"Z:\\elsewhere\\"));
  EXPECT_FALSE(HasFirewallException(u""));
  Write("exceptions-not-allowed\nentry\t1\tCorvane\tZ:\\game\\\n");
  EXPECT_FALSE(HasFirewallException(u"Z:\\game\\"));
  // A failed question about the flag does not forbid anything.
  Write("fail\tquery\n");
  EXPECT_TRUE(FirewallProfile::Create()->ExceptionsAllowed());
}

TEST_F(FirewallTest, AddingAndRemovingNeedAPathAndAName) {
  auto profile = FirewallProfile::Create();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->AddApplication(u"", u"Corvane"), fw::kOutOfMemory);
  EXPECT_EQ(profile->AddApplication(u"Z:\\game\\", u""), fw::kOutOfMemory);
  EXPECT_EQ(profile->RemoveApplication(u""), fw::kOutOfMemory);
  EXPECT_TRUE(AddFirewallException(u"Z:\\game\\", u"Corvane"));
  EXPECT_TRUE(RemoveFirewallException(u"Z:\\game\\"));
  EXPECT_FALSE(RemoveFirewallException(u"Z:\\game\\"));  // no entry left
  Write("fail\tadd\n");
  EXPECT_FALSE(AddFirewallException(u"Z:\\game\\", u"Corvane"));
}

TEST_F(FirewallTest, WithoutAFirewallThereIsAlwaysAnExceptionAndNothingChanges) {
  ::unsetenv("CVN_FIREWALL_FILE");
  EXPECT_EQ(FirewallProfile::Create(), nullptr);
  EXPECT_TRUE(HasFirewallException(u"Z:\\game\\"));
  EXPECT_FALSE(AddFirewallException(u"Z:\\game\\", u"Corvane"));
  EXPECT_EQ(Start(u"-install"), 0);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(FirewallTest, InstallLeavesBothEntriesAndUninstallRemovesThem) {
  EXPECT_EQ(Start(u"-install"), 0);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"Corvane Update");
  EXPECT_EQ(entries[0].path, own);
  EXPECT_EQ(entries[1].name, u"Corvane");
  EXPECT_EQ(entries[1].path, folder);
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_EQ(own.substr(0, folder.size()), folder);
  EXPECT_EQ(Start(u"-uninstall"), 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FirewallTest, ANormalStartAddsWhatIsMissingOrDisabled) {
  // Only the folder is there, and its entry is disabled; the profile forbids nothing.
  EXPECT_EQ(Start(u"-install"), 0);
  Write("entry\t0\tCorvane\t" + utf16ToUtf8(folder) + "\n");
  Start(u"");
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[0].path, folder);
  EXPECT_EQ(entries[1].path, own);
  // The switches are compared exactly: capitals or a blank make a normal start, which
  // changes nothing more now that both entries are there.
  for (const char16_t* other : {u"-INSTALL", u"-uninstall ", u"-uninstallx"}) {
    Start(other);
    EXPECT_EQ(Entries().size(), 2u);
  }
}

}  // namespace
