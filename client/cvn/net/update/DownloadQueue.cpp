// The update downloader's queue, worker thread, transfer and installation steps.
#include "client/cvn/net/update/DownloadQueue.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"
#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/net/update/UpdateIo.h"
#include "platform/core/Clock.h"
#include "platform/core/Process.h"

namespace {

constexpr char16_t kPulse[] = u"Download Pulse";
constexpr uint32_t kInstallErrorWaitMs = 50000;

std::u16string W(const std::string& s) {
  return updateio::FromAnsi(s);
}

// Case-sensitive "*.ezp" / "*.exe" tests, as the wildcard matcher does them.
bool Matches(const std::string& path, const char16_t* pattern) {
  return updateio::WildcardMatch(W(path), pattern);
}

// Checks an archive to unpack: every member must inflate and pass its CRC. Every member
// goes to the same target, so what remains there is the last member; only its bytes are
// kept (memory stays bounded by one member however many the archive holds).
bool ReadArchive(const std::u16string& path, Vorn::ByteBuffer& last) {
  Vorn::Zip zip(path);
  if (!zip.load()) return false;
  bool any = false;
  for (const std::u16string& name : zip.ListMembers(u"")) {
    last.clear();
    if (!zip.ReadMember(name, last)) return false;
    any = true;
  }
  return any;
}

// Whether the file is a zip archive that carries at least one "*.idx" record member, as
// every patch to merge does. The members' data is checked by the merge itself, which
// refuses a member whose CRC does not match before it writes anything of it.
bool LooksLikePatch(const std::u16string& path) {
  Vorn::Zip zip(path);
  if (!zip.load()) return false;
  for (const std::u16string& name : zip.ListMembers(u""))
    if (updateio::WildcardMatch(name, u"*.idx")) return true;
  return false;
}

}  // namespace

std::string UrlFileName(const std::string& url) {
  size_t at = url.rfind('\\');
  if (at == std::string::npos) at = url.rfind('/');
  return at == std::string::npos ? url : url.substr(at + 1);
}

std::string EncodeBlanks(const std::string& url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

DownloadQueue& GetDownloadQueue() {
  static DownloadQueue queue;
  return queue;
}

DownloadQueue::DownloadQueue() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

DownloadQueue::~DownloadQueue() {
  std::list<Worker> workers;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (Worker& w : workers_) *w.cancelled = true;
    workers.swap(workers_);
    workerRunning_ = false;
  }
  for (Worker& w : workers)
    if (w.thread.joinable()) w.thread.join();
  curl_global_cleanup();
}

void DownloadQueue::Add(const std::string& url, const std::u16string* targetFolder, uint32_t rateLimitKb,
                        uint8_t merge) {
  DownloadRequest req;
  req.url = EncodeBlanks(url);
  std::string folder;
  if (targetFolder) {
    folder = updateio::ToAnsi(*targetFolder);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  } else {
    folder = updateio::ToAnsi(updateio::ProgramDir());
  }
  req.targetPath = folder + "\\" + UrlFileName(url);
  req.rateLimit = rateLimitKb * 1024;
  req.merge = merge;
  req.tempPath = req.targetPath + ".sc";
  req.owner = this;

  std::lock_guard<std::recursive_mutex> lock(mutex_);
  req.id = nextId_++;
  queue_.push_back(std::move(req));
  // Join workers that have ended, so finished threads do not pile up.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (*it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  if (!workerRunning_) {
    workerRunning_ = true;
    Worker w;
    w.cancelled = std::make_shared<std::atomic<bool>>(false);
    w.done = std::make_shared<std::atomic<bool>>(false);
    currentCancel_ = w.cancelled;
    auto cancelled = w.cancelled;
    auto done = w.done;
    w.thread = std::thread([this, cancelled, done] {
      Run(cancelled);
      *done = true;
    });
    workers_.push_back(std::move(w));
  }
}

bool DownloadQueue::Contains(const std::string& url) const {
  // Requests hold their URL with blanks encoded; so is the one asked about, so that a
  // name with a blank is found (and not queued again on every look).
  const std::string encoded = EncodeBlanks(url);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return std::any_of(queue_.begin(), queue_.end(),
                     [&](const DownloadRequest& r) { return r.url == encoded; });
}

bool DownloadQueue::Empty() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return queue_.empty();
}

void DownloadQueue::Cancel() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (currentCancel_) *currentCancel_ = true;
  currentCancel_.reset();
  workerRunning_ = false;
}

void DownloadQueue::Clear() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  queue_.clear();
  lastUrl_.clear();
}

int DownloadQueue::ProgressPercent() const {
  double total = contentLength_.load();
  if (total <= 0) return 0;
  return static_cast<int>(received_.load() / total * 100);
}

std::u16string DownloadQueue::SpeedText() const {
  double kb = speed_.load();
  if (kb == 0) return u"";
  return W(std::to_string(static_cast<int64_t>(kb))) + u"KB/s";
}

std::u16string DownloadQueue::StatusText() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return statusText_;
}

std::string DownloadQueue::LastUrl() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return lastUrl_;
}

void DownloadQueue::ClearLastUrl() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  lastUrl_.clear();
}

void DownloadQueue::SetStatusRoutine(std::function<void(int32_t)> routine, int32_t argument) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  statusRoutine_ = std::move(routine);
  statusArgument_ = argument;
}

void DownloadQueue::SetStatus(std::u16string text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  statusText_ = std::move(text);
}

void DownloadQueue::CallStatusRoutine() {
  std::function<void(int32_t)> routine;
  int32_t arg;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    routine = statusRoutine_;
    arg = statusArgument_;
  }
  if (routine) routine(arg);
}

bool DownloadQueue::Wait(uint32_t ms, const std::atomic<bool>& cancelled) {
  // Sleeps in short steps so that a cancel ends the wait promptly.
  while (ms > 0) {
    if (cancelled) return false;
    uint32_t step = std::min<uint32_t>(ms, 50);
    plat::clock().sleepMs(step);
    ms -= step;
  }
  return !cancelled;
}

void DownloadQueue::Run(std::shared_ptr<std::atomic<bool>> cancelledPtr) {
  std::lock_guard<std::mutex> running(runMutex_);
  const std::atomic<bool>& cancelled = *cancelledPtr;
  CURL* handle = curl_easy_init();
  if (!handle) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (currentCancel_ == cancelledPtr) workerRunning_ = false;
    return;
  }
  for (;;) {
    DownloadRequest req;
    bool empty = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (cancelled) break;
      empty = queue_.empty();
      if (empty && currentCancel_ == cancelledPtr) {
        // This worker ends; the next Add starts a new one.
        workerRunning_ = false;
        currentCancel_.reset();
      }
      if (!empty) req = queue_.front();
    }
    if (empty) {
      curl_easy_cleanup(handle);
      SetStatus(updateio::LangText(u"Downloadinf_02"));
      CallStatusRoutine();
      updateio::Post(kPulse, u"", false);
      return;
    }
    req.owner = this;
    req.handle = handle;
    Outcome outcome = Transfer(req, cancelled);
    if (outcome == Outcome::Stop) break;
    if (outcome == Outcome::Retry) {
      {
        // The next attempt takes a fresh copy of the request: the count goes with it.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!queue_.empty() && queue_.front().id == req.id) queue_.front().damaged = req.damaged;
      }
      if (!Wait(retryDelayMs_, cancelled)) break;
      continue;
    }
    Finish(req);
  }
  curl_easy_cleanup(handle);
}

void DownloadQueue::Finish(const DownloadRequest& req) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    lastUrl_ = req.url;
    if (!queue_.empty() && queue_.front().id == req.id) queue_.pop_front();
  }
  if (state_ != 2) updateio::Post(kPulse, W(req.url), false);
}

DownloadQueue::Outcome DownloadQueue::Transfer(DownloadRequest& req, const std::atomic<bool>& cancelled) {
  CURL* h = req.handle;
  curl_easy_reset(h);
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DownloadQueue::WriteRoutine);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &req);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Large receive blocks: fewer calls of the write routine (and pulses) on fast lines.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Lets a cancel stop a transfer that is waiting for data, and ends a transfer that
  // has stalled (below 1 byte per second for a minute) so that it is tried again.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &DownloadQueue::ProgressRoutine);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &req);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);

  // An empty temporary file holds nothing to continue (a range from 0 is no range).
  int64_t have = updateio::FileSize(W(req.tempPath));
  if (have > 0) {
    curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
    req.append = 1;
  } else {
    req.append = 0;
  }

  const std::string fileName = UrlFileName(req.url);
  SetStatus(updateio::LangText(u"Downloadinf_01") + u" " + W(fileName) + u"...");
  state_ = 1;
  CallStatusRoutine();
  updateio::Post(kPulse, u"", false);

  activeCancel_ = &cancelled;
  sampleBytes_ = 0;
  sampleTimeMs_ = plat::clock().millis();
  CURLcode rc = curl_easy_perform(h);
  activeCancel_ = nullptr;
  if (req.file) {
    std::fclose(req.file);
    req.file = nullptr;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (req.append && status == 416 && (rc == CURLE_OK || rc == CURLE_HTTP_RETURNED_ERROR)) {
    // Nothing is left to fetch: the temporary file holds the whole file already. The
    // archive check below decides whether it really is the file.
    rc = CURLE_OK;
    req.badAnswer = false;
  }
  if (rc == CURLE_RANGE_ERROR || req.badAnswer) {
    // The server would not continue the temporary file: start it again from nothing.
    updateio::Remove(W(req.tempPath));
    if (rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
  }
  if (rc != CURLE_OK) {
    state_ = 2;
    if (req.result == -1) return Outcome::Stop;
    SetStatus(W(fileName) + u" " + updateio::LangText(u"DownloadErr_02") + u" " +
              updateio::LangText(W(curl_easy_strerror(rc))));
    CallStatusRoutine();
    updateio::Post(kPulse, req.skipOnFailure ? W(req.url) : u"", false);
    if (cancelled) return Outcome::Stop;
    return req.skipOnFailure ? Outcome::Finished : Outcome::Retry;
  }
  return Install(req, cancelled);
}

DownloadQueue::Outcome DownloadQueue::Install(DownloadRequest& req, const std::atomic<bool>& cancelled) {
  contentLength_ = 0;
  received_ = 0;
  speed_ = 0;
  const std::string fileName = UrlFileName(req.url);
  const std::u16string temp = W(req.tempPath);

  auto installFailed = [&]() {
    // A body that is not a sound archive is never installed: it is thrown away and the
    // download is tried again from the start. A patch that keeps failing is given up like
    // a failed merge (finished, unmerged), so that one bad file on the server does not
    // hold up the downloads queued after it; the patch list fetches it again when needed.
    updateio::Remove(temp);
    state_ = 2;
    SetStatus(W(fileName) + u" " + updateio::LangText(u"DownloadErr_03"));
    CallStatusRoutine();
    updateio::Post(kPulse, u"", false);
    if (req.merge && ++req.damaged >= kDamagedPatchAttempts) return Outcome::Finished;
    return Outcome::Retry;
  };

  Vorn::ByteBuffer content;
  if (req.merge ? !LooksLikePatch(temp) : !ReadArchive(temp, content)) return installFailed();

  std::string target = req.targetPath;
  updateio::Remove(W(target));
  if (Matches(target, u"*.ezp")) {
    target = target.substr(0, target.size() - 4) + ".exe";
    updateio::Remove(W(target));
  }

  if (req.merge) {
    // A merge that fails (a damaged member) is logged by the package and leaves its file
    // as it was; the request counts as done without being reported finished, and the
    // patch list fetches the file again when it is needed.
    bool merged;
    if (updateio::Rename(temp, W(target))) {
      merged = updateio::AddFromArchive(W(target));
      updateio::Remove(W(target));
    } else {
      merged = updateio::AddFromArchive(temp);
      updateio::Remove(temp);
    }
    if (!merged) {
      state_ = 2;
      SetStatus(W(fileName) + u" " + updateio::LangText(u"DownloadErr_03"));
      CallStatusRoutine();
      updateio::Post(kPulse, u"", false);
    }
    return Outcome::Finished;
  }

  bool usedCc = false;
  std::FILE* f = updateio::Open(W(target), "wb");
  if (!f) {
    f = updateio::Open(W(target + "cc"), "wb");
    usedCc = true;
    if (!Matches(target, u"*.exe")) {
      updateio::ShowErrorBox(updateio::LangText(u"DownloadErr_01") + W(target),
                             updateio::LangText(u"DownloadErrTtl"));
      SetStatus(W(fileName) + u" " + updateio::LangText(u"DownloadErr_03"));
      CallStatusRoutine();
      Wait(kInstallErrorWaitMs, cancelled);
    }
  }
  if (!f) return installFailed();
  size_t written = content.empty() ? 0 : std::fwrite(content.data(), 1, content.size(), f);
  bool ok = written == content.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) return installFailed();
  updateio::Remove(temp);
  if (usedCc) updateio::Rename(W(target + "cc"), temp);
  return Outcome::Finished;
}

size_t DownloadQueue::WriteRoutine(char* data, size_t size, size_t count, void* user) {
  auto* req = static_cast<DownloadRequest*>(user);
  DownloadQueue* q = req->owner;
  const size_t n = size * count;
  if (q->activeCancel_ && *q->activeCancel_) {
    req->result = -1;
    return 0;
  }

  // Only the body that was asked for goes into the temporary file: a complete answer to a
  // fresh request, a partial one to a resumed request. A 416 to a resume says the file is
  // complete already; its error page is dropped.
  long status = 0;
  curl_easy_getinfo(req->handle, CURLINFO_RESPONSE_CODE, &status);
  if (req->append && status == 416) return n;
  if (status != (req->append ? 206 : 200)) {
    req->badAnswer = true;
    return 0;
  }

  if (!req->file) {
    std::string folder = req->tempPath.substr(0, req->tempPath.rfind('\\') + 1);
    updateio::CreateFolderPath(W(folder));
    std::string path = req->tempPath;
    std::FILE* f = updateio::Open(W(path), req->append ? "ab" : "wb");
    for (char digit = '1'; !f && digit <= '9'; ++digit) {
      path += digit;
      f = updateio::Open(W(path), "wb");
    }
    if (!f) {
      updateio::ShowErrorBox(updateio::LangText(u"DownloadErr_01") + W(path),
                             updateio::LangText(u"DownloadErrTtl"));
      plat::exitProcess(-1);
    }
    req->tempPath = path;
    req->file = f;
  }

  while (q->pause > 0) {
    if (q->activeCancel_ && !q->Wait(25000, *q->activeCancel_)) {
      req->result = -1;
      return 0;
    }
    q->pause -= 25;
  }

  curl_off_t length = -1, got = 0;
  curl_easy_getinfo(req->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  curl_easy_getinfo(req->handle, CURLINFO_SIZE_DOWNLOAD_T, &got);
  q->contentLength_ = static_cast<double>(length);
  q->received_ = static_cast<double>(got);
  if ((std::fabs(req->maxLength) > 0.00001 && req->maxLength < static_cast<double>(length)) || length <= 0)
    return 0;

  q->sampleBytes_ += n;
  uint32_t now = plat::clock().millis();
  uint32_t elapsed = now - q->sampleTimeMs_;
  if (elapsed > 999) {
    curl_off_t speed = 0;
    curl_easy_getinfo(req->handle, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    q->speed_ = static_cast<double>(speed) / 1024;
    if (req->rateLimit > 0) {
      uint64_t allowance = static_cast<uint64_t>(elapsed / 1000) * req->rateLimit;
      if (q->sampleBytes_ > allowance && q->activeCancel_) {
        q->Wait(static_cast<uint32_t>((q->sampleBytes_ - allowance) * 1000 / req->rateLimit),
                *q->activeCancel_);
      }
    }
    q->sampleBytes_ = 0;
    q->sampleTimeMs_ = plat::clock().millis();
  }

  q->CallStatusRoutine();
  updateio::Post(kPulse, u"", false);
  return std::fwrite(data, size, count, req->file);
}

int DownloadQueue::ProgressRoutine(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* req = static_cast<DownloadRequest*>(user);
  DownloadQueue* q = req->owner;
  if (q->activeCancel_ && *q->activeCancel_) {
    req->result = -1;
    return 1;
  }
  return 0;
}
