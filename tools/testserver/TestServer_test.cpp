// The game server fixture seen from a plain socket: framing and keys per direction, packing,
// the transcript, scripted scenarios and the ways a connection ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "include/common/CommandCodes.h"
#include "include/common/PlayerRecords.h"
#include "include/common/Protocol.h"
#include "include/common/ProtocolConstants.h"
#include "server/engine/RunLength.h"
#include "server/engine/Scrambler.h"
#include "tools/testserver/TestServer.h"

using namespace cvn::testserver;

namespace {

// A bare client: frames and scrambles by hand, reads with a time-out.
class RawClient {
 public:
  // The server must have been started first: with an ephemeral port, the number is known only
  // after the bind.
  explicit RawClient(const TestServer& s) : RawClient(s.address(), s.port()) {}
  // A failed connect is only remembered, not asserted: the ASSERT macros return from a void
  // function and can't be used in a constructor, and a caller may want to try again with a new
  // object.
  RawClient(const std::string& address, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }

  // One client frame: header and payload each scrambled from key position 0.
  static std::string Frame(uint16_t command, std::string payload, const uint8_t (&key)[8]) {
    // The length field has 16 bits here, so a payload may hold at most 65535 bytes; the server's
    // header has a wider one and takes 8 bytes instead of 4.
    MessageHeader h{command, static_cast<uint16_t>(payload.size())};
    std::string bytes(reinterpret_cast<char*>(&h), 4);
    Vorn::ScrambleRange(key, reinterpret_cast<uint8_t*>(bytes.data()), 4);
    // A separate call restarts the key for the payload. Scrambling header and payload as one run
    // would put the first payload byte at key position 4. The payload is taken by value because it
    // is changed in place.
    Vorn::ScrambleRange(key, reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    return bytes + payload;
  }
  void Send(uint16_t command, std::string payload, const uint8_t (&key)[8]) {
    SendRaw(Frame(command, std::move(payload), key));
  }
  // A failed ASSERT returns from this method only; the calling test goes on with the failure
  // recorded.
  void SendRaw(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // Reads exactly n bytes; false on end, error or time-out.
  bool Read(size_t n, std::string& out, int* err = nullptr) {
    out.clear();
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      // The 3 seconds apply to each wait, not to the whole read. A time-out leaves *err as it was,
      // so a caller that starts it at -1 can tell a time-out from an orderly end (0) or a socket
      // error (errno).
      if (::poll(&p, 1, 3000) <= 0) return false;
      char buf[4096];
      // Asking for no more than the missing bytes leaves the start of the next message in the
      // socket for the next call.
      ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) {
        if (err) *err = r == 0 ? 0 : errno;
        return false;
      }
      out.append(buf, static_cast<size_t>(r));
    }
    return true;
  }
  // One server message: header plain, payload unscrambled with the key (except command 0).
  bool ReadMessage(ServerMessageHeader& h, std::string& payload, const uint8_t (&key)[8]) {
    std::string hb;
    if (!Read(8, hb)) return false;
    std::memcpy(&h, hb.data(), 8);
    // A length of 0 succeeds at once with an empty payload, without waiting on the socket.
    if (!Read(h.length, payload)) return false;
    // Command 0 travels unscrambled, so running the key over it would garble it. Command 19 is
    // unscrambled here, but what comes out is still packed.
    if (h.command != 0) Vorn::ScrambleRange(key, reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    return true;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Builds a login payload of 210 fixed bytes followed by variable text. The two counts at offsets
// 202 and 206 are the lengths of "tok" (3) and of the account name, and tell where the account
// lies: for "tester" it starts at 213 and is 6 bytes long.
std::string LoginBody(const std::string& account) {
  std::string body(210, '\0');
  uint32_t t1 = 3, acct = static_cast<uint32_t>(account.size());
  std::memcpy(&body[202], &t1, 4);
  std::memcpy(&body[206], &acct, 4);
  return body + "tok" + account + "tail";
}

// Needs a server in the echo scenario. A failed ASSERT leaves this helper only, so the caller
// still reaches its own clean-up.
void ExpectKeySwitchAtTheLogin(RawClient& c) {
  uint8_t session[8];
  cvn::DeriveSessionKey("tester", "tester", session);
  const uint8_t(&sk)[8] = *reinterpret_cast<const uint8_t(*)[8]>(session);
  const uint8_t(&dk)[8] = cvn::kDefaultScramblerKey;
  // One send carries all four frames, so the server can find them together in one read. The client
  // already uses the session key for the last frame, without waiting for an answer to the login.
  c.SendRaw(RawClient::Frame(cmd::kKeepAlive, "before", dk) +
            RawClient::Frame(cmd::kNotice, "also before", dk) +
            RawClient::Frame(cmd::kLogin, LoginBody("tester"), dk) +
            RawClient::Frame(cmd::kKeepAlive, "after", sk));
  ServerMessageHeader h;
  std::string p;
  ASSERT_TRUE(c.ReadMessage(h, p, dk));
  EXPECT_EQ(p, "before");
  ASSERT_TRUE(c.ReadMessage(h, p, dk));
  EXPECT_EQ(p, "also before");
  // The login went out under the default key but comes back under the session key: the switch
  // happens after it is decoded and before it is answered.
  ASSERT_TRUE(c.ReadMessage(h, p, sk));
  EXPECT_EQ(h.command, cmd::kLogin);
  EXPECT_EQ(p, LoginBody("tester"));
  ASSERT_TRUE(c.ReadMessage(h, p, sk));
  EXPECT_EQ(p, "after");
}

}  // namespace

TEST(TestServer, RefusesAddressesOutsideLoopback) {
  TestServer::Options o;
  o.bindAddress = "0.0.0.0";
  TestServer s(o);
  EXPECT_FALSE(s.Start());
  EXPECT_NE(s.error().find("127.0.0.0/8"), std::string::npos);
}

TEST(TestServer, LoginSwitchesBothDirectionsToTheSessionKey) {
  TestServer s;
  ASSERT_TRUE(s.SetScenario("login"));
  ASSERT_TRUE(s.Start());
  RawClient c(s);
  ASSERT_TRUE(c.connected());
  uint8_t session[8];
  cvn::DeriveSessionKey("tester", "tester", session);
  const uint8_t(&sk)[8] = *reinterpret_cast<const uint8_t(*)[8]>(session);

  c.Send(cmd::kLogin, LoginBody("tester"), cvn::kDefaultScramblerKey);
  ServerMessageHeader h;
  std::string p;
  ASSERT_TRUE(c.ReadMessage(h, p, sk));
  EXPECT_EQ(h.command, cmd::kServerTime);
  ASSERT_EQ(p.size(), sizeof(NetTime));
  NetTime t;
  std::memcpy(&t, p.data(), sizeof t);
  EXPECT_NEAR(static_cast<double>(t.seconds), static_cast<double>(::time(nullptr)), 5.0);
  ASSERT_TRUE(c.ReadMessage(h, p, sk));
  EXPECT_EQ(h.command, cmd::kLoginDone);
  // Player id 1, the default option, as a little-endian 32-bit value. The explicit length 4 is
  // needed because the literal contains zero bytes.
  EXPECT_EQ(p, std::string("\1\0\0\0", 4));

  c.Send(cmd::kRequestDesigns, std::string("\1\0\0\0", 4), sk);
  auto m = s.Expect(cmd::kRequestDesigns);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->sessionKey);
  EXPECT_EQ(m->payload, std::string("\1\0\0\0", 4));
  // Expect keeps its place per command, so the login can still be fetched after the later request
  // has been returned.
  auto login = s.Expect(cmd::kLogin);
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->sessionKey);
  // Fixed part, "tok", "tester" and "tail": 223 bytes.
  EXPECT_EQ(login->length, 210u + 3 + 6 + 4);
  EXPECT_EQ(TestServer::ToJsonLine(*m),
            R"({"dir":"c2s","conn":1,"cmd":156,"len":4,"key":"session","hex":"01000000"})");
}

TEST(TestServer, PackedMessagesCarryTheInnerMessage) {
  for (Pack pack : {Pack::Command0, Pack::Command19}) {
    TestServer::Options o;
    o.pack = pack;
    TestServer s(o);
    // The script is sent on connect, before any login, so the default key is in force. The 40
    // equal letters give the run-length code a run to pack, and "key" adds bytes that don't
    // repeat.
    ASSERT_TRUE(s.SetScenario("script", {{cmd::kNotice, std::string(40, 'A') + "key"}}));
    ASSERT_TRUE(s.Start());
    RawClient c(s);
    ServerMessageHeader h;
    std::string p;
    // For command 19 this removes the outer scrambling, for command 0 it changes nothing; both
    // then unpack in the same way.
    ASSERT_TRUE(c.ReadMessage(h, p, cvn::kDefaultScramblerKey));
    EXPECT_EQ(h.command, pack == Pack::Command0 ? 0 : 19);
    std::string inner;
    ASSERT_TRUE(Vorn::UnpackRunLength(reinterpret_cast<const uint8_t*>(p.data()), p.size(), inner));
    // An 8-byte server header plus 40 + 3 payload bytes, 51 in all.
    ASSERT_EQ(inner.size(), 8u + 43);
    ServerMessageHeader ih;
    std::memcpy(&ih, inner.data(), 8);
    EXPECT_EQ(ih.command, cmd::kNotice);
    EXPECT_EQ(ih.length, 43u);
    EXPECT_EQ(inner.substr(8), std::string(40, 'A') + "key");  // the inner payload is not scrambled
    // The transcript holds the inner message once, with the outer command only in packedIn; the
    // wrapper gets no entry of its own.
    auto t = s.transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].command, cmd::kNotice);
    EXPECT_EQ(t[0].packedIn, pack == Pack::Command0 ? 0 : 19);
  }
}

TEST(TestServer, EchoByteByByteAndTheEndsOfAConnection) {
  TestServer::Options o;
  // Each byte is written separately, so the first echo, 8 header bytes and 1 payload byte, leaves
  // in 9 pieces and the client has to put it together.
  o.writeChunk = 1;
  TestServer s(o);
  ASSERT_TRUE(s.SetScenario("echo"));
  ASSERT_TRUE(s.Start());
  {
    RawClient c(s);
    c.Send(cmd::kKeepAlive, "\x01", cvn::kDefaultScramblerKey);
    c.Send(cmd::kKeepAlive, "", cvn::kDefaultScramblerKey);
    ServerMessageHeader h;
    std::string p;
    ASSERT_TRUE(c.ReadMessage(h, p, cvn::kDefaultScramblerKey));
    EXPECT_EQ(h.command, cmd::kKeepAlive);
    EXPECT_EQ(p, "\x01");
    ASSERT_TRUE(c.ReadMessage(h, p, cvn::kDefaultScramblerKey));
    EXPECT_EQ(h.length, 0u);
    // Both echoes have been read by now, so the next read meets the end of the connection and not
    // leftover data.
    s.Close();
    int err = -1;
    EXPECT_FALSE(c.Read(1, p, &err));
    EXPECT_EQ(err, 0);  // an orderly end
  }
  // Waiting here keeps the first connection from being taken for the second one in WaitForClient
  // below.
  EXPECT_TRUE(s.WaitForDisconnect());
  RawClient second(s);
  // connect() can succeed while the connection is still queued in the kernel. Reset() acts on the
  // current client, so the server must have accepted this one first.
  ASSERT_TRUE(s.WaitForClient());
  EXPECT_EQ(s.connections(), 2);
  s.Reset();
  std::string p;
  int err = -1;
  EXPECT_FALSE(second.Read(1, p, &err));
  EXPECT_EQ(err, ECONNRESET);
}

// Messages that arrive in one read with the login are answered as if they had come alone:
// those before command 10 under the default key, command 10 and those after it under the
// session key.
TEST(TestServer, EchoSwitchesTheKeyAtTheLoginEvenWithinOneRead) {
  TestServer s;
  ASSERT_TRUE(s.SetScenario("echo"));
  ASSERT_TRUE(s.Start());
  RawClient c(s);
  ASSERT_TRUE(c.connected());
  ExpectKeySwitchAtTheLogin(c);
}

// The same through the program cvn-fakeserver.
TEST(FakeServerProgram, EchoSwitchesTheKeyAtTheLoginEvenWithinOneRead) {
  // A free loopback port for the program.
  uint16_t port = 0;
  {
    // The probe lives only in this block, so that its port is given up before the program is told
    // to bind it.
    TestServer probe;
    ASSERT_TRUE(probe.Start());
    port = probe.port();
  }
  const std::string portText = std::to_string(port);
  // argv points into portText, which must therefore outlive the spawn; the list ends with the null
  // pointer that posix_spawn requires.
  const char* argv[] = {CVN_FAKESERVER, "--bind", "127.0.0.1",    "--port",    portText.c_str(),
                        "--scenario",   "echo",   "--transcript", "/dev/null", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, CVN_FAKESERVER, nullptr, nullptr, const_cast<char* const*>(argv), environ),
            0);
  std::unique_ptr<RawClient> c;  // the program needs a moment to listen
  // Up to 500 attempts 20 ms apart, about 10 seconds. Each needs a new RawClient, since one object
  // connects only once; replacing the pointer closes the failed socket.
  for (int i = 0; i < 500 && !(c && c->connected()); ++i) {
    if (i > 0) ::usleep(20000);
    c = std::make_unique<RawClient>("127.0.0.1", port);
  }
  ASSERT_TRUE(c->connected());
  ExpectKeySwitchAtTheLogin(*c);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // SIGTERM must lead to a normal exit with status 0; a process killed by the signal itself would
  // fail WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TestServer, LoginScenariosAnswerTheRequestAsTheirNamesSay) {
  struct Case {
    const char* scenario;
    std::vector<uint16_t> answers;  // server messages after command 10 (and 15 for newchar)
    int end;                        // -1: stays open; 0: closed; ECONNRESET: reset
  };
  // After the login's end (60) the session is brought up.
  const std::vector<uint16_t> up = {
      cmd::kPlayerRecord,   cmd::kCommander,    cmd::kPlayerValue, cmd::kTechTable, cmd::kBuildingTable,
      cmd::kComponentTable, cmd::kHullTable,    cmd::kRound,       cmd::kGalaxy,    cmd::kFriendList,
      cmd::kTicker,         cmd::kSessionStart, cmd::kNotice};
  // Puts the 13 bring-up messages between head and tail: for "bye", 2 + 13 + 1 = 16 expected
  // answers.
  auto with = [&up](std::vector<uint16_t> head, std::vector<uint16_t> tail = {}) {
    head.insert(head.end(), up.begin(), up.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {"session", with({cmd::kServerTime, cmd::kLoginDone}), -1},
      {"newchar", with({cmd::kServerTime, cmd::kNoCharacter, cmd::kLoginDone}), -1},
      {"refuse", {cmd::kGoodbye}, 0},
      {"bye", with({cmd::kServerTime, cmd::kLoginDone}, {cmd::kGoodbye}), 0},
      {"drop", with({cmd::kServerTime, cmd::kLoginDone}), 0},
      {"rst", with({cmd::kServerTime, cmd::kLoginDone}), ECONNRESET},
  };
  uint8_t session[8];
  cvn::DeriveSessionKey("tester", "tester", session);
  const uint8_t(&sk)[8] = *reinterpret_cast<const uint8_t(*)[8]>(session);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    TestServer::Options o;
    // Values other than the defaults show that the options reach the messages: 42 appears as byte
    // 0x2a in the login's end and the player record, and the clock runs an hour behind.
    o.playerId = 42;
    o.clockSkewSeconds = -3600;
    o.endDelayMs = 50;
    TestServer s(o);
    ASSERT_TRUE(s.SetScenario(c.scenario));
    ASSERT_TRUE(s.Start());
    RawClient client(s);
    client.Send(cmd::kLogin, LoginBody("tester"), cvn::kDefaultScramblerKey);
    std::vector<uint16_t> got;
    ServerMessageHeader h;
    std::string p;
    // Stops at the expected count or at the first failed read, so missing answers show up as a
    // shorter list in the comparison below.
    while (got.size() < c.answers.size() && client.ReadMessage(h, p, sk)) {
      got.push_back(h.command);
      // The server holds back 60 and the bring-up until command 15 arrives; without this reply the
      // loop would end in a time-out.
      if (h.command == cmd::kNoCharacter) client.Send(cmd::kCreateCharacter, std::string(26, '\0'), sk);
      if (h.command == cmd::kLoginDone) {
        EXPECT_EQ(p, std::string("\x2a\0\0\0", 4));
      }
      if (h.command == cmd::kServerTime) {
        NetTime t;
        std::memcpy(&t, p.data(), sizeof t);
        EXPECT_NEAR(static_cast<double>(t.seconds), static_cast<double>(::time(nullptr) - 3600), 5.0);
      }
      if (h.command == cmd::kGoodbye || h.command == cmd::kNotice) {
        EXPECT_EQ(p.substr(0, 3), "E2E");
      }
      if (h.command == cmd::kPlayerRecord) {
        ASSERT_EQ(p.size(), sizeof(PlayerRecord));
        // Bytes 4 to 7 of the record hold the player id, which must match the one given at the
        // login's end.
        EXPECT_EQ(p.substr(4, 4), std::string("\x2a\0\0\0", 4)) << "the player of the login";
      }
    }
    EXPECT_EQ(got, c.answers);
    int err = -1;
    if (c.end < 0) {
      // 200 ms is well past the 50 ms end delay, so a session that ended like "bye" or "drop"
      // would be noticed.
      EXPECT_FALSE(s.WaitForDisconnect(std::chrono::milliseconds(200)));
    } else {
      // The read must find no further byte: an extra message after the expected ones would make it
      // succeed.
      EXPECT_FALSE(client.Read(1, p, &err));
      EXPECT_EQ(err, c.end);
    }
  }
}
