// The server connection against the test game server on loopback: framing in both
// directions, keys, packed messages, closing, reconnecting and hostile servers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <thread>

#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/Server_Handler.h"
#include "client/cvn/net/testing/NetTestSupport.h"
#include "include/common/CommandCodes.h"
#include "include/common/ProtocolConstants.h"
#include "server/engine/Protocol.h"

using namespace std::chrono_literals;
using cvn::testserver::Pack;
using cvn::testserver::TestServer;
using Vorn::testing::LogLines;
using Vorn::testing::Recorder;

namespace {

std::string Bytes(const void* p, size_t n) {
  return std::string(static_cast<const char*>(p), n);
}

// The login body of command 10 for an account (the server derives the session key from it).
std::string LoginBody(const std::string& account) {
  std::string body(210, '\0');
  uint32_t t1 = 0, acct = static_cast<uint32_t>(account.size());
  std::memcpy(&body[202], &t1, 4);
  std::memcpy(&body[206], &acct, 4);
  return body + account;
}

// One connection: the test server, the receiver and the handler on the fixture's reactor.
struct Session {
  std::unique_ptr<TestServer> server;
  Recorder receiver;
  std::unique_ptr<Vorn::Server_Handler> handler;
};

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    GetPacketCipher().ClearKey();
    ASSERT_TRUE(reactorThread_.Start());
  }
  void TearDown() override {
    reactorThread_.Stop();
    GetPacketCipher().ClearKey();
  }
  // A handler on the fixture's reactor, connected to a new test server.
  std::unique_ptr<Session> Open(TestServer::Options options = {}, const std::string& scenario = "accept",
                                std::vector<cvn::testserver::Scripted> script = {},
                                ACE_Time_Value stall = ACE_Time_Value(Vorn::kMessageStallSeconds)) {
    auto s = std::make_unique<Session>();
    s->server = std::make_unique<TestServer>(options);
    EXPECT_TRUE(s->server->SetScenario(scenario, std::move(script)));
    EXPECT_TRUE(s->server->Start());
    s->handler = std::make_unique<Vorn::Server_Handler>(&s->receiver, &reactor_);
    s->handler->SetMessageStallTimeout(stall);
    EXPECT_EQ(s->handler->Connect(Vorn::testing::AddressOf(*s->server)), 0);
    EXPECT_TRUE(s->server->WaitForConnections(1));
    return s;
  }

  std::unique_ptr<ACE_Reactor> reactorOwner_ = Vorn::MakeClientReactor();
  ACE_Reactor& reactor_ = *reactorOwner_;
  Vorn::ReactorThread reactorThread_{&reactor_};
};

}  // namespace

TEST_F(Connection, ReceivesWholeMessagesHoweverTheBytesArrive) {
  // Byte by byte, so every header and payload is read in pieces; empty payloads; both packed
  // forms carrying command 13.
  struct Case {
    Pack pack;
    size_t chunk;
  } cases[] = {{Pack::None, 1}, {Pack::None, 0}, {Pack::Command0, 1}, {Pack::Command19, 0}};
  for (const auto& c : cases) {
    TestServer::Options o;
    o.pack = c.pack;
    o.writeChunk = c.chunk;
    auto s = Open(
        o, "script",
        {{cmd::kNotice, "LOGIN_REFUSED"}, {cmd::kNoCharacter, ""}, {cmd::kGoodbye, std::string(300, 'z')}});
    auto seen = s->receiver.WaitFor(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].command, cmd::kNotice);
    EXPECT_EQ(seen[0].length, 13u);
    EXPECT_EQ(seen[0].payload, "LOGIN_REFUSED");
    EXPECT_EQ(seen[1].command, cmd::kNoCharacter);
    EXPECT_EQ(seen[1].payload, "");
    EXPECT_EQ(seen[2].payload, std::string(300, 'z'));
    EXPECT_TRUE(s->receiver.IsConnected());
  }
}

TEST_F(Connection, DefaultKeyUntilLoginThenSessionKeyBothWays) {
  for (int i = 0; i < 8; ++i) GetPacketCipher().AddKeyCell();
  auto s = Open();
  uint8_t one = 1;
  s->handler->Send(MakeMessage(cmd::kKeepAlive, 1, one));
  auto keepAlive = s->server->Expect(cmd::kKeepAlive);
  ASSERT_TRUE(keepAlive);
  EXPECT_FALSE(keepAlive->sessionKey);
  EXPECT_EQ(keepAlive->payload, "\x01");
  s->server->Send(cmd::kNotice, "before");
  ASSERT_EQ(s->receiver.WaitFor(1).size(), 1u);

  // The login goes out with the default key; everything after it uses the session key.
  std::string body = LoginBody("tester");
  ACE_Message_Block* login = MakeMessageBlock(cmd::kLogin, static_cast<uint16_t>(body.size()));
  WriteBytes(*login, body.data(), body.size());
  // The key changes after the login is scrambled and before it can leave, so an answer
  // can never arrive before the session key is in force.
  size_t loginsOutBeforeSwitch = 1;
  s->handler->Send(login, [&] {
    loginsOutBeforeSwitch = 0;
    for (const auto& m : s->server->transcript()) loginsOutBeforeSwitch += m.command == cmd::kLogin;
    GetPacketCipher().DeriveKey("tester", "tester");
  });
  EXPECT_EQ(loginsOutBeforeSwitch, 0u);
  auto loginSeen = s->server->Expect(cmd::kLogin);
  ASSERT_TRUE(loginSeen);
  EXPECT_FALSE(loginSeen->sessionKey);
  EXPECT_EQ(loginSeen->payload, body);
  s->server->Send(cmd::kNotice, "after");
  int32_t v = 1;
  s->handler->Send(MakeMessage(cmd::kRequestDesigns, 4, v));
  auto designs = s->server->Expect(cmd::kRequestDesigns);
  ASSERT_TRUE(designs);
  EXPECT_TRUE(designs->sessionKey);
  EXPECT_EQ(designs->payload, Bytes(&v, 4));

  auto seen = s->receiver.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].payload, "before");
  EXPECT_EQ(seen[1].payload, "after");
}

TEST_F(Connection, ServerCloseAndResetReachTheReceiverWithTheirTexts) {
  for (bool reset : {false, true}) {
    LogLines log;
    // A goodbye before the close arrives; what is unread when a reset arrives is lost, so the
    // reset comes alone.
    auto s = reset ? Open({}, "reset") : Open({}, "close", {{cmd::kGoodbye, "BYE"}});
    auto seen = s->receiver.WaitFor(reset ? 1 : 2);
    ASSERT_EQ(seen.size(), reset ? 1u : 2u);
    if (!reset) {
      EXPECT_EQ(seen[0].payload, "BYE");
    }
    EXPECT_TRUE(seen.back().closed);
    if (reset) {
      ASSERT_TRUE(seen.back().text);
      EXPECT_EQ(*seen.back().text, u"Connection reset by peer");
    } else {
      EXPECT_FALSE(seen.back().text);
    }
    EXPECT_EQ(log.Count(u"Close Socket: Recv"), 1u);
    EXPECT_FALSE(s->receiver.IsConnected());
  }
}

TEST_F(Connection, BadPackedMessageIsDroppedAndTheNextOneIsRead) {
  LogLines log;
  auto s = Open();
  auto& server_ = s->server;
  std::string overflow;  // 4,000 repeat runs of 128: far more than the largest message
  for (int i = 0; i < 200000; ++i) overflow += std::string("\x80\x41", 2);
  server_->SendPacked(cmd::kPackedScrambled, std::string("\x05\x41\x42", 3));  // short literal run
  server_->SendPacked(cmd::kPacked, overflow);
  server_->SendPacked(cmd::kPacked, std::string("\x03\x41\x42\x43", 4));  // shorter than a header
  // An inner command 0 with the closing notice's length would read as a disconnect.
  server_->SendPacked(cmd::kPackedScrambled,
                      cvn::testserver::PackServerMessage(0, std::string(Vorn::kConnectionClosedLength, 'x')));
  server_->Send(cmd::kNotice, "after");
  // Unpacking the overflowing message writes up to the payload cap first: slow under the
  // thread sanitizer on a loaded machine, so the wait is generous (it ends at the arrival).
  auto seen = s->receiver.WaitFor(1, std::chrono::seconds(120));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].payload, "after");
  EXPECT_TRUE(s->receiver.IsConnected());
  EXPECT_EQ(log.Count(u"Unpack Error: "), 4u);
}

TEST_F(Connection, QuietDisconnectThenReconnectWithTheSameHandler) {
  auto s = Open({}, "echo");
  auto& handler_ = s->handler;
  auto& server_ = s->server;
  auto& receiver_ = s->receiver;
  EXPECT_EQ(receiver_.opened(), 1);
  EXPECT_EQ(receiver_.Connection(), handler_.get());
  handler_->DisconnectQuietly();
  EXPECT_FALSE(receiver_.IsConnected());
  EXPECT_TRUE(server_->WaitForDisconnect());

  ASSERT_EQ(handler_->Connect(Vorn::testing::AddressOf(*server_)), 0);
  EXPECT_TRUE(receiver_.IsConnected());
  EXPECT_EQ(receiver_.opened(), 2);
  uint8_t one = 1;
  handler_->Send(MakeMessage(cmd::kKeepAlive, 1, one));
  auto seen = receiver_.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);  // no closing notice for the quiet disconnect
  EXPECT_EQ(seen[0].command, cmd::kKeepAlive);
  EXPECT_EQ(server_->connections(), 2);
}

TEST_F(Connection, RefusedConnectFailsAndSendAfterCloseGivesUpTheBlock) {
  TestServer probe;
  ASSERT_TRUE(probe.Start());
  ACE_INET_Addr nobody = Vorn::testing::AddressOf(probe);
  probe.Stop();
  Recorder receiver;
  Vorn::Server_Handler handler(&receiver, &reactor_);
  EXPECT_EQ(handler.Connect(nobody), -1);
  EXPECT_FALSE(receiver.IsConnected());
  // The failure reaches the receiver as a closed connection with the system's text.
  auto notices = receiver.WaitFor(1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].closed);
  EXPECT_EQ(notices[0].text, u"Connection refused");

  LogLines log;
  auto s = Open({}, "close");
  s->receiver.WaitFor(1);
  uint8_t one = 1;
  // The queue is shut down: the put is retried a few times, logged and the block released.
  EXPECT_EQ(s->handler->Send(MakeMessage(cmd::kKeepAlive, 1, one)), -1);
  EXPECT_EQ(log.Count(u"Send Error: Put -1:"), static_cast<size_t>(Vorn::kSendRetries - 1));
}

TEST_F(Connection, HostileServersEndTheConnectionThroughTheReadFailure) {
  struct Case {
    const char* name;
    std::function<void(TestServer&)> act;
    std::optional<std::u16string> text;
  } cases[] = {
      {"length past the limit",
       [](TestServer& s) { s.SendHeader(cmd::kNotice, Vorn::kMaxServerPayload + 1, "xx"); },
       u"Message too long"},
      {"truncated frame",
       [](TestServer& s) {
         s.SendHeader(cmd::kNotice, 100, std::string(10, 'a'));
         s.Close();
       },
       std::nullopt},
      {"garbage after a valid frame",
       [](TestServer& s) {
         s.Send(cmd::kNotice, "ok");
         s.SendRaw("\x0D\x00\x01");
         s.Close();
       },
       std::nullopt},
      {"stall inside a message", [](TestServer& s) { s.SendHeader(cmd::kNotice, 50, "only this"); },
       u"Connection timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Open({}, "accept", {}, ACE_Time_Value(0, 300000));
    c.act(*s->server);
    auto seen = s->receiver.WaitFor(std::string(c.name).starts_with("garbage") ? 2 : 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().closed);
    EXPECT_EQ(seen.back().text, c.text);
    EXPECT_FALSE(s->receiver.IsConnected());
  }
}

// Many messages in one write, one of them longer than a read, arrive whole and in order; so
// does a payload of exactly the largest accepted length (one byte more ends the connection,
// see the hostile servers).
TEST_F(Connection, BurstsLongMessagesAndTheLargestPayloadArriveWholeAndInOrder) {
  auto s = Open();
  std::string burst;
  const std::string longPayload(3 * Vorn::kReadChunk + 17, 'L');
  for (int i = 0; i < 2000; ++i) {
    std::string payload = "m" + std::to_string(i);
    if (i == 1000) payload = longPayload;
    burst += cvn::testserver::FrameServerMessage(cmd::kNotice, payload, cvn::kDefaultScramblerKey);
  }
  s->server->SendRaw(burst);
  auto seen = s->receiver.WaitFor(2000);
  ASSERT_EQ(seen.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(seen[i].payload, i == 1000 ? longPayload : "m" + std::to_string(i)) << i;
  }

  std::string largest(Vorn::kMaxServerPayload, '\0');
  for (size_t i = 0; i < largest.size(); i += 4096) largest[i] = static_cast<char>(i / 4096);
  s->server->Send(cmd::kNotice, largest);
  seen = s->receiver.WaitFor(2001, std::chrono::seconds(30));
  ASSERT_EQ(seen.size(), 2001u);
  EXPECT_FALSE(seen.back().closed);
  EXPECT_EQ(seen.back().length, Vorn::kMaxServerPayload);
  EXPECT_TRUE(seen.back().payload == largest);
  EXPECT_TRUE(s->receiver.IsConnected());
}

// A message that keeps coming, however slowly, is not cut by the stall time: only a pause
// longer than it is.
TEST_F(Connection, ASlowMessageThatKeepsComingIsNotAStall) {
  TestServer::Options o;
  o.writeChunk = 2;
  o.chunkPauseUs = 100000;
  auto s = Open(o, "accept", {}, ACE_Time_Value(0, 400000));
  s->server->Send(cmd::kNotice, "0123456789");  // 18 bytes in 9 pieces: about 0.8 s
  auto seen = s->receiver.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].closed);
  EXPECT_EQ(seen[0].payload, "0123456789");
  EXPECT_TRUE(s->receiver.IsConnected());
}

// Sends from two threads at once: every message reaches the server whole, each thread's in
// its order.
TEST_F(Connection, SendsFromTwoThreadsArriveWholeAndInTheirOrder) {
  auto s = Open();
  constexpr int kEach = 2000;
  auto sender = [&](char tag) {
    for (int i = 0; i < kEach; ++i) {
      std::string body = tag + std::to_string(i);
      ACE_Message_Block* block = MakeMessageBlock(cmd::kNotice, static_cast<uint16_t>(body.size()));
      WriteBytes(*block, body.data(), body.size());
      ASSERT_EQ(s->handler->Send(block), 0);
    }
  };
  std::thread a(sender, 'a'), b(sender, 'b');
  a.join();
  b.join();
  ASSERT_TRUE(s->server->WaitForClientMessages(2 * kEach));
  int next[2] = {0, 0};
  for (const auto& m : s->server->transcript()) {
    if (!m.fromClient) continue;
    ASSERT_EQ(m.command, cmd::kNotice);
    ASSERT_FALSE(m.payload.empty());
    int& n = next[m.payload[0] == 'b'];
    ASSERT_EQ(m.payload.substr(1), std::to_string(n));
    ++n;
  }
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
}

// The input path driven by hand on a socket pair, as the reactor would call it.
class HandDrivenConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    GetPacketCipher().ClearKey();
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    handler_.peer().set_handle(sv_[0]);
    ASSERT_EQ(handler_.open(nullptr), 0);
  }
  void TearDown() override {
    handler_.DisconnectQuietly();
    ::close(sv_[1]);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(sv_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::unique_ptr<ACE_Reactor> reactor_ = Vorn::MakeClientReactor();
  Recorder receiver_;
  Vorn::Server_Handler handler_{&receiver_, reactor_.get()};
  int sv_[2] = {-1, -1};
};

// A begun message never keeps the reader waiting: the call returns at once and the message
// is handed on when its last byte has come.
TEST_F(HandDrivenConnection, HalfAMessageNeverHoldsTheReader) {
  const std::string frame =
      cvn::testserver::FrameServerMessage(cmd::kNotice, std::string(100, 'p'), cvn::kDefaultScramblerKey);
  for (size_t cut : {size_t{3}, size_t{8}, size_t{50}}) {
    SCOPED_TRACE(cut);
    size_t before = receiver_.Seen_().size();
    Write(frame.substr(0, cut));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(handler_.handle_input(sv_[0]), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(receiver_.Seen_().size(), before);
    Write(frame.substr(cut));
    EXPECT_EQ(handler_.handle_input(sv_[0]), 0);
    auto seen = receiver_.Seen_();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().payload, std::string(100, 'p'));
  }
}

// The messages framed in a read that then meets a header past the limit still reach the
// receiver, in order, and before the closing notice.
TEST_F(HandDrivenConnection, MessagesBeforeAnOverlongHeaderArriveBeforeTheClose) {
  std::string bytes;
  for (const char* payload : {"one", "two"})
    bytes += cvn::testserver::FrameServerMessage(cmd::kNotice, payload, cvn::kDefaultScramblerKey);
  ServerMessageHeader tooLong{};
  tooLong.command = cmd::kNotice;
  tooLong.length = Vorn::kMaxServerPayload + 1;
  bytes += Bytes(&tooLong, sizeof tooLong);
  Write(bytes);
  EXPECT_EQ(handler_.handle_input(sv_[0]), -1);
  // As the reactor does after a failed read: the handler leaves it and is closed.
  reactor_->remove_handler(&handler_, ACE_Event_Handler::READ_MASK);
  auto seen = receiver_.Seen_();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].payload, "one");
  EXPECT_EQ(seen[1].payload, "two");
  EXPECT_TRUE(seen[2].closed);
  EXPECT_EQ(seen[2].text, u"Message too long");
}

// A quiet disconnect never tells the receiver, also when a failed read races it (the
// reactor then calls handle_close itself); a disconnect that notifies tells it once.
TEST_F(HandDrivenConnection, AQuietDisconnectNeverNotifies) {
  ::shutdown(sv_[1], SHUT_WR);
  handler_.DisconnectQuietly();
  EXPECT_EQ(handler_.handle_input(sv_[0]), -1);
  handler_.handle_close(sv_[0], ACE_Event_Handler::READ_MASK);
  EXPECT_TRUE(receiver_.Seen_().empty());
  EXPECT_FALSE(receiver_.IsConnected());

  int other[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  handler_.peer().set_handle(other[0]);
  ASSERT_EQ(handler_.open(nullptr), 0);
  handler_.Disconnect(true);
  auto seen = receiver_.Seen_();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].closed);
  ::close(other[1]);
}

TEST(PacketCipherKeys, DefaultKeyUntilEightCellsHoldADerivedKey) {
  PacketCipher cipher;
  uint8_t key[8], expected[8];
  PacketCipher::FillTable(expected);
  cipher.CurrentKey(key);
  EXPECT_EQ(0, memcmp(key, expected, 8));
  cipher.DeriveKey("tester", "tester");  // no cells yet: nothing to hold it
  cipher.CurrentKey(key);
  EXPECT_EQ(0, memcmp(key, expected, 8));
  for (int i = 0; i < 9; ++i) cipher.AddKeyCell();
  cipher.ClearKey();
  cipher.CurrentKey(key);
  EXPECT_EQ(0, memcmp(key, expected, 8));
  cipher.DeriveKey("tester", "tester");
  cvn::DeriveSessionKey("tester", "tester", expected);
  cipher.CurrentKey(key);
  EXPECT_EQ(0, memcmp(key, expected, 8));
  uint8_t data[4] = {0, expected[1], 0x10, 0x20};
  cipher.Encipher(data, 4);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], expected[1]);
  cipher.Decipher(data, 4);
  EXPECT_EQ(data[2], 0x10);
  cipher.ClearKey();
  cipher.CurrentKey(key);
  PacketCipher::FillTable(expected);
  EXPECT_EQ(0, memcmp(key, expected, 8));
}
