// Tests of the firewall layer: no profile without a backend, and the file backend's
// entries, replacement of an entry, case-insensitive paths, the "not allowed" flag,
// injected failures and refusal of a malformed file.
#include "platform/fw/Firewall.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace plat::fw {
namespace {

// Gives each test a scratch folder and drives the file-backed profile through a text file in it.
// Tests put text in place with write(), act through currentProfile or fileProfile, and parse the
// file again with read() to see what was really stored. The variable that selects the backend is
// process-wide, so TearDown clears it as well as the folder. Tests without the fixture cover the
// unset variable and the parser alone.
class FirewallFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that overlap in time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("cvnfw." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "firewall.txt").string();
  }
  void TearDown() override {
    ::unsetenv("CVN_FIREWALL_FILE");
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  // The text must parse, as the optional is dereferenced directly.
  FirewallState read() {
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return *parseFirewallFile(text);
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST(Firewall, WithoutTheTestFileThereIsNoProfile) {
  ::unsetenv("CVN_FIREWALL_FILE");
  EXPECT_EQ(currentProfile(), nullptr);
}

TEST_F(FirewallFileTest, AddsQueriesReplacesAndRemovesEntries) {
  ::setenv("CVN_FIREWALL_FILE", path_.c_str(), 1);
  auto p = currentProfile();  // a missing file is an empty list
  ASSERT_TRUE(p);
  bool enabled = false;
  EXPECT_EQ(p->itemEnabled(u"Z:\\game\\", &enabled), kNotFound);
  EXPECT_EQ(p->add(u"Z:\\game\\", u"Corvane"), kOk);
  EXPECT_EQ(p->add(u"Z:\\game\\Launcher.exe", u"Corvane Update"), kOk);
  ASSERT_EQ(p->itemEnabled(u"z:\\GAME\\", &enabled), kOk);  // paths compare without case
  EXPECT_TRUE(enabled);

  // Another profile sees the same list; a disabled entry is enabled again by adding it.
  write("entry\t0\tOld\tZ:\\game\\\n");
  // p still holds the state it loaded earlier; a new profile is needed to pick up the text just
  // written.
  auto q = currentProfile();
  ASSERT_EQ(q->itemEnabled(u"Z:\\game\\", &enabled), kOk);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(q->add(u"Z:\\Game\\", u"Corvane"), kOk);
  const FirewallState s = read();
  // A single entry shows that add replaced the old one in spite of the different case; the next
  // check shows that the new spelling and name were stored.
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0], (FirewallState::Entry{u"Z:\\Game\\", u"Corvane", true}));

  EXPECT_EQ(q->remove(u"Z:\\GAME\\"), kOk);
  EXPECT_EQ(q->remove(u"Z:\\GAME\\"), kNotFound);
  EXPECT_TRUE(read().entries.empty());
}

TEST_F(FirewallFileTest, ReportsTheNotAllowedFlagAndInjectedFailures) {
  write("exceptions-not-allowed\nfail\tadd\nfail\tremove\nentry\t1\tCorvane\tZ:\\game\\\n");
  auto p = fileProfile(path_);
  ASSERT_TRUE(p);
  bool notAllowed = false;
  ASSERT_EQ(p->exceptionsNotAllowed(&notAllowed), kOk);
  EXPECT_TRUE(notAllowed);
  EXPECT_FALSE(succeeded(p->add(u"Z:\\x", u"x")));
  EXPECT_FALSE(succeeded(p->remove(u"Z:\\game\\")));
  // The refused calls must leave the file as it was.
  EXPECT_EQ(read().entries.size(), 1u);

  write("fail\tquery\n");
  bool enabled = true;
  EXPECT_FALSE(succeeded(fileProfile(path_)->itemEnabled(u"Z:\\game\\", &enabled)));
  EXPECT_FALSE(succeeded(fileProfile(path_)->exceptionsNotAllowed(&notAllowed)));
  write("fail\tprofile\n");
  EXPECT_EQ(fileProfile(path_), nullptr);
}

TEST(FirewallFile, MalformedLinesAreRefusedWithTheLineNumber) {
  // Each text breaks one rule: a flag other than 0 or 1, a missing field, an empty path, an
  // unknown step, an unknown word.
  for (const char* text : {"entry\t2\tx\tZ:\\x\n", "entry\t1\tx\n", "entry\t1\tname\t\n",
                           "fail\teverything\n", "# ok\n\nwhatever\n"}) {
    std::string error;
    EXPECT_FALSE(parseFirewallFile(text, &error)) << text;
    EXPECT_NE(error.find("line"), std::string::npos);
  }
  auto ok = parseFirewallFile("# c\r\n\r\nentry\t1\t名字\tZ:\\路径\\\r\n");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->entries[0].name, u"名字");
  EXPECT_EQ(parseFirewallFile(formatFirewallFile(*ok))->entries, ok->entries);
}

}  // namespace
}  // namespace plat::fw
