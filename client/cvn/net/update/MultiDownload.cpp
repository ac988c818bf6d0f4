// Web downloads: one thread per URL, resuming from a ".sc" file, with an optional size
// limit; the target file is replaced only by a complete download.
#include "client/cvn/net/update/MultiDownload.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/UpdateIo.h"

namespace Vorn {
namespace {

// Bytes received by each task thread's transfer; shared by all task threads.
std::mutex gCounterMutex;
std::map<std::thread::id, uint64_t> gCounters;

uint64_t AddToCounter(uint64_t n) {
  std::lock_guard<std::mutex> lock(gCounterMutex);
  return gCounters[std::this_thread::get_id()] += n;
}

void ResetCounter() {
  std::lock_guard<std::mutex> lock(gCounterMutex);
  gCounters[std::this_thread::get_id()] = 0;
}

void ForgetCounter() {
  std::lock_guard<std::mutex> lock(gCounterMutex);
  gCounters.erase(std::this_thread::get_id());
}

struct WebTask {
  std::string requestUrl;  // as the caller gave it: the key of the task table and of the events
  std::string url;         // blanks replaced by "%20"
  std::string targetPath;
  std::string tempPath;
  std::FILE* file = nullptr;
  CURL* handle = nullptr;
  uint8_t resume = 0;
  double maxLength = 0;
  std::shared_ptr<std::atomic<bool>> cancelled;
  bool badAnswer = false;
};

size_t WebWrite(char* data, size_t size, size_t count, void* user) {
  auto* task = static_cast<WebTask*>(user);
  const size_t n = size * count;
  if (*task->cancelled) return 0;
  // Only the asked-for body is kept: a whole answer, or the rest of a resumed file.
  long status = 0;
  curl_easy_getinfo(task->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != (task->resume ? 206 : 200)) {
    task->badAnswer = true;
    return 0;
  }
  uint64_t total = AddToCounter(n);
  if (!task->file) {
    std::string folder = task->tempPath.substr(0, task->tempPath.rfind('\\') + 1);
    updateio::CreateFolderPath(updateio::FromAnsi(folder));
    std::string path = task->tempPath;
    task->file = updateio::Open(updateio::FromAnsi(path), task->resume ? "ab" : "wb");
    for (char digit = '1'; !task->file && digit <= '9'; ++digit) {
      path += digit;
      task->file = updateio::Open(updateio::FromAnsi(path), "wb");
    }
    if (!task->file) return 0;
    task->tempPath = path;
  }
  if (std::fabs(task->maxLength) > 0.00001) {
    curl_off_t length = -1;
    curl_easy_getinfo(task->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (static_cast<double>(length) > task->maxLength || static_cast<double>(total) > task->maxLength)
      return 0;
  }
  return std::fwrite(data, size, count, task->file);
}

int WebProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return *static_cast<WebTask*>(user)->cancelled ? 1 : 0;
}

void RunTask(std::unique_ptr<WebTask> task) {
  ResetCounter();
  const std::u16string wideUrl = updateio::FromAnsi(task->requestUrl);
  CURL* h = curl_easy_init();
  if (h) {
    task->handle = h;
    curl_easy_setopt(h, CURLOPT_URL, task->url.c_str());
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WebWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, task.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &WebProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, task.get());
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    int64_t have = updateio::FileSize(updateio::FromAnsi(task->tempPath));
    if (have > 0) {  // an empty temporary file holds nothing to continue
      task->resume = 1;
      curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
    }
    if (*task->cancelled) {
      curl_easy_cleanup(h);
      ForgetCounter();
      return;
    }
    CURLcode rc = curl_easy_perform(h);
    if (task->file) {
      if (std::fclose(task->file) != 0 && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
      task->file = nullptr;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 416 && (rc == CURLE_OK || rc == CURLE_HTTP_RETURNED_ERROR)) {
      // The temporary file is as long as the resource or longer: nothing here proves it is
      // the resource, so it is dropped and the next request starts afresh.
      task->badAnswer = true;
      rc = CURLE_HTTP_RETURNED_ERROR;
    }
    const std::u16string temp = updateio::FromAnsi(task->tempPath);
    if (rc == CURLE_OK && !task->badAnswer && updateio::FileSize(temp) < 0) {
      // A complete answer with an empty body: the file is empty.
      if (std::FILE* f = updateio::Open(temp, "wb")) std::fclose(f);
    }
    if (rc == CURLE_RANGE_ERROR || task->badAnswer) {
      // The server would not continue this temporary file (or it holds more than the
      // resource): start again from nothing next time.
      updateio::Remove(temp);
      if (rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
    }
    if (rc == CURLE_OK) {
      const std::u16string target = updateio::FromAnsi(task->targetPath);
      updateio::Remove(target);
      updateio::Rename(temp, target);
    }
    updateio::Post(u"Web Download Over", wideUrl, false);
    if (*task->cancelled) {
      curl_easy_cleanup(h);
      ForgetCounter();
      return;
    }
    curl_easy_cleanup(h);
  }
  updateio::Post(u"TaskOver", wideUrl, false);
  ForgetCounter();
}

}  // namespace

MultiDownload& GetMultiDownload() {
  static MultiDownload instance;
  return instance;
}

MultiDownload::MultiDownload() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  GetEventManager().Register(u"TaskOver", this);
}

MultiDownload::~MultiDownload() {
  for (auto& [url, t] : tasks_) *t.cancelled = true;
  for (auto& [url, t] : tasks_)
    if (t.thread.joinable()) t.thread.join();
  tasks_.clear();
  curl_global_cleanup();
}

void MultiDownload::Download(const std::string& url, const std::u16string* folder, uint32_t maxLength) {
  if (tasks_.count(url)) return;
  auto task = std::make_unique<WebTask>();
  task->requestUrl = url;
  task->url = EncodeBlanks(url);
  std::string dir;
  if (folder) {
    dir = updateio::ToAnsi(*folder);
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  } else {
    dir = updateio::ToAnsi(updateio::ProgramDir());
  }
  task->targetPath = dir + "\\" + UrlFileName(url);
  task->tempPath = task->targetPath + ".sc";
  task->maxLength = maxLength;
  task->cancelled = std::make_shared<std::atomic<bool>>(false);
  TaskThread t;
  t.cancelled = task->cancelled;
  t.thread = std::thread(RunTask, std::move(task));
  tasks_.emplace(url, std::move(t));
}

int32_t MultiDownload::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == u"TaskOver") {
    auto it = tasks_.find(updateio::ToAnsi(argument));
    if (it != tasks_.end()) {
      *it->second.cancelled = true;
      if (it->second.thread.joinable()) it->second.thread.join();
      tasks_.erase(it);
    }
  }
  return 0;
}

}  // namespace Vorn
