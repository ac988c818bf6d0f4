// Tests of the HTTP GET: what it sends, how the body becomes text, time-outs and limits.
#include "platform/net/HttpGet.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tools/httpfixture/HttpFixture.h"

namespace plat {
namespace {

using cvn::httpfixture::Fault;
using cvn::httpfixture::HttpFixture;

// Runs httpGet against a local HTTP server and checks both the requests sent and the results
// returned. GoogleTest builds a new fixture object for each test, so routes, faults and the
// request log do not carry over. A test sets a route, adds a fault if it needs one, and calls Get,
// which turns the path into a URL of that server. The piece rule and the refused URLs are tested
// without the fixture.
class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()) << server_.error(); }
  HttpGetResult Get(const std::string& path, HttpGetOptions o = {}) { return httpGet(server_.url(path), o); }
  HttpFixture server_;
};

TEST_F(HttpGetTest, SendsAgentAndForcedReloadAndReadsTheBodyWhateverTheStatus) {
  server_.setRoute("/page", "hello");
  HttpGetOptions o;
  o.agent = "Test Agent";
  HttpGetResult r = Get("/page?x=1", o);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.text, "hello");
  auto log = server_.requestsFor("/page");
  // A fatal check, because the lines below index the first entry.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("user-agent"), "Test Agent");
  EXPECT_EQ(log[0].header("cache-control"), "no-cache");
  EXPECT_EQ(log[0].header("pragma"), "no-cache");
  EXPECT_EQ(log[0].query, "x=1");

  HttpGetResult missing = Get("/missing");
  EXPECT_TRUE(missing.opened);
  EXPECT_EQ(missing.status, 404);
  // The body of an error answer is read like that of any other.
  EXPECT_NE(missing.text.find("404"), std::string::npos);

  server_.setFault("/page", Fault{0, 0, -1, false, false, 2});
  HttpGetResult redirected = Get("/page");
  // httpGet follows redirects, so the status and body must be those of the final answer.
  EXPECT_EQ(redirected.status, 200);
  EXPECT_EQ(redirected.text, "hello");
}

TEST_F(HttpGetTest, EachPieceOf2048BytesCountsUpToItsFirstNul) {
  // The explicit length 5 keeps the embedded NUL, which a plain literal would end at; 5 + 2043
  // fills one piece exactly.
  std::string body = std::string("ab\0cd", 5) + std::string(2043, 'x');  // piece 1
  body += std::string("ef\0gh", 5) + std::string(2043, '\0');            // piece 2
  body += "tail";                                                        // short piece 3
  server_.setRoute("/nul", body);
  // Each full piece gives its two letters before the NUL, and the short one gives all of its text.
  // The run of 'x' is lost because it follows a NUL in the same piece.
  EXPECT_EQ(Get("/nul").text, "abeftail");
  server_.setFault("/nul", Fault{0, 0, -1, true});  // chunked: pieces do not follow the chunks
  EXPECT_EQ(Get("/nul").text, "abeftail");
}

TEST(HttpPieceText, PiecesFollowTheByteCountNotTheCalls) {
  // In the third case 'y' is byte 2,048 and still belongs to the first piece; the NUL then opens
  // the second and hides 'z'. In the fifth, 1,000 NULs and 1,048 letters fill one cut piece, so
  // only "r" in the next one counts.
  struct Case {
    std::vector<std::string> parts;
    size_t max;
    std::string want;
  } cases[] = {
      {{"abc"}, 100, "abc"},
      {{std::string("a\0b", 3)}, 100, "a"},
      {{std::string(2047, 'x'), std::string("y\0z", 3)}, 10000, std::string(2047, 'x') + "y"},
      {{std::string(2048, 'x'), std::string("\0z", 2)}, 10000, std::string(2048, 'x')},
      {{std::string(1000, '\0'), std::string(1048, 'q'), "r"}, 10000, "r"},
      {{std::string(50, 'm')}, 10, std::string(10, 'm')},
      {{}, 10, ""},
  };
  for (const Case& c : cases) {
    HttpPieceText t(c.max);
    for (const auto& p : c.parts) t.append(reinterpret_cast<const uint8_t*>(p.data()), p.size());
    t.finish();
    EXPECT_EQ(t.text(), c.want);
    // The text is full exactly when it has reached the limit, as in the case cut from 50 to 10
    // characters.
    EXPECT_EQ(t.full(), c.want.size() >= c.max);
  }
}

TEST_F(HttpGetTest, TextLimitAndByteLimitEndTheTransferEarly) {
  server_.setRoute("/big", std::string(100000, 'z'));
  HttpGetOptions o;
  // 4 * 2048 + 2047, so the limit falls one byte short of a piece boundary and must cut inside the
  // piece.
  o.maxText = 10239;
  EXPECT_EQ(Get("/big", o).text, std::string(10239, 'z'));
  // A body of NULs gives no text; the byte limit ends it before the body's pause.
  server_.setRoute("/zeros", std::string(1 << 20, '\0'));
  Fault pause;
  pause.pauseAfter = 64 * 1024;
  pause.pauseMs = 10000;
  server_.setFault("/zeros", pause);
  // The text limit set above can't end this transfer, since NULs add no text; only the byte count
  // can.
  o.maxBytes = 4096;
  auto start = std::chrono::steady_clock::now();
  HttpGetResult r = Get("/zeros", o);
  // Well under the 10-second pause, so passing means the transfer stopped before it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.text, "");
}

TEST_F(HttpGetTest, SilenceEndsAfterTheReceiveTimeoutAndKeepsWhatCame) {
  server_.setRoute("/slow", "0123456789");
  HttpGetOptions o;
  // The time-out is checked only about once a second, so the bound of 5 seconds leaves room for a
  // late check.
  o.receiveTimeoutMs = 1000;
  server_.setFault("/slow", Fault{0, 10000});
  auto start = std::chrono::steady_clock::now();
  HttpGetResult silent = Get("/slow", o);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(silent.opened);
  EXPECT_EQ(silent.text, "");
  EXPECT_LT(took, std::chrono::seconds(5));

  Fault pause;
  pause.pauseAfter = 4;
  pause.pauseMs = 10000;
  server_.setFault("/slow", pause);
  HttpGetResult cut = Get("/slow", o);
  // The status line came before the silence, so the answer counts as opened and its first four
  // bytes are kept.
  EXPECT_TRUE(cut.opened);
  EXPECT_EQ(cut.text, "0123");
}

// The last URL has an accepted scheme but counts on nothing listening at port 1, so it covers a
// failed connection; the others fail before any HTTP request.
TEST(HttpGet, OnlyHttpUrlsAreOpened) {
  for (const char* url :
       {"file:///etc/hostname", "ftp://127.0.0.1/x", "", "not a url", "http://127.0.0.1:1/"}) {
    HttpGetResult r = httpGet(url, {});
    EXPECT_FALSE(r.opened) << url;
    EXPECT_EQ(r.text, "") << url;
  }
}

}  // namespace
}  // namespace plat
