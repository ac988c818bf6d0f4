// The log kit: settings read from and written back to the host program's INI file and
// cached, the critical-section lock of the authentication engine, a process-wide queue
// of database statements, and worker threads that drain it into a database link. In
// this library nothing queues a statement and the link has no connection, so the
// workers only look at the empty queue.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/AutoResetEvent.h"

// A critical section: recursive on one thread, exclusive between threads.
class CEasyLock {
 public:
  CEasyLock() = default;
  virtual ~CEasyLock() = default;
  CEasyLock(const CEasyLock&) = delete;
  CEasyLock& operator=(const CEasyLock&) = delete;
  void Enter() { cs_.lock(); }
  void Leave() { cs_.unlock(); }

 private:
  std::recursive_mutex cs_;
};

// Enters the lock on construction when asked to, and leaves it on destruction only
// when it entered.
class CEasyLockGuard {
 public:
  explicit CEasyLockGuard(CEasyLock& lock, bool enter = true) : lock_(lock), entered_(enter) {
    if (entered_) lock_.Enter();
  }
  ~CEasyLockGuard() {
    if (entered_) lock_.Leave();
  }
  CEasyLockGuard(const CEasyLockGuard&) = delete;
  CEasyLockGuard& operator=(const CEasyLockGuard&) = delete;

 private:
  CEasyLock& lock_;
  bool entered_;
};

// The process-wide settings cache: "section^key" in lower case → value text.
class CIniCache {
 public:
  // Finds the entry (creating an empty one when missing) and returns its value.
  std::string Get(const std::string& key);
  void Set(const std::string& key, const std::string& value);

  CEasyLock lock;  // the cache's own lock; its operations keep their own guard

 private:
  std::mutex m_;
  std::map<std::string, std::string> values_;
};
CIniCache& IniCache();

// The INI file named after the host program: its file name with the extension replaced
// by ".ini" (appended when it has none), in lower case, in the program's folder.
std::string DefaultIniPath();
// Read one setting (an empty path means DefaultIniPath()), write the value read back to
// the file, store it in the cache under "section^key" and return it. Texts are in the
// ANSI code page.
std::string IniReadString(const std::string& filePath, const std::string& section, const std::string& key,
                          const std::string& def);
int IniReadInt(const std::string& filePath, const std::string& section, const std::string& key, int def);

// One worker thread: waits on its event (created set) for the wait, ends when its stop
// flag is set, else calls the callback and loops. Exceptions of the callback are swallowed.
class CWorker {
 public:
  using Callback = void (*)(void* user);
  CWorker(int waitMs, void* user, Callback callback) : waitMs_(waitMs), user_(user), callback_(callback) {}
  ~CWorker() { Stop(); }
  void Start();
  void Stop();
  bool running() const { return thread_.joinable(); }
  int waitMs() const { return waitMs_; }

 private:
  void Run();
  std::atomic<bool> stop_{false};
  std::thread thread_;
  plat::AutoResetEvent event_{true};
  std::thread::id threadId_;
  int waitMs_;
  void* user_;
  Callback callback_;
};

class CWorkerPool {
 public:
  ~CWorkerPool() { StopAll(); }
  void Configure(CWorker::Callback callback, void* user, int waitMs);
  // Nothing for a count of 0 or less or equal to the current one; otherwise replaces
  // every worker by `count` new ones with the stored settings.
  void SetWorkerCount(int count);
  // SetWorkerCount(count) when above 0, then starts a thread for every idle worker.
  void Start(int count);
  // Stops every running worker (flag, wake, wait for its thread) and deletes them all.
  void StopAll();

  int workerCount() const { return static_cast<int>(workers_.size()); }
  int runningCount() const;
  int waitMs() const { return waitMs_; }

 private:
  std::vector<std::unique_ptr<CWorker>> workers_;
  int waitMs_ = 0;
  void* user_ = nullptr;
  CWorker::Callback callback_ = nullptr;
};

// The database link: ready (state 0x1010) and without connections in this library, so
// every statement handed to it fails.
class CDBMutiLink {
 public:
  bool Execute(const std::string& statement);
  uint16_t state() const { return state_; }
  int attempts() const { return attempts_.load(); }

 private:
  uint16_t state_ = 0x1010;
  CEasyLock linkLock_, poolLock_;
  std::vector<int64_t> blockTimes_;
  std::vector<std::string> connections_;
  std::atomic<int> attempts_{0};
};

// The process-wide statement queue and its lock.
std::deque<std::string>& StatementQueue();
CEasyLock& StatementQueueLock();

// Everything the kit brings up.
struct LogKit {
  CDBMutiLink dbLink;
  CWorkerPool pool;
};

// Reads the sixteen settings of the section "LogKit" from the INI file (empty: the
// default path), writes them back, caches them, and starts the workers that drain the
// statement queue into the kit's database link. The returned kit stops its workers when
// destroyed.
std::unique_ptr<LogKit> StartLogKit(const std::string& iniPath = std::string());
// Brings the kit up once per process and returns its token (never null once started).
// The process's kit lives until the process ends; its workers stop at exit.
void* GetLogKit();

// The workers' callback: drains the statement queue into the kit's database link (six
// attempts per statement, one second apart).
void DrainStatementQueue(void* kit);
