// A loopback HTTP authentication peer for tests and manual runs, on the HTTP fixture. It
// answers the six CAS paths of the HTTP logins (static, e-key and security card, old and
// new field sets) with fields each ended by "^$^" and, for static logins, a Content
// enciphered with the reversed nonce. It can misbehave on purpose: silence, a reply
// without any separator, a reply of four characters.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/authpeer/AuthPeer.h"
#include "tools/httpfixture/HttpFixture.h"

namespace authpeer {

enum class HttpFault {
  None,
  Silence,       // the request is held without an answer for a minute
  NoSeparators,  // "0x4510 welcome" and nothing else
  FourChars,     // "0x45"
};

class HttpAuthPeer {
 public:
  static constexpr const char* kPathStatic = "/cas/Login.Validate.Account.Agent";
  static constexpr const char* kPathStaticNew = "/cas/Login.Validate.Account.Agent.New";
  static constexpr const char* kPathEKey = "/cas/Login.Validate.Dynamic.Agent";
  static constexpr const char* kPathEKeyNew = "/cas/Login.Validate.Dynamic.Agent.New";
  static constexpr const char* kPathECard = "/cas/Login.Validate.ECard.Agent";
  static constexpr const char* kPathECardNew = "/cas/Login.Validate.ECard.Agent.New";

  // Binds to the address (127.0.0.0/8 only) and port (0: any free port) and serves on
  // the fixture's threads until destroyed. Throws std::runtime_error when it cannot.
  explicit HttpAuthPeer(const std::string& bindAddress = "127.0.0.1", uint16_t port = 0);
  HttpAuthPeer(const HttpAuthPeer&) = delete;
  HttpAuthPeer& operator=(const HttpAuthPeer&) = delete;

  uint16_t port() const { return fixture_.port(); }
  std::string url(const std::string& path) const { return fixture_.url(path); }

  void AddAccount(const std::string& name, const Account& account);
  // The challenge an e-key of type "3" must send (other types send an empty one).
  void SetChallenge(const std::string& challenge);
  // Misbehaves on every path until set back to None.
  void SetFault(HttpFault fault);

  // Every request, with its query and headers.
  std::vector<cvn::httpfixture::Request> requests() const { return fixture_.requests(); }
  // The decoded query parameters of a request.
  static std::map<std::string, std::string> QueryOf(const cvn::httpfixture::Request& request);

 private:
  cvn::httpfixture::Reply Answer(const std::string& path, const cvn::httpfixture::Request& request);

  cvn::httpfixture::HttpFixture fixture_;
  mutable std::mutex m_;
  std::map<std::string, Account> accounts_;
  std::string challenge_ = "CH-4711";
  HttpFault fault_ = HttpFault::None;
};

}  // namespace authpeer
