// The launcher's check of the program a server list names.
#include "client/Launcher/LauncherApp.h"

#include <gtest/gtest.h>

namespace {

// Runs IsProgramInsideInstallation over a table of entries. Relative paths pass with either slash;
// an empty entry, a leading slash, a drive or a ".." part fails, while "a..b.exe" passes because
// only a whole part counts.
TEST(LauncherApp, OnlyProgramsInsideTheInstallationAreStarted) {
  const struct {
    std::u16string_view entry;
    bool inside;
  } cases[] = {
      {u"cvn.exe", true},
      {u"bin\\cvn.exe", true},
      {u"bin/cvn.exe", true},
      {u"a..b.exe", true},
      {u"..\\outside\\marker.sh", false},
      {u"bin\\..\\..\\x.exe", false},
      {u"bin/../x.exe", false},
      {u"..", false},
      {u"\\cvn.exe", false},
      {u"/usr/bin/x", false},
      {u"C:\\cvn.exe", false},
      {u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsProgramInsideInstallation(c.entry), c.inside) << std::string(c.entry.begin(), c.entry.end());
}

}  // namespace
