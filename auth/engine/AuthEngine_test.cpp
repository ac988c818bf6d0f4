// Tests of the login exchanges against the loopback authentication peer: every step,
// its result codes and texts, the records and marks it keeps, the tokens it builds,
// and the transport's limits and faults.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "auth/engine/AuthEngine.h"
#include "auth/engine/EngineText.h"
#include "auth/engine/FieldCodec.h"
#include "auth/engine/UdpClient.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"
#include "tools/authpeer/AuthPeer.h"

namespace {

using authpeer::Account;
using authpeer::AuthPeer;
using authpeer::Fault;
using authpeer::SplitResult;

// Gives the string back to front; the tests use it on session keys, because the key is used
// reversed for enciphering while it travels unreversed. "UsbSk77" becomes "77kSbsU".
std::string Rev(std::string s) {
  return std::string(s.rbegin(), s.rend());
}
// The expected Chinese texts are written here as UTF-8 literals, while the engine's texts come in
// the ANSI code page. Converting through UTF-16 makes the two comparable byte by byte.
std::string Ansi(const char* utf8) {
  return plat::toCodePage(plat::utf8ToUtf16(utf8));
}

// Gives each test its own loopback peer, engine and data directory, so that records, second-factor
// marks and request counts start empty. Tests that loop over cases replace the engine themselves
// when a case must not see the marks of the one before.
class AuthEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs that go on at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("authengine-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The directory is set before the engine is created, so whatever the engine reads or writes
    // during the test finds it in place.
    plat::config().userDataDir = dir_.string();
    peer_ = std::make_unique<AuthPeer>();
    peer_->AddAccount("alice", Account::Make("alice", "pw-alice"));
    Account bob = Account::Make("bob", "pw-bob");
    // These two replies accept the password but say that a second factor is owed, in the old and
    // the new message set. Alice keeps the replies of Account::Make, which end her login at once
    // with 0x4510 or 0x5010.
    bob.staticReply = 0x4516;
    bob.staticNewReply = 0x5016;
    peer_->AddAccount("bob", bob);
    engine_ = std::make_unique<AuthEngine>();
  }
  void TearDown() override {
    // The engine goes before the peer it talks to, and the configuration and directory go last,
    // when nothing uses them any more. The error code overload keeps a failed removal from
    // throwing out of the teardown.
    engine_.reset();
    peer_.reset();
    plat::resetConfig();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Port() const { return peer_->portText(); }
  // Runs the old-set static login against the fixture's peer and leaves the result text in out_. A
  // step that writes no text leaves the former one standing, so call ClearOut first where the text
  // is checked.
  int Static(const char* account, const char* password) {
    return engine_->LoginStatic(account, password, "app7", out_, "127.0.0.1", Port().c_str());
  }
  std::string Out() const { return out_; }
  void ClearOut() { std::memset(out_, 0, sizeof out_); }

  std::filesystem::path dir_;
  std::unique_ptr<AuthPeer> peer_;
  std::unique_ptr<AuthEngine> engine_;
  // Has exactly the size the engine assumes for a caller's buffer; a shorter one would break the
  // engine's contract with its callers.
  char out_[AuthEngine::kOutSize] = {};
};

// Follows one login through both of its exchanges: 0x4000 asks for a session key with the account
// name, and 0x4500 sends the fields enciphered with that key. The peer's log of requests is then
// checked field by field.
TEST_F(AuthEngineTest, StaticLoginSendsCheckedFieldsAndReturnsRecordFieldsWithToken) {
  ASSERT_EQ(Static("alice", "pw-alice"), 0x4510);
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u) << Out();
  EXPECT_EQ(parts[0], "0x4510");
  EXPECT_EQ(parts[1], "nick-alice");
  EXPECT_EQ(parts[2], "info-alice");
  // The token opens with record field 5 as its key ("tk-alice") and is signed with the record's
  // last field ("sig8"), so the signature proves that both came from the filed record.
  auto token = AuthPeer::DecodeToken(parts[3], "tk-alice", "sig8");
  ASSERT_TRUE(token.parsed) << parts[3];
  EXPECT_TRUE(token.signatureMatches);
  ASSERT_EQ(token.fields.size(), 9u);  // record fields 0 to 7 and the tick text
  // The password can be empty because the comparison reads nothing but the record, which does not
  // depend on it.
  auto record = Account::Make("alice", "").record;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(token.fields[static_cast<size_t>(i)], record[static_cast<size_t>(i)]);

  auto reqs = peer_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header.msgCode, 0x4000);
  EXPECT_EQ(reqs[0].fields, std::vector<std::string>{"alice"});
  EXPECT_EQ(reqs[0].payload.size(), 5u);  // no NUL behind the last field
  const auto& r2 = reqs[1];
  EXPECT_EQ(r2.header.msgCode, 0x4500);
  // The length in the header counts the payload and 16 bytes more, not the payload alone.
  EXPECT_EQ(r2.header.length, r2.payload.size() + 16);
  EXPECT_EQ(r2.header.fixed1, 1);
  EXPECT_EQ(r2.header.fixed2, 0);
  EXPECT_EQ(r2.header.fixed3, 1);
  // Both requests of one login draw on the same counter, so the second is numbered directly after
  // the first.
  EXPECT_EQ(r2.header.sequence, reqs[0].header.sequence + 1);
  ASSERT_EQ(r2.fields.size(), 6u);
  std::string sk = "Sk20260101";
  // The account is enciphered with the reversed session key, here "10106202kS".
  EXPECT_EQ(AuthPeer::DecipherField(r2.fields[0], Rev(sk)), "alice");
  // The password itself is not among the fields. Its MD5 text serves as the key for the account
  // followed by the reversed session key, "alice10106202kS", which the peer can check with the
  // hash it holds.
  EXPECT_EQ(AuthPeer::DecipherField(r2.fields[1], Md5Hex("pw-alice")), "alice" + Rev(sk));
  EXPECT_EQ(r2.fields[2], sk);
  EXPECT_EQ(r2.fields[3], "app7");
  EXPECT_EQ(r2.fields[4], GetLocalIp());
  EXPECT_EQ(r2.fields[5], GetMacAddress());

  // The record stays: the token step gives the same fields with a fresh token.
  ClearOut();
  ASSERT_EQ(engine_->GetOneToken("alice", out_), 0);
  auto again = SplitResult(Out());
  // The token step puts no result code in front, so there are three parts and the token sits at
  // index 2, against index 3 after a login.
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0], "nick-alice");
  EXPECT_TRUE(AuthPeer::DecodeToken(again[2], "tk-alice", "sig8").signatureMatches);
  // The send trace names the server.
  auto trace = plat::files::readAll(u"c:\\PnxUdpServer.log");
  ASSERT_TRUE(trace);
  std::string head = "[Send]\t\tszremoteIP=127.0.0.1^$^port=" + Port() + "^$^socket=";
  // The comparison stops behind "socket=", because the number that follows differs from run to
  // run.
  EXPECT_EQ(std::string(trace->begin(), trace->end()).substr(0, head.size()), head);
}

// Walks one account through the states of the second factor: static login accepted but token
// withheld, e-key accepted and token given, then a refused e-key and token withheld again.
TEST_F(AuthEngineTest, SecondFactorRequestFilesRecordAndEKeyThenYieldsToken) {
  ASSERT_EQ(Static("bob", "pw-bob"), 0x4516);
  EXPECT_EQ(Out(), Ansi("认证成功，还需要后续密宝或者安全卡认证【msg=0x4516】。"));
  ClearOut();
  // The record is already filed at this point; the mark left by the static login is what holds the
  // token back. An account without a record would give kNoToken instead.
  EXPECT_EQ(engine_->GetOneToken("bob", out_), AuthEngine::kSecondFactorOwed);
  EXPECT_EQ(Out(), Ansi("静态认证成功，还需要后续密宝或者安全卡认证。"));

  ClearOut();
  ASSERT_EQ(engine_->LoginEKey("bob", "123456", "2", "99887", out_, "127.0.0.1", Port().c_str()), 0x4710);
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u) << Out();
  EXPECT_EQ(parts[0], "0x4710");
  EXPECT_EQ(parts[1], "nick-bob");
  EXPECT_EQ(parts[2], "info-bob");
  // The peer deciphers the token to the nine record fields: 0 to 7 in the Content (with
  // the tick text), field 8 through the signature.
  auto record = Account::Make("bob", "").record;
  auto token = AuthPeer::DecodeToken(parts[3], record[5], record[8]);
  ASSERT_EQ(token.fields.size(), 9u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(token.fields[i], record[i]) << i;
  EXPECT_TRUE(token.signatureMatches);
  // The counter-check: with a wrong signing field the same token must not match, or the check
  // above would prove nothing.
  EXPECT_FALSE(AuthPeer::DecodeToken(parts[3], record[5], "other").signatureMatches);

  auto reqs = peer_->requests();
  // Two exchanges of two requests each: the static login sends a session key request and the
  // login, and so does the e-key login. Index 3 is therefore the e-key message.
  ASSERT_EQ(reqs.size(), 4u);
  const auto& ek = reqs[3];
  EXPECT_EQ(ek.header.msgCode, 0x4700);
  ASSERT_EQ(ek.fields.size(), 5u);
  // The e-key password gets "1#" in front and is enciphered with the account name. The challenge
  // gets the same prefix but travels in the clear, as field 4 shows.
  EXPECT_EQ(AuthPeer::DecipherField(ek.fields[1], "bob"), "1#123456");
  EXPECT_EQ(ek.fields[3], "2");
  EXPECT_EQ(ek.fields[4], "1#99887");

  ClearOut();
  EXPECT_EQ(engine_->GetOneToken("bob", out_), 0);
  // A later second factor refused by the server takes the permission back.
  ClearOut();
  EXPECT_EQ(engine_->LoginEKey("bob", "wrong", "2", "1", out_, "127.0.0.1", Port().c_str()), 0x4711);
  EXPECT_EQ(Out(), Ansi("接受信息2失败，应该是0x4710|可是不是，或者没有Content"));
  // The refusal has to undo the earlier success. Without that, a token could still be had after a
  // failed second factor.
  EXPECT_EQ(engine_->GetOneToken("bob", out_), AuthEngine::kSecondFactorOwed);
}

// Runs the four second-factor steps, e-key and card in the old and the new message set, through
// one common check. Each case needs the static login of its own set first, because the marks and
// records of the two sets are kept apart.
TEST_F(AuthEngineTest, EverySecondFactorStepSendsItsFieldsAndUsesItsRecordSet) {
  struct Case {
    bool isNew;
    bool ekey;
    uint16_t request;
    uint16_t accepted;
    const char* secret;
    std::string sentSecret;
  } cases[] = {
      {false, true, 0x4700, 0x4710, "123456", "1#123456"},
      {true, true, 0x5100, 0x5110, "123456", "1#123456"},
      {false, false, 0x4800, 0x4810, "A1B2", "A1B2"},
      {true, false, 0x5200, 0x5210, "A1B2", "A1B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // A fresh engine per case, so that no mark or record of an earlier case can make a step
    // succeed. The peer lives on and its request log keeps growing, which is why the count is
    // taken before the step.
    engine_ = std::make_unique<AuthEngine>();
    ClearOut();
    int r = c.isNew
                ? engine_->LoginStaticNew("bob", "pw-bob", "app7", "east", out_, "127.0.0.1", Port().c_str())
                : Static("bob", "pw-bob");
    ASSERT_EQ(r, c.isNew ? 0x5016 : 0x4516);
    size_t before = peer_->requestCount();
    ClearOut();
    std::string port = Port();
    if (c.request == 0x4700)
      r = engine_->LoginEKey("bob", c.secret, "1", "42", out_, "127.0.0.1", port.c_str());
    if (c.request == 0x5100)
      r = engine_->LoginEKeyNew("bob", c.secret, "1", "42", out_, "127.0.0.1", port.c_str());
    if (c.request == 0x4800) r = engine_->LoginECard("bob", c.secret, "7", out_, "127.0.0.1", port.c_str());
    if (c.request == 0x5200)
      r = engine_->LoginECardNew("bob", c.secret, "7", out_, "127.0.0.1", port.c_str());
    ASSERT_EQ(r, c.accepted) << Out();
    auto parts = SplitResult(Out());
    ASSERT_EQ(parts.size(), 4u);
    char code[8];
    // The code at the head of a result text is "0x" and four upper-case digits, for instance
    // "0x4710": six characters and the terminator fit the eight bytes.
    std::snprintf(code, sizeof code, "0x%04X", c.accepted);
    EXPECT_EQ(parts[0], code);
    auto acc = Account::Make("bob", "");
    const auto& rec = c.isNew ? acc.recordNew : acc.record;
    // The signing field is the last of the record, index 8 of nine in the old set and index 9 of
    // ten in the new one; back() serves both. The token key is field 5 in either set.
    EXPECT_TRUE(AuthPeer::DecodeToken(parts[3], rec[5], rec.back()).signatureMatches);
    auto reqs = peer_->requests();
    ASSERT_EQ(reqs.size(), before + 2);
    const auto& last = reqs.back();
    EXPECT_EQ(last.header.msgCode, c.request);
    // The e-key message carries one field more than the card message, the prefixed challenge.
    ASSERT_EQ(last.fields.size(), c.ekey ? 5u : 4u);
    EXPECT_EQ(AuthPeer::DecipherField(last.fields[0], Rev("Sk20260101")), "bob");
    EXPECT_EQ(AuthPeer::DecipherField(last.fields[1], "bob"), c.sentSecret);
    ClearOut();
    // The accepted step must have cleared the mark in the set it belongs to, so that set's token
    // step now gives a token.
    EXPECT_EQ(c.isNew ? engine_->GetOneTokenNew("bob", out_) : engine_->GetOneToken("bob", out_), 0);
  }
}

// The new message set has its own login message, a longer record and a separate store; this test
// covers all three.
TEST_F(AuthEngineTest, StaticLoginNewSendsAreaAndFilesTenFields) {
  ASSERT_EQ(engine_->LoginStaticNew("alice", "pw-alice", "app7", "east", out_, "127.0.0.1", Port().c_str()),
            0x5010);
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "0x5010");
  auto rec = Account::Make("alice", "").recordNew;
  auto token = AuthPeer::DecodeToken(parts[3], rec[5], rec[9]);
  // Nine record fields, 0 to 8, and the tick text make ten. The last record field, index 9, does
  // not appear in the content but shows in the signature.
  ASSERT_EQ(token.fields.size(), 10u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(token.fields[i], rec[i]);
  EXPECT_TRUE(token.signatureMatches);
  auto reqs = peer_->requests();
  // One field more than the six of the old login. The area stands at index 4, where the old
  // message has the local address.
  ASSERT_EQ(reqs.back().fields.size(), 7u);
  EXPECT_EQ(reqs.back().header.msgCode, 0x5000);
  EXPECT_EQ(reqs.back().fields[4], "east");
  // The new set's record is its own: the old-set token step finds nothing.
  ClearOut();
  EXPECT_EQ(engine_->GetOneToken("alice", out_), AuthEngine::kNoToken);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(engine_->GetOneTokenNew("alice", out_), 0);
}

// A refusal by the server comes back as the server's own reply code, not as one of the engine's
// error codes. The text tells which exchange failed: an unknown account fails at the session key,
// a wrong password at the login itself.
TEST_F(AuthEngineTest, RefusalsAndWrongRepliesGiveTheReplyCodeAndText) {
  struct Case {
    std::string account, password;
    uint16_t staticNewReply;
    bool useNew;
    int code;
    const char* text;
  } cases[] = {
      {"nobody", "x", 0x5010, false, 0x4011, "接受信息1失败，应该是0x4010|可是不是，或者没有Content"},
      {"alice", "wrong", 0x5010, false, 0x4512, "接受信息2失败，认证失败，或者没有Content"},
      {"carl", "pw", 0x4510, true, 0x4510, "接受信息2失败，认证失败，或者没有Content"},
  };
  Account carl = Account::Make("carl", "pw");
  carl.staticNewReply = 0x4510;  // the old set's code is a wrong reply for the new login
  peer_->AddAccount("carl", carl);
  for (const auto& c : cases) {
    ClearOut();
    int r = c.useNew ? engine_->LoginStaticNew(c.account.c_str(), c.password.c_str(), "a", "z", out_,
                                               "127.0.0.1", Port().c_str())
                     : Static(c.account.c_str(), c.password.c_str());
    EXPECT_EQ(r, c.code) << c.account;
    EXPECT_EQ(Out(), Ansi(c.text)) << c.account;
  }
  // A missing argument is reported with a code of the engine, as there is no reply to take one
  // from.
  EXPECT_EQ(engine_->LoginStatic(nullptr, "x", "a", out_, "127.0.0.1", Port().c_str()),
            AuthEngine::kArgumentMissing);
}

// The check for the static mark comes before any network traffic. The codes ending in 19 are made
// by the engine itself, one for each of the four steps, and the peer's request count of zero
// proves it.
TEST_F(AuthEngineTest, SecondFactorWithoutStaticMarkSendsNothing) {
  ClearOut();
  EXPECT_EQ(engine_->LoginEKey("bob", "123456", "1", "1", out_, "127.0.0.1", Port().c_str()), 0x4719);
  EXPECT_EQ(Out(), Ansi("[bob]该帐号尚未通过静态认证"));
  EXPECT_EQ(engine_->LoginEKeyNew("bob", "123456", "1", "1", out_, "127.0.0.1", Port().c_str()), 0x5119);
  EXPECT_EQ(engine_->LoginECard("bob", "A1B2", "1", out_, "127.0.0.1", Port().c_str()), 0x4819);
  EXPECT_EQ(engine_->LoginECardNew("bob", "A1B2", "1", out_, "127.0.0.1", Port().c_str()), 0x5219);
  EXPECT_EQ(peer_->requestCount(), 0u);
  // A static login that needed no second factor leaves no mark either.
  ASSERT_EQ(Static("alice", "pw-alice"), 0x4510);
  EXPECT_EQ(engine_->LoginEKey("alice", "123456", "1", "1", out_, "127.0.0.1", Port().c_str()), 0x4719);
  // Both requests belong to the static login of alice; the refused e-key step added none.
  EXPECT_EQ(peer_->requestCount(), 2u);
}

TEST_F(AuthEngineTest, ContentWithEightFieldsIsRefusedAndNothingStored) {
  // The fault shortens the content of the login reply and not of the session key reply, so the
  // exchange gets as far as reading the record and fails there.
  peer_->SetFault(authpeer::kStatic, Fault::ContentOneFieldShort);
  EXPECT_EQ(Static("alice", "pw-alice"), AuthEngine::kParseFailed);
  EXPECT_EQ(Out(), Ansi("解析<Content/>失败,返回值个数不正确＝8"));
  // A marker text in the buffer shows that the token step does not write to it when there is no
  // record. A cleared buffer could not tell that from an empty result.
  std::strcpy(out_, "untouched");
  EXPECT_EQ(engine_->GetOneToken("alice", out_), AuthEngine::kNoToken);
  EXPECT_EQ(Out(), "untouched");
}

// The account is the sole field of the session key request, so its length is the payload length:
// 2027 goes out and 2028 is refused.
TEST_F(AuthEngineTest, PayloadLimitIs2027Bytes) {
  std::string edge(2027, 'a');
  EXPECT_EQ(Static(edge.c_str(), "x"), 0x4011);  // sent; the peer does not know the account
  ASSERT_EQ(peer_->requestCount(), 1u);
  EXPECT_EQ(peer_->requests()[0].payload.size(), 2027u);
  std::string over(2028, 'a');
  ClearOut();
  EXPECT_EQ(Static(over.c_str(), "x"), AuthEngine::kBuildFailed);
  EXPECT_EQ(Out(), Ansi("Combine Message信息失败。"));
  std::string huge(5000, 'a');
  EXPECT_EQ(Static(huge.c_str(), "x"), AuthEngine::kBuildFailed);
  // Still the one request from the first login: the two overlong ones were refused before anything
  // was sent.
  EXPECT_EQ(peer_->requestCount(), 1u);
}

// Damages the reply to the session key request in turn and checks which engine code results. A
// size of 0 leaves the reply size alone, and a null text marks a case that must succeed.
TEST_F(AuthEngineTest, ReplySizeAndShapeFaults) {
  struct Case {
    Fault fault;
    size_t size;
    int code;
    const char* text;
  } cases[] = {
      {Fault::None, 1023, 0x4510, nullptr},  // the longest accepted datagram
      {Fault::None, 1024, AuthEngine::kRecvTooLong, "接受信息失败，接受超过BUFF长度"},
      {Fault::OverLong, 0, AuthEngine::kRecvTooLong, "接受信息失败，接受超过BUFF长度"},
      {Fault::ShortReply, 0, AuthEngine::kParseFailed, "接受信息失败，解析失败"},
      {Fault::ForeignPortFirst, 0, 0x4510, nullptr},  // the stranger's datagram is ignored
  };
  for (const auto& c : cases) {
    // The peer is shared by all cases, so the fault or size of the one before has to be removed
    // first; the last case could not succeed with a reply of 1024 bytes still set.
    peer_->ClearFaults();
    if (c.fault != Fault::None) peer_->SetFault(authpeer::kSessionKeyRequest, c.fault);
    if (c.size) peer_->SetReplySize(authpeer::kSessionKeyRequest, c.size);
    ClearOut();
    EXPECT_EQ(Static("alice", "pw-alice"), c.code) << static_cast<int>(c.fault) << " " << c.size;
    if (c.text) {
      EXPECT_EQ(Out(), Ansi(c.text));
    }
  }
}

TEST_F(AuthEngineTest, SilenceIsReportedAfterTheFiveSecondWaitWithoutRetry) {
  peer_->SetFault(0, Fault::Silence);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Static("alice", "pw-alice"), AuthEngine::kRecvTimeout);
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 100 ms for timer inaccuracy. The upper one stays below the ten seconds
  // that a second wait of five would need, so a hidden retry would fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  EXPECT_EQ(Out(), Ansi("接受信息失败，接受超时"));
  EXPECT_EQ(peer_->requestCount(), 1u);
  auto trace = plat::files::readAll(u"c:\\PnxUdpServer.log");
  ASSERT_TRUE(trace);
  std::string text(trace->begin(), trace->end());
  // rfind with position 0 can match at the very start of the text and nowhere else, so this tests
  // for a prefix. The receive entry must lead the file, although a send came before it.
  EXPECT_EQ(text.rfind("[Recv]\t\tm_nTimeOut=5000(million second)^$^socket=", 0), 0u) << text;
  size_t second = text.find("\r\n[Recv]\t\t!FD_ISSET(m_RSSocket, &fd)^$^socket=");
  EXPECT_NE(second, std::string::npos) << text;
}

// Takes all descriptors away from the process for a moment, so that opening a socket fails, and
// checks that both kinds of request report this as a result code and let no exception out.
TEST_F(AuthEngineTest, SocketThatCannotBeCreatedGivesAnErrorCode) {
  // The sanitizers check memory through a pipe when they meet a type for the first time:
  // let them meet the test's types while descriptors can still be had.
  std::string port = Port();
  EXPECT_EQ(engine_->GetOneToken("nobody", out_), AuthEngine::kNoToken);
  EXPECT_EQ(UdpInitError("warm-up", 24).errorCode, 24);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  // Lowering the soft limit alone leaves the hard limit as it was, and that is what allows an
  // unprivileged process to raise the soft limit again afterwards.
  none.rlim_cur = 0;  // no new descriptor can be opened
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // Between the two limit changes results are just collected. A failing ASSERT here would leave
  // the test with the limit still at zero, and every later test would suffer from it.
  int staticResult = engine_->LoginStatic("alice", "pw-alice", "app7", out_, "127.0.0.1", port.c_str());
  std::string staticText = out_;
  // The text was copied above, so the buffer can be cleared for the next call; otherwise the
  // static login's text could pass for one of the challenge request.
  std::memset(out_, 0, sizeof out_);
  int challengeResult = engine_->GetUSBEkeyChallenge(out_, "127.0.0.1", port.c_str());
  std::string challengeText = out_;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(staticResult, AuthEngine::kBuildFailed);
  // The login reports the failed socket with the text for a message that could not be built, while
  // the challenge request gives the same code and leaves the text empty.
  EXPECT_EQ(staticText, Ansi("Combine发送信息2失败可能是加密失败"));
  EXPECT_EQ(challengeResult, AuthEngine::kBuildFailed);
  EXPECT_EQ(challengeText, "");
  EXPECT_EQ(peer_->requestCount(), 0u);
}

TEST_F(AuthEngineTest, ServerAddressIsResolvedOncePerEngine) {
  AuthPeer other(0x7F000002, peer_->port());
  other.AddAccount("alice", Account::Make("alice", "pw-alice"));
  ASSERT_EQ(Static("alice", "pw-alice"), 0x4510);
  EXPECT_EQ(engine_->serverIp(), "127.0.0.1");
  ASSERT_EQ(engine_->LoginStatic("alice", "pw-alice", "app7", out_, "127.0.0.2", Port().c_str()), 0x4510);
  // Two logins of two requests each, all at the first peer, although the second login named the
  // other address. To reach another server, a new engine is needed.
  EXPECT_EQ(peer_->requestCount(), 4u);
  EXPECT_EQ(other.requestCount(), 0u);
}

// The USB login starts from a key's serial number, and the account becomes known from the reply.
// The record must therefore be filed under the name in the content.
TEST_F(AuthEngineTest, UsbEKeyChallengeAndLoginFileTheRecordUnderTheContentAccount) {
  peer_->AddAccount("carol", Account::Make("carol", "pw"));
  peer_->AddUsbKey("SN-01", {"resp-9", "carol"});
  // The server name is the four-letter string "NULL", not a null pointer, and the request must
  // still arrive at the loopback peer.
  ASSERT_EQ(engine_->GetUSBEkeyChallenge(out_, "NULL", Port().c_str()), 0x4910);
  EXPECT_EQ(Out(), "0x4910^$^CH-4711");
  ClearOut();
  ASSERT_EQ(engine_->LoginUSBEkey("SN-01", "CH-4711", "resp-9", "1", out_, "127.0.0.1", Port().c_str()),
            0x4A10);
  auto parts = SplitResult(Out());
  // There is no info field in this result: code, nick and token make three parts, against four for
  // the other logins.
  ASSERT_EQ(parts.size(), 3u) << Out();
  EXPECT_EQ(parts[0], "0x4A10");
  EXPECT_EQ(parts[1], "nick-carol");
  EXPECT_TRUE(AuthPeer::DecodeToken(parts[2], "tk-carol", "sig8").signatureMatches);
  auto reqs = peer_->requests();
  // The challenge takes a single request, the login two: the session key request and the login
  // message.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_TRUE(reqs[1].payload.empty());  // the session key request names no account
  ASSERT_EQ(reqs[2].fields.size(), 7u);
  std::string rsk = Rev("UsbSk77");
  // Serial number, challenge and answer are all enciphered with the reversed session key, the
  // latter two with "1#" in front.
  EXPECT_EQ(AuthPeer::DecipherField(reqs[2].fields[0], rsk), "SN-01");
  EXPECT_EQ(AuthPeer::DecipherField(reqs[2].fields[1], rsk), "1#CH-4711");
  EXPECT_EQ(AuthPeer::DecipherField(reqs[2].fields[2], rsk), "1#resp-9");
  EXPECT_EQ(reqs[2].fields[4], "1");
  ClearOut();
  EXPECT_EQ(engine_->GetOneToken("carol", out_), 0);
  EXPECT_EQ(engine_->GetOneToken("SN-01", out_), AuthEngine::kNoToken);
  // A wrong answer is the server's refusal; the result text is left alone.
  std::strcpy(out_, "untouched");
  EXPECT_EQ(engine_->LoginUSBEkey("SN-01", "CH-4711", "bad", "1", out_, "127.0.0.1", Port().c_str()), 0x4A12);
  EXPECT_EQ(Out(), "untouched");
}

TEST_F(AuthEngineTest, TokensUseTheFallbackKeyAndDifferByTickOnly) {
  Account dana = Account::Make("dana", "pw");
  // An empty field 5 leaves the record without a token key of its own, and that makes the engine
  // fall back to the built-in key.
  dana.record[5] = "";
  peer_->AddAccount("dana", dana);
  ASSERT_EQ(Static("dana", "pw"), 0x4510);
  // From here on time moves by advanceMs alone, so the distance between the two ticks can be
  // checked exactly.
  plat::ScopedVirtualClock clock;
  ClearOut();
  ASSERT_EQ(engine_->GetOneToken("dana", out_), 0);
  std::string first = SplitResult(Out())[2];
  clock->advanceMs(1234);
  ClearOut();
  ASSERT_EQ(engine_->GetOneToken("dana", out_), 0);
  std::string second = SplitResult(Out())[2];
  EXPECT_NE(first, second);
  std::string key(cvn::kTokenFallbackKey);
  auto a = AuthPeer::DecodeToken(first, key, "sig8");
  auto b = AuthPeer::DecodeToken(second, key, "sig8");
  ASSERT_TRUE(a.signatureMatches && b.signatureMatches);
  ASSERT_EQ(a.fields.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(a.fields.begin(), a.fields.begin() + 8),
            std::vector<std::string>(b.fields.begin(), b.fields.begin() + 8));
  // The last field is the tick in milliseconds as text. It is what makes two tokens from one
  // record differ.
  EXPECT_EQ(std::atoi(b.fields[8].c_str()) - std::atoi(a.fields[8].c_str()), 1234);
}

// Overlong record fields are cut, not refused: the login succeeds, field 1 keeps 49 of its 80
// characters and field 7 keeps 9 of its 13, ending at '8'.
TEST_F(AuthEngineTest, RecordFieldsAreHeldToTheirSlotWidths) {
  Account long1 = Account::Make("erin", "pw");
  long1.record[1] = std::string(80, 'n');
  long1.record[7] = "0123456789abc";
  peer_->AddAccount("erin", long1);
  ASSERT_EQ(Static("erin", "pw"), 0x4510);
  auto parts = SplitResult(Out());
  EXPECT_EQ(parts[1], std::string(49, 'n'));
  auto token = AuthPeer::DecodeToken(parts[3], "tk-erin", "sig8");
  ASSERT_EQ(token.fields.size(), 9u);
  EXPECT_EQ(token.fields[7], "012345678");
}

TEST_F(AuthEngineTest, TextsFollowTheAnsiCodePage) {
  if (!plat::codePageAvailable(936)) GTEST_SKIP() << "no code page 936";
  // Set after the engine was built, so the code page must be looked up when a text is made and not
  // when the engine is created. The teardown resets it for the other tests.
  plat::config().ansiCodePage = 936;
  EXPECT_EQ(engine_->LoginEKey("bob", "1", "1", "1", out_, "127.0.0.1", Port().c_str()), 0x4719);
  std::string expected = plat::toCodePage(u"[bob]该帐号尚未通过静态认证", 936);
  EXPECT_EQ(Out(), expected);
  EXPECT_NE(Out(),
            "[bob]\xE8\xAF\xA5\xE5\xB8\x90\xE5\x8F\xB7\xE5\xB0\x9A\xE6\x9C\xAA\xE9\x80\x9A\xE8\xBF\x87"
            "\xE9\x9D\x99\xE6\x80\x81\xE8\xAE\xA4\xE8\xAF\x81");  // not the UTF-8 form
  EXPECT_EQ(static_cast<unsigned char>(expected[5]), 0xB8u);      // GBK lead byte of the first character
}

TEST_F(AuthEngineTest, ConfigPathIsKeptAndEmptyOneRefused) {
  EXPECT_EQ(engine_->SetConfigPath(""), AuthEngine::kArgumentMissing);
  EXPECT_EQ(engine_->SetConfigPath(nullptr), AuthEngine::kArgumentMissing);
  EXPECT_EQ(engine_->SetConfigPath("C:\\PNXLib.ini"), 0);
  EXPECT_EQ(engine_->configPath(), "C:\\PNXLib.ini");
}

// Tries the accepted codes of both sets, 0x4510 and 0x4516 to 0x4518, 0x5010 and 0x5016 to 0x5018,
// together with codes just beside them. Each case checks the return value, the text and the state
// that the token step finds afterwards.
TEST_F(AuthEngineTest, EveryAcceptedStaticCodeFilesTheRecordAndItsNeighboursAreRefused) {
  struct Case {
    bool isNew;
    uint16_t reply;
    bool accepted;
    bool marks;      // a second factor is owed afterwards
    bool withFirst;  // the reply's first field leads the result text
  } cases[] = {
      {false, 0x4510, true, false, false},  {false, 0x4516, true, true, false},
      {false, 0x4517, true, true, true},    {false, 0x4518, true, true, true},
      {false, 0x4511, false, false, false}, {false, 0x4515, false, false, false},
      {false, 0x4519, false, false, false}, {true, 0x5010, true, false, false},
      {true, 0x5016, true, true, false},    {true, 0x5017, true, true, true},
      {true, 0x5018, true, true, true},     {true, 0x500F, false, false, false},
      {true, 0x5019, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Needed for the refused codes: a record filed for the same account by an earlier case would
    // hide that nothing was stored.
    engine_ = std::make_unique<AuthEngine>();
    Account acc = Account::Make("fay", "pw");
    acc.staticReply = acc.staticNewReply = c.reply;
    acc.staticMessage = "msg-fay";
    peer_->AddAccount("fay", acc);
    ClearOut();
    int r = c.isNew ? engine_->LoginStaticNew("fay", "pw", "app7", "east", out_, "127.0.0.1", Port().c_str())
                    : Static("fay", "pw");
    EXPECT_EQ(r, c.reply);
    char code[8];
    std::snprintf(code, sizeof code, "0x%04X", c.reply);
    // The code is plain ASCII and goes between the two converted halves of the sentence.
    std::string owed = Ansi("认证成功，还需要后续密宝或者安全卡认证【msg=") + code + Ansi("】。");
    if (!c.accepted) {
      EXPECT_EQ(Out(), Ansi("接受信息2失败，认证失败，或者没有Content"));
    } else if (!c.marks) {
      EXPECT_EQ(SplitResult(Out())[0], code);
    } else {
      // Replies 17 and 18 put their first field and the separator in front, giving "msg-fay^$^"
      // and then the sentence; reply 16 gives the sentence alone.
      EXPECT_EQ(Out(), c.withFirst ? "msg-fay^$^" + owed : owed);
    }
    ClearOut();
    int token = c.isNew ? engine_->GetOneTokenNew("fay", out_) : engine_->GetOneToken("fay", out_);
    // Three outcomes: no record after a refusal, a record held back while a second factor is owed,
    // and 0 when the token is given.
    EXPECT_EQ(token, !c.accepted ? AuthEngine::kNoToken : c.marks ? AuthEngine::kSecondFactorOwed : 0);
  }
}

TEST_F(AuthEngineTest, ResultTextsEndInsideTheCallersBuffer) {
  // "[account]..." of a second factor without a static login, grown to the buffer's
  // last character and one past it.
  const std::string tail = Ansi("]该帐号尚未通过静态认证");
  // One byte goes to the terminator and one to the opening bracket, so an account of this length
  // fills the buffer exactly. One character more costs the last byte of the tail; 40 more cost the
  // whole tail and part of the account.
  const size_t fits = AuthEngine::kOutSize - 1 - 1 - tail.size();
  for (size_t extra : {0u, 1u, 40u}) {
    SCOPED_TRACE(extra);
    std::string account(fits + extra, 'x');
    auto out = std::make_unique<char[]>(AuthEngine::kOutSize);  // exactly the size: overruns are caught
    // Filling with a non-zero byte makes a missing terminator visible, since the last byte must
    // then have been written as 0 by the engine.
    std::memset(out.get(), 0x7F, AuthEngine::kOutSize);
    EXPECT_EQ(engine_->LoginEKey(account.c_str(), "1", "1", "1", out.get(), "127.0.0.1", Port().c_str()),
              0x4719);
    EXPECT_EQ(out[AuthEngine::kOutSize - 1], 0);
    std::string text(out.get());
    EXPECT_EQ(text.size(), AuthEngine::kOutSize - 1);
    EXPECT_EQ(text, ("[" + account + tail).substr(0, AuthEngine::kOutSize - 1));
  }
  // A result built from the reply is held to the same length.
  Account wide = Account::Make("gil", "pw");
  // Both fields are at the full 49 characters, so code, fields and token together make the longest
  // text this record can contribute. The login must still succeed.
  wide.record[1] = std::string(49, 'n');
  wide.record[2] = std::string(49, 'i');
  peer_->AddAccount("gil", wide);
  auto out = std::make_unique<char[]>(AuthEngine::kOutSize);
  ASSERT_EQ(engine_->LoginStatic("gil", "pw", "app7", out.get(), "127.0.0.1", Port().c_str()), 0x4510);
  EXPECT_LT(std::strlen(out.get()), AuthEngine::kOutSize);
}

TEST(EngineText, EveryWriterOfResultTextsStopsInsideTheBuffer) {
  // Each text from one byte short of the buffer to far past it, written into a block of
  // exactly the buffer's size, so that a terminator past its end is caught.
  for (size_t len :
       {AuthEngine::kOutSize - 2, AuthEngine::kOutSize - 1, AuthEngine::kOutSize, size_t(5000)}) {
    SCOPED_TRACE(len);
    const std::string text(len, 't');
    // For the two shorter lengths this is the whole text. At kOutSize one character is lost,
    // because the terminator takes the last byte.
    const std::string kept = text.substr(0, AuthEngine::kOutSize - 1);
    auto out = std::make_unique<char[]>(AuthEngine::kOutSize);
    authtext::SetOut(out.get(), text);
    EXPECT_EQ(std::string(out.get()), kept);
    // The formatting function returns a string and needs no caller's buffer, yet it is held to the
    // same length as the copying one.
    EXPECT_EQ(authtext::AnsiFormat("%s", text.c_str()), kept);
  }
}

TEST_F(AuthEngineTest, SessionKeyAndEKeyTextsAreCutAtTheirLimits) {
  // The session key travels back as received, up to 259 characters.
  for (size_t len : {259u, 260u}) {
    SCOPED_TRACE(len);
    engine_ = std::make_unique<AuthEngine>();
    Account acc = Account::Make("hal", "pw");
    acc.sessionKey = std::string(len - 1, 's') + "Z";
    peer_->AddAccount("hal", acc);
    size_t before = peer_->requestCount();
    // The result does not matter here; what counts is the key field in the message that was sent.
    Static("hal", "pw");
    auto reqs = peer_->requests();
    ASSERT_EQ(reqs.size(), before + 2);
    EXPECT_EQ(reqs.back().fields[2], acc.sessionKey.substr(0, 259));
  }
  // The USB e-key login holds the session key to 23 characters.
  peer_->AddAccount("carol", Account::Make("carol", "pw"));
  peer_->AddUsbKey("SN-01", {"resp-9", "carol"});
  for (size_t len : {23u, 24u}) {
    SCOPED_TRACE(len);
    std::string sk = std::string(len - 1, 'u') + "Z";
    peer_->SetUsbSessionKey(sk);
    ClearOut();
    EXPECT_EQ(engine_->LoginUSBEkey("SN-01", "CH-4711", "resp-9", "1", out_, "127.0.0.1", Port().c_str()),
              0x4A10);
    EXPECT_EQ(peer_->requests().back().fields[3], sk.substr(0, 23));
  }
  // "1#" + e-key password and "1#" + challenge hold at most 19 characters.
  Account bob = Account::Make("bob", "pw-bob");
  bob.staticReply = 0x4516;
  // With the two characters of the prefix, 17 gives exactly 19 and 18 gives 20, so the second case
  // loses its last character, the '9' or the 'Z'.
  for (size_t len : {17u, 18u}) {
    SCOPED_TRACE(len);
    // The e-key step needs a static mark, so each case logs in again on a fresh engine before
    // sending its long texts.
    engine_ = std::make_unique<AuthEngine>();
    bob.ekeyPassword = std::string(len - 1, '7') + "9";
    peer_->AddAccount("bob", bob);
    ASSERT_EQ(Static("bob", "pw-bob"), 0x4516);
    std::string challenge = std::string(len - 1, 'c') + "Z";
    engine_->LoginEKey("bob", bob.ekeyPassword.c_str(), "1", challenge.c_str(), out_, "127.0.0.1",
                       Port().c_str());
    const auto last = peer_->requests().back();
    ASSERT_EQ(last.fields.size(), 5u);
    EXPECT_EQ(AuthPeer::DecipherField(last.fields[1], "bob"), ("1#" + bob.ekeyPassword).substr(0, 19));
    EXPECT_EQ(last.fields[4], ("1#" + challenge).substr(0, 19));
  }
}

TEST_F(AuthEngineTest, ConfigurationFileGivesTheTokenFallbackKeyAndTheServerAddress) {
  const std::string config = "C:\\auth-settings.ini";
  ASSERT_TRUE(plat::Profile::write(plat::fromCodePage(config), u"Token", u"FallbackKey", u"Zed"));
  // This peer listens on 127.0.0.3. Port 0 lets the system pick a free port, which is why the
  // login below asks the peer for it.
  AuthPeer third(0x7F000003, 0);
  Account dana = Account::Make("dana", "pw");
  dana.record[5] = "";
  third.AddAccount("dana", dana);
  ASSERT_TRUE(plat::Profile::write(plat::fromCodePage(config), u"Server", u"Address", u"127.0.0.3"));
  // Must come before the first login, since the engine keeps the server address it has once
  // resolved.
  ASSERT_EQ(engine_->SetConfigPath(config.c_str()), 0);
  // A server name that resolves to nothing leaves the transport its configured address.
  ASSERT_EQ(engine_->LoginStatic("dana", "pw", "app7", out_, "", third.portText().c_str()), 0x4510) << Out();
  EXPECT_EQ(third.requestCount(), 2u);
  EXPECT_EQ(peer_->requestCount(), 0u);
  auto token = SplitResult(Out())[3];
  EXPECT_TRUE(AuthPeer::DecodeToken(token, "Zed", "sig8").signatureMatches);
  // Shows that the key from the file replaces the built-in one. The check above alone would not
  // tell the two apart if they were equal.
  EXPECT_FALSE(AuthPeer::DecodeToken(token, std::string(cvn::kTokenFallbackKey), "sig8").signatureMatches);
  // Without a configuration file the built-in defaults hold.
  engine_ = std::make_unique<AuthEngine>();
  peer_->AddAccount("dana", dana);
  ClearOut();
  ASSERT_EQ(engine_->LoginStatic("dana", "pw", "app7", out_, "", Port().c_str()), 0x4510) << Out();
  EXPECT_TRUE(AuthPeer::DecodeToken(SplitResult(Out())[3], std::string(cvn::kTokenFallbackKey), "sig8")
                  .signatureMatches);
}

TEST_F(AuthEngineTest, RecordTableTakesItsLockAgainstAReaderOnAnotherThread) {
  // One thread files records while another looks accounts up; the look-ups of accounts
  // without a record never reach the shared cipher, so only the table is shared.
  const int kAccounts = 12;
  for (int i = 0; i < kAccounts; ++i) {
    std::string name = "acct" + std::to_string(i);
    peer_->AddAccount(name, Account::Make(name, "pw"));
  }
  // Both values are touched by two threads, so they are atomic; done is also what ends the
  // reader's loop.
  std::atomic<bool> done{false};
  std::atomic<int> lookups{0};
  std::thread reader([&] {
    // The reader has a buffer of its own because out_ belongs to the fixture and has no lock.
    char out[AuthEngine::kOutSize];
    while (!done) {
      EXPECT_EQ(engine_->GetOneToken("ghost", out), AuthEngine::kNoToken);
      EXPECT_EQ(engine_->GetOneTokenNew("ghost", out), AuthEngine::kNoToken);
      ++lookups;
    }
  });
  for (int i = 0; i < kAccounts; ++i) {
    std::string name = "acct" + std::to_string(i);
    char out[AuthEngine::kOutSize];
    // EXPECT and not ASSERT: an early return here would destroy a thread that was not joined, and
    // that ends the whole process.
    EXPECT_EQ(engine_->LoginStatic(name.c_str(), "pw", "app7", out, "127.0.0.1", Port().c_str()), 0x4510);
    EXPECT_EQ(engine_->LoginStaticNew(name.c_str(), "pw", "app7", "east", out, "127.0.0.1", Port().c_str()),
              0x5010);
  }
  done = true;
  // The join comes before out_ and the engine are used again below, and before the locals captured
  // by reference go out of scope.
  reader.join();
  // Guards against an empty pass in which the reader did not complete a single round.
  EXPECT_GT(lookups.load(), 0);
  for (int i = 0; i < kAccounts; ++i) {
    std::string name = "acct" + std::to_string(i);
    EXPECT_EQ(engine_->GetOneToken(name.c_str(), out_), 0) << name;
  }
}

}  // namespace
