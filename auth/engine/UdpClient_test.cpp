// Tests of the UDP transport's settings, send refusals and reply filtering.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "auth/engine/UdpClient.h"
#include "platform/core/Config.h"
#include "platform/net/UdpSocket.h"

namespace pnxauth {

namespace {

// Drives UdpClient through its public calls over loopback: settings are read back after
// Initialize, refused sends are checked by result and error number, and replies come from plain
// sockets that play the server and an unrelated sender. Initialize comes before Send, and Send
// before Receive, because the peer learns the client's address from the request. Two of the tests
// point the process-wide configuration at a temporary folder and reset it at the end.
TEST(UdpClient, EmptyOrMissingTextsFallBackToTheDefaults) {
  struct Case {
    const char* address;
    const char* port;
    std::string wantAddress, wantPort;
  } cases[] = {
      {nullptr, nullptr, "127.0.0.1", "8025"},
      {"", "", "127.0.0.1", "8025"},
      {"10.1.2.3", "9000", "10.1.2.3", "9000"},
  };
  for (const auto& c : cases) {
    UdpClient client;
    client.Initialize(c.address, c.port, nullptr, 5);
    EXPECT_EQ(client.serverAddress(), c.wantAddress);
    EXPECT_EQ(client.serverPort(), c.wantPort);
    EXPECT_EQ(client.timeoutMs(), 5000);
  }
}

TEST(UdpClient, PortsThatAreNoPositiveNumberAreRefusedBeforeSending) {
  auto dir = std::filesystem::temp_directory_path() / ("udpclient-" + std::to_string(::getpid()));
  plat::config().userDataDir = dir.string();
  UdpPacket packet;
  ASSERT_EQ(packet.Compose(UdpHeader{}, nullptr, 0), 0);
  // "70000" is positive but above 65535, the largest UDP port, so it must be refused like the
  // others.
  for (const char* port : {"0", "-5", "abc", "70000"}) {
    UdpClient client;
    client.Initialize("127.0.0.1", port, nullptr, 1);
    int err = 0;
    EXPECT_EQ(client.Send(packet, packet.size(), &err), 1) << port;
    EXPECT_EQ(err, EINVAL) << port;
  }
  // Never initialized, so it has no socket; both calls must report failure instead of waiting.
  UdpClient closed;
  int err = 0;
  EXPECT_EQ(closed.Send(packet, packet.size(), &err), 1);
  EXPECT_EQ(closed.Receive(1024), UdpClient::kRecvFailed);
  plat::resetConfig();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(UdpClient, OnlyTheServersReplyIsTakenAndItsSizeIsChecked) {
  auto dir = std::filesystem::temp_directory_path() / ("udpclient2-" + std::to_string(::getpid()));
  plat::config().userDataDir = dir.string();
  int err = 0;
  // Port 0 lets the system pick a free port, which is read back below for the client.
  auto server = plat::UdpSocket::bind({0x7F000001, 0}, &err);
  auto stranger = plat::UdpSocket::bind({0x7F000001, 0}, &err);
  ASSERT_TRUE(server && stranger);
  std::string port = std::to_string(server->localEndpoint().port);
  UdpPacket packet;
  ASSERT_EQ(packet.Compose(UdpHeader{}, nullptr, 0), 0);

  // The two sizes straddle the limit for a capacity of 1024: 1023 bytes are stored, while 1024
  // already count as too long.
  for (size_t replySize : {1023u, 1024u}) {
    UdpClient client;
    client.Initialize("127.0.0.1", port.c_str(), nullptr, 2);
    ASSERT_EQ(client.Send(packet, packet.size(), &err), 0);
    ASSERT_EQ(server->waitReadable(2000), plat::UdpSocket::Wait::Ready);
    uint8_t buf[64];
    plat::Ipv4Endpoint from;
    // A request without payload is the bare 20-byte header; from now holds the client's address
    // for the replies.
    ASSERT_EQ(server->recvFrom(buf, sizeof buf, &from), 20);
    std::vector<uint8_t> big(2000, 0x55), reply(replySize, 0);
    ASSERT_TRUE(stranger->sendTo(big.data(), big.size(), from, &err));  // long, but not the server
    ASSERT_TRUE(server->sendTo(reply.data(), reply.size(), from, &err));
    EXPECT_EQ(client.Receive(1024), replySize == 1023 ? 0 : UdpClient::kRecvTooLong) << replySize;
    if (replySize == 1023) {
      EXPECT_EQ(client.received().size(), 1023u);
    }
  }
  plat::resetConfig();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

}  // namespace pnxauth
