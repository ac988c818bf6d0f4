// Loopback HTTP/1.1 server for tests and local runs: serves a folder and an in-memory
// route table, answers byte ranges, injects per-path faults and logs every request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvn::httpfixture {

// A fault for one path. Fields combine: a delay happens before whatever else is sent.
struct Fault {
  int status = 0;            // answer with this status and a small HTML page (0: no status fault)
  int delayMs = 0;           // wait before answering
  int64_t closeAfter = -1;   // announce the full length, send this many body bytes, then close
  bool chunked = false;      // send the body chunked, without Content-Length
  bool ignoreRange = false;  // answer a range request with the whole body and status 200
  int redirects = 0;         // answer with this many 302 hops before serving the path
  int64_t pauseAfter = -1;   // after this many body bytes, wait pauseMs before the rest
  int pauseMs = 0;
  int times = -1;  // number of requests the fault applies to; -1: every request
};

// One logged request.
struct Request {
  std::string method;
  std::string target;       // as sent, percent-encoded, with any query
  std::string path;         // decoded, without the query
  int64_t rangeStart = -1;  // first byte asked for by "Range: bytes=N-", -1 without a range
  int status = 0;           // status of the answer (0 when the request could not be parsed)
  uint64_t bodyBytes = 0;   // body bytes actually written
  std::string query;        // the target's text after "?", still percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order

  // The first header of that (lower-case) name, or "".
  std::string header(const std::string& name) const;
};

// The answer of a handler route.
struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
};
// Computes the answer to one request (called on the connection's thread).
using Handler = std::function<Reply(const Request&)>;

class HttpFixture {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    uint16_t port = 0;                      // 0: an ephemeral port
    std::string root;                       // folder served for paths without a route; empty: none
  };

  HttpFixture();
  explicit HttpFixture(Options options);
  ~HttpFixture();
  HttpFixture(const HttpFixture&) = delete;
  HttpFixture& operator=(const HttpFixture&) = delete;

  // Binds and starts the serving thread. False (with error()) for an address outside
  // 127.0.0.0/8, a bind failure, or a second start.
  bool start();
  void stop();
  const std::string& error() const { return error_; }

  uint16_t port() const { return port_; }
  // "http://<address>:<port>", without a trailing slash.
  std::string baseUrl() const;
  std::string url(const std::string& path) const { return baseUrl() + path; }

  // Routes take precedence over the folder. Paths are the decoded request paths ("/a b.zip").
  void setRoute(const std::string& path, std::string body);
  void setRoute(const std::string& path, std::shared_ptr<const std::string> body);
  void removeRoute(const std::string& path);
  // A route whose answer is computed per request. Faults of the path apply before it
  // runs; byte ranges are not answered by handlers.
  void setHandler(const std::string& path, Handler handler);
  void setFault(const std::string& path, const Fault& fault);
  // Faults taken in turn: each applies to its `times` requests, then the next one does;
  // after the last, requests are served normally.
  void setFaults(const std::string& path, std::vector<Fault> faults);
  void clearFault(const std::string& path);
  void clearFaults();

  std::vector<Request> requests() const;
  // Requests whose decoded path equals the given one.
  std::vector<Request> requestsFor(const std::string& path) const;
  void clearLog();

 private:
  struct FaultSlot {
    std::vector<Fault> faults;
    size_t current = 0;
    int used = 0;  // requests the current fault has applied to
  };
  void acceptLoop();
  void serve(int fd);
  bool waitStopped(int ms);  // true when stopping
  std::shared_ptr<const std::string> lookup(const std::string& path, bool& found);
  bool takeFault(const std::string& path, bool consume, Fault& out);
  Handler handlerFor(const std::string& path);
  size_t log(Request r);
  void setLoggedBytes(size_t at, uint64_t bytes);

  Options options_;
  std::string error_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;  // routes, faults, log, connection threads
  std::condition_variable stopCv_;
  std::map<std::string, std::shared_ptr<const std::string>> routes_;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, FaultSlot> faults_;
  std::vector<Request> log_;
  std::vector<std::thread> connections_;
};

// Percent-decodes a request path ("%20" -> blank). A malformed escape is kept as it is.
std::string percentDecode(const std::string& s);

// True when the dotted IPv4 address lies in 127.0.0.0/8.
bool isLoopbackAddress(const std::string& address);

}  // namespace cvn::httpfixture
