// Tests of the HTML log (bytes in the configured code page, whole lines from several
// threads), the error box and the timing statistics.
#include "client/cvn/engine/util/HtmlLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/shell/Shell.h"

namespace {

// Checks the log by comparing the exact bytes of a file in a temporary program folder, so markup,
// line breaks and encoding are all pinned. Most log tests build their own HtmlLog on that file,
// while the error box test goes through the process-wide one. The statistics tests share one map
// that is never cleared, so each uses sample names of its own to get predictable counts.
const std::string kHeaderUtf8 =
    "<html><head><title>Log File 系统日志</title></head><body>\n\n"
    "<font face=\"Arial\" size=\"4\" color=\"#000000\"><b><u>Log File</u></b></font><br>\n"
    "<font face=\"Arial\" size=\"2\" color=\"#000000\">\n"
    "Start Logging. 开始记录. \n"
    "</font><br>\n";

const std::string kBlue = "<font face=\"Arial\" size=\"2\" color=\"#0000FF\">";
const std::string kRed = "<font face=\"Arial\" size=\"2\" color=\"#FF0000\">";

class HtmlLogTest : public ::testing::Test {
 protected:
  // The configuration is process-wide; without the reset, code page 936 from one test would change
  // the bytes expected by the next.
  void TearDown() override { plat::resetConfig(); }
  std::u16string LogPath() { return dir.win() + u"\\Log.htm"; }
  std::string LogBytes() { return dir.read("Log.htm"); }

  TempProgramDir dir;
};

TEST_F(HtmlLogTest, FreshLogHoldsTheHeaderAndCloseAddsTheFooter) {
  HtmlLog log(LogPath());
  // The file is read while the log is still open, which shows that the header does not wait for
  // Close.
  EXPECT_EQ(LogBytes(), kHeaderUtf8);
  log.Info(u"nothing %d", 1);
  log.InfoText(u"nothing either");
  EXPECT_EQ(LogBytes(), kHeaderUtf8);
  log.Close();
  EXPECT_EQ(LogBytes(), kHeaderUtf8 + "</body></html>\n");
  log.Close();  // only once
  log.NoticeText(u"after close");
  EXPECT_EQ(LogBytes(), kHeaderUtf8 + "</body></html>\n");
}

TEST_F(HtmlLogTest, OpeningTruncatesThePreviousLog) {
  // 5000 bytes exceed the header's length, so without truncation the old tail would remain behind
  // it.
  dir.write("Log.htm", std::string(5000, 'x'));
  HtmlLog log(LogPath());
  EXPECT_EQ(LogBytes(), kHeaderUtf8);
}

TEST_F(HtmlLogTest, NoticeAndErrorLinesInUtf8) {
  HtmlLog log(LogPath());
  log.Notice(u"<li>Select Adapter:%d FAILED. 找不到显卡。", 2);
  // The %s must come out unchanged, because NoticeText takes finished text and not a format.
  log.NoticeText(u"100% done %s");
  log.Error(u"Close Socket: Send:%d %s", 10054, u"(窗口)");
  log.ErrorText(u"plain");
  EXPECT_EQ(LogBytes(), kHeaderUtf8 + kBlue + "<li>Select Adapter:2 FAILED. 找不到显卡。</font><br>\n" +  //
                            kBlue + "\n100% done %s\n</font><br>\n\n" +                                   //
                            kRed + "\nClose Socket: Send:10054 (窗口)\n</font><br>\n\n" +                 //
                            kRed + "\nplain\n</font><br>\n\n");
}

TEST_F(HtmlLogTest, BytesInCodePage936) {
  // Must precede the construction of the log, since the constructor already encodes and writes the
  // header.
  plat::config().ansiCodePage = 936;
  HtmlLog log(LogPath());
  log.Notice(u"<li>Select Adapter:%d FAILED. 找不到显卡。", 2);
  log.Close();
  // Each Chinese character takes two bytes here against three in UTF-8. The markup is plain ASCII
  // and the same in both, so kBlue can be reused.
  const std::string expected =
      "<html><head><title>Log File \xCF\xB5\xCD\xB3\xC8\xD5\xD6\xBE</title></head><body>\n\n"
      "<font face=\"Arial\" size=\"4\" color=\"#000000\"><b><u>Log File</u></b></font><br>\n"
      "<font face=\"Arial\" size=\"2\" color=\"#000000\">\n"
      "Start Logging. \xBF\xAA\xCA\xBC\xBC\xC7\xC2\xBC. \n"
      "</font><br>\n" +
      kBlue + "<li>Select Adapter:2 FAILED. \xD5\xD2\xB2\xBB\xB5\xBD\xCF\xD4\xBF\xA8\xA1\xA3</font><br>\n" +
      "</body></html>\n";
  EXPECT_EQ(LogBytes(), expected);
}

TEST_F(HtmlLogTest, UnwritableLogIsQuietlyLost) {
  // The parent folders do not exist, so the open fails; the calls below must then do nothing, and
  // must not create the folders either.
  HtmlLog log(dir.win() + u"\\missing\\folder\\Log.htm");
  log.Notice(u"%d", 1);
  log.ErrorText(u"x");
  log.Close();
  EXPECT_FALSE(dir.exists("missing"));
}

TEST_F(HtmlLogTest, LinesFromSeveralThreadsStayWhole) {
  HtmlLog log(LogPath());
  constexpr int kThreads = 4;
  // An even number, so that the odd and even branches below split each thread's lines equally.
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        if (i % 2)
          log.Notice(u"thread %d line %d", t, i);
        else
          log.Error(u"thread %d line %d", t, i);
      }
    });
  }
  for (auto& th : threads) th.join();
  log.Close();

  // Skips the header, whose own lines would otherwise be reported as torn by the last branch of
  // the loop.
  std::istringstream in(LogBytes().substr(kHeaderUtf8.size()));
  std::string line;
  int notices = 0;
  int errors = 0;
  while (std::getline(in, line)) {
    // Blank lines are expected: an error block ends with two line breaks.
    if (line.empty() || line == "</body></html>") continue;
    if (line.rfind(kBlue, 0) == 0) {
      // 11 is the length of the closing markup. The size test comes first because line.size() - 11
      // is unsigned and would wrap on a shorter line.
      ASSERT_TRUE(line.size() > kBlue.size() + 11 && line.compare(line.size() - 11, 11, "</font><br>") == 0)
          << line;
      ++notices;
    } else if (line == kRed) {
      // An error spans three lines, so the next two must be its text and its end tag; a line from
      // another thread in between fails here.
      ASSERT_TRUE(std::getline(in, line));
      ASSERT_EQ(line.rfind("thread ", 0), 0u) << line;
      ASSERT_TRUE(std::getline(in, line));
      ASSERT_EQ(line, "</font><br>");
      ++errors;
    } else {
      FAIL() << "torn line: " << line;
    }
  }
  // 4 threads with 200 lines each make 800, half of them notices: 400.
  EXPECT_EQ(notices, kThreads * kLines / 2);
  EXPECT_EQ(errors, kThreads * kLines / 2);
}

// The process-wide log opens in the program folder on first use, so this is the one test
// that touches it.
TEST_F(HtmlLogTest, ErrorBoxIsShownAndLoggedLiterally) {
  // Drops boxes recorded earlier, so that the count of one below belongs to this call alone.
  plat::clearMessageBoxes();
  ShowErrorBox(u"Missing %s file", u"File Not Found");
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Missing %s file");
  EXPECT_EQ(boxes[0].caption, u"File Not Found");
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(boxes[0].flags, plat::kMbOk);
  EXPECT_EQ(LogBytes(), kHeaderUtf8 + kBlue + "\nMissing %s file\n</font><br>\n\n");

  // From a worker thread, as the download worker does.
  std::thread([] { ShowErrorBox(u"From a worker", u"ERROR"); }).join();
  const auto fromWorker = plat::takeMessageBoxes();
  ASSERT_EQ(fromWorker.size(), 1u);
  EXPECT_EQ(fromWorker[0].text, u"From a worker");
  EXPECT_NE(LogBytes().find("\nFrom a worker\n"), std::string::npos);
}

TEST(ProfileStats, KeepMinimumMaximumAndTheFirstThousandSamples) {
  RecordProfileSample("draw", 0.5);
  RecordProfileSample("draw", 0.25);
  RecordProfileSample("draw", 2.0);
  const ProfileStat& s = GetProfileStats().find("draw")->second;
  EXPECT_DOUBLE_EQ(s.minimum, 0.25);
  EXPECT_DOUBLE_EQ(s.maximum, 2.0);
  EXPECT_DOUBLE_EQ(s.sum, 2.75);
  EXPECT_EQ(s.count, 3);

  // 100 samples more than the limit, so count and sum must both stop at 1000.
  for (int i = 0; i < 1100; ++i) RecordProfileSample("many", 1.0);
  RecordProfileSample("many", 5.0);  // past the limit: only the maximum moves
  const ProfileStat& m = GetProfileStats().find("many")->second;
  EXPECT_EQ(m.count, 1000);
  EXPECT_DOUBLE_EQ(m.sum, 1000.0);
  EXPECT_DOUBLE_EQ(m.maximum, 5.0);
}

TEST(ProfileStats, ScopeRecordsElapsedClockTime) {
  // A virtual clock makes the elapsed time exactly 1500 ms without any real waiting.
  plat::ScopedVirtualClock clock;
  {
    // The inner block ends the scope's life before the statistics are read; the sample is recorded
    // by its destructor.
    ProfileScope scope("scoped");
    clock->advanceMs(1500);
  }
  const ProfileStat& s = GetProfileStats().find("scoped")->second;
  EXPECT_DOUBLE_EQ(s.minimum, 1.5);
  EXPECT_EQ(s.count, 1);
}

}  // namespace
