// The loopback HTTP authentication peer: query checks, replies and faults.
#include "tools/authpeer/HttpAuthPeer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace authpeer {
namespace {

using cvn::httpfixture::Reply;
using HttpRequestLog = cvn::httpfixture::Request;

// Answers the HTTP form of the logins by registering one handler per path on the fixture, all
// leading to Answer. Answer decodes the query, compares it with the stored account and returns
// fields joined by separators, borrowing the Content encoding from the UDP peer. Accounts,
// challenge and fault are guarded by one mutex, because handlers run on the fixture's threads.
// Silence is carried out by the fixture as a delay, while the other faults are produced in Answer.
const char* const kPaths[] = {HttpAuthPeer::kPathStatic, HttpAuthPeer::kPathStaticNew,
                              HttpAuthPeer::kPathEKey,   HttpAuthPeer::kPathEKeyNew,
                              HttpAuthPeer::kPathECard,  HttpAuthPeer::kPathECardNew};

// Pads to four digits, so 0x4510 becomes the text "0x4510".
std::string CodeField(int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", code);
  return buf;
}

// Fields each ended by the separator.
Reply Fields(const std::vector<std::string>& fields) {
  Reply r;
  for (const auto& f : fields) r.body += f + "^$^";
  return r;
}

}  // namespace

HttpAuthPeer::HttpAuthPeer(const std::string& bindAddress, uint16_t port)
    : fixture_(cvn::httpfixture::HttpFixture::Options{bindAddress, port, ""}) {
  if (!fixture_.start()) throw std::runtime_error("HTTP authentication peer: " + fixture_.error());
  for (const char* path : kPaths) {
    std::string p = path;
    // The path is captured by value because p ends with each turn of the loop. The captured this
    // pointer is why the object must stay where it is.
    fixture_.setHandler(p, [this, p](const HttpRequestLog& r) { return Answer(p, r); });
  }
}

void HttpAuthPeer::AddAccount(const std::string& name, const Account& account) {
  std::lock_guard<std::mutex> lock(m_);
  accounts_[name] = account;
}

void HttpAuthPeer::SetChallenge(const std::string& challenge) {
  std::lock_guard<std::mutex> lock(m_);
  challenge_ = challenge;
}

void HttpAuthPeer::SetFault(HttpFault fault) {
  {
    std::lock_guard<std::mutex> lock(m_);
    fault_ = fault;
  }
  // Any value other than Silence lifts the delay from every path, so a test can go from one fault
  // straight to another.
  for (const char* path : kPaths) {
    if (fault == HttpFault::Silence)
      fixture_.setFault(path, cvn::httpfixture::Fault{0, 60000});
    else
      fixture_.clearFault(path);
  }
}

// Pairs are split before decoding, so an encoded "&" or "=" stays inside its value. "a=1&b&c=x=y"
// gives a as "1", b as empty and c as "x=y"; when a name repeats, the last value wins.
std::map<std::string, std::string> HttpAuthPeer::QueryOf(const HttpRequestLog& request) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  const std::string& q = request.query;
  while (start <= q.size() && !q.empty()) {
    size_t amp = q.find('&', start);
    std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    out[cvn::httpfixture::percentDecode(pair.substr(0, eq))] =
        eq == std::string::npos ? std::string() : cvn::httpfixture::percentDecode(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

Reply HttpAuthPeer::Answer(const std::string& path, const HttpRequestLog& request) {
  std::lock_guard<std::mutex> lock(m_);
  // The malformed replies come first, so they do not depend on the query or the account.
  if (fault_ == HttpFault::NoSeparators) return Reply{200, "0x4510 welcome"};
  if (fault_ == HttpFault::FourChars) return Reply{200, "0x45"};
  auto q = QueryOf(request);
  auto has = [&](std::initializer_list<const char*> names) {
    // Tests presence only: "mac=" with no value counts as given.
    return std::all_of(names.begin(), names.end(), [&](const char* n) { return q.count(n) != 0; });
  };
  // The length test keeps the subtraction from wrapping around on a short path.
  const bool isNew = path.size() > 4 && path.compare(path.size() - 4, 4, ".New") == 0;
  auto it = accounts_.find(q["username"]);
  Account* acc = it == accounts_.end() ? nullptr : &it->second;

  if (path == kPathStatic || path == kPathStaticNew) {
    // The codes match the UDP refusals: one above the base for a missing parameter or unknown
    // account, two above for a wrong password.
    const int base = isNew ? 0x5010 : 0x4510;
    bool complete = has({"username", "password", "mac", "appid", "nonce"}) && (!isNew || has({"area"}));
    if (!complete) return Fields({CodeField(base + 1), "missing parameter"});
    if (!acc) return Fields({CodeField(base + 1), "unknown account"});
    if (q["password"] != acc->password) return Fields({CodeField(base + 2), "wrong password"});
    std::string nonce = q["nonce"];
    // The reversed nonce takes the place of the reversed session key as the key text: "abc123"
    // gives "321cba".
    std::reverse(nonce.begin(), nonce.end());
    std::string content = AuthPeer::MakeContent(isNew ? acc->recordNew : acc->record, nonce);
    int code = isNew ? acc->staticNewReply : acc->staticReply;
    return Fields({CodeField(code), acc->staticMessage, "<Token><Content>" + content + "</Content></Token>"});
  }
  const bool ekey = path == kPathEKey || path == kPathEKeyNew;
  // These defaults serve an unknown account, which has no codes of its own; it is then refused
  // with, say, 0x4711.
  int accepted = ekey ? (isNew ? 0x5110 : 0x4710) : (isNew ? 0x5210 : 0x4810);
  if (acc)
    accepted =
        ekey ? (isNew ? acc->ekeyNewReply : acc->ekeyReply) : (isNew ? acc->cardNewReply : acc->cardReply);
  // Stays false for an unknown account or a missing parameter, so both look the same to the client
  // as a wrong password.
  bool good = false;
  if (ekey && acc && has({"username", "ekey", "challenge"})) {
    // An empty challenge is accepted, but the parameter must be there; a value that is not empty
    // must equal the stored challenge.
    good = q["ekey"] == acc->ekeyPassword && (q["challenge"].empty() || q["challenge"] == challenge_);
  } else if (!ekey && acc && has({"username", "ecardpwd", "authentype"})) {
    good = q["ecardpwd"] == acc->cardPassword;
  }
  return Fields({CodeField(good ? accepted : accepted + 1), good ? "accepted" : "refused"});
}

}  // namespace authpeer
