// Dispatch of received messages: registration rules, the two pumps, the closing notice, and
// the whole road from the test server through the reactor thread to a receiver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/FrameCallbacks.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/testing/NetTestSupport.h"
#include "include/common/CommandCodes.h"
#include "platform/fs/PathMap.h"
#include "server/engine/MessageBlock.h"

using Vorn::CmdDispatch;
using Vorn::GetOOLogic;

namespace {

// Records what it is handed: code and payload bytes.
class Probe : public CmdDispatch {
 public:
  struct Got {
    uint16_t code;
    std::string bytes;
  };
  int OnCommand(uint16_t code, ACE_Message_Block* block) override {
    got.push_back({code, std::string(block->rd_ptr(), block->length())});
    if (onCommand) onCommand(code, block);
    return 0;
  }
  int OnConnectionClosed(ACE_Message_Block* block) override {
    closed.push_back(std::string(block->rd_ptr(), block->length()));
    return 0;
  }
  int OnConnected() override { return ++connected; }
  std::vector<Got> got;
  std::vector<std::string> closed;
  int connected = 0;
  std::function<void(uint16_t, ACE_Message_Block*)> onCommand;
};

void Inject(uint16_t code, const std::string& payload) {
  auto* block = new ACE_Message_Block(payload.size());
  block->copy(payload.data(), payload.size());
  ServerMessageHeader h{};
  h.command = code;
  h.length = static_cast<uint32_t>(payload.size());
  GetOOLogic().Receive(h, block);
}

class Dispatch : public ::testing::Test {
 protected:
  void TearDown() override {
    // Drop whatever a test left queued; no receiver is registered any more.
    GetOOLogic().ProcessQueue();
  }
};

}  // namespace

TEST_F(Dispatch, LaterRegistrationWinsAndItsDestructionLeavesTheCodeUnhandled) {
  Probe earlier;
  earlier.RegisterCommand(13);
  {
    Probe later;
    later.RegisterCommand(13);
    Inject(13, "one");
    GetOOLogic().ProcessQueue();
    ASSERT_EQ(later.got.size(), 1u);
    EXPECT_EQ(later.got[0].bytes, "one");
    EXPECT_TRUE(earlier.got.empty());
  }
  Inject(13, "two");
  GetOOLogic().ProcessQueue();
  EXPECT_TRUE(earlier.got.empty());  // the code went with the later receiver
  EXPECT_EQ(GetOOLogic().QueuedCount(), 0u);
}

TEST_F(Dispatch, DispatchCommandDeliversOnlyTheOldestOfItsCode) {
  Probe p;
  p.RegisterCommand(62);
  p.RegisterCommand(13);
  Inject(62, "a");
  Inject(13, "b");
  Inject(62, "c");
  GetOOLogic().DispatchCommand(62);
  ASSERT_EQ(p.got.size(), 1u);
  EXPECT_EQ(p.got[0].bytes, "a");
  GetOOLogic().DispatchCommand(99);  // nobody holds 99: nothing happens
  EXPECT_EQ(GetOOLogic().QueuedCount(), 2u);
  GetOOLogic().ProcessQueue();
  ASSERT_EQ(p.got.size(), 3u);
  EXPECT_EQ(p.got[1].bytes, "b");
  EXPECT_EQ(p.got[2].bytes, "c");
}

TEST_F(Dispatch, UnregisteredCodeIsNotDispatchedEvenWhenQueued) {
  Inject(77, "x");
  GetOOLogic().DispatchCommand(77);
  EXPECT_EQ(GetOOLogic().QueuedCount(), 1u);
  GetOOLogic().ProcessQueue();
  EXPECT_EQ(GetOOLogic().QueuedCount(), 0u);
}

TEST_F(Dispatch, ClosingNoticeReachesTheDefaultHandlerWithOrWithoutText) {
  {
    Probe nobodyListens;  // not the default handler: the notice is released unread
    GetOOLogic().OnConnectionClosed(u"gone");
    GetOOLogic().ProcessQueue();
    EXPECT_TRUE(nobodyListens.closed.empty());
  }
  Probe p;
  p.SetDefaultHandler();
  GetOOLogic().OnConnectionClosed(nullptr);
  GetOOLogic().OnConnectionClosed(u"connection reset");
  EXPECT_EQ(GetOOLogic().OnConnected(), 1);
  GetOOLogic().ProcessQueue();
  ASSERT_EQ(p.closed.size(), 2u);
  EXPECT_EQ(p.closed[0], "");
  std::u16string text = u"connection reset";
  EXPECT_EQ(p.closed[1], std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2));
}

TEST_F(Dispatch, ThePumpRunsAsAPerFrameCallback) {
  Probe p;
  p.RegisterCommand(13);
  Inject(13, "hello");
  EXPECT_TRUE(Vorn::GetFrameCallbacks().Contains(&GetOOLogic()));
  Vorn::GetFrameCallbacks().CallAll();
  ASSERT_EQ(p.got.size(), 1u);
  EXPECT_EQ(p.got[0].bytes, "hello");
}

TEST_F(Dispatch, MessageInjectedByAReceiverIsDeliveredInTheSamePass) {
  Probe p;
  p.RegisterCommand(60);
  p.RegisterCommand(12);
  p.onCommand = [](uint16_t code, ACE_Message_Block*) {
    if (code == 60) Inject(12, "CONNECT_CLOSED");
  };
  Inject(60, "\x01\0\0\0");
  GetOOLogic().ProcessQueue();
  ASSERT_EQ(p.got.size(), 2u);
  EXPECT_EQ(p.got[1].code, 12);
  EXPECT_EQ(p.got[1].bytes, "CONNECT_CLOSED");
}

// A receiver that dispatches during the pump takes the oldest of the code among the entries
// the pump has taken but not yet delivered, before those still queued, and the pump then
// skips what was taken out from under it.
TEST_F(Dispatch, DispatchFromAReceiverTakesTheOldestNotYetDelivered) {
  Probe p;
  p.RegisterCommand(1);
  p.RegisterCommand(2);
  p.onCommand = [](uint16_t code, ACE_Message_Block* block) {
    if (code == 1 && std::string(block->rd_ptr(), block->length()) == "first") {
      Inject(2, "queued later");
      GetOOLogic().DispatchCommand(2);
    }
  };
  Inject(2, "before");  // taken by the pump, already delivered when the receiver dispatches
  Inject(1, "first");
  Inject(2, "taken");
  Inject(1, "last");
  GetOOLogic().ProcessQueue();
  std::vector<std::string> order;
  for (const auto& got : p.got) order.push_back(got.bytes);
  EXPECT_EQ(order, (std::vector<std::string>{"before", "first", "taken", "last", "queued later"}));
  EXPECT_EQ(GetOOLogic().QueuedCount(), 0u);
}

// The whole road: the send thread writes while the main thread pumps, the server echoes every
// message, the reactor thread reads, unscrambles and queues, and the pump hands each echo to
// its receiver in order. A short record read by a receiver leaves one line in ".\error.log".
TEST(DispatchRoad, SendThreadWritesWhileTheMainThreadPumps) {
  const std::u16string old = plat::currentFolder();  // ".\\error.log" is found there
  auto dir = std::filesystem::temp_directory_path() / ("cvn-net-road-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(plat::setCurrentFolder(plat::PathMap::fromHost(dir)));
  std::filesystem::remove("error.log");
  GetPacketCipher().ClearKey();

  auto reactorOwner = Vorn::MakeClientReactor();
  ACE_Reactor& reactor = *reactorOwner;
  Vorn::ReactorThread reactorThread(&reactor);
  ASSERT_TRUE(reactorThread.Start());
  cvn::testserver::TestServer server;
  ASSERT_TRUE(server.SetScenario("echo"));
  ASSERT_TRUE(server.Start());

  Probe receiver;
  receiver.RegisterCommand(cmd::kChatNoticeLine);
  receiver.SetDefaultHandler();
  struct CommanderLike {
    uint8_t bytes[2256];
  };
  int shortReads = 0;
  receiver.RegisterCommand(cmd::kCommander);
  receiver.onCommand = [&](uint16_t code, ACE_Message_Block* block) {
    if (code != cmd::kCommander) return;
    CommanderLike record;
    InitFixedRecord(record);
    ReadFixedRecord(record, *block);
    ++shortReads;
  };
  {
    Vorn::Server_Handler handler(GetOOLogic(), &reactor);
    ASSERT_EQ(handler.Connect(Vorn::testing::AddressOf(server)), 0);
    EXPECT_EQ(receiver.connected, 1);

    constexpr int kMessages = 2000;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      for (int i = 0; i < kMessages; ++i) {
        int32_t n = i;
        ACE_Message_Block* m = Vorn::MakeMessage(cmd::kChatNoticeLine, 8, n);
        WriteFixedRecord(*m, int32_t{~i});
        handler.Send(m);
      }
      sent = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (receiver.got.size() < kMessages && std::chrono::steady_clock::now() < deadline) {
      GetOOLogic().ProcessQueue();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sender.join();
    ASSERT_EQ(receiver.got.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
      int32_t a, b;
      std::memcpy(&a, receiver.got[i].bytes.data(), 4);
      std::memcpy(&b, receiver.got[i].bytes.data() + 4, 4);
      ASSERT_EQ(a, i);
      ASSERT_EQ(b, ~i);
    }

    server.Send(cmd::kCommander, std::string(100, '\x07'));  // 100 of 2,256 bytes
    server.Close();
    while (receiver.closed.empty() && std::chrono::steady_clock::now() < deadline) {
      GetOOLogic().ProcessQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shortReads, 1);
    ASSERT_EQ(receiver.closed.size(), 1u);
    EXPECT_EQ(receiver.closed[0], "");
  }
  reactorThread.Stop();
  std::ifstream log("error.log");
  std::vector<std::string> lines;
  for (std::string l; std::getline(log, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("right.length() >= sizeof(R)"), std::string::npos);
  plat::setCurrentFolder(old);
  std::filesystem::remove_all(dir);
}
