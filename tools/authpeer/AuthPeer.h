// A loopback UDP authentication server for tests and manual runs. It speaks every
// login exchange: session key, static logins (old and new field sets), e-key and
// security-card second factors, the USB e-key challenge and login; it checks the
// enciphered fields it receives, records every request, and can misbehave on purpose
// (silence, over-long or short replies, a reply from another port, a Content with the
// wrong number of fields). It binds only to addresses of 127.0.0.0/8.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/engine/UdpPacket.h"
#include "platform/net/UdpSocket.h"

namespace authpeer {

// Message codes of the exchanges.
enum Code : uint16_t {
  kSessionKeyRequest = 0x4000,
  kSessionKeyReply = 0x4010,
  kStatic = 0x4500,
  kStaticNew = 0x5000,
  kEKey = 0x4700,
  kEKeyNew = 0x5100,
  kECard = 0x4800,
  kECardNew = 0x5200,
  kUsbChallenge = 0x4900,
  kUsbChallengeReply = 0x4910,
  kUsbLogin = 0x4A00,
  kUsbLoginReply = 0x4A10,
};

struct Account {
  std::string password;
  std::string sessionKey = "Sk20260101";
  std::vector<std::string> record;     // nine fields, old set
  std::vector<std::string> recordNew;  // ten fields, new set
  uint16_t staticReply = 0x4510;       // 0x4510, 0x4516, 0x4517 or 0x4518
  uint16_t staticNewReply = 0x5010;
  std::string staticMessage = "welcome";  // first field of the static-login reply
  std::string ekeyPassword = "123456";
  std::string cardPassword = "A1B2";
  // Reply code of an accepted second factor; a wrong password gets this code + 1.
  uint16_t ekeyReply = 0x4710, ekeyNewReply = 0x5110, cardReply = 0x4810, cardNewReply = 0x5210;

  // An account whose records carry recognisable fields ("<name>", "nick-<name>", ...;
  // field 5, the token key, is "tk-<name>").
  static Account Make(const std::string& name, const std::string& password);
};

// A USB e-key the peer knows: its serial number, the answer it expects and the account.
struct UsbKey {
  std::string answer;
  std::string account;  // record filed under this name (Content field 0)
};

// The fields of the component's result text, split at every "^$^".
std::vector<std::string> SplitResult(const std::string& text);

enum class Fault {
  None,
  Silence,               // no reply at all
  OverLong,              // the reply padded to a 1,024-byte datagram
  ShortReply,            // a 12-byte datagram
  ForeignPortFirst,      // a bogus reply from another port, then the real one
  ContentOneFieldShort,  // the Content carries one field less than the record
};

struct Request {
  UdpHeader header;
  std::vector<uint8_t> payload;
  std::vector<std::string> fields;  // the payload split at its NULs
  plat::Ipv4Endpoint from;
};

class AuthPeer {
 public:
  // Binds to the address (which must lie in 127.0.0.0/8) and port (0: any free port)
  // and serves on its own thread until destroyed. Throws std::runtime_error otherwise.
  explicit AuthPeer(uint32_t bindAddr = 0x7F000001, uint16_t port = 0);
  ~AuthPeer();
  AuthPeer(const AuthPeer&) = delete;
  AuthPeer& operator=(const AuthPeer&) = delete;

  uint16_t port() const { return port_; }
  std::string portText() const { return std::to_string(port_); }
  std::string addressText() const { return plat::ipv4Text(addr_); }

  void AddAccount(const std::string& name, const Account& account);
  void AddUsbKey(const std::string& serial, const UsbKey& key);
  void SetChallenge(const std::string& challenge);
  void SetUsbSessionKey(const std::string& sk);
  // Misbehaves on every request with this code (0: every request) until cleared.
  void SetFault(uint16_t onCode, Fault fault);
  // Pads every reply to a request with this code to exactly `bytes` bytes (0: off).
  void SetReplySize(uint16_t onCode, size_t bytes);
  void ClearFaults();

  std::vector<Request> requests() const;
  size_t requestCount() const;
  // Waits up to `ms` for at least `n` requests.
  bool WaitForRequests(size_t n, int ms) const;

  // Deciphers a field the client enciphered with the key text (Base64 of the cipher).
  static std::string DecipherField(const std::string& base64, const std::string& keyText);
  // Reads a token: the Content's fields (record fields 0 to n-2 and the tick text) and
  // whether the Signature matches those fields followed by `lastField`.
  struct TokenView {
    bool parsed = false;
    std::vector<std::string> fields;
    bool signatureMatches = false;
  };
  static TokenView DecodeToken(const std::string& tokenXml, const std::string& keyText,
                               const std::string& lastField);
  // Base64 of the fields, each followed by a NUL, enciphered with the key text: the
  // Content of a static-login reply.
  static std::string MakeContent(const std::vector<std::string>& fields, const std::string& keyText);
  // The key text of an account's tokens: record field 5, or the shared fallback text.
  static std::string TokenKeyOf(const std::vector<std::string>& record);

 private:
  void Serve();
  void Handle(const Request& req);
  std::vector<uint8_t> Answer(const Request& req, uint16_t* code);
  void SendReply(const Request& req, uint16_t code, std::vector<uint8_t> payload);

  uint32_t addr_;
  uint16_t port_ = 0;
  std::optional<plat::UdpSocket> sock_;
  std::optional<plat::UdpSocket> foreign_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  mutable std::mutex m_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, UsbKey> usbKeys_;
  std::string challenge_ = "CH-4711";
  std::string usbSessionKey_ = "UsbSk77";
  std::map<uint16_t, Fault> faults_;
  std::map<uint16_t, size_t> replySizes_;
  std::vector<Request> requests_;
};

}  // namespace authpeer
