// The connection's adapter address is the platform's identity answer: the first adapter
// that has one, or a buffer left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/cvn/net/Server_Handler.h"
#include "client/cvn/net/testing/NetTestSupport.h"
#include "platform/net/UdpSocket.h"

namespace Vorn {
namespace {

TEST(AdapterAddress, TheConnectionAsksThePlatform) {
  testing::Recorder receiver;
  Server_Handler handler(&receiver);
  uint8_t address[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(handler.GetMacAddress(address), 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2],
                address[3], address[4], address[5]);
  const std::string expected = plat::firstAdapterMac();
  // A machine without an adapter leaves the buffer untouched.
  EXPECT_EQ(text, expected.empty() ? std::string("01-02-03-04-05-06") : expected);
}

}  // namespace
}  // namespace Vorn
