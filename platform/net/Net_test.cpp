// Tests of the UDP socket wrapper, resolution, the local identity and the event.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/net/AutoResetEvent.h"
#include "platform/net/UdpSocket.h"

namespace plat {
namespace {

// Exercises the socket wrapper over loopback, then name lookup, the machine's own address texts
// and the event. The constant is in host byte order, the form that endpoints and the lookup
// functions use. Results that depend on the machine, such as its address or adapter, are checked
// for form and agreement and may be empty.
constexpr uint32_t kLoopback = 0x7F000001;

TEST(UdpSocket, DatagramTravelsOverLoopbackWithSenderAndSize) {
  int err = 0;
  // Port 0 lets the system pick a free port; localEndpoint reads it back for the sender.
  auto server = UdpSocket::bind({kLoopback, 0}, &err);
  ASSERT_TRUE(server) << err;
  auto client = UdpSocket::open(&err);
  ASSERT_TRUE(client);
  // sizeof counts the inner NUL and the final one, 12 bytes in all, so a send that stopped at a
  // NUL would show.
  const char msg[] = "hello\0world";
  ASSERT_TRUE(client->sendTo(msg, sizeof msg, server->localEndpoint(), &err)) << err;

  ASSERT_EQ(server->waitReadable(1000), UdpSocket::Wait::Ready);
  EXPECT_EQ(server->pendingBytes(), static_cast<int>(sizeof msg));
  Ipv4Endpoint peeked;
  // Peeking leaves the datagram queued, so the recvFrom below must still return all of it.
  EXPECT_EQ(server->peekNext(&peeked), static_cast<int>(sizeof msg));
  char buf[64];
  Ipv4Endpoint from;
  ASSERT_EQ(server->recvFrom(buf, sizeof buf, &from), static_cast<int>(sizeof msg));
  EXPECT_EQ(std::string(buf, sizeof msg), std::string(msg, sizeof msg));
  EXPECT_EQ(from.addr, kLoopback);
  // The client was never bound; the system gave it a port when it first sent.
  EXPECT_EQ(from.port, client->localEndpoint().port);
  EXPECT_EQ(peeked, from);
  EXPECT_EQ(server->waitReadable(20), UdpSocket::Wait::Timeout);
}

TEST(UdpSocket, ClosedSocketReportsErrorsInsteadOfCrashing) {
  int err = 0;
  auto s = UdpSocket::open(&err);
  ASSERT_TRUE(s);
  s->close();
  EXPECT_FALSE(s->isOpen());
  EXPECT_FALSE(s->sendTo("x", 1, {kLoopback, 9}, &err));
  EXPECT_EQ(err, EBADF);
  EXPECT_EQ(s->waitReadable(0), UdpSocket::Wait::Error);
  EXPECT_EQ(s->pendingBytes(), -1);
}

TEST(Resolve, DottedTextsNamesAndFailures) {
  EXPECT_EQ(parseIpv4("127.0.0.1"), kLoopback);
  EXPECT_FALSE(parseIpv4(""));
  EXPECT_FALSE(parseIpv4("127.0.0"));
  EXPECT_FALSE(parseIpv4("localhost"));
  EXPECT_EQ(ipv4Text(0xC0A80102), "192.168.1.2");
  EXPECT_EQ(resolveIpv4("127.0.0.2"), 0x7F000002u);
  EXPECT_EQ(resolveIpv4("localhost"), kLoopback);
  // The .invalid ending is reserved and never names a real host.
  EXPECT_FALSE(resolveIpv4("no-such-host.invalid"));
  EXPECT_FALSE(resolveIpv4(""));
}

TEST(LocalIdentity, TextsHaveTheirFormsOrAreEmpty) {
  std::string ip = localIpv4Text();
  if (!ip.empty()) {
    EXPECT_TRUE(parseIpv4(ip)) << ip;
  }
  std::string mac = firstAdapterMac();
  uint8_t bytes[6] = {};
  const AdapterQuery query = firstAdapterAddress(bytes);
  EXPECT_NE(query, AdapterQuery::Failed);
  // The text and the raw bytes come from the same lookup, so either both exist or neither does.
  EXPECT_EQ(query == AdapterQuery::Found, !mac.empty());
  if (!mac.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    EXPECT_EQ(mac, text);
    ASSERT_EQ(mac.size(), 17u) << mac;
    // Six pairs of digits and five dashes make 17 characters, with a dash at 2, 5, 8, 11 and 14.
    for (int i = 2; i < 17; i += 3) EXPECT_EQ(mac[i], '-') << mac;
    for (char c : mac) EXPECT_FALSE(c >= 'a' && c <= 'f') << mac;
  }
}

TEST(AutoResetEvent, StartsSetWakesOnceAndClearsItself) {
  AutoResetEvent ev(true);
  EXPECT_TRUE(ev.wait(0));
  EXPECT_FALSE(ev.wait(10));
  std::thread t([&] { ev.set(); });
  // Passes whichever thread runs first, because the event stays set until a wait takes it.
  EXPECT_TRUE(ev.wait(-1));
  t.join();
  EXPECT_FALSE(ev.wait(0));
}

}  // namespace
}  // namespace plat
