// The authentication engine: logs accounts in with the authentication server over
// single UDP request/reply exchanges (static password, then an e-key or security-card
// second factor when the server asks for one; the USB e-key login), keeps per account
// what a successful static login returned, and builds login tokens from it.
//
// Every step takes narrow texts in the ANSI code page and a 2,048-byte result buffer,
// returns an integer code and leaves a text in the buffer. Codes from 0x4000 up are
// message codes of the server's reply; the others are the local codes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth/engine/LogKit.h"
#include "auth/engine/TripleDes.h"
#include "auth/engine/UdpPacket.h"

class AuthEngine {
 public:
  static constexpr size_t kOutSize = 2048;

  // Local result codes.
  enum : int {
    kOk = 0,
    kArgumentMissing = 1001,
    kBuildFailed = 1003,
    kSendFailed = 1004,
    kParseFailed = 1005,
    kRecvTimeout = 2001,
    kRecvFailed = 2002,
    kRecvTooLong = 2003,
    kSecondFactorOwed = 3001,
    kNoToken = 3002,
    kHttpFailed = 3101,
  };

  // Slot widths of the account records (a field holds one character less).
  static constexpr int kOldWidths[9] = {50, 50, 50, 30, 30, 30, 20, 10, 20};
  static constexpr int kNewWidths[10] = {50, 50, 50, 30, 30, 30, 20, 10, 10, 20};

  AuthEngine();
  ~AuthEngine();
  AuthEngine(const AuthEngine&) = delete;
  AuthEngine& operator=(const AuthEngine&) = delete;

  // Copies a non-empty text (0); 1001 for an absent or empty one.
  int SetConfigPath(const char* text);

  int LoginStatic(const char* account, const char* password, const char* appId, char* out, const char* host,
                  const char* port);
  int LoginStaticNew(const char* account, const char* password, const char* appId, const char* area,
                     char* out, const char* host, const char* port);
  int LoginEKey(const char* account, const char* ekeyPassword, const char* ekeyType, const char* challenge,
                char* out, const char* host, const char* port);
  int LoginEKeyNew(const char* account, const char* ekeyPassword, const char* ekeyType, const char* challenge,
                   char* out, const char* host, const char* port);
  int LoginECard(const char* account, const char* cardPassword, const char* cardType, char* out,
                 const char* host, const char* port);
  int LoginECardNew(const char* account, const char* cardPassword, const char* cardType, char* out,
                    const char* host, const char* port);
  int GetUSBEkeyChallenge(char* out, const char* host, const char* port);
  int LoginUSBEkey(const char* serialNo, const char* challenge, const char* usbEkey, const char* automatic,
                   char* out, const char* host, const char* port);
  int GetOneToken(const char* account, char* out);
  int GetOneTokenNew(const char* account, char* out);

  // The same logins over HTTP: one GET to the given URL (absent: the default URL of the
  // step on the authentication server), a reply of fields each ended by "^$^".
  int StaticAuthURL(const char* account, const char* password, const char* appId, char* out, const char* url);
  int StaticAuthURLNew(const char* account, const char* password, const char* appId, const char* area,
                       char* out, const char* url);
  int EKeyAuthURL(const char* account, const char* ekeyPassword, const char* ekeyType, const char* challenge,
                  char* out, const char* url);
  int EKeyAuthURLNew(const char* account, const char* ekeyPassword, const char* ekeyType,
                     const char* challenge, char* out, const char* url);
  int ECardAuthURL(const char* account, const char* cardPassword, const char* cardType, char* out,
                   const char* url);
  int ECardAuthURLNew(const char* account, const char* cardPassword, const char* cardType, char* out,
                      const char* url);

  // Token XML for the account's record (old and new field sets); empty without a
  // record, "D3Encrypt失败" (in the ANSI code page) when it cannot be enciphered.
  std::string MakeToken(const std::string& account);
  std::string MakeTokenNew(const std::string& account);

  // Resolves the server's host name once per engine (absent: this computer).
  void ResolveServer(const char* host);
  // One request and one reply. `payload` is a 2,048-byte buffer that holds the request
  // on entry and the reply payload (or a failure text) on return; `header` gives the
  // request's message code and receives the reply's header. Throws UdpInitError when no
  // socket can be created.
  int Exchange(UdpHeader& header, uint8_t* payload, size_t* length, const char* address, const char* port);

  const std::string& serverIp() const { return m_szServerIP; }
  const std::string& configPath() const { return m_szConfigPath; }

 private:
  struct AccountRecord {
    std::vector<std::string> fields;
  };
  using RecordMap = std::map<std::string, std::unique_ptr<AccountRecord>>;

  int StaticStep(bool isNew, const char* account, const char* password, const char* appId, const char* area,
                 char* out, const char* host, const char* port);
  int SecondFactorStep(uint16_t requestCode, const char* account, const char* secret, const char* type,
                       const char* challenge, char* out, const char* host, const char* port);
  int TokenStep(bool isNew, const char* account, char* out);
  int HttpStaticStep(bool isNew, const char* account, const char* password, const char* appId,
                     const char* area, char* out, const char* url);
  int HttpSecondFactorStep(uint16_t requestCode, const char* account, const char* secret, const char* type,
                           const char* challenge, char* out, const char* url);
  // Sends the request and splits the reply: 0 with its text and fields, or 3101 with out
  // set to the reply text (too short) or "AnalyzeURLContent Failed" (no fields).
  int HttpExchange(const std::string& request, std::string* reply, std::vector<std::string>* fields,
                   char* out);
  // A static login the server accepted (reply code `code`, Content fields `content`): files
  // the record and builds the token; out is the record's reply text, or, when a second
  // factor is asked for, the account is marked and out says so (`messageText` for the
  // codes that carry a message).
  void StaticAccepted(bool isNew, const char* account, const std::vector<std::string>& content, int code,
                      const std::string& messageText, char* out);
  // Before a second factor is sent: 1001 for an absent text, the step's code + 0x19 (with
  // its text) for an account without a static login's mark; 0 to go on.
  int SecondFactorCheck(uint16_t requestCode, const char* account, const char* secret, const char* type,
                        const char* challenge, char* out);
  // A second factor the server refused: the account's second-factor mark is emptied.
  int SecondFactorRefused(const char* account, uint16_t accepted, int result, char* out);
  // A second factor the server accepted: mark, token, and the record's reply text.
  int SecondFactorAccepted(bool isNew, const char* account, uint16_t code, char* out);
  // "0x%04X" (unless the code is 0), record fields 1 and 2 and the token, "^$^"-joined.
  std::string RecordReply(bool isNew, const std::string& account, const std::string& token, int code);
  // Request 1: the session key for the account (absent: an empty payload). 0 with the
  // key, or the code with a failure text.
  int RequestSessionKey(const char* account, const char* port, size_t maxKey, std::string* sessionKey,
                        std::string* failText);
  // Request 1 for a login step: 0 with the key; otherwise the code, with the failure
  // text (or the build-failure text) written to `out`.
  int SessionKeyStep(const char* account, const char* port, char* out, std::string* sessionKey);
  // Enciphers with the shared context keyed by the text and codes it as Base64; false
  // when the enciphering fails.
  bool Encipher(const std::string& keyText, const std::string& plain, std::string* base64);
  // Deciphers a reply's Content with the key text and splits it into fields.
  std::vector<std::string> DecipherContent(const std::string& content, const std::string& keyText);
  void StoreStaticFields(bool isNew, const std::string& account, const std::vector<std::string>& fields);
  std::string BuildToken(bool isNew, const std::string& account);
  std::string RecordField(bool isNew, const std::string& account, size_t index);
  bool HasRecord(bool isNew, const std::string& account);
  // A setting of the configuration file ([section] key), `def` without one.
  std::string ConfigSetting(const char16_t* section, const char16_t* key, std::string_view def) const;
  std::string TokenFallbackKey() const;
  // The authentication server's address, [Server] Address: the transport falls back to it
  // when a step has none, and the HTTP steps' default URLs name it.
  std::string ServerAddressSetting() const;
  bool HasMark(std::map<std::string, std::string>& map, CEasyLock& lock, const std::string& account);
  void SetMark(std::map<std::string, std::string>& map, CEasyLock& lock, const std::string& account,
               const std::string& mark);
  CEasyLock& Lock(std::unique_ptr<CEasyLock>& lock);

  std::string m_szConfigPath;
  std::string m_defaultAddress, m_defaultPort, m_hostName, m_spare;  // empty, never set
  int m_nRecvTimeOut = 5;
  std::string m_szServerIP;
  std::unique_ptr<TripleDes> m_pDes;
  std::map<std::string, std::string> m_mapStaticPassed;
  std::map<std::string, std::string> m_mapSecondFactor;
  RecordMap m_mapAccount;
  RecordMap m_mapAccountNew;
  std::unique_ptr<CEasyLock> m_lockStaticPassed, m_lockSecondFactor, m_lockAccount;
};
