// The sequence counter is process-wide: the first request of the process carries
// 10001 and the next ones follow, whatever engine sends them.
#include <gtest/gtest.h>

#include <filesystem>

#include "auth/engine/AuthEngine.h"
#include "platform/core/Config.h"
#include "tools/authpeer/AuthPeer.h"

namespace pnxauth {

namespace {

TEST(SequenceCounter, FirstRequestOfTheProcessCarries10001) {
  auto dir = std::filesystem::temp_directory_path() / ("authseq-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  plat::config().userDataDir = dir.string();
  authpeer::AuthPeer peer;
  peer.AddAccount("alice", authpeer::Account::Make("alice", "pw"));
  char out[AuthEngine::kOutSize] = {};
  AuthEngine first, second;
  ASSERT_EQ(first.LoginStatic("alice", "pw", "app", out, "127.0.0.1", peer.portText().c_str()), 0x4510);
  ASSERT_EQ(second.GetUSBEkeyChallenge(out, "127.0.0.1", peer.portText().c_str()), 0x4910);
  auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].header.sequence, 10001u);
  EXPECT_EQ(reqs[1].header.sequence, 10002u);
  EXPECT_EQ(reqs[2].header.sequence, 10003u);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

}  // namespace pnxauth
