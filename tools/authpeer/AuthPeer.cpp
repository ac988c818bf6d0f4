// The loopback authentication peer: request handling, checks of the enciphered
// fields, replies and faults.
#include "tools/authpeer/AuthPeer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "include/common/ProtocolConstants.h"
#include "tools/authpeer/PeerCipher.h"

namespace authpeer {
namespace {

// Plays the server side of the UDP login exchanges on a loopback port. A thread started by the
// constructor receives datagrams, splits each payload into fields and hands it to Handle, which
// records the request, picks a fault and sends what Answer builds. Accounts, USB keys, faults and
// recorded requests are shared with the calling threads under one mutex. The enciphered fields are
// keyed with texts derived from the session key, the password or the account name, so Answer
// checks a login by deciphering fields and comparing the plain text.
std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

// Request fields are separated by single NULs, with none behind the last one.
std::vector<std::string> SplitRequest(const std::vector<uint8_t>& p) {
  // Empty fields are kept, so positions stay fixed: "a", NUL, NUL, "b" gives three fields. An
  // empty payload gives none, which Answer reads as the USB form of the session key request.
  std::vector<std::string> out;
  if (p.empty()) return out;
  std::string cur;
  for (uint8_t b : p) {
    if (b == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  out.push_back(cur);
  return out;
}

// Reply payloads end every field with a NUL.
void AppendField(std::vector<uint8_t>* p, const std::string& f) {
  p->insert(p->end(), f.begin(), f.end());
  p->push_back(0);
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const std::string& keyText) {
  // The qualified name selects the overload that takes a finished key; this one only turns the key
  // text into that key first.
  return authpeer::Encipher(plain, KeyOfText(keyText));
}

std::vector<uint8_t> Decipher(const std::vector<uint8_t>& cipher, const std::string& keyText) {
  return authpeer::Decipher(cipher, KeyOfText(keyText));
}

std::string Between(const std::string& s, const std::string& open, const std::string& close) {
  size_t a = s.find(open);
  if (a == std::string::npos) return {};
  // The closing mark is searched for only behind the opening one. A missing mark and an empty body
  // both give an empty string, so callers cannot tell them apart.
  a += open.size();
  size_t b = s.find(close, a);
  return b == std::string::npos ? std::string() : s.substr(a, b - a);
}

std::string ContentOf(std::vector<std::string> record, const std::string& keyText, bool oneShort) {
  if (oneShort && !record.empty()) record.pop_back();
  std::vector<uint8_t> plain;
  // The last field gets its NUL too, so the plain text never ends in 0xFF, the filler the cipher
  // strips from the end.
  for (const auto& f : record) AppendField(&plain, f);
  auto c = Encipher(plain, keyText);
  return ToBase64(c);
}

}  // namespace

// The result has at least one element, and text that ends in a separator yields a final empty one:
// "a^$^" gives "a" and "", while empty text gives a single "".
std::vector<std::string> SplitResult(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find("^$^", start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 3;
  }
}

Account Account::Make(const std::string& name, const std::string& password) {
  Account a;
  a.password = password;
  // The positions matter: TokenKeyOf reads field 5, which is "tk-" plus the name in both sets. The
  // new set adds "f8" ahead of the closing field.
  a.record = {name, "nick-" + name, "info-" + name, "f3", "f4", "tk-" + name, "f6", "f7", "sig8"};
  a.recordNew = {name, "nick-" + name, "info-" + name, "f3", "f4", "tk-" + name, "f6", "f7", "f8", "sig9"};
  return a;
}

AuthPeer::AuthPeer(uint32_t bindAddr, uint16_t port) : addr_(bindAddr) {
  // The top byte of the address is its first octet, so 0x7F000001 gives 127 and passes.
  if ((bindAddr >> 24) != 127) throw std::runtime_error("authpeer binds only to 127.0.0.0/8");
  int err = 0;
  sock_ = plat::UdpSocket::bind({bindAddr, port}, &err);
  if (!sock_) throw std::runtime_error("authpeer cannot bind: error " + std::to_string(err));
  // Port 0 lets the system choose, so this socket has a different port from sock_ and can send the
  // bogus reply of ForeignPortFirst.
  foreign_ = plat::UdpSocket::bind({bindAddr, 0}, &err);
  if (!foreign_)
    throw std::runtime_error("authpeer cannot bind its second port: error " + std::to_string(err));
  // The port is read back because the caller may have asked for 0.
  port_ = sock_->localEndpoint().port;
  // The thread starts last because Serve uses both sockets at once; a throw further up therefore
  // leaves no thread to join.
  thread_ = std::thread([this] { Serve(); });
}

// Serve looks at the flag at least every 20 ms while idle, so the join is short. It must finish
// before the members are destroyed, since the thread uses the sockets and maps.
AuthPeer::~AuthPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Adding a name again replaces the whole account. The map key is what a login name is matched
// against; field 0 of the record is only sent back.
void AuthPeer::AddAccount(const std::string& name, const Account& account) {
  std::lock_guard<std::mutex> lock(m_);
  accounts_[name] = account;
}

void AuthPeer::AddUsbKey(const std::string& serial, const UsbKey& key) {
  std::lock_guard<std::mutex> lock(m_);
  usbKeys_[serial] = key;
}

void AuthPeer::SetChallenge(const std::string& challenge) {
  std::lock_guard<std::mutex> lock(m_);
  challenge_ = challenge;
}

void AuthPeer::SetUsbSessionKey(const std::string& sk) {
  std::lock_guard<std::mutex> lock(m_);
  usbSessionKey_ = sk;
}

// Setting None for one code does not exempt it from a fault set under 0, because Handle goes on to
// the 0 entry while it has found only None.
void AuthPeer::SetFault(uint16_t onCode, Fault fault) {
  std::lock_guard<std::mutex> lock(m_);
  faults_[onCode] = fault;
}

void AuthPeer::SetReplySize(uint16_t onCode, size_t bytes) {
  std::lock_guard<std::mutex> lock(m_);
  replySizes_[onCode] = bytes;
}

// Reply sizes are dropped along with the faults.
void AuthPeer::ClearFaults() {
  std::lock_guard<std::mutex> lock(m_);
  faults_.clear();
  replySizes_.clear();
}

// Returns a copy, so the caller can walk it while the thread goes on appending.
std::vector<Request> AuthPeer::requests() const {
  std::lock_guard<std::mutex> lock(m_);
  return requests_;
}

size_t AuthPeer::requestCount() const {
  std::lock_guard<std::mutex> lock(m_);
  return requests_.size();
}

// Polls every 5 ms and holds the lock only inside requestCount, so the server thread can get on. A
// request counts as soon as Handle records it, which is before its reply is sent.
bool AuthPeer::WaitForRequests(size_t n, int ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (requestCount() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void AuthPeer::Serve() {
  std::vector<uint8_t> buf(65536);
  while (!stop_) {
    // The 20 ms limit lets the loop notice stop_ when nothing arrives.
    if (sock_->waitReadable(20) != plat::UdpSocket::Wait::Ready) continue;
    Request req;
    int n = sock_->recvFrom(buf.data(), buf.size(), &req.from);
    // The cast keeps the comparison signed, so a negative result is dropped like a datagram
    // shorter than the header. Neither is recorded or answered.
    if (n < static_cast<int>(UdpPacket::kHeaderSize)) continue;
    req.header = UdpPacket::DecodeHeader(buf.data());
    req.payload.assign(buf.begin() + UdpPacket::kHeaderSize, buf.begin() + n);
    req.fields = SplitRequest(req.payload);
    Handle(req);
  }
}

void AuthPeer::Handle(const Request& req) {
  Fault fault = Fault::None;
  size_t padTo = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    requests_.push_back(req);
    // The request's own code is tried before 0, and the first hit wins. With ShortReply under
    // 0x4500 and Silence under 0, a 0x4500 request gets the short reply and other codes get
    // nothing. Fault and size are looked up independently.
    for (uint16_t key : {req.header.msgCode, uint16_t{0}}) {
      auto f = faults_.find(key);
      if (f != faults_.end() && fault == Fault::None) fault = f->second;
      auto s = replySizes_.find(key);
      if (s != replySizes_.end() && padTo == 0) padTo = s->second;
    }
  }
  // Silence comes after the recording, so a test can still see the unanswered request.
  if (fault == Fault::Silence) return;
  int err = 0;
  if (fault == Fault::ShortReply) {
    // Twelve bytes whose length field says 8, following the rule that the length leaves out its
    // own four bytes.
    uint8_t shortReply[12] = {0, 0, 0, 8, 0x40, 0x10};
    sock_->sendTo(shortReply, sizeof shortReply, req.from, &err);
    return;
  }
  uint16_t code = 0;
  std::vector<uint8_t> payload;
  {
    // Answer reads the accounts and keys, so the lock spans the call; it is released before the
    // sending and the pause below.
    std::lock_guard<std::mutex> lock(m_);
    if (fault == Fault::ContentOneFieldShort) {
      // Answer from records that lack their last field.
      auto saved = accounts_;
      for (auto& entry : accounts_) {
        if (!entry.second.record.empty()) entry.second.record.pop_back();
        if (!entry.second.recordNew.empty()) entry.second.recordNew.pop_back();
      }
      payload = Answer(req, &code);
      // Copy, trimming and restoring happen under one lock, so no AddAccount can fall between them
      // and be lost.
      accounts_ = saved;
    } else {
      payload = Answer(req, &code);
    }
  }
  std::vector<uint8_t> datagram(UdpPacket::kHeaderSize);
  datagram.insert(datagram.end(), payload.begin(), payload.end());
  // OverLong overrides a size from SetReplySize.
  if (fault == Fault::OverLong) padTo = 1024;
  // Padding only lengthens: a reply already longer than padTo keeps its size. The zero bytes read
  // as further empty fields.
  if (padTo > datagram.size()) datagram.resize(padTo, 0);
  UdpHeader h;
  // Taken after the padding, so it covers it: a 1,024-byte datagram carries 1020.
  h.length = static_cast<uint32_t>(datagram.size() - 4);
  h.msgCode = code;
  h.sequence = req.header.sequence;
  h.fixed1 = 1;
  h.fixed3 = 1;
  UdpPacket::EncodeHeader(h, datagram.data());
  if (fault == Fault::ForeignPortFirst) {
    // Only the header is copied; code and length are then replaced, while the sequence stays that
    // of the real reply. The length 16 + 6 counts "bogus" with its NUL.
    std::vector<uint8_t> bogus(datagram.begin(), datagram.begin() + UdpPacket::kHeaderSize);
    UdpHeader bh = h;
    bh.msgCode = 0x4011;
    bh.length = 16 + 6;
    UdpPacket::EncodeHeader(bh, bogus.data());
    AppendField(&bogus, "bogus");
    foreign_->sendTo(bogus.data(), bogus.size(), req.from, &err);
    // The pause lets the bogus datagram arrive before the real one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  sock_->sendTo(datagram.data(), datagram.size(), req.from, &err);
}

// Runs with m_ held by Handle and must not lock it again, since std::mutex is not recursive. The
// reply code goes out through the pointer, the payload as the result.
std::vector<uint8_t> AuthPeer::Answer(const Request& req, uint16_t* code) {
  const auto& f = req.fields;
  std::vector<uint8_t> p;
  auto refuse = [&](uint16_t c, const std::string& why) {
    *code = c;
    p.clear();
    AppendField(&p, why);
    return p;
  };
  // The account whose session is the given session key and whose name field A holds.
  auto findBySession = [&](const std::string& sk, const std::string& fieldA) -> Account* {
    // The name is enciphered under the reversed session key: "Sk20260101" gives the key text
    // "10106202kS". Accounts may share a session key, so both the name and the key must match.
    std::string name = DecipherField(fieldA, Reversed(sk));
    auto it = accounts_.find(name);
    if (it == accounts_.end() || it->second.sessionKey != sk) return nullptr;
    return &it->second;
  };
  switch (req.header.msgCode) {
    case kSessionKeyRequest: {
      // A request without a name gets the USB session key; one with a name gets that account's
      // key.
      if (f.empty()) {
        *code = kSessionKeyReply;
        AppendField(&p, usbSessionKey_);
        return p;
      }
      auto it = accounts_.find(f[0]);
      if (it == accounts_.end()) return refuse(0x4011, "unknown account");
      *code = kSessionKeyReply;
      AppendField(&p, it->second.sessionKey);
      return p;
    }
    case kStatic:
    case kStaticNew: {
      bool isNew = req.header.msgCode == kStaticNew;
      uint16_t base = req.header.msgCode;
      // The count is checked before any field is indexed. Refusals derive from the request code:
      // 0x4500 gives 0x4511 here and 0x4512 for a wrong password.
      if (f.size() != (isNew ? 7u : 6u)) return refuse(base + 0x11, "wrong field count");
      Account* acc = findBySession(f[2], f[0]);
      if (!acc) return refuse(base + 0x11, "unknown session");
      std::string name = DecipherField(f[0], Reversed(f[2]));
      // Field 1 must decipher, under the upper-case MD5 text of the password, to the name followed
      // by the reversed session key, such as "ann10106202kS". A wrong password yields other bytes
      // and so fails the comparison.
      if (DecipherField(f[1], Md5Upper(acc->password)) != name + Reversed(f[2])) {
        return refuse(base + 0x12, "wrong password");
      }
      *code = isNew ? acc->staticNewReply : acc->staticReply;
      AppendField(&p, acc->staticMessage);
      AppendField(&p, "<Token><Content>" +
                          ContentOf(isNew ? acc->recordNew : acc->record, Reversed(f[2]), false) +
                          "</Content></Token>");
      return p;
    }
    case kEKey:
    case kEKeyNew:
    case kECard:
    case kECardNew: {
      uint16_t c = req.header.msgCode;
      bool ekey = c == kEKey || c == kEKeyNew;
      if (f.size() != (ekey ? 5u : 4u)) return refuse(c + 0x11, "wrong field count");
      Account* acc = findBySession(f[2], f[0]);
      if (!acc) return refuse(c + 0x11, "unknown session");
      std::string name = DecipherField(f[0], Reversed(f[2]));
      // The account sets the accepted code and a refusal is one above it, so 0x4710 becomes
      // 0x4711, and a test that changes the first moves the second as well.
      uint16_t ok = c == kEKey      ? acc->ekeyReply
                    : c == kEKeyNew ? acc->ekeyNewReply
                    : c == kECard   ? acc->cardReply
                                    : acc->cardNewReply;
      // The second factor is keyed with the plain account name, not with the session key.
      std::string secret = DecipherField(f[1], name);
      // For an e-key, field 4 needs only the "1#" prefix; what follows is not compared.
      bool good = ekey ? (secret == "1#" + acc->ekeyPassword && f[4].rfind("1#", 0) == 0)
                       : secret == acc->cardPassword;
      *code = good ? ok : static_cast<uint16_t>(ok + 1);
      AppendField(&p, good ? "accepted" : "refused");
      return p;
    }
    case kUsbChallenge:
      *code = kUsbChallengeReply;
      AppendField(&p, challenge_);
      return p;
    case kUsbLogin: {
      if (f.size() != 7) return refuse(0x4A11, "wrong field count");
      // Field 3 holds the session key in the clear; reversed, it keys fields 0 to 2 and the
      // Content of the reply.
      std::string rsk = Reversed(f[3]);
      std::string serial = DecipherField(f[0], rsk);
      auto it = usbKeys_.find(serial);
      if (it == usbKeys_.end()) return refuse(0x4A11, "unknown key");
      // Both values carry a "1#" prefix, so the default challenge must arrive as "1#CH-4711".
      if (DecipherField(f[1], rsk) != "1#" + challenge_ ||
          DecipherField(f[2], rsk) != "1#" + it->second.answer) {
        return refuse(0x4A12, "wrong answer");
      }
      // A USB key may name an account that was never added, so this lookup can fail although the
      // key is known.
      auto acc = accounts_.find(it->second.account);
      if (acc == accounts_.end()) return refuse(0x4A11, "no account");
      *code = kUsbLoginReply;
      AppendField(&p, "usb-ok");
      AppendField(&p, "<Token><Content>" + ContentOf(acc->second.record, rsk, false) + "</Content></Token>");
      return p;
    }
    default:
      // Setting the low four bits turns 0x4600 into 0x460F.
      return refuse(static_cast<uint16_t>(req.header.msgCode | 0x000F), "unknown request");
  }
}

// Text that does not decode gives an empty string, so a malformed field fails the caller's
// comparison without an exception.
std::string AuthPeer::DecipherField(const std::string& base64, const std::string& keyText) {
  auto plain = Decipher(FromBase64(base64), keyText);
  return std::string(plain.begin(), plain.end());
}

std::string AuthPeer::MakeContent(const std::vector<std::string>& fields, const std::string& keyText) {
  return ContentOf(fields, keyText, false);
}

std::string AuthPeer::TokenKeyOf(const std::vector<std::string>& record) {
  // A short record or an empty field 5 selects the fallback text.
  if (record.size() > 5 && !record[5].empty()) return record[5];
  return std::string(cvn::kTokenFallbackKey);
}

AuthPeer::TokenView AuthPeer::DecodeToken(const std::string& xml, const std::string& keyText,
                                          const std::string& lastField) {
  TokenView v;
  if (xml.rfind("<Token>", 0) != 0) return v;
  std::string content = Between(xml, "<Content>", "</Content>");
  std::string signature = Between(xml, "<Signature>", "</Signature>");
  if (content.empty() || signature.empty()) return v;
  auto plain = Decipher(FromBase64(content), keyText);
  std::string cur;
  for (uint8_t b : plain) {
    if (b == 0) {
      v.fields.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  // Every field must end in a NUL; leftover bytes, as a wrong key would typically give, leave
  // parsed false.
  v.parsed = cur.empty() && !v.fields.empty();
  std::vector<uint8_t> full = plain;
  // The last field is not in the Content, so the signature is what shows that the client knew it.
  // The whole text is enciphered again because the added bytes change the final block.
  full.insert(full.end(), lastField.begin(), lastField.end());
  full.push_back(0);
  auto fullCipher = Encipher(full, keyText);
  auto sig = FromBase64(signature);
  // The signature decodes to the 32 hex characters of the digest, not to its 16 raw bytes.
  v.signatureMatches =
      std::string(sig.begin(), sig.end()) ==
      Md5Upper(std::string_view(reinterpret_cast<const char*>(fullCipher.data()), fullCipher.size()));
  return v;
}

}  // namespace authpeer
