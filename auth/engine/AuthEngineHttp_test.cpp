// Tests of the HTTP logins against the loopback HTTP authentication peer: the requests
// they send, the replies they accept, the state they share with the UDP logins, and
// the replies and failures they refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "auth/engine/AuthEngine.h"
#include "auth/engine/HttpLogin.h"
#include "auth/engine/UdpClient.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/text/CodePage.h"
#include "tools/authpeer/AuthPeer.h"
#include "tools/authpeer/HttpAuthPeer.h"
#include "tools/httpfixture/HttpFixture.h"

namespace {

using authpeer::Account;
using authpeer::AuthPeer;
using authpeer::HttpAuthPeer;
using authpeer::HttpFault;
using authpeer::SplitResult;

// Drives the HTTP logins and their helpers against servers on this computer and checks the
// returned codes, the result texts and the queries the peer recorded. The fixture gives each of
// its tests a fresh engine, a data directory and a peer with two accounts: alice, whose static
// login is enough, and bob, who is asked for a second factor. GetOneToken calls after a login show
// which records and marks the engine kept. Expected texts are written in UTF-8 and pass through
// Ansi, because the engine answers in the code page.
std::string Ansi(const char* utf8) {
  return plat::toCodePage(plat::utf8ToUtf16(utf8));
}

// The calls of a test share out_, so tests clear or prefill it where they must prove that a text
// came from the latest call.
class AuthEngineHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the directories of parallel runs apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("authhttp-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    plat::config().userDataDir = dir_.string();
    http_ = std::make_unique<HttpAuthPeer>();
    http_->AddAccount("alice", Account::Make("alice", "pw alice&=?"));
    Account bob = Account::Make("bob", "pw-bob");
    // Both codes ask for a second factor, but the old-set 0x4516 comes back without the server's
    // message while the new-set 0x5017 shows it.
    bob.staticReply = 0x4516;
    bob.staticNewReply = 0x5017;
    bob.staticMessage = "second factor please";
    http_->AddAccount("bob", bob);
    engine_ = std::make_unique<AuthEngine>();
  }
  void TearDown() override {
    // The engine goes first, while its peer, configuration and directory still exist.
    engine_.reset();
    http_.reset();
    plat::resetConfig();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Url(const char* path) const { return http_->url(path); }
  std::string Out() const { return out_; }
  void ClearOut() { std::memset(out_, 0, sizeof out_); }
  int Static(const char* account, const char* password) {
    return engine_->StaticAuthURL(account, password, "app7", out_, Url(HttpAuthPeer::kPathStatic).c_str());
  }
  // Gives an empty map when nothing was sent. Indexing a missing name also yields "", so a test
  // for presence needs count().
  std::map<std::string, std::string> LastQuery() const {
    auto reqs = http_->requests();
    return reqs.empty() ? std::map<std::string, std::string>() : HttpAuthPeer::QueryOf(reqs.back());
  }

  std::filesystem::path dir_;
  std::unique_ptr<HttpAuthPeer> http_;
  std::unique_ptr<AuthEngine> engine_;
  char out_[AuthEngine::kOutSize] = {};
};

TEST_F(AuthEngineHttpTest, StaticLoginSendsItsQueryAndReturnsRecordFieldsWithToken) {
  plat::ScopedVirtualClock clock;  // nonce 1767225600
  // The space, "&", "=" and "?" in the password would break up the query if they were sent raw.
  ASSERT_EQ(Static("alice", "pw alice&=?"), 0x4510) << Out();
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u) << Out();
  EXPECT_EQ(parts[0], "0x4510");
  EXPECT_EQ(parts[1], "nick-alice");
  EXPECT_EQ(parts[2], "info-alice");
  auto token = AuthPeer::DecodeToken(parts[3], "tk-alice", "sig8");
  EXPECT_TRUE(token.signatureMatches);

  auto reqs = http_->requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, HttpAuthPeer::kPathStatic);
  // Values are percent-encoded, in the order of the request format.
  EXPECT_EQ(reqs[0].query, "username=alice&password=pw%20alice%26%3D%3F&mac=" + UrlEncode(GetMacAddress()) +
                               "&appid=app7&nonce=1767225600");
  EXPECT_EQ(reqs[0].header("user-agent"), "Microsoft Internet Explorer");

  // The record is the engine's: the token step (and a UDP step) find it.
  ClearOut();
  ASSERT_EQ(engine_->GetOneToken("alice", out_), 0);
  // The token step passes no reply code, so its text starts with the nickname, one part earlier
  // than in the login's text.
  EXPECT_EQ(SplitResult(Out())[0], "nick-alice");
}

TEST_F(AuthEngineHttpTest, NewStaticLoginSendsTheAreaAndFilesTenFields) {
  Account carol = Account::Make("carol", "pw");
  http_->AddAccount("carol", carol);
  ASSERT_EQ(
      engine_->StaticAuthURLNew("carol", "pw", "app7", "", out_, Url(HttpAuthPeer::kPathStaticNew).c_str()),
      0x5010);
  auto q = LastQuery();
  // An empty area must still appear by name; the value check alone would pass without it.
  EXPECT_EQ(q.count("area"), 1u);
  EXPECT_EQ(q["area"], "");
  auto reqs = http_->requests();
  EXPECT_NE(reqs.back().query.find("&area=&nonce="), std::string::npos) << reqs.back().query;
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "0x5010");
  EXPECT_TRUE(AuthPeer::DecodeToken(parts[3], "tk-carol", "sig9").signatureMatches);
  ClearOut();
  // The two record sets are separate: a new-set login leaves the old one empty, hence kNoToken.
  EXPECT_EQ(engine_->GetOneToken("carol", out_), AuthEngine::kNoToken);  // old set: none
  EXPECT_EQ(engine_->GetOneTokenNew("carol", out_), 0);
  // A null area ends the call before the null url could select the default address.
  EXPECT_EQ(engine_->StaticAuthURLNew("carol", "pw", "app7", nullptr, out_, nullptr),
            AuthEngine::kArgumentMissing);
}

TEST_F(AuthEngineHttpTest, SecondFactorReplyCodesMarkTheAccountAndEKeySendsTheChallengeOnlyForType3) {
  ASSERT_EQ(Static("bob", "pw-bob"), 0x4516);
  EXPECT_EQ(Out(), Ansi("认证成功，还需要后续密宝或者安全卡认证【msg=0x4516】。"));
  ClearOut();
  // The record is already filed, yet the token is held back until a second factor passes; without
  // a record the code would be kNoToken.
  EXPECT_EQ(engine_->GetOneToken("bob", out_), AuthEngine::kSecondFactorOwed);

  const std::string ekeyUrl = Url(HttpAuthPeer::kPathEKey);
  ClearOut();
  ASSERT_EQ(engine_->EKeyAuthURL("bob", "123456", "3", "CH-4711", out_, ekeyUrl.c_str()), 0x4710) << Out();
  EXPECT_EQ(LastQuery()["challenge"], "CH-4711");
  EXPECT_EQ(http_->requests().back().query, "username=bob&ekey=123456&challenge=CH-4711");
  auto parts = SplitResult(Out());
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "0x4710");
  EXPECT_EQ(parts[1], "nick-bob");
  ClearOut();
  // The accepted e-key has set the second-factor mark, so the same call that was refused above now
  // gives a token.
  EXPECT_EQ(engine_->GetOneToken("bob", out_), 0);

  // Another type sends an empty challenge; a refusal takes the permission back.
  ClearOut();
  // The server's own refusal code is returned, while the text names the code that was expected,
  // 0x4700 + 0x10.
  EXPECT_EQ(engine_->EKeyAuthURL("bob", "wrong", "2", "CH-4711", out_, ekeyUrl.c_str()), 0x4711);
  EXPECT_EQ(http_->requests().back().query, "username=bob&ekey=wrong&challenge=");
  EXPECT_EQ(Out(), Ansi("接受信息2失败，应该是0x4710|可是不是，或者没有Content"));
  EXPECT_EQ(engine_->GetOneToken("bob", out_), AuthEngine::kSecondFactorOwed);

  // The security card over HTTP sends no nonce and no MAC text.
  ClearOut();
  // The refused e-key emptied the second-factor mark but not the static one, so the card step
  // passes its check without a new static login.
  ASSERT_EQ(engine_->ECardAuthURL("bob", "A1B2", "7", out_, Url(HttpAuthPeer::kPathECard).c_str()), 0x4810);
  EXPECT_EQ(http_->requests().back().query, "username=bob&ecardpwd=A1B2&authentype=7");
}

TEST_F(AuthEngineHttpTest, MessageReplyCodesShowTheSecondFieldAndTheCodeAsItCame) {
  ASSERT_EQ(engine_->StaticAuthURLNew("bob", "pw-bob", "app7", "east", out_,
                                      Url(HttpAuthPeer::kPathStaticNew).c_str()),
            0x5017);
  // For this code the second reply field, the separator and the fixed text are joined, with the
  // code written as the server sent it.
  EXPECT_EQ(Out(), Ansi("second factor please^$^认证成功，还需要后续密宝或者安全卡认证【msg=0x5017】。"));
  // The new-set e-key honours the shared static mark and uses the new record set.
  ClearOut();
  ASSERT_EQ(engine_->EKeyAuthURLNew("bob", "123456", "1", "", out_, Url(HttpAuthPeer::kPathEKeyNew).c_str()),
            0x5110);
  EXPECT_EQ(SplitResult(Out())[0], "0x5110");
  ClearOut();
  EXPECT_EQ(engine_->ECardAuthURLNew("bob", "A1B2", "1", out_, Url(HttpAuthPeer::kPathECardNew).c_str()),
            0x5210);
  // The old record set holds nothing for bob: the old-set card step has no token.
  ClearOut();
  // The failure arises after the exchange, when the token is built from the missing old-set
  // record.
  EXPECT_EQ(engine_->ECardAuthURL("bob", "A1B2", "1", out_, Url(HttpAuthPeer::kPathECard).c_str()),
            AuthEngine::kNoToken);
  EXPECT_EQ(Out(), Ansi("取Token失败，帐号【bob】"));
}

TEST_F(AuthEngineHttpTest, SecondFactorWithoutStaticMarkSendsNothing) {
  // Alice is logged in and has a record, but 0x4510 leaves no static mark, and the mark is what a
  // second factor needs.
  ASSERT_EQ(Static("alice", "pw alice&=?"), 0x4510);  // no second factor asked
  size_t before = http_->requests().size();
  struct Case {
    int (AuthEngine::*step)(const char*, const char*, const char*, char*, const char*);
    int code;
  } cards[] = {{&AuthEngine::ECardAuthURL, 0x4819}, {&AuthEngine::ECardAuthURLNew, 0x5219}};
  for (const auto& c : cards) {
    ClearOut();
    // Nothing listens at this address, so a step that did send would return kHttpFailed instead of
    // 0x4800 + 0x19 or 0x5200 + 0x19.
    EXPECT_EQ((engine_.get()->*c.step)("alice", "A1B2", "1", out_, "http://127.0.0.1:1/"), c.code);
    EXPECT_EQ(Out(), Ansi("[alice]该帐号尚未通过静态认证"));
  }
  EXPECT_EQ(engine_->EKeyAuthURL("alice", "1", "3", "c", out_, nullptr), 0x4719);
  EXPECT_EQ(engine_->EKeyAuthURLNew("alice", "1", "3", "c", out_, nullptr), 0x5119);
  // Alice has no mark either, so 1001 instead of 0x4719 shows that absent arguments are tested
  // first.
  EXPECT_EQ(engine_->EKeyAuthURL("alice", "1", "3", nullptr, out_, nullptr), AuthEngine::kArgumentMissing);
  EXPECT_EQ(http_->requests().size(), before);
}

TEST_F(AuthEngineHttpTest, HttpStepsShareTheUdpStepsState) {
  // This peer has its own accounts, so bob is set up again here; the e-key step below still goes
  // to the HTTP peer.
  AuthPeer udp;
  Account bob = Account::Make("bob", "pw-bob");
  bob.staticReply = 0x4516;
  udp.AddAccount("bob", bob);
  ASSERT_EQ(engine_->LoginStatic("bob", "pw-bob", "app7", out_, "127.0.0.1", udp.portText().c_str()), 0x4516);
  // The static mark made over UDP lets the e-key step over HTTP through.
  ClearOut();
  ASSERT_EQ(engine_->EKeyAuthURL("bob", "123456", "1", "", out_, Url(HttpAuthPeer::kPathEKey).c_str()),
            0x4710);
  ClearOut();
  // The token combines both transports: the record came over UDP, the second-factor mark over
  // HTTP.
  EXPECT_EQ(engine_->GetOneToken("bob", out_), 0);
}

TEST_F(AuthEngineHttpTest, RefusalsAndBadRepliesGiveTheirCodesAndTexts) {
  // A refusal: the first field read as hexadecimal.
  EXPECT_EQ(Static("alice", "wrong"), 0x4512);
  EXPECT_EQ(Out(), Ansi("接受信息2失败，认证失败，或者没有Content"));
  // An unknown account and a wrong password differ in the code, 0x4511 against 0x4512, which is
  // passed on from the reply.
  EXPECT_EQ(Static("nobody", "x"), 0x4511);

  ClearOut();
  http_->SetFault(HttpFault::NoSeparators);
  // Text without a "^$^" holds no complete field, so the field count is 0.
  EXPECT_EQ(Static("alice", "pw alice&=?"), AuthEngine::kHttpFailed);
  EXPECT_EQ(Out(), "AnalyzeURLContent Failed");

  ClearOut();
  http_->SetFault(HttpFault::FourChars);
  EXPECT_EQ(Static("alice", "pw alice&=?"), AuthEngine::kHttpFailed);
  // Four characters are below the minimum of five, so the reply is shown unsplit.
  EXPECT_EQ(Out(), "0x45");
  ClearOut();
  // The missing static mark decides this before the faulty reply could matter.
  EXPECT_EQ(engine_->EKeyAuthURL("alice", "1", "1", "", out_, Url(HttpAuthPeer::kPathEKey).c_str()), 0x4719);
  http_->SetFault(HttpFault::None);

  // Nothing listening: 3101 with an empty text.
  std::strcpy(out_, "old");
  // The old text must be overwritten even though there is no reply to show.
  EXPECT_EQ(engine_->StaticAuthURL("alice", "pw", "app7", out_, "http://127.0.0.1:1/cas"),
            AuthEngine::kHttpFailed);
  EXPECT_EQ(Out(), "");
  // Absent arguments: nothing sent, out untouched.
  std::strcpy(out_, "kept");
  // The null url is allowed and means the default; the null account is what gives 1001.
  EXPECT_EQ(engine_->StaticAuthURL(nullptr, "pw", "app7", out_, nullptr), AuthEngine::kArgumentMissing);
  EXPECT_EQ(engine_->StaticAuthURL("alice", "pw", nullptr, out_, nullptr), AuthEngine::kArgumentMissing);
  EXPECT_EQ(Out(), "kept");
}

TEST_F(AuthEngineHttpTest, ContentWithTheWrongFieldCountIsRefusedAndNothingStored) {
  Account dan = Account::Make("dan", "pw");
  dan.record.pop_back();  // eight fields
  http_->AddAccount("dan", dan);
  EXPECT_EQ(Static("dan", "pw"), AuthEngine::kParseFailed);
  // Nine fields less the one removed gives the 8 in the text.
  EXPECT_EQ(Out(), Ansi("解析<Content/>失败,返回值个数不正确＝8"));
  // kNoToken, not kSecondFactorOwed: the refused Content left neither a record nor a mark.
  EXPECT_EQ(engine_->GetOneToken("dan", out_), AuthEngine::kNoToken);
}

TEST_F(AuthEngineHttpTest, RequestsOverTheLimitAreNotSentAndLongRepliesAreCut) {
  std::string longName(300, 'n');
  ClearOut();
  // The name pushes the request over kMaxHttpRequest, and the code is the same as for a server
  // that cannot be reached.
  EXPECT_EQ(Static(longName.c_str(), "pw"), AuthEngine::kHttpFailed);
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(http_->requests().empty());

  // A 0x4517 reply with a message of 20,000 characters: only the first 10,239 characters
  // of the reply are read for fields, and only the first 2,047 for the XML part, which
  // the Content lies beyond.
  Account eve = Account::Make("eve", "pw");
  eve.staticReply = 0x4517;
  eve.staticMessage = std::string(20000, 'm');
  http_->AddAccount("eve", eve);
  // The first field is an accepted code, so the step gets as far as the Content and fails on its
  // count, 0 instead of 9.
  EXPECT_EQ(Static("eve", "pw"), AuthEngine::kParseFailed);
  EXPECT_EQ(Out(), Ansi("解析<Content/>失败,返回值个数不正确＝0"));
  eve.staticMessage = std::string(3000, 'm');  // the Content within the fields, past 2,047
  http_->AddAccount("eve", eve);
  EXPECT_EQ(Static("eve", "pw"), AuthEngine::kParseFailed);
  eve.staticMessage = std::string(1900, 'm');
  http_->AddAccount("eve", eve);
  ClearOut();
  // Now the Content lies within the part that is read, and the message, separator and fixed text
  // together still fit the result buffer.
  EXPECT_EQ(Static("eve", "pw"), 0x4517);
  EXPECT_EQ(Out(),
            std::string(1900, 'm') + Ansi("^$^认证成功，还需要后续密宝或者安全卡认证【msg=0x4517】。"));
}

// A field counts once its separator has arrived: "a^$^^$^b^$^tail" gives "a", an empty field and
// "b", and the unfinished "tail" is dropped.
TEST(HttpLogin, FieldsEndAtEverySeparatorAndCodesReadAsHex) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},      {"0x4510", {}},        {"0x4510^$^", {"0x4510"}}, {"a^$^^$^b^$^tail", {"a", "", "b"}},
      {"^$^", {""}}, {"a^$b^$^", {"a^$b"}},
  };
  for (const auto& c : cases) {
    // The stale entry proves that the list is emptied first, even when no field is found.
    std::vector<std::string> got{"stale"};
    EXPECT_EQ(AnalyzeURLContent(c.text, &got), static_cast<int>(c.fields.size())) << c.text;
    EXPECT_EQ(got, c.fields) << c.text;
  }
  EXPECT_EQ(ReplyCode("0x4511"), 0x4511);
  // The "0x" is optional when a code is read as a number, although the login steps compare the
  // text with its prefix.
  EXPECT_EQ(ReplyCode("4511"), 0x4511);
  EXPECT_EQ(ReplyCode("zz"), 0);
  EXPECT_EQ(ReplyCode("0x4511FFFFFF"), 0x4511FFF);  // nine characters count
  // A space becomes %20, not "+", and a character outside ASCII is encoded byte by byte.
  EXPECT_EQ(UrlEncode("a-Z_0.~ +/%\xC3\xA9"), "a-Z_0.~%20%2B%2F%25%C3%A9");
  EXPECT_EQ(DefaultAuthUrl("127.0.0.9", "/cas/x"), "http://127.0.0.9:8171/cas/x");
}

TEST(HttpLogin, RequestReadsAtMost10239CharactersAndFailsOnAnEmptyReply) {
  cvn::httpfixture::HttpFixture server;
  ASSERT_TRUE(server.start());
  server.setRoute("/big", std::string(20000, 'b'));
  server.setRoute("/empty", "");
  std::string reply;
  // A body over the limit is cut to kMaxReplyText and still counts as success.
  EXPECT_EQ(HttpRequest(server.url("/big"), &reply), 0);
  EXPECT_EQ(reply, std::string(kMaxReplyText, 'b'));
  // reply still holds the big body here, so the empty text afterwards shows that a failed request
  // clears it.
  EXPECT_EQ(HttpRequest(server.url("/empty"), &reply), 1);
  EXPECT_EQ(reply, "");
}

TEST_F(AuthEngineHttpTest, ASilentServerEndsTheStepAfterTenSeconds) {
  http_->SetFault(HttpFault::Silence);
  // Real time is measured, so this test takes about ten seconds; the bounds of 9 and 14 leave room
  // for timer and scheduling delays.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Static("alice", "pw alice&=?"), AuthEngine::kHttpFailed);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Out(), "");
  EXPECT_GE(took, std::chrono::seconds(9));
  EXPECT_LT(took, std::chrono::seconds(14));
}

}  // namespace
