// Keys and text in a whole run against the test server's chat scenario: the session opens
// with two notices, Enter closes the one on top and Esc the other; a whispered line typed
// with two input-method commits in one step reaches the server with both in order, and a
// paste from a clipboard holding control characters sends the text without them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/SceneDump.h"
#include "tools/world/World.h"

namespace {

// The common dialogs' windows a dump shows.
int Dialogs(const std::string& dump) {
  std::istringstream in(dump);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(' ');
    n += at != std::string::npos && line.compare(at, 12, "CommonDialog") == 0;
  }
  return n;
}

TEST(Input, NoticesCloseOnEnterAndEscAndTypedAndPastedTextArrivesAsTyped) {
  cvnworld::World::Options options;
  options.server.sessionNotices = {"E2E_SESSION_UP", "E2E_SESSION_UP"};
  cvnworld::World world("chat", options);
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode labCom 60\n"
      "sleep 1\n"
      "dump " +
      world.Path("two.txt") +
      "\n"
      "key Enter\n"
      "sleep 0.5\n"
      "dump " +
      world.Path("one.txt") +
      "\n"
      "key Esc\n"
      "waitgone CommonDialog* 10\n"
      "waitnode AnnounceWindow 60\n"
      "key Enter\n"
      "sleep 0.5\n"
      "type /w Bob 你好 世界\n"
      "sleep 0.5\n"
      "key Enter\n"
      "sleep 0.5\n"
      "clipboard a\\x01b\\x7fc\\x1b[0m\\x09d\n"
      "key Enter\n"
      "sleep 0.5\n"
      "type /w Bob x\n"
      "key Ctrl+V\n"
      "sleep 0.5\n"
      "key Enter\n"
      "sleep 1\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  EXPECT_EQ(Dialogs(world.Read("two.txt")), 2) << world.Read("two.txt");
  EXPECT_EQ(Dialogs(world.Read("one.txt")), 1) << world.Read("one.txt");
  EXPECT_EQ(world.server().chatLog(),
            (std::vector<std::string>{"249 target=Bob text=你好 世界", "249 target=Bob text=xabc[0md"}));
}

}  // namespace
