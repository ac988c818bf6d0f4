// Tests of the update downloader against the loopback HTTP fixture: installation in
// both modes, resume, retries, refusal of bodies that are not sound archives, cancel.
#include "client/cvn/net/update/DownloadQueue.h"

#include <gtest/gtest.h>

#include "client/cvn/net/update/testing/UpdateTestWorld.h"
#include "platform/core/Clock.h"
#include "tools/httpfixture/HttpFixture.h"

namespace {

using namespace updatetest;
using cvn::httpfixture::Fault;
using cvn::httpfixture::HttpFixture;

class DownloadQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    queue.SetStatusRoutine(
        [this](int32_t arg) {
          EXPECT_EQ(arg, 7);
          std::lock_guard<std::mutex> lock(seenMutex);
          seen.emplace_back(queue.State(), queue.StatusText());
        },
        7);
  }

  // Whether the status routine ever saw a failed attempt whose status text holds `text`.
  bool SawFailure(const std::u16string& text) {
    std::lock_guard<std::mutex> lock(seenMutex);
    for (auto& [state, status] : seen)
      if (state == 2 && status.find(text) != std::u16string::npos) return true;
    return false;
  }

  // Waits until the queue has finished `url` (a pulse carrying it was delivered).
  bool WaitFinished(const std::string& url) {
    return WaitUntil([&] { return events.count("Download Pulse", url) > 0; });
  }

  ProgramFolder folder;
  HttpFixture server;
  EventRecorder events{{u"Download Pulse"}};
  plat::ScopedVirtualClock clock;  // retry waits pass at once; declared before the queue
  std::mutex seenMutex;
  std::vector<std::pair<int32_t, std::u16string>> seen;  // state and status text per status call
  DownloadQueue queue;                                   // destroyed first: its workers are joined
};

TEST_F(DownloadQueueTest, PlainModeUnpacksTheMemberOntoTheTargetAndNamesItWithBlanks) {
  server.setRoute("/files/Data/read me.txt", ZipBytes({{"whatever.txt", Bytes("new content")}}));
  WriteHost(folder / "Data/read me.txt", "old content");
  const std::string url = server.url("/files/Data/read me.txt");
  std::u16string target = folder.win() + u"\\Data\\";

  queue.Add(url, &target, 0, 0);
  const std::string encoded = server.url("/files/Data/read%20me.txt");
  EXPECT_TRUE(queue.Contains(encoded));
  ASSERT_TRUE(WaitFinished(encoded));

  EXPECT_EQ(ReadHost(folder / "Data/read me.txt"), "new content");
  EXPECT_FALSE(std::filesystem::exists(folder / "Data/read me.txt.sc"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/files/Data/read%20me.txt");
  EXPECT_EQ(queue.LastUrl(), encoded);
  EXPECT_TRUE(WaitUntil([&] { return queue.StatusText() == u"Downloadinf_02"; }));
  EXPECT_EQ(queue.State(), 1);
}

TEST_F(DownloadQueueTest, MergeModeAddsThePatchToThePackageAndLeavesNoFiles) {
  server.setRoute("/g/UI/Default/Loginsd.xml", PatchBytes("\\UI\\Default\\Loginsd.xml", "<UI/>"));
  const std::string url = server.url("/g/UI/Default/Loginsd.xml");
  queue.Add(url, nullptr, 0, 1);
  ASSERT_TRUE(WaitFinished(url));
  EXPECT_EQ(Packaged("\\UI\\Default\\Loginsd.xml"), "<UI/>");
  EXPECT_FALSE(std::filesystem::exists(folder / "Loginsd.xml"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Loginsd.xml.sc"));
}

// Bytes that deflate cannot shrink, so that archive sizes follow content sizes.
std::string Noise(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// A transfer cut at any byte changes neither the package nor the installed file, however
// often the server fails afterwards; the next good attempt continues the temporary file
// from where the cut left it and installs the whole.
TEST_F(DownloadQueueTest, ACutTransferChangesNothingAndTheNextAttemptResumesIt) {
  const std::string plainContent = Noise(70000, 1), patchContent = Noise(50000, 2);
  const std::string plainBody = ZipBytes({{"f.txt", Bytes(plainContent)}});
  for (bool merge : {false, true}) {
    const std::string body = merge ? PatchBytes("\\Map\\a.stx", patchContent) : plainBody;
    for (int64_t cut : {int64_t{0}, int64_t{1}, int64_t{4096}, static_cast<int64_t>(body.size()) - 1}) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + (merge ? " merge" : " plain"));
      const std::string path = "/c/" + std::to_string(cut) + (merge ? "/a.stx" : "/f.txt");
      server.setRoute(path, body);
      WriteHost(folder / "f.txt", "installed");
      Vorn::GetzPak().MarkDeleted("\\Map\\a.stx");
      const std::string idxBefore = ReadHost(folder / "cvn.idx");
      const std::string datBefore = ReadHost(folder / "cvn.dat");
      Fault cutFault;
      cutFault.closeAfter = cut;
      cutFault.times = 1;
      Fault busy;
      busy.status = 503;
      server.setFaults(path, {cutFault, busy});

      queue.Add(server.url(path), nullptr, 0, merge ? 1 : 0);
      ASSERT_TRUE(WaitUntil([&] { return server.requestsFor(path).size() >= 3; }));
      EXPECT_EQ(ReadHost(folder / "f.txt"), "installed");
      EXPECT_EQ(ReadHost(folder / "cvn.idx"), idxBefore);
      EXPECT_EQ(ReadHost(folder / "cvn.dat"), datBefore);
      EXPECT_EQ(events.count("Download Pulse", server.url(path)), 0);

      server.clearFault(path);
      ASSERT_TRUE(WaitFinished(server.url(path)));
      if (merge) {
        EXPECT_EQ(Packaged("\\Map\\a.stx"), patchContent);
      } else {
        EXPECT_EQ(ReadHost(folder / "f.txt"), plainContent);
      }
      EXPECT_EQ(server.requestsFor(path).back().rangeStart, cut > 0 ? cut : -1);
      EXPECT_FALSE(std::filesystem::exists(folder / (merge ? "a.stx.sc" : "f.txt.sc")));
    }
  }
}

TEST_F(DownloadQueueTest, A416ForACompleteTemporaryFileInstallsIt) {
  const std::string body = ZipBytes({{"f.txt", Bytes("complete")}});
  server.setRoute("/d/f.txt", body);
  WriteHost(folder / "f.txt.sc", body);
  queue.Add(server.url("/d/f.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/d/f.txt")));
  EXPECT_EQ(ReadHost(folder / "f.txt"), "complete");
  auto log = server.requestsFor("/d/f.txt");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].status, 416);
  EXPECT_EQ(log[0].rangeStart, static_cast<int64_t>(body.size()));
}

// Unpacking: every member is checked before the target is touched, and the member that
// remains on the target is the archive's last one.
TEST_F(DownloadQueueTest, PlainModeChecksEveryMemberAndKeepsTheLast) {
  const std::string content = Noise(4000, 5);
  const std::string good = ZipBytes({{"first", Bytes("first")}, {"second", Bytes(content)}});
  std::string damaged = good;
  damaged[good.size() / 2] ^= 0x55;
  server.setRoute("/p/t.dat", damaged);
  WriteHost(folder / "t.dat", "installed");
  queue.Add(server.url("/p/t.dat"), nullptr, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.requestsFor("/p/t.dat").size() >= 3; }));
  EXPECT_EQ(ReadHost(folder / "t.dat"), "installed");
  EXPECT_TRUE(SawFailure(u"t.dat DownloadErr_03"));

  server.setRoute("/p/t.dat", good);
  ASSERT_TRUE(WaitFinished(server.url("/p/t.dat")));
  EXPECT_EQ(ReadHost(folder / "t.dat"), content);
}

TEST_F(DownloadQueueTest, AnEmptyTemporaryFileStartsAFreshTransfer) {
  server.setRoute("/d/g.txt", ZipBytes({{"g.txt", Bytes("fresh")}}));
  WriteHost(folder / "g.txt.sc", "");
  queue.Add(server.url("/d/g.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/d/g.txt")));
  EXPECT_EQ(ReadHost(folder / "g.txt"), "fresh");
  auto log = server.requestsFor("/d/g.txt");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rangeStart, -1);
}

// Error answers and bodies that are not sound archives are never installed or reported
// as finished. Error answers are tried again until the server sends the real file; a body
// that is no patch (an error page served as one, a zip without a record) is tried a few
// times and then given up unmerged, like a patch whose member is damaged (at once); the
// file is fetched again on the next request.
TEST_F(DownloadQueueTest, ErrorPagesAndDamagedArchivesAreNeverInstalled) {
  const std::string content = Noise(4000, 4);
  const std::string good = PatchBytes("\\x.bin", content);
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;  // inside the content member's data
  struct Case {
    const char* name;
    std::string body;
    int status;
    size_t attempts;  // before the request is given up; 0: tried until it succeeds
  } cases[] = {
      {"404", good, 404, 0},
      {"500", good, 500, 0},
      {"html page", "<html><body>Not here</body></html>", 0, kDamagedPatchAttempts},
      {"zip without a record", ZipBytes({{"x.bin", Bytes(content)}}), 0, kDamagedPatchAttempts},
      {"damaged member", damaged, 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/e/" + std::to_string(n++) + "/x.bin";
    const std::string url = server.url(path);
    server.setRoute(path, c.body);
    if (c.status) {
      Fault f;
      f.status = c.status;
      server.setFault(path, f);
    }
    queue.Add(url, nullptr, 0, 1);
    if (c.attempts == 0) {
      ASSERT_TRUE(WaitUntil([&] { return server.requestsFor(path).size() >= kDamagedPatchAttempts + 1; }));
      EXPECT_TRUE(queue.Contains(url));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !queue.Contains(url); }));
      EXPECT_EQ(server.requestsFor(path).size(), c.attempts);
      EXPECT_EQ(queue.LastUrl(), url);
      EXPECT_EQ(queue.State(), 2);
      EXPECT_FALSE(std::filesystem::exists(folder / "x.bin.sc"));
    }
    EXPECT_EQ(Packaged("\\x.bin"), "<missing>");
    EXPECT_TRUE(SawFailure(c.status ? u"x.bin DownloadErr_02 " : u"x.bin DownloadErr_03"));
    EXPECT_EQ(events.count("Download Pulse", url), 0);

    server.clearFault(path);
    server.setRoute(path, good);
    if (c.attempts > 0) queue.Add(url, nullptr, 0, 1);
    ASSERT_TRUE(WaitFinished(url));
    EXPECT_EQ(Packaged("\\x.bin"), content);
    Vorn::GetzPak().MarkDeleted("\\x.bin");
  }
}

// A patch that keeps failing its check does not hold up the downloads queued after it.
TEST_F(DownloadQueueTest, ABadPatchDoesNotHoldUpTheQueue) {
  server.setRoute("/b/bad.bin", "<html>an error page served as the file</html>");
  server.setRoute("/b/next.bin", PatchBytes("\\next.bin", "next"));
  queue.Add(server.url("/b/bad.bin"), nullptr, 0, 1);
  queue.Add(server.url("/b/next.bin"), nullptr, 0, 1);
  ASSERT_TRUE(WaitFinished(server.url("/b/next.bin")));
  EXPECT_EQ(Packaged("\\next.bin"), "next");
  EXPECT_EQ(server.requestsFor("/b/bad.bin").size(), static_cast<size_t>(kDamagedPatchAttempts));
  EXPECT_FALSE(queue.Contains(server.url("/b/bad.bin")));
  EXPECT_EQ(events.count("Download Pulse", server.url("/b/bad.bin")), 0);
}

// Emptying the queue while a transfer runs and adding a request: the running transfer
// ends without taking the new request with it.
TEST_F(DownloadQueueTest, ClearingDuringATransferKeepsTheRequestAddedAfter) {
  server.setRoute("/q/slow.txt", ZipBytes({{"slow.txt", Bytes(Noise(50000, 6))}}));
  server.setRoute("/q/next.txt", ZipBytes({{"next.txt", Bytes("next")}}));
  Fault stall;
  stall.pauseAfter = 1000;
  stall.pauseMs = 500;
  stall.times = 1;
  server.setFault("/q/slow.txt", stall);
  queue.Add(server.url("/q/slow.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.requestsFor("/q/slow.txt").size() == 1; }));
  queue.Clear();
  queue.Add(server.url("/q/next.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/q/next.txt")));
  EXPECT_EQ(ReadHost(folder / "next.txt"), "next");
  EXPECT_TRUE(queue.Empty());
}

// A 200 answer to a resumed request (a server that ignores the range) is not appended to
// the kept prefix: the prefix is dropped and the file fetched whole again.
TEST_F(DownloadQueueTest, AWholeAnswerToAResumedRequestIsNotAppended) {
  const std::string body = ZipBytes({{"r.txt", Bytes(Noise(30000, 7))}});
  server.setRoute("/w/r.txt", body);
  Fault ignoreRange;
  ignoreRange.ignoreRange = true;
  server.setFault("/w/r.txt", ignoreRange);
  WriteHost(folder / "r.txt.sc", body.substr(0, 5000));  // a cut transfer of the same file
  queue.Add(server.url("/w/r.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/w/r.txt")));
  EXPECT_EQ(ReadHost(folder / "r.txt"), std::string(Noise(30000, 7)));
  auto log = server.requestsFor("/w/r.txt");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rangeStart, 5000);
  EXPECT_EQ(log[0].status, 200);
  EXPECT_EQ(log[1].rangeStart, -1);
}

TEST_F(DownloadQueueTest, AServerErrorIsRetriedUntilCancelled) {
  Fault f;
  f.status = 500;
  server.setFault("/r/f.txt", f);
  server.setRoute("/r/f.txt", ZipBytes({{"f.txt", Bytes("x")}}));
  queue.Add(server.url("/r/f.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.requests().size() >= 3; }));
  // libcurl's message is looked up as a language key; the table here has none.
  EXPECT_TRUE(SawFailure(u"f.txt DownloadErr_02 E_rr_oR"));
  EXPECT_GT(events.count("Download Pulse", ""), 0);

  queue.Cancel();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  size_t after = server.requests().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.requests().size(), after);
  EXPECT_TRUE(queue.Contains(server.url("/r/f.txt")));
  EXPECT_FALSE(std::filesystem::exists(folder / "f.txt"));
}

TEST_F(DownloadQueueTest, CancelStopsARunningTransferAndKeepsItsPrefixForLater) {
  const std::string content = Noise(300000, 3);
  server.setRoute("/s/big.txt", ZipBytes({{"big.txt", Bytes(content)}}));
  server.setRoute("/s/other.txt", ZipBytes({{"other.txt", Bytes("other")}}));
  // The server sends the first bytes and then stalls, as a slow line does.
  Fault stall;
  stall.pauseAfter = 1000;
  stall.pauseMs = 20000;
  stall.times = 1;
  server.setFault("/s/big.txt", stall);
  WriteHost(folder / "big.txt", "installed");
  queue.Add(server.url("/s/big.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.requestsFor("/s/big.txt").size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  auto t0 = std::chrono::steady_clock::now();
  queue.Cancel();
  ASSERT_TRUE(WaitUntil([&] {
    return std::filesystem::exists(folder / "big.txt.sc") &&
           std::filesystem::file_size(folder / "big.txt.sc") == 1000;
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(ReadHost(folder / "big.txt"), "installed");
  EXPECT_EQ(events.count("Download Pulse", server.url("/s/big.txt")), 0);
  EXPECT_TRUE(queue.Contains(server.url("/s/big.txt")));

  // A later Add starts a new worker, which resumes the kept prefix first.
  queue.Add(server.url("/s/other.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/s/other.txt")));
  EXPECT_EQ(ReadHost(folder / "big.txt"), content);
  EXPECT_EQ(server.requestsFor("/s/big.txt").back().rangeStart, 1000);
  EXPECT_EQ(ReadHost(folder / "other.txt"), "other");
}

TEST_F(DownloadQueueTest, ProgramArchiveReplacesTheProgramOrIsLeftForTheReplacer) {
  server.setRoute("/l/Launcher.ezp", ZipBytes({{"Launcher.exe", Bytes("new program")}}));
  WriteHost(folder / "Launcher.exe", "old program");
  queue.Add(server.url("/l/Launcher.ezp"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/l/Launcher.ezp")));
  EXPECT_EQ(ReadHost(folder / "Launcher.exe"), "new program");
  EXPECT_FALSE(std::filesystem::exists(folder / "Launcher.ezp"));

  // A program that cannot be replaced (here: a folder in its place) leaves the new one as
  // "Launcher.ezp.sc" for the replacer, without an error box.
  std::filesystem::remove(folder / "Launcher.exe");
  std::filesystem::create_directory(folder / "Launcher.exe");
  server.setRoute("/m/Launcher.ezp", ZipBytes({{"Launcher.exe", Bytes("newer program")}}));
  queue.Add(server.url("/m/Launcher.ezp"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/m/Launcher.ezp")));
  EXPECT_EQ(ReadHost(folder / "Launcher.ezp.sc"), "newer program");
  EXPECT_FALSE(std::filesystem::exists(folder / "Launcher.execc"));
  EXPECT_TRUE(plat::messageBoxes().empty());

  // Any other file that cannot be written shows the box and also ends as the ".sc" file.
  std::filesystem::create_directory(folder / "locked.dat");
  server.setRoute("/m/locked.dat", ZipBytes({{"locked.dat", Bytes("data")}}));
  queue.Add(server.url("/m/locked.dat"), nullptr, 0, 0);
  ASSERT_TRUE(WaitFinished(server.url("/m/locked.dat")));
  EXPECT_EQ(ReadHost(folder / "locked.dat.sc"), "data");
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"DownloadErrTtl");
  EXPECT_EQ(boxes[0].text, u"DownloadErr_01" + folder.win() + u"\\locked.dat");
}

TEST_F(DownloadQueueTest, ChunkedAnswersWithoutALengthAreRefused) {
  Fault f;
  f.chunked = true;
  server.setFault("/k/f.txt", f);
  server.setRoute("/k/f.txt", ZipBytes({{"f.txt", Bytes("x")}}));
  queue.Add(server.url("/k/f.txt"), nullptr, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.requests().size() >= 2; }));
  EXPECT_FALSE(std::filesystem::exists(folder / "f.txt"));
  EXPECT_TRUE(SawFailure(u"f.txt DownloadErr_02 "));
}

TEST(DownloadQueueText, UrlFileNameAndBlankEncoding) {
  EXPECT_EQ(UrlFileName("http://h/a/b c.lst"), "b c.lst");
  EXPECT_EQ(UrlFileName("C:\\x\\y.zip"), "y.zip");
  EXPECT_EQ(UrlFileName("plain"), "plain");
  EXPECT_EQ(EncodeBlanks("http://h/a b/c d"), "http://h/a%20b/c%20d");
}

}  // namespace

namespace {

// The wait before a failed request is tried again ends at once on a cancel and at exit, in
// real time (these queues run on the real clock, with a wait of a minute).
TEST(DownloadQueueWait, CancelAndExitEndTheRetryWaitAtOnce) {
  ProgramFolder folder;
  HttpFixture server;
  ASSERT_TRUE(server.start()) << server.error();
  Fault broken;
  broken.status = 500;
  server.setFault("/r/f.txt", broken);
  server.setRoute("/r/f.txt", ZipBytes({{"f.txt", Bytes("f")}}));
  server.setRoute("/r/g.txt", ZipBytes({{"g.txt", Bytes("g")}}));
  EventRecorder events{{u"Download Pulse"}};
  const auto t0 = std::chrono::steady_clock::now();
  {
    DownloadQueue queue;
    queue.SetRetryDelayMs(60000);
    queue.Add(server.url("/r/f.txt"), nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return queue.State() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A cancelled worker must have ended before a new one can transfer.
    queue.Cancel();
    queue.Clear();
    queue.Add(server.url("/r/g.txt"), nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return events.count("Download Pulse", server.url("/r/g.txt")) == 1; }));
    EXPECT_EQ(ReadHost(folder / "g.txt"), "g");
    // The next worker fails on f.txt and waits; the queue is destroyed meanwhile.
    queue.Add(server.url("/r/f.txt"), nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return server.requestsFor("/r/f.txt").size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
