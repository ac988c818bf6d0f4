// HTTP GET on libcurl's easy interface, and the piece-wise body text.
#include "platform/net/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace plat {

// Fetches a page through libcurl and turns its body into text while it arrives. httpGet keeps a
// Transfer on its stack and passes its address to the callbacks, which run inside
// curl_easy_perform. OnBody feeds append, which divides the stream every 2,048 bytes however the
// calls split it; the fill count and the cut mark therefore live on between calls. OnHeader and
// OnBody note the time of the last data, and OnProgress compares it with the time-out. The result
// is filled in after the transfer has ended, however it ended.
bool HttpPieceText::append(const uint8_t* data, size_t size) {
  while (size > 0) {
    // Never crosses a piece boundary: with 2,047 bytes seen and 3 arriving, the first round takes
    // 1 and the second takes 2.
    size_t n = std::min(size, kPieceSize - pieceFill_);
    if (!pieceCut_) {
      const void* nul = std::memchr(data, 0, n);
      size_t keep = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : n;
      // The inner min keeps the unsigned subtraction from wrapping if the text is ever longer than
      // the limit.
      keep = std::min(keep, maxText_ - std::min(maxText_, text_.size()));
      text_.append(reinterpret_cast<const char*>(data), keep);
      pieceCut_ = nul != nullptr;
    }
    data += n;
    size -= n;
    // Bytes after a NUL are dropped from the text but still count here, or the next piece would
    // start late.
    pieceFill_ += n;
    if (pieceFill_ == kPieceSize) endPiece();
  }
  return !full();
}

void HttpPieceText::finish() {
  endPiece();
}

void HttpPieceText::endPiece() {
  pieceFill_ = 0;
  pieceCut_ = false;
}

namespace {

using Steady = std::chrono::steady_clock;

// httpGet fills the first three members by position, so their order matters. lastByte starts at
// creation, so time spent connecting counts towards the time-out.
struct Transfer {
  HttpPieceText text;
  size_t maxBytes;
  std::chrono::milliseconds receiveTimeout;
  size_t bytes = 0;
  Steady::time_point lastByte = Steady::now();
};

size_t OnHeader(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->lastByte = Steady::now();
  // libcurl ends the transfer if a header callback returns any other count.
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->lastByte = Steady::now();
  t->bytes += n;
  // The block is appended before the limits are tested, so the bytes that reach a limit are still
  // used.
  if (!t->text.append(reinterpret_cast<const uint8_t*>(data), n) || t->bytes >= t->maxBytes)
    return 0;  // nothing more is needed: ends the transfer
  return n;
}

// Called about once a second while waiting: a wait without any byte longer than the
// receive time-out ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->receiveTimeout.count() <= 0) return 0;
  return Steady::now() - t->lastByte > t->receiveTimeout ? 1 : 0;
}

void GlobalInit() {
  static std::once_flag once;
  // Runs once per process, even when several threads make their first request together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpGetResult httpGet(const std::string& url, const HttpGetOptions& options) {
  HttpGetResult result;
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) return result;
  Transfer transfer{HttpPieceText(options.maxText), options.maxBytes,
                    std::chrono::milliseconds(options.receiveTimeoutMs)};
  curl_slist* headers = nullptr;
  // A forced reload: no cached copy on the way may answer.
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals, which matters in a program with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!options.agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this OnProgress would not run and the receive
  // time-out would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // A transfer cut short (time-out, closed connection, our own stop) keeps what came.
  curl_easy_perform(curl);
  long status = 0;
  // Must come before the handle is cleaned up. Status stays 0 when no answer arrived, which leaves
  // opened false.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  transfer.text.finish();
  result.status = status;
  result.opened = status > 0;
  result.text = transfer.text.text();
  return result;
}

}  // namespace plat
