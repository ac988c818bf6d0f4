// Tests of the log kit: settings written back and cached, worker settings, the
// statement queue's drain, workers that survive exceptions, and the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "auth/engine/LogKit.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"

namespace {

// Runs the log kit against a real ini file: the fixture gives each test its own folder and
// host.ini, whose path goes to StartLogKit as code-page text. The kit tests seed settings through
// plat::Profile, start a kit, then compare the file, IniCache and the pool with what the settings
// call for. The ini cache and the statement queue are reached through global functions, so they
// are shared with the kit that GetLogKit returns. The later tests drive CWorkerPool and CEasyLock
// directly, without a kit or an ini file.
class LogKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the folders apart when test programs run side by side.
    dir_ = std::filesystem::temp_directory_path() /
           ("logkit-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ini_ = plat::toCodePage(plat::PathMap::fromHost(dir_ / "host.ini"));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed delete from throwing out of the teardown.
    std::filesystem::remove_all(dir_, ec);
  }
  std::u16string Ini() const { return plat::fromCodePage(ini_); }
  std::string Read(const char16_t* key) {
    // The default text "<missing>" tells an absent key from one that is present but empty, as
    // LogPath is expected to be.
    return plat::toCodePage(plat::Profile::read(Ini(), u"LogKit", key, u"<missing>", 2048));
  }

  std::filesystem::path dir_;
  std::string ini_;
};

TEST_F(LogKitTest, MissingSectionIsWrittenWithAllSixteenDefaults) {
  // This creates the file without a LogKit section, and the key is read back later to show that
  // writing the defaults leaves other sections alone.
  ASSERT_TRUE(plat::Profile::write(Ini(), u"Other", u"Keep", u"1"));
  auto kit = StartLogKit(ini_);
  auto keys = plat::Profile::keys(Ini(), u"LogKit");
  std::vector<std::u16string> expected = {
      u"LogPath",       u"LogFlag",      u"LogTrim",           u"DBSvrIP",
      u"DBName",        u"DBUser",       u"DBPassword",        u"DBConnCount",
      u"DBConnTimeout", u"DBCmdTimeout", u"DBlock2AlarmCount", u"DBlock2AlarmInterval",
      u"DBSQL",         u"DBFieldCount", u"QueueThreadCount",  u"QueueThreadTrim"};
  // Comparing whole vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(Read(u"LogFlag"), "11111111111");
  EXPECT_EQ(Read(u"DBSvrIP"), "127.0.0.1");
  EXPECT_EQ(Read(u"DBName"), "MyDB");
  EXPECT_EQ(Read(u"DBlock2AlarmInterval"), "300");
  EXPECT_EQ(Read(u"LogPath"), "");
  EXPECT_EQ(plat::toCodePage(plat::Profile::read(Ini(), u"Other", u"Keep", u"", 16)), "1");
  EXPECT_EQ(kit->pool.workerCount(), 5);
  EXPECT_EQ(kit->pool.runningCount(), 5);
  EXPECT_EQ(kit->pool.waitMs(), 50);
  // The cache ignores the case of its keys.
  EXPECT_EQ(IniCache().Get("LogKit^LogFlag"), "11111111111");
  EXPECT_EQ(IniCache().Get("lOGkIT^lOGfLAG"), "11111111111");
}

TEST_F(LogKitTest, WorkerSettingsHaveFloorsAndIntegersAreRewritten) {
  ASSERT_TRUE(plat::Profile::write(Ini(), u"LogKit", u"QueueThreadTrim", u"5"));
  ASSERT_TRUE(plat::Profile::write(Ini(), u"LogKit", u"QueueThreadCount", u"0"));
  ASSERT_TRUE(plat::Profile::write(Ini(), u"LogKit", u"DBConnCount", u"7x"));
  ASSERT_TRUE(plat::Profile::write(Ini(), u"LogKit", u"DBName", u"Stats"));
  auto kit = StartLogKit(ini_);
  EXPECT_EQ(kit->pool.waitMs(), 15);
  EXPECT_EQ(kit->pool.workerCount(), 1);
  EXPECT_EQ(Read(u"DBConnCount"), "7");
  EXPECT_EQ(IniCache().Get("logkit^dbconncount"), "7");
  EXPECT_EQ(Read(u"DBName"), "Stats");
  // The floor of 15 applies to the running pool only; the file keeps the 5 that was set.
  EXPECT_EQ(Read(u"QueueThreadTrim"), "5");
}

TEST_F(LogKitTest, EmptyQueueLeavesTheLinkAloneAndAStatementIsTriedSixTimes) {
  plat::ScopedVirtualClock clock;  // the one-second waits between tries pass at once
  // The queue is the process's: the process's own kit drains it too.
  auto* processKit = static_cast<LogKit*>(GetLogKit());
  auto kit = StartLogKit(ini_);
  // Either kit's workers may take the statement, so only the sum of both counters is predictable.
  auto attempts = [&] { return kit->dbLink.attempts() + processKit->dbLink.attempts(); };
  int before = attempts();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(attempts(), before);
  EXPECT_EQ(kit->dbLink.state(), 0x1010);
  {
    // The inner scope gives the lock back before the polling starts, so that a worker can get at
    // the queue.
    CEasyLockGuard g(StatementQueueLock());
    StatementQueue().push_back("INSERT INTO log VALUES (1)");
  }
  // The deadline uses the real steady clock, so a drain that stalls fails the test after five
  // seconds instead of hanging it.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (attempts() < before + 6 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The loop ends at the sixth attempt; this pause gives an unwanted seventh the time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(attempts(), before + 6);  // one try and five more, then given up
  kit.reset();                        // stops the workers
  CEasyLockGuard g(StatementQueueLock());
  EXPECT_TRUE(StatementQueue().empty());
}

TEST(WorkerPool, WorkersSurviveExceptionsAndStopOnRequest) {
  // Being static, the counter can be used by the lambda without a capture; it is set to zero
  // because it outlives a repeated run of the test.
  static std::atomic<int> calls{0};
  calls = 0;
  CWorkerPool pool;
  pool.Configure(
      [](void*) {
        ++calls;
        throw std::runtime_error("round failed");
      },
      nullptr, 1);
  pool.Start(2);
  EXPECT_EQ(pool.runningCount(), 2);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (calls < 10 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Two workers that died at their first exception would stop the count at 2, so 10 calls prove
  // that they go on.
  EXPECT_GE(calls.load(), 10);
  pool.SetWorkerCount(2);  // the current count: the running workers stay
  EXPECT_EQ(pool.runningCount(), 2);
  // Zero and negative counts are ignored, and both workers keep running.
  pool.SetWorkerCount(0);
  pool.SetWorkerCount(-1);
  EXPECT_EQ(pool.runningCount(), 2);
  pool.SetWorkerCount(1);  // fewer: every worker is replaced by one idle one
  EXPECT_EQ(pool.workerCount(), 1);
  EXPECT_EQ(pool.runningCount(), 0);
  pool.SetWorkerCount(3);
  EXPECT_EQ(pool.workerCount(), 3);
  EXPECT_EQ(pool.runningCount(), 0);
  // A count of 0 means the three workers already there: they are started and none is added.
  pool.Start(0);
  EXPECT_EQ(pool.runningCount(), 3);
  pool.StopAll();
  EXPECT_EQ(pool.workerCount(), 0);
}

TEST(EasyLock, RecursiveOnOneThreadExclusiveBetweenThreads) {
  CEasyLock lock;
  std::atomic<bool> entered{false};
  lock.Enter();
  lock.Enter();  // the same thread enters again
  std::thread t([&] {
    CEasyLockGuard g(lock);
    entered = true;
  });
  // A slow start of the thread cannot fail this check by mistake; only entering the held lock can.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  lock.Leave();
  { CEasyLockGuard notEntered(lock, false); }  // did not enter, so does not leave
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());  // still held once
  lock.Leave();
  t.join();
  EXPECT_TRUE(entered.load());
}

TEST(LogKitStart, DefaultIniIsNamedAfterTheProgramAndTheKitStartsOnce) {
  std::string path = DefaultIniPath();
  // 26 is the length of the expected ending, the backslash and ".ini" included.
  EXPECT_EQ(path.substr(path.size() - 26), "\\pnx_auth_engine_tests.ini") << path;
  void* a = GetLogKit();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(GetLogKit(), a);
}

}  // namespace
