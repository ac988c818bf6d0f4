// Tests of the loopback HTTP fixture, driven by libcurl as the real client is.
#include "tools/httpfixture/HttpFixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cvn::httpfixture {
namespace {

// Runs an HttpFixture on a loopback address, requests its URLs through libcurl and compares what
// arrives with what the server logged. fetch makes one request on a fresh curl handle and returns
// a Reply; append fills both its headers and its body. The HttpFixtureTest cases share a set-up
// that serves ten digits at /data.bin, so each body byte equals its own offset and cuts and ranges
// can be read straight from the text. The order of fetches matters within a test, because counted
// faults are used up request by request and the log is indexed in order of arrival.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headers;
  std::string body;
  // A case-sensitive substring search over the raw header text, so callers spell the name and the
  // space as the server sends them. A bare "Content-Length: " tests presence only.
  bool hasHeader(const std::string& h) const { return headers.find(h) != std::string::npos; }
};

// libcurl write callback for headers and body alike. The data is not null-terminated, hence the
// explicit length, and returning anything other than size * n would make libcurl abort the
// transfer.
size_t append(char* p, size_t size, size_t n, void* ud) {
  static_cast<std::string*>(ud)->append(p, size * n);
  return size * n;
}

// A negative resumeFrom leaves the range option unset; 4 asks for everything from byte 4 on. When
// redirects are followed, headers collects those of every response in the chain, while status is
// that of the last one.
Reply fetch(const std::string& url, long resumeFrom = -1, bool follow = true) {
  Reply r;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, append);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Bounds the whole transfer in seconds, so a server that never answers fails the test instead of
  // hanging it.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
  if (resumeFrom >= 0) curl_easy_setopt(c, CURLOPT_RESUME_FROM, resumeFrom);
  r.code = curl_easy_perform(c);
  // Read even after a failed transfer and before the handle is freed: a body cut short still
  // reports the 200 that came with its headers.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(c);
  return r;
}

class HttpFixtureTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so routes, faults and the log start
  // fresh. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    server.setRoute("/data.bin", "0123456789");
  }
  HttpFixture server;
};

TEST_F(HttpFixtureTest, ServesRoutesWithContentLengthAndDecodesPaths) {
  // Routes and requestsFor use the decoded path without the query; the log's target keeps the text
  // as it was sent.
  server.setRoute("/kto2/a b.zip", "blank");
  Reply r = fetch(server.url("/data.bin"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "0123456789");
  EXPECT_TRUE(r.hasHeader("Content-Length: 10"));

  r = fetch(server.url("/kto2/a%20b.zip?x=1"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "blank");
  auto log = server.requestsFor("/kto2/a b.zip");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].target, "/kto2/a%20b.zip?x=1");

  r = fetch(server.url("/missing"));
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.hasHeader("Content-Length: "));
}

TEST_F(HttpFixtureTest, HandlerRoutesAnswerPerRequestAndTheLogKeepsQueryAndHeaders) {
  server.setHandler("/echo", [](const Request& r) {
    // The qualified name picks the server's Reply, since the bare name would find the curl-side
    // struct of the unnamed namespace. The query arrives without its "?", so "?a=1" gives the body
    // "q=a=1".
    return cvn::httpfixture::Reply{r.query == "a=1" ? 200 : 403, "q=" + r.query, "text/html"};
  });
  Reply ok = fetch(server.url("/echo?a=1"));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "q=a=1");
  EXPECT_TRUE(ok.hasHeader("Content-Type: text/html"));
  Reply refused = fetch(server.url("/echo?a=2"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "q=a=2");

  // The fault takes precedence over the handler, which answered this same query with 200 above.
  server.setFault("/echo", Fault{503});
  EXPECT_EQ(fetch(server.url("/echo?a=1")).status, 503);
  server.clearFaults();
  server.removeRoute("/echo");
  EXPECT_EQ(fetch(server.url("/echo?a=1")).status, 404);

  auto log = server.requestsFor("/echo");
  // The 200, 403, 503 and 404 answers are all logged, including the one after the route was
  // removed.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].query, "a=1");
  EXPECT_EQ(log[0].target, "/echo?a=1");
  EXPECT_NE(log[0].header("host").find("127.0.0.1:"), std::string::npos);
  EXPECT_EQ(log[0].header("no-such-header"), "");
}

TEST_F(HttpFixtureTest, ServesAFolderButNothingOutsideIt) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("httpfixture-" + std::to_string(::getpid()));
  fs::create_directories(dir / "www" / "sub");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // requested.
  std::ofstream(dir / "www" / "sub" / "f.txt") << "inside";
  std::ofstream(dir / "secret.txt") << "outside";
  HttpFixture folder({"127.0.0.1", 0, (dir / "www").string()});
  ASSERT_TRUE(folder.start());
  EXPECT_EQ(fetch(folder.url("/sub/f.txt")).body, "inside");
  // libcurl would squash "/../", so the escape is sent percent-encoded.
  EXPECT_EQ(fetch(folder.url("/sub/%2e%2e/%2e%2e/secret.txt")).status, 404);
  folder.stop();
  fs::remove_all(dir);
}

TEST_F(HttpFixtureTest, AnswersRangesWith206AndOutOfRangeWith416) {
  // Bytes 4 to 9 inclusive are six of the ten. Offset 10, used further down, is one past the last
  // byte and so cannot be satisfied.
  Reply r = fetch(server.url("/data.bin"), 4);
  EXPECT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body, "456789");
  EXPECT_TRUE(r.hasHeader("Content-Range: bytes 4-9/10"));
  EXPECT_TRUE(r.hasHeader("Content-Length: 6"));

  r = fetch(server.url("/data.bin"), 10);
  EXPECT_EQ(r.status, 416);
  EXPECT_TRUE(r.hasHeader("Content-Range: bytes */10"));

  auto log = server.requestsFor("/data.bin");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rangeStart, 4);
  EXPECT_EQ(log[1].status, 416);
}

TEST_F(HttpFixtureTest, InjectsFaultsPerPath) {
  struct Case {
    const char* name;
    Fault fault;
    CURLcode code;
    long status;
    std::string body;
  };
  Fault status500;
  status500.status = 500;
  Fault cut;
  // The connection ends after "012", short of the announced length, which libcurl reports as a
  // partial file.
  cut.closeAfter = 3;
  Fault chunked;
  chunked.chunked = true;
  Fault redirects;
  redirects.redirects = 3;
  Fault tooManyRedirects;
  // One more than needed to pass fetch's limit of ten, so libcurl gives up while the latest status
  // is still 302.
  tooManyRedirects.redirects = 11;
  const Case cases[] = {
      {"500", status500, CURLE_OK, 500, ""},
      {"cut", cut, CURLE_PARTIAL_FILE, 200, "012"},
      {"chunked", chunked, CURLE_OK, 200, "0123456789"},
      {"redirects", redirects, CURLE_OK, 200, "0123456789"},
      {"too many redirects", tooManyRedirects, CURLE_TOO_MANY_REDIRECTS, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fault of the previous case, which has no count and would otherwise stay in
    // force.
    server.setFault("/data.bin", c.fault);
    Reply r = fetch(server.url("/data.bin"));
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(r.body, c.body);
    }
    if (c.fault.chunked) {
      EXPECT_FALSE(r.hasHeader("Content-Length"));
      EXPECT_TRUE(r.hasHeader("Transfer-Encoding: chunked"));
    }
  }
  server.clearFaults();
  EXPECT_EQ(fetch(server.url("/data.bin")).body, "0123456789");
}

TEST_F(HttpFixtureTest, FaultWithACountExpiresAndDelaysWait) {
  Fault once;
  once.status = 503;
  once.times = 1;
  once.delayMs = 150;
  server.setFault("/data.bin", once);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server.url("/data.bin")).status, 503);
  // Only a lower bound is checked, so a slow machine cannot fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  EXPECT_EQ(fetch(server.url("/data.bin")).status, 200);

  Fault ignoreRange;
  ignoreRange.ignoreRange = true;
  server.setFault("/data.bin", ignoreRange);
  Reply r = fetch(server.url("/data.bin"), 4);
  EXPECT_EQ(r.code, CURLE_RANGE_ERROR);  // libcurl refuses a 200 answer to a resume
}

TEST_F(HttpFixtureTest, FaultSequencesApplyInTurnAndPausesHoldTheBody) {
  Fault cut;
  cut.closeAfter = 2;
  cut.times = 1;
  Fault busy;
  busy.status = 503;
  busy.times = 2;
  Fault pause;
  pause.pauseAfter = 5;
  pause.pauseMs = 150;
  pause.times = 1;
  // The faults are used in list order, each for its own count: one cut, two 503 answers, one
  // pause. The fifth request finds none left and gets the plain body.
  server.setFaults("/data.bin", {cut, busy, pause});
  EXPECT_EQ(fetch(server.url("/data.bin")).body, "01");
  EXPECT_EQ(fetch(server.url("/data.bin")).status, 503);
  EXPECT_EQ(fetch(server.url("/data.bin")).status, 503);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server.url("/data.bin")).body, "0123456789");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  EXPECT_EQ(fetch(server.url("/data.bin")).body, "0123456789");
  auto log = server.requestsFor("/data.bin");
  ASSERT_EQ(log.size(), 5u);
  // Counts the bytes sent before the cut, not the ten of the full body.
  EXPECT_EQ(log[0].bodyBytes, 2u);
}

TEST(HttpFixtureBind, BindsOnlyToLoopback) {
  for (const char* bad : {"0.0.0.0", "192.168.1.10", "::1", "localhost", ""}) {
    HttpFixture s({bad, 0, ""});
    EXPECT_FALSE(s.start()) << bad;
    EXPECT_NE(s.error().find("127.0.0.0/8"), std::string::npos) << bad;
  }
  HttpFixture other({"127.0.0.2", 0, ""});
  ASSERT_TRUE(other.start()) << other.error();
  other.setRoute("/x", "y");
  EXPECT_EQ(fetch(other.url("/x")).body, "y");
}

TEST(HttpFixtureDecode, PercentDecoding) {
  EXPECT_EQ(percentDecode("/a%20b"), "/a b");
  EXPECT_EQ(percentDecode("/%41%6a"), "/Aj");
  // An escape that is cut short or has non-hex digits stays as it is instead of being dropped.
  EXPECT_EQ(percentDecode("/bad%2"), "/bad%2");
  EXPECT_EQ(percentDecode("/bad%zz"), "/bad%zz");
}

}  // namespace
}  // namespace cvn::httpfixture
