// Loopback HTTP/1.1 server: one accepting thread, one thread per connection, one
// request per connection ("Connection: close").
#include "tools/httpfixture/HttpFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cvn::httpfixture {

namespace {

// Serves each connection on its own thread: serve() reads the header block, parses it, applies the
// path's fault, then answers from a handler, a route or the folder, in that order. The accept
// loop, the connection threads and the caller share routes, handlers, faults and log under one
// mutex, which is held for short lookups and not while sending or running a handler. Answers are
// logged before they are sent and the byte count is corrected afterwards. stop() raises a flag
// that the waits and the send loop look at, then joins all threads. This limit is the header size
// beyond which a request gets 431.
constexpr size_t kMaxHeader = 16 * 1024;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    // Faults and handlers may choose a status that is not listed, and the status line still gets a
    // phrase.
    default:
      return "Status";
  }
}

// Writes all bytes; false when the peer went away.
bool sendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole process by default.
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool sendAll(int fd, const std::string& s) {
  return sendAll(fd, s.data(), s.size());
}

// Parses "bytes=N-" or "bytes=N-M". Returns false for any other form.
bool parseRange(const std::string& value, int64_t& first, int64_t& last) {
  std::string v = lower(value);
  v.erase(std::remove(v.begin(), v.end(), ' '), v.end());
  if (v.rfind("bytes=", 0) != 0) return false;
  v = v.substr(6);
  size_t dash = v.find('-');
  // A dash in first place is the suffix form "bytes=-500", and a comma means several ranges; both
  // are refused, and serve() answers them with 416.
  if (dash == std::string::npos || dash == 0 || v.find(',') != std::string::npos) return false;
  try {
    size_t used = 0;
    first = std::stoll(v.substr(0, dash), &used);
    // The number must reach exactly to the dash, so "bytes=1x-5" fails: stoll stops after one
    // character while the dash is at 2.
    if (used != dash || first < 0) return false;
    std::string rest = v.substr(dash + 1);
    if (rest.empty()) {
      // An open end is passed on as -1, which serve() takes as "to the last byte".
      last = -1;
    } else {
      last = std::stoll(rest, &used);
      if (used != rest.size() || last < first) return false;
    }
  } catch (...) {
    // stoll throws on text without digits and on numbers beyond 64 bits; both count as a malformed
    // range.
    return false;
  }
  return true;
}

// A path is served from the folder only when no component is "." or "..".
bool safeRelative(const std::string& path) {
  // The path comes in already percent-decoded, so "%2e%2e" is seen here as "..". For "/a/../b" the
  // parts are "", "a" and "..", and the third one refuses it.
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part == "." || part == "..") return false;
    // A zero byte would end the file name early when the file is opened, so the name opened would
    // differ from the one checked.
    if (part.find('\\') != std::string::npos || part.find('\0') != std::string::npos) return false;
  }
  return true;
}

}  // namespace

std::string percentDecode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie within the text. "%20" becomes 2 * 16 + 0 = 32, a blank; in "100%" or
    // "%zz" the percent sign is copied and reading goes on with the next character.
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool isLoopbackAddress(const std::string& address) {
  in_addr a{};
  // inet_pton takes numeric dotted addresses, so a name such as "localhost" is refused.
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  return (ntohl(a.s_addr) >> 24) == 127;
}

HttpFixture::HttpFixture() : HttpFixture(Options{}) {}
HttpFixture::HttpFixture(Options options) : options_(std::move(options)) {}
HttpFixture::~HttpFixture() {
  stop();
}

bool HttpFixture::start() {
  if (listenFd_ >= 0 || acceptThread_.joinable()) {
    error_ = "already started";
    return false;
  }
  if (!isLoopbackAddress(options_.bindAddress)) {
    error_ = "refusing to bind outside 127.0.0.0/8: " + options_.bindAddress;
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // SO_REUSEADDR lets a fixed port be bound again while connections of an earlier run are still in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(options_.port);
  inet_pton(AF_INET, options_.bindAddress.c_str(), &sa.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
    error_ = std::string("bind/listen: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // With port 0 the system picks the port at bind, so the real number has to be read back for
  // port() and baseUrl().
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  listenFd_ = fd;
  // The flag is cleared before the thread starts; after an earlier stop() it would still be set
  // and the new accept loop would end at its first connection.
  stopping_ = false;
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void HttpFixture::stop() {
  // Without a running accept thread there is nothing to stop, so a second call, or the destructor
  // after stop(), does nothing.
  if (!acceptThread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the flag under the mutex closes the gap in which a waiter has checked it but not yet
    // gone to sleep and would miss the notification.
    stopping_ = true;
  }
  stopCv_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  // The shutdown above wakes the blocked accept4. The descriptor is closed after the join, so its
  // number cannot be reused while the loop still accepts on it.
  acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::vector<std::thread> conns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are taken out under the lock but joined without it, since they need the same
    // mutex for logging and lookups and would otherwise wait for ever. The accept thread has ended
    // by now, so no further ones are added.
    conns.swap(connections_);
  }
  for (auto& t : conns) t.join();
}

std::string HttpFixture::baseUrl() const {
  return "http://" + options_.bindAddress + ":" + std::to_string(port_);
}

void HttpFixture::setRoute(const std::string& path, std::string body) {
  setRoute(path, std::make_shared<const std::string>(std::move(body)));
}

void HttpFixture::setRoute(const std::string& path, std::shared_ptr<const std::string> body) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(body);
}

void HttpFixture::removeRoute(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.erase(path);
  handlers_.erase(path);
}

void HttpFixture::setHandler(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[path] = std::move(handler);
}

Handler HttpFixture::handlerFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(path);
  // The handler is returned as a copy and runs without the lock, so it may call the fixture's own
  // methods, and removing its route does not disturb a call in progress.
  return it == handlers_.end() ? Handler() : it->second;
}

std::string Request::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (n == name) return v;
  return {};
}

void HttpFixture::setFault(const std::string& path, const Fault& fault) {
  setFaults(path, {fault});
}

void HttpFixture::setFaults(const std::string& path, std::vector<Fault> faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The whole slot is replaced, so setting faults again starts at the first one with nothing used.
  faults_[path] = FaultSlot{std::move(faults), 0, 0};
}

void HttpFixture::clearFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(path);
}

void HttpFixture::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::vector<Request> HttpFixture::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The caller gets a copy, because connection threads may append to the log at any moment.
  return log_;
}

std::vector<Request> HttpFixture::requestsFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Request> out;
  for (const auto& r : log_)
    if (r.path == path) out.push_back(r);
  return out;
}

void HttpFixture::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

size_t HttpFixture::log(Request r) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(r));
  // The index lets serve() correct the byte count of this entry once the sending is over.
  return log_.size() - 1;
}

void HttpFixture::setLoggedBytes(size_t at, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index past the end, as after clearLog(), is ignored.
  if (at < log_.size()) log_[at].bodyBytes = bytes;
}

bool HttpFixture::waitStopped(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the value of the condition, so true means the server is stopping and false
  // that the full time has passed.
  return stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void HttpFixture::acceptLoop() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a connection dropped before it was accepted concerns that one
      // connection, so the loop goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listening socket was shut down
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection accepted while stop() is under way is closed at once, without starting a thread
    // for it.
    if (stopping_) {
      ::close(fd);
      return;
    }
    connections_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

std::shared_ptr<const std::string> HttpFixture::lookup(const std::string& path, bool& found) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(path);
    if (it != routes_.end()) {
      found = true;
      // Shared ownership keeps this body alive while it is being sent, even if setRoute replaces
      // it meanwhile.
      return it->second;
    }
  }
  found = false;
  // The checks apply to folder files; routes were matched above by plain comparison and need none.
  // The file is read without holding the mutex.
  if (options_.root.empty() || path.empty() || path[0] != '/' || !safeRelative(path)) return nullptr;
  std::ifstream in(options_.root + path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) return nullptr;
  found = true;
  return std::make_shared<const std::string>(ss.str());
}

bool HttpFixture::takeFault(const std::string& path, bool consume, Fault& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end()) return false;
  FaultSlot& slot = it->second;
  if (!consume) {
    // A hop of a redirect chain: the fault taken by the chain's first request.
    if (slot.current >= slot.faults.size() || slot.used == 0) return false;
    out = slot.faults[slot.current];
    return true;
  }
  // With faults of times 2 and then -1, requests one and two take the first; the third finds used
  // at 2, moves on, resets the count and takes the second from then on. A fault with times 0 is
  // passed over.
  while (slot.current < slot.faults.size()) {
    const Fault& f = slot.faults[slot.current];
    if (f.times < 0 || slot.used < f.times) {
      ++slot.used;
      out = f;
      return true;
    }
    ++slot.current;
    slot.used = 0;
  }
  return false;
}

void HttpFixture::serve(int fd) {
  // TCP_NODELAY sends small pieces such as headers and chunk sizes at once instead of holding them
  // back to be merged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  // Read the header block, waiting in short steps so that stop() is never held up.
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // The size is checked before each read, so a block may exceed the limit by one read of up to
    // 4096 bytes and still be accepted if its end arrives in that read.
    if (head.size() > kMaxHeader) {
      sendAll(
          fd,
          "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      Request tooLarge;
      tooLarge.status = 431;
      log(tooLarge);
      return;
    }
    pollfd p{fd, POLLIN, 0};
    // The 100 ms limit lets a connection on which the client sends nothing notice the stop flag.
    int r = ::poll(&p, 1, 100);
    if (stopping_) return;
    if (r == 0) continue;
    ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    head.append(buf, static_cast<size_t>(k));
  }
  // This drops the blank line and whatever followed it; a request body is not read.
  head.resize(head.find("\r\n\r\n"));

  Request req;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  {
    std::istringstream rl(line);
    std::string version;
    rl >> req.method >> req.target >> version;
    if (req.method.empty() || req.target.empty() || version.rfind("HTTP/1.", 0) != 0 ||
        req.target[0] != '/') {
      req.status = 400;
      sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      log(req);
      return;
    }
  }
  bool hasRange = false, badRange = false;
  int64_t rangeFirst = 0, rangeLast = -1;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    // If the value is nothing but blanks, find_first_not_of gives npos and the erase empties it.
    value.erase(0, value.find_first_not_of(" \t"));
    req.headers.emplace_back(name, value);
    if (name == "range") {
      hasRange = true;
      badRange = !parseRange(value, rangeFirst, rangeLast);
    }
  }
  std::string query;
  std::string rawPath = req.target;
  // The query is split off before decoding, so an encoded "%3F" stays part of the path instead of
  // starting a query.
  if (size_t q = rawPath.find('?'); q != std::string::npos) {
    query = rawPath.substr(q + 1);
    rawPath.resize(q);
  }
  req.query = query;
  req.path = percentDecode(rawPath);
  if (hasRange && !badRange) req.rangeStart = rangeFirst;

  auto respond = [&](int status, const std::string& extraHeaders, const std::string& body, bool isHead) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    h += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
         "Connection: close\r\n\r\n";
    // The entry is logged before the answer goes out, so a client that has its answer
    // always finds its request in the log.
    req.status = status;
    req.bodyBytes = isHead ? 0 : body.size();
    size_t at = log(req);
    if (!sendAll(fd, h) || isHead || !sendAll(fd, body)) setLoggedBytes(at, 0);
  };
  auto errorPage = [](int status) {
    return "<html><head><title>" + std::to_string(status) + "</title></head><body><h1>" +
           std::to_string(status) + " " + reason(status) + "</h1></body></html>\n";
  };

  bool isHead = req.method == "HEAD";
  if (req.method != "GET" && !isHead) {
    respond(405, "Allow: GET, HEAD\r\n", errorPage(405), false);
    return;
  }

  int hop = 0;
  if (query.rfind("hop=", 0) == 0) hop = std::atoi(query.c_str() + 4);
  Fault fault;
  // The first request of a chain uses up one of the fault's times and the hops that follow do not,
  // so times counts whole redirect chains.
  bool faulted = takeFault(req.path, hop == 0, fault);
  if (faulted && fault.delayMs > 0) {
    // Returning without an answer closes the connection, so stop() need not wait out a long delay.
    if (waitStopped(fault.delayMs)) return;
  }
  if (faulted && fault.redirects > 0) {
    if (hop < fault.redirects) {
      // The still encoded path is sent back with the next hop number. With redirects at 2 the
      // client goes from "/a" to "/a?hop=1" and "/a?hop=2", and the last one passes on to the
      // steps below. A delay applies at each hop.
      respond(302, "Location: " + rawPath + "?hop=" + std::to_string(hop + 1) + "\r\n", "", isHead);
      return;
    }
  }
  if (faulted && fault.status > 0) {
    respond(fault.status, "Content-Type: text/html\r\n", errorPage(fault.status), isHead);
    return;
  }

  if (Handler handler = handlerFor(req.path)) {
    Reply reply = handler(req);
    respond(reply.status, "Content-Type: " + reply.contentType + "\r\n", reply.body, isHead);
    return;
  }

  bool found = false;
  std::shared_ptr<const std::string> body = lookup(req.path, found);
  if (!found) {
    respond(404, "Content-Type: text/html\r\n", errorPage(404), isHead);
    return;
  }
  const int64_t size = static_cast<int64_t>(body->size());

  int status = 200;
  int64_t first = 0, last = size - 1;
  std::string extra = "Accept-Ranges: bytes\r\n";
  if (hasRange && !(faulted && fault.ignoreRange)) {
    // A start at or past the end cannot be met; for an empty body that is true of every start,
    // even 0.
    if (badRange || rangeFirst >= size) {
      respond(416, "Content-Range: bytes */" + std::to_string(size) + "\r\nContent-Type: text/html\r\n",
              errorPage(416), isHead);
      return;
    }
    first = rangeFirst;
    // An end beyond the body keeps last at the final byte: for 100 bytes, "bytes=90-500" gives
    // 90-99 and a length of 10.
    if (rangeLast >= 0 && rangeLast < size) last = rangeLast;
    status = 206;
    extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
             std::to_string(size) + "\r\n";
  }
  const int64_t length = last - first + 1;
  req.status = status;

  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n" + extra;
  const bool chunked = faulted && fault.chunked;
  if (chunked)
    h += "Transfer-Encoding: chunked\r\n";
  else
    h += "Content-Length: " + std::to_string(length) + "\r\n";
  h += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  int64_t limit = length;
  // The header announces the full length while limit is what really gets sent, so the client sees
  // the connection close too early.
  if (faulted && fault.closeAfter >= 0) limit = std::min(limit, fault.closeAfter);
  req.bodyBytes = isHead ? 0 : static_cast<uint64_t>(limit);
  size_t at = log(req);
  if (!sendAll(fd, h) || isHead) {
    setLoggedBytes(at, 0);
    return;
  }

  const char* p = body->data() + first;
  constexpr int64_t kBlock = 256 * 1024;
  int64_t sent = 0;
  const int64_t pauseAt = faulted && fault.pauseAfter >= 0 ? fault.pauseAfter : -1;
  while (sent < limit && !stopping_) {
    if (sent == pauseAt && waitStopped(fault.pauseMs)) break;
    int64_t n = std::min(kBlock, limit - sent);
    // The block is shortened to end exactly at the pause, because the test above is for equality.
    // With a pause at 100000 the first block is 100000 bytes instead of 262144.
    if (pauseAt > sent) n = std::min(n, pauseAt - sent);
    bool ok;
    if (chunked) {
      char sz[32];
      // Chunk sizes are written in hexadecimal: a full block of 262144 bytes is announced as
      // "40000".
      std::snprintf(sz, sizeof sz, "%llx\r\n", static_cast<unsigned long long>(n));
      ok = sendAll(fd, sz) && sendAll(fd, p + sent, static_cast<size_t>(n)) && sendAll(fd, "\r\n");
    } else {
      ok = sendAll(fd, p + sent, static_cast<size_t>(n));
    }
    if (!ok) break;
    sent += n;
  }
  // The closing zero chunk goes out only after the complete body. A transfer cut by closeAfter or
  // stop() lacks it, and that is how a client can tell that chunked data is incomplete.
  if (chunked && sent == length) sendAll(fd, "0\r\n\r\n");
  // The log entry held the planned count; a send error or a stop replaces it with the bytes sent
  // in whole blocks.
  if (sent != limit) setLoggedBytes(at, static_cast<uint64_t>(sent));
}

}  // namespace cvn::httpfixture
