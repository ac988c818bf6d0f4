// The log kit: settings, cache, workers, statement queue and database link.
#include "auth/engine/LogKit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"

namespace {

// Reads the kit's settings, caches them and runs worker threads that drain a process-wide
// statement queue. StartLogKit passes its settings through IniReadString and IniReadInt, then
// takes the pool's wait and size from the cache. Configure has to come before Start, because
// SetWorkerCount copies the stored callback, token and wait into the new workers. The workers call
// DrainStatementQueue with the LogKit as token, so the kit must outlive them. GetLogKit holds one
// kit for the process.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// StartLogKit spells this form out in its cache lookups, so the separator must be the same there.
std::string JoinKey(const std::string& section, const std::string& key) {
  return section + "^" + key;
}

std::u16string Wide(const std::string& s) {
  return plat::fromCodePage(s);
}
std::string Narrow(const std::u16string& s) {
  return plat::toCodePage(s);
}

}  // namespace

std::string CIniCache::Get(const std::string& key) {
  std::lock_guard<std::mutex> g(m_);
  return values_[Lower(key)];
}

void CIniCache::Set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> g(m_);
  values_[Lower(key)] = value;
}

CIniCache& IniCache() {
  static CIniCache* cache = new CIniCache();  // lives until the process ends
  return *cache;
}

std::string DefaultIniPath() {
  std::string program = Narrow(plat::moduleFileName());
  size_t slash = program.find_last_of('\\');
  std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  // Searched in the name alone, so a dot in a folder name does no harm. Only the name is lowered:
  // "C:\Game\Client.EXE" gives "C:\Game\client.ini".
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return folder + Lower(name) + ".ini";
}

std::string IniReadString(const std::string& filePath, const std::string& section, const std::string& key,
                          const std::string& def) {
  std::string path = filePath.empty() ? DefaultIniPath() : filePath;
  std::u16string value = plat::Profile::read(Wide(path), Wide(section), Wide(key), Wide(def), 2048);
  // Writing the value back puts a setting that took its default into the file as well.
  plat::Profile::write(Wide(path), Wide(section), Wide(key), value);
  std::string text = Narrow(value);
  IniCache().Set(JoinKey(section, key), text);
  return text;
}

int IniReadInt(const std::string& filePath, const std::string& section, const std::string& key, int def) {
  std::string path = filePath.empty() ? DefaultIniPath() : filePath;
  int value = plat::Profile::readInt(Wide(path), Wide(section), Wide(key), def);
  std::string text = std::to_string(value);
  plat::Profile::write(Wide(path), Wide(section), Wide(key), Wide(text));
  IniCache().Set(JoinKey(section, key), text);
  return value;
}

void CWorker::Start() {
  // Assigning to a std::thread that is still joinable would end the process.
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
}

void CWorker::Stop() {
  if (!thread_.joinable()) return;
  // The flag goes first: a worker woken before it is set could go back to waiting, and with a
  // negative wait the join would then never return.
  stop_ = true;
  event_.set();
  thread_.join();
}

void CWorker::Run() {
  for (;;) {
    // A wait of 0 skips the event, so rounds follow each other at once. The event starts set, so
    // the first round does not wait in the other cases either.
    if (waitMs_ > 0)
      event_.wait(waitMs_);
    else if (waitMs_ < 0)
      event_.wait(-1);
    if (stop_) return;
    try {
      if (callback_) callback_(user_);
    } catch (...) {
      // A failing round is dropped; the worker goes on.
    }
  }
}

void CWorkerPool::Configure(CWorker::Callback callback, void* user, int waitMs) {
  callback_ = callback;
  user_ = user;
  waitMs_ = waitMs;
}

void CWorkerPool::SetWorkerCount(int count) {
  // With an unchanged count the workers stay and keep the settings they were created with,
  // whatever Configure has stored since.
  if (count <= 0 || count == workerCount()) return;
  StopAll();
  for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<CWorker>(waitMs_, user_, callback_));
}

void CWorkerPool::Start(int count) {
  if (count > 0) SetWorkerCount(count);
  for (auto& w : workers_) w->Start();
}

void CWorkerPool::StopAll() {
  // Stop waits for a callback in progress, so a worker is deleted only after its thread has ended.
  for (auto& w : workers_) w->Stop();
  workers_.clear();
}

int CWorkerPool::runningCount() const {
  return static_cast<int>(
      std::count_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->running(); }));
}

bool CDBMutiLink::Execute(const std::string&) {
  ++attempts_;
  CEasyLockGuard g(poolLock_);
  return !connections_.empty();  // no connection is ever given in this library
}

std::deque<std::string>& StatementQueue() {
  static auto* queue = new std::deque<std::string>();  // outlives the workers
  return *queue;
}

CEasyLock& StatementQueueLock() {
  static auto* lock = new CEasyLock();
  return *lock;
}

void DrainStatementQueue(void* token) {
  auto* kit = static_cast<LogKit*>(token);
  if (!kit) return;
  for (;;) {
    std::string text;
    {
      // Held only while one statement is taken off. Execute and the pauses between tries run
      // outside it, so the other workers can go on draining.
      CEasyLockGuard g(StatementQueueLock());
      if (StatementQueue().empty()) return;
      text = StatementQueue().front();
      StatementQueue().pop_front();
    }
    // An empty statement is dropped without an attempt.
    if (text.empty()) continue;
    if (kit->dbLink.Execute(text)) continue;
    // Five more tries, one second apart.
    for (int retry = 0; retry < 5; ++retry) {
      plat::clock().sleepMs(1000);
      if (kit->dbLink.Execute(text)) break;
    }
    // The statement is given up; the logger that would record it is not created here.
  }
}

std::unique_ptr<LogKit> StartLogKit(const std::string& iniPath) {
  auto kit = std::make_unique<LogKit>();
  StatementQueueLock();
  const std::string path = iniPath.empty() ? DefaultIniPath() : iniPath;
  const std::string s = "LogKit";
  IniReadString(path, s, "LogPath", "");
  IniReadString(path, s, "LogFlag", "11111111111");
  IniReadString(path, s, "LogTrim", "");
  IniReadString(path, s, "DBSvrIP", "127.0.0.1");
  IniReadString(path, s, "DBName", "MyDB");
  IniReadString(path, s, "DBUser", "sa");
  IniReadString(path, s, "DBPassword", "");
  IniReadInt(path, s, "DBConnCount", 5);
  IniReadInt(path, s, "DBConnTimeout", 10);
  IniReadInt(path, s, "DBCmdTimeout", 10);
  IniReadInt(path, s, "DBlock2AlarmCount", 10);
  IniReadInt(path, s, "DBlock2AlarmInterval", 300);
  IniReadString(path, s, "DBSQL", "");
  IniReadInt(path, s, "DBFieldCount", 0);
  IniReadInt(path, s, "QueueThreadCount", 5);
  IniReadInt(path, s, "QueueThreadTrim", 50);
  // atoi gives 0 for text that is no number, which becomes 15 here, while the default of 50 stays.
  // The lower bound also keeps out 0 and negative waits, which CWorker treats differently.
  int wait = std::max(15, std::atoi(IniCache().Get("LogKit^QueueThreadTrim").c_str()));
  // The workers hold this raw pointer. It stays valid when the unique_ptr is returned or released,
  // as the LogKit itself does not move. On destruction pool goes before dbLink, so the threads
  // have ended before their link is gone.
  kit->pool.Configure(&DrainStatementQueue, kit.get(), wait);
  // At least one, since Start creates no worker for a count of 0.
  int count = std::max(1, std::atoi(IniCache().Get("LogKit^QueueThreadCount").c_str()));
  kit->pool.Start(count);
  return kit;
}

namespace {

LogKit* g_kit = nullptr;

void StopKitAtExit() {
  // Ends the threads but leaves the kit allocated, so tokens already handed out still point to it.
  if (g_kit) g_kit->pool.StopAll();
}

}  // namespace

void* GetLogKit() {
  static std::once_flag once;
  try {
    // Threads that call meanwhile wait here, so none of them reads g_kit before it is set.
    std::call_once(once, [] {
      g_kit = StartLogKit().release();  // kept until the process ends
      std::atexit(StopKitAtExit);
    });
  } catch (...) {
    return nullptr;  // not started; the next call tries again
  }
  return g_kit;
}
