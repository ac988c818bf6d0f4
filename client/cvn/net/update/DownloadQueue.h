// The update downloader: one worker thread that fetches queued URLs one after another
// over HTTP, resumes cut transfers from their temporary ".sc" files, checks every
// downloaded archive, and installs it (merged into the package, or unpacked onto the
// target file). Progress reaches the user-interface thread as "Download Pulse" events.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class DownloadQueue;

// One queued download. The queue holds copies; the worker transfers a copy of the front.
struct DownloadRequest {
  std::string url;            // as given, every blank replaced by "%20"
  std::string targetPath;     // target folder (or program folder) + "\" + the URL's file name
  uint32_t rateLimit = 0;     // bytes per second, 0 = no limit
  uint8_t merge = 0;          // 1 = merge the downloaded archive into the package
  uint8_t append = 0;         // 1 = the temporary file is appended to (a resumed transfer)
  std::string tempPath;       // targetPath + ".sc", possibly with digits appended
  std::FILE* file = nullptr;  // the open temporary file, opened on the first received data
  int32_t result = 0;         // -1 when stopped because the worker is being cancelled
  DownloadQueue* owner = nullptr;
  CURL* handle = nullptr;     // the worker's easy handle
  uint8_t skipOnFailure = 0;  // 1 = a failed transfer counts as finished (never set by the client)
  double maxLength = 0;       // largest accepted content length, 0 = no limit (never set by the client)
  uint64_t id = 0;            // identifies the request in the queue
  bool badAnswer = false;     // the server answered with something other than the asked-for body
  int damaged = 0;            // attempts whose body failed the archive check
};

// How often a patch to merge is fetched while its body is no sound patch archive (a damaged
// archive, or an error page served as one); then the request counts as finished without
// being merged, and the queue goes on.
inline constexpr int kDamagedPatchAttempts = 3;

class DownloadQueue {
 public:
  DownloadQueue();
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Queues a URL; the target is the URL's file name in `targetFolder` (a Windows path),
  // or in the program folder when it is absent. Starts the worker when none runs.
  void Add(const std::string& url, const std::u16string* targetFolder, uint32_t rateLimitKb, uint8_t merge);
  // Whether a request for this URL is queued (blanks compare equal to "%20").
  bool Contains(const std::string& url) const;
  // Asks the worker to stop and forgets it; a later Add starts a new one.
  void Cancel();
  // Empties the queue and the last finished URL.
  void Clear();

  int ProgressPercent() const;
  std::u16string SpeedText() const;
  std::u16string StatusText() const;
  std::string LastUrl() const;
  void ClearLastUrl();
  int32_t State() const { return state_.load(); }
  bool Empty() const;

  // Called on the worker after every status change and every received block.
  void SetStatusRoutine(std::function<void(int32_t)> routine, int32_t argument);
  void ClearStatusRoutine() { SetStatusRoutine(nullptr, 0); }

  // The worker waits this long before it tries a failed request again (5 seconds).
  void SetRetryDelayMs(uint32_t ms) { retryDelayMs_ = ms; }

  // Pause in seconds: while positive each received block first waits 25 seconds.
  std::atomic<int32_t> pause{0};

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<bool>> done;
  };
  enum class Outcome { Finished, Retry, Stop };

  void Run(std::shared_ptr<std::atomic<bool>> cancelled);
  Outcome Transfer(DownloadRequest& req, const std::atomic<bool>& cancelled);
  Outcome Install(DownloadRequest& req, const std::atomic<bool>& cancelled);
  bool Wait(uint32_t ms, const std::atomic<bool>& cancelled);  // false when cancelled
  void SetStatus(std::u16string text);
  void CallStatusRoutine();
  void Finish(const DownloadRequest& req);

  static size_t WriteRoutine(char* data, size_t size, size_t count, void* user);
  static int ProgressRoutine(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  mutable std::recursive_mutex mutex_;  // queue, status text, last URL, workers
  std::deque<DownloadRequest> queue_;
  std::atomic<int32_t> state_{0};
  bool workerRunning_ = false;
  std::shared_ptr<std::atomic<bool>> currentCancel_;
  std::list<Worker> workers_;
  std::mutex runMutex_;  // one worker transfers at a time, even while a cancelled one winds down
  std::u16string statusText_;
  std::string lastUrl_;
  std::atomic<double> contentLength_{0}, received_{0}, speed_{0};
  std::function<void(int32_t)> statusRoutine_;
  int32_t statusArgument_ = 0;
  std::atomic<uint32_t> retryDelayMs_{5000};
  uint64_t nextId_ = 1;

  // Worker-only state of the write routine.
  const std::atomic<bool>* activeCancel_ = nullptr;
  uint64_t sampleBytes_ = 0;
  uint32_t sampleTimeMs_ = 0;
};

DownloadQueue& GetDownloadQueue();

// The URL's file name: the text after its last backslash, else after its last slash.
std::string UrlFileName(const std::string& url);
// Every blank replaced by "%20".
std::string EncodeBlanks(const std::string& url);
