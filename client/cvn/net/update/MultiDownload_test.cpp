// Tests of web downloads: pictures accepted and refused by size, one task per URL,
// failures that leave the cached file alone, and resuming a cut download.
#include "client/cvn/net/update/MultiDownload.h"

#include <gtest/gtest.h>

#include "client/cvn/net/update/testing/UpdateTestWorld.h"
#include "tools/httpfixture/HttpFixture.h"

namespace {

using namespace updatetest;
using cvn::httpfixture::Fault;
using cvn::httpfixture::HttpFixture;

// Each test gets its own server, program folder, event recorder and downloader, so request and
// event counts start from zero.
class MultiDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }

  // Requests the URL and waits until its task has ended and been released.
  void Fetch(const std::string& url, uint32_t maxLength) {
    // Counted before the request, so a "TaskOver" left from an earlier fetch of the same URL
    // cannot end the wait: a second fetch waits for the count to reach 2.
    int before = events.count("TaskOver", url);
    web.Download(url, &cache, maxLength);
    // OnEvent joins the thread before it erases the entry, so once IsActive is false the files on
    // disk are final.
    ASSERT_TRUE(WaitUntil([&] { return events.count("TaskOver", url) > before && !web.IsActive(url); }));
  }

  ProgramFolder folder;
  HttpFixture server;
  EventRecorder events{{u"Web Download Over", u"TaskOver"}};
  // The trailing backslash exercises the branch of Download that strips one before joining folder
  // and file name.
  std::u16string cache = folder.win() + u"\\cache\\";
  Vorn::MultiDownload web;  // destroyed first: its threads are joined
};

// The limit is inclusive: WebWrite refuses 150001 bytes against 150000, and a limit of 0 skips the
// check. A refusal makes the transfer fail, so the target is never replaced.
TEST_F(MultiDownloadTest, PicturesAreAcceptedOrRefusedByTheirSize) {
  struct Case {
    const char* name;
    size_t size;
    uint32_t limit;
    bool accepted;
  } cases[] = {
      {"within the limit", 5000, 150000, true},
      {"no limit", 300000, 0, true},
      {"announced beyond the limit", 200, 100, false},
      {"one byte beyond", 150001, 150000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Size and limit in the name give each case its own URL and file, such as "5000-150000.png",
    // which keeps the event count at 1 per case.
    const std::string path =
        std::string("/img/") + std::to_string(c.size) + "-" + std::to_string(c.limit) + ".png";
    const std::string body(c.size, 'p');
    server.setRoute(path, body);
    const std::string file = path.substr(5);
    WriteHost(folder / "cache" / file, "cached before");

    Fetch(server.url(path), c.limit);
    EXPECT_EQ(events.count("Web Download Over", server.url(path)), 1);
    EXPECT_EQ(ReadHost(folder / "cache" / file), c.accepted ? body : "cached before");
    if (c.accepted) {
      // Checked for accepted cases only: WebWrite opens the temporary file before it tests the
      // size, so a refusal can leave one behind.
      EXPECT_FALSE(std::filesystem::exists(folder / "cache" / (file + ".sc")));
    }
  }
}

TEST_F(MultiDownloadTest, AUrlBeingFetchedIsNotStartedTwice) {
  server.setRoute("/img/a b.png", "picture");
  Fault slow;
  slow.delayMs = 300;
  server.setFault("/img/a b.png", slow);
  const std::string url = server.url("/img/a b.png");
  web.Download(url, &cache, 0);
  // Returns at the task table lookup, because the entry stays there until "TaskOver" is handled.
  web.Download(url, &cache, 0);
  EXPECT_TRUE(web.IsActive(url));
  ASSERT_TRUE(WaitUntil([&] { return !web.IsActive(url); }));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/img/a%20b.png");
  EXPECT_EQ(events.count("Web Download Over", url), 1);  // the caller's URL, blank and all
  EXPECT_EQ(ReadHost(folder / "cache/a b.png"), "picture");

  Fetch(url, 0);  // released by its TaskOver: a new request starts again
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(MultiDownloadTest, AFailedDownloadLeavesTheCachedFileAndIsAnnouncedOnce) {
  for (int status : {404, 500}) {
    SCOPED_TRACE(status);
    const std::string path = "/img/e" + std::to_string(status) + ".png";
    server.setRoute(path, "never");
    Fault f;
    f.status = status;
    server.setFault(path, f);
    WriteHost(folder / "cache" / path.substr(5), "cached before");
    Fetch(server.url(path), 0);
    // The event marks the end of a transfer, not its success; it is posted for failures too.
    EXPECT_EQ(events.count("Web Download Over", server.url(path)), 1);
    EXPECT_EQ(ReadHost(folder / "cache" / path.substr(5)), "cached before");
  }
}

TEST_F(MultiDownloadTest, ACutDownloadIsResumedByTheNextRequest) {
  std::string body(20000, '\0');
  // The pattern exposes a wrongly joined file: byte 1000 is 88 (7000 mod 256), while a body
  // restarted from the beginning would put 0 there.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.setRoute("/img/cut.png", body);
  Fault cut;
  cut.closeAfter = 1000;
  // Only the first request is cut, so the second can finish the file.
  cut.times = 1;
  server.setFault("/img/cut.png", cut);
  WriteHost(folder / "cache/cut.png", "cached before");

  Fetch(server.url("/img/cut.png"), 0);
  EXPECT_EQ(ReadHost(folder / "cache/cut.png"), "cached before");
  EXPECT_EQ(std::filesystem::file_size(folder / "cache/cut.png.sc"), 1000u);

  Fetch(server.url("/img/cut.png"), 0);
  EXPECT_EQ(ReadHost(folder / "cache/cut.png"), body);
  // The 1000 bytes on disk become the resume offset, and the remaining 19000 are appended.
  EXPECT_EQ(server.requests().back().rangeStart, 1000);
  EXPECT_FALSE(std::filesystem::exists(folder / "cache/cut.png.sc"));

  // A temporary file longer than the resource (416) is dropped; the next request starts afresh.
  WriteHost(folder / "cache/cut.png.sc", body + "junk");
  // Resuming at 20004 lies past the 20000-byte resource, so this fetch delivers nothing and the
  // cached file stays.
  Fetch(server.url("/img/cut.png"), 0);
  EXPECT_EQ(ReadHost(folder / "cache/cut.png"), body);
  EXPECT_FALSE(std::filesystem::exists(folder / "cache/cut.png.sc"));
  Fetch(server.url("/img/cut.png"), 0);
  EXPECT_EQ(server.requests().back().rangeStart, -1);
  EXPECT_EQ(ReadHost(folder / "cache/cut.png"), body);
}

TEST_F(MultiDownloadTest, DestroyingTheDownloaderStopsRunningTransfers) {
  server.setRoute("/img/stall.png", std::string(100000, 's'));
  Fault stall;
  stall.pauseAfter = 10;
  stall.pauseMs = 20000;
  server.setFault("/img/stall.png", stall);
  auto t0 = std::chrono::steady_clock::now();
  {
    // The inner scope runs the destructor before the time is checked. It sets the cancel flag,
    // WebProgress then aborts the transfer, and the join returns well before the 20-second pause
    // ends.
    Vorn::MultiDownload local;
    local.Download(server.url("/img/stall.png"), &cache, 0);
    // Without this wait the task could see the flag before starting its transfer, and no running
    // transfer would be tested.
    ASSERT_TRUE(WaitUntil([&] { return server.requests().size() == 1; }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_FALSE(std::filesystem::exists(folder / "cache/stall.png"));
}

}  // namespace
