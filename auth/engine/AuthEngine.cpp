// The authentication engine's steps over UDP, its per-account state and its tokens.
#include "auth/engine/AuthEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "auth/engine/AuthFields.h"
#include "auth/engine/EngineText.h"
#include "auth/engine/FieldCodec.h"
#include "auth/engine/UdpClient.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/core/Utf.h"
#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"

using namespace authtext;

namespace {

// Copies up to the first NUL or maxLen bytes, whichever comes first, so an unterminated text is
// not read past maxLen. Null gives an empty string.
std::string Cut(const char* text, size_t maxLen) {
  return text ? std::string(text, strnlen(text, maxLen)) : std::string();
}

// Four reply codes count as accepted: 0x4510, 0x4516, 0x4517 and 0x4518 for the old protocol,
// 0x5010, 0x5016, 0x5017 and 0x5018 for the new. StaticAccepted later tells them apart.
bool IsStaticAccepted(bool isNew, uint16_t code) {
  uint16_t base = isNew ? 0x5010 : 0x4510;
  return code == base || code == base + 6 || code == base + 7 || code == base + 8;
}

}  // namespace

// Each lock guards its own data: one the static marks, one the second-factor marks, and
// m_lockAccount both account maps. The single cipher object holds one key at a time, so each user
// sets its key before processing.
AuthEngine::AuthEngine() : m_pDes(std::make_unique<TripleDes>()) {
  GetLogKit();
  m_lockStaticPassed = std::make_unique<CEasyLock>();
  GetLogKit();
  m_lockSecondFactor = std::make_unique<CEasyLock>();
  GetLogKit();
  m_lockAccount = std::make_unique<CEasyLock>();
}

// The locks are destroyed before the maps, and Lock dereferences them unchecked, so no other call
// may still be running on the engine at this point.
AuthEngine::~AuthEngine() {
  m_lockStaticPassed.reset();
  m_lockSecondFactor.reset();
  m_lockAccount.reset();
  m_mapStaticPassed.clear();
  m_mapSecondFactor.clear();
  m_mapAccount.clear();
  m_mapAccountNew.clear();
  m_pDes.reset();
}

CEasyLock& AuthEngine::Lock(std::unique_ptr<CEasyLock>& lock) {
  GetLogKit();
  return *lock;
}

// A null or empty path is refused and leaves the earlier setting in place; a longer one is cut to
// 1023 bytes.
int AuthEngine::SetConfigPath(const char* text) {
  if (!text || !*text) return kArgumentMissing;
  m_szConfigPath = Cut(text, 1023);
  return 0;
}

// The first address that resolves is kept for the life of the engine, and later calls return at
// once whatever host they name. A failed lookup leaves the address empty, so the next call tries
// again.
void AuthEngine::ResolveServer(const char* host) {
  if (!m_szServerIP.empty()) return;
  auto addr = plat::resolveIpv4(host);
  if (addr) m_szServerIP = plat::ipv4Text(*addr);
}

// Sends one request and waits for one reply, using the caller's buffers for both directions. On 0,
// header and payload hold the server's reply. On any other result, payload holds a NUL-terminated
// error text that callers hand on. The payload buffer must have room for kOutSize bytes, since
// that much is cleared.
int AuthEngine::Exchange(UdpHeader& header, uint8_t* payload, size_t* length, const char* address,
                         const char* port) {
  size_t requestLen = std::min(*length, kOutSize);
  // The request is copied out first because the same buffer is cleared next and then receives the
  // reply or the error text.
  std::vector<uint8_t> request(payload, payload + requestLen);
  std::memset(payload, 0, kOutSize);
  // Leaves one byte for the terminator, so callers can read the buffer as a C string.
  auto fail = [&](const std::string& text, int code) {
    size_t n = std::min(text.size(), kOutSize - 1);
    std::memcpy(payload, text.data(), n);
    payload[n] = 0;
    *length = n;
    return code;
  };
  UdpClient client(ServerAddressSetting());  // closed on every path when it goes out of scope
  // A null port selects the engine's default port; the login steps pass their port argument
  // through unchanged for this.
  client.Initialize(address ? address : m_defaultAddress.c_str(), port ? port : m_defaultPort.c_str(),
                    m_hostName.c_str(), m_nRecvTimeOut);
  UdpPacket packet;
  if (packet.Compose(header, request.data(), request.size()) != 0)
    return fail(Ansi(kTextCombineFailed), kBuildFailed);
  int err = 0;
  if (client.Send(packet, packet.size(), &err) != 0)
    return fail(AnsiFormat(kTextSendFailed, err), kSendFailed);
  switch (client.Receive(1024)) {
    case 0:
      break;
    case UdpClient::kRecvTimeout:
      return fail(Ansi(kTextRecvTimeout), kRecvTimeout);
    case UdpClient::kRecvTooLong:
      return fail(Ansi(kTextRecvTooLong), kRecvTooLong);
    default:
      return fail(Ansi(kTextRecvFailed), kRecvFailed);
  }
  size_t n = 0;
  // Extract overwrites the header, so after success the caller's msgCode is the reply code and no
  // longer the request code it set.
  if (client.received().Extract(&header, payload, &n) != 0) return fail(Ansi(kTextParseFailed), kParseFailed);
  *length = n;
  return 0;
}

// First round of a login: sends 0x4000 and expects 0x4010 with the session key as first field. A
// null account sends an empty payload, which is how LoginUSBEkey asks before it knows the account.
// sessionKey is written only on success, failText only on failure.
int AuthEngine::RequestSessionKey(const char* account, const char* port, size_t maxKey,
                                  std::string* sessionKey, std::string* failText) {
  RequestPayload req;
  if (account && !CombineMessage(req, account)) {
    *failText = Ansi(kTextCombineFailed);
    return kBuildFailed;
  }
  UdpHeader header;
  header.msgCode = 0x4000;
  size_t len = req.len;
  int r = Exchange(header, req.buf, &len, m_szServerIP.c_str(), port);
  if (r != 0) {
    *failText = reinterpret_cast<const char*>(req.buf);
    return r;
  }
  auto fields = SplitReplyFields(req.buf, len);
  // A reply of 0x4010 with an empty first field also lands here. It returns 0x4010, which is still
  // not 0, so callers treat it as a failure.
  if (header.msgCode != 0x4010 || fields.empty() || fields[0].empty()) {
    *failText = Ansi(kTextReply1Wrong);
    return header.msgCode;
  }
  *sessionKey = fields[0].substr(0, maxKey);
  return 0;
}

// Output of 2048 bytes or more is refused like a cipher error, and base64 is then left untouched.
bool AuthEngine::Encipher(const std::string& keyText, const std::string& plain, std::string* base64) {
  if (KeyFromText(*m_pDes, keyText.c_str(), TripleDes::kEncrypt) != 0) return false;
  std::vector<uint8_t> cipher;
  int n = m_pDes->Process(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), &cipher);
  if (n <= 0 || n >= 2048) return false;
  *base64 = Base64Encode(cipher.data(), static_cast<size_t>(n));
  return true;
}

// Reverses the Base64 and cipher layers and splits the result into fields. Failure gives an empty
// list; the login steps compare the field count, so they report it as a count of 0.
std::vector<std::string> AuthEngine::DecipherContent(const std::string& content, const std::string& keyText) {
  std::vector<uint8_t> cipher;
  Base64Decode(content, &cipher);
  // Only the first 1024 bytes of cipher text are deciphered.
  if (cipher.size() > 1024) cipher.resize(1024);
  if (KeyFromText(*m_pDes, keyText.c_str(), TripleDes::kDecrypt) != 0) return {};
  std::vector<uint8_t> plain;
  int n = m_pDes->Process(cipher.data(), cipher.size(), &plain);
  if (n <= 0) return {};
  return SplitReplyFields(plain.data(), static_cast<size_t>(n));
}

// Keeps the fields of an accepted login as the account's record, from which tokens are built
// later. A list with the wrong count or an empty first field is ignored, and a record already
// there stays as it was.
void AuthEngine::StoreStaticFields(bool isNew, const std::string& account,
                                   const std::vector<std::string>& fields) {
  size_t count = isNew ? 10 : 9;
  if (fields.size() != count || fields[0].empty()) return;
  const int* widths = isNew ? kNewWidths : kOldWidths;
  CEasyLockGuard guard(Lock(m_lockAccount));
  RecordMap& map = isNew ? m_mapAccountNew : m_mapAccount;
  // operator[] creates an empty pointer for a new account, so the record must be allocated before
  // use; a known account has its record overwritten in place.
  auto& rec = map[account];
  if (!rec) rec = std::make_unique<AccountRecord>();
  rec->fields.resize(count);
  // A width includes room for a terminator, so a width of 20 keeps 19 bytes.
  for (size_t i = 0; i < count; ++i) rec->fields[i] = fields[i].substr(0, static_cast<size_t>(widths[i] - 1));
}

bool AuthEngine::HasRecord(bool isNew, const std::string& account) {
  CEasyLockGuard guard(Lock(m_lockAccount));
  RecordMap& map = isNew ? m_mapAccountNew : m_mapAccount;
  return map.count(account) != 0;
}

// Returns a copy made under the lock, so the caller's text stays valid if the record is replaced.
// An unknown account or an index out of range gives an empty string.
std::string AuthEngine::RecordField(bool isNew, const std::string& account, size_t index) {
  CEasyLockGuard guard(Lock(m_lockAccount));
  RecordMap& map = isNew ? m_mapAccountNew : m_mapAccount;
  auto it = map.find(account);
  if (it == map.end() || index >= it->second->fields.size()) return {};
  return it->second->fields[index];
}

// An empty mark counts as no mark; SecondFactorRefused relies on this to withdraw one without
// erasing the entry. The caller must pass the lock that belongs to the map.
bool AuthEngine::HasMark(std::map<std::string, std::string>& map, CEasyLock& lock,
                         const std::string& account) {
  CEasyLockGuard guard(lock);
  auto it = map.find(account);
  return it != map.end() && !it->second.empty();
}

void AuthEngine::SetMark(std::map<std::string, std::string>& map, CEasyLock& lock, const std::string& account,
                         const std::string& mark) {
  CEasyLockGuard guard(lock);
  map[account] = mark;
}

// Without a configuration path the default is returned as given. Otherwise path and result are
// converted between the code page and the UTF-16 that the profile reader uses.
std::string AuthEngine::ConfigSetting(const char16_t* section, const char16_t* key,
                                      std::string_view def) const {
  if (m_szConfigPath.empty()) return std::string(def);
  return plat::toCodePage(plat::Profile::read(plat::fromCodePage(m_szConfigPath), section, key,
                                              plat::utf8ToUtf16(std::string(def)), 260));
}

std::string AuthEngine::TokenFallbackKey() const {
  return ConfigSetting(u"Token", u"FallbackKey", cvn::kTokenFallbackKey);
}

std::string AuthEngine::ServerAddressSetting() const {
  return ConfigSetting(u"Server", u"Address", cvn::kDefaultAuthServerAddress);
}

// Builds the token from the stored record, without the server. The fields plus a time text are
// enciphered twice: with the record's last field for the signature, and without it for the
// Content. An account with no record gives an empty string, which callers read as "no token".
std::string AuthEngine::BuildToken(bool isNew, const std::string& account) {
  std::vector<std::string> fields;
  {
    CEasyLockGuard guard(Lock(m_lockAccount));
    RecordMap& map = isNew ? m_mapAccountNew : m_mapAccount;
    auto it = map.find(account);
    if (it == map.end()) return {};
    // The fields are copied so that the lock is not held during the cipher work.
    fields = it->second->fields;
  }
  // StoreStaticFields stores 9 or 10 fields, which keeps this subtraction and the read of
  // fields[5] in range.
  size_t last = fields.size() - 1;  // signed only: kept out of the Content
  std::vector<std::string> full(fields.begin(), fields.begin() + static_cast<long>(last));
  // The time text goes just before the last field. An old record of 9 gives fields 0 to 7, the
  // time, then field 8: 10 in all.
  full.push_back(TickText());
  full.push_back(fields[last]);
  // Field 5 of the record is the token key; the configured fallback is used only when that field
  // is empty.
  std::string key = fields[5].empty() ? TokenFallbackKey() : fields[5];

  auto encipher = [&](const std::vector<uint8_t>& plain, std::vector<uint8_t>* cipher) {
    // The key is set for each run because the cipher object is shared with the login steps, which
    // set other keys.
    if (KeyFromText(*m_pDes, key.c_str(), TripleDes::kEncrypt) != 0) return false;
    int n = m_pDes->Process(plain.data(), plain.size(), cipher);
    if (n <= 0 || n >= 2048) return false;
    cipher->resize(static_cast<size_t>(n));
    return true;
  };
  std::vector<uint8_t> fullCipher, shortCipher;
  if (!encipher(PackFields(full), &fullCipher)) return Ansi(kTextEncryptFailed);
  // The digest covers the cipher bytes of the full list, and its text form, not raw bytes, is what
  // gets Base64 encoded.
  std::string digest = Md5Hex(fullCipher.data(), fullCipher.size());
  std::string signature = Base64Encode(reinterpret_cast<const uint8_t*>(digest.data()), digest.size());
  // Removes the signed-only field, so the Content ends with the time text. This must come after
  // the full list has been enciphered.
  full.pop_back();
  if (!encipher(PackFields(full), &shortCipher)) return Ansi(kTextEncryptFailed);
  std::string content = Base64Encode(shortCipher.data(), shortCipher.size());
  std::string xml =
      "<Token><Content>" + content + "</Content><Signature>" + signature + "</Signature></Token>";
  if (xml.size() > 2047) xml.resize(2047);
  return xml;
}

std::string AuthEngine::MakeToken(const std::string& account) {
  return BuildToken(false, account);
}
std::string AuthEngine::MakeTokenNew(const std::string& account) {
  return BuildToken(true, account);
}

int AuthEngine::LoginStatic(const char* account, const char* password, const char* appId, char* out,
                            const char* host, const char* port) {
  return StaticStep(false, account, password, appId, nullptr, out, host, port);
}

int AuthEngine::LoginStaticNew(const char* account, const char* password, const char* appId, const char* area,
                               char* out, const char* host, const char* port) {
  // Checked here because StaticStep, which also serves the old call without an area, does not test
  // it.
  if (!area) return kArgumentMissing;
  return StaticStep(true, account, password, appId, area, out, host, port);
}

// Shared first round of the static and second-factor logins. It puts any error text in out, and a
// non-zero result is meant to be returned to the host unchanged. Exceptions become kBuildFailed.
int AuthEngine::SessionKeyStep(const char* account, const char* port, char* out, std::string* sk) {
  std::string failText;
  try {
    int r = RequestSessionKey(account, port, 259, sk, &failText);
    if (r != 0 && !failText.empty()) SetOut(out, failText);
    return r;
  } catch (...) {
    SetOut(out, Ansi(kTextSend2Failed));
    return kBuildFailed;
  }
}

// Runs the two-round static login: fetch a session key, send the credentials with it, then
// decipher the reply into the account's record. Returns the server's reply code when one was
// received and its content could be read, otherwise one of the engine's own codes. The protocol
// choice sets the request code, the area field and the expected field count.
int AuthEngine::StaticStep(bool isNew, const char* account, const char* password, const char* appId,
                           const char* area, char* out, const char* host, const char* port) {
  if (!account || !password || !appId) return kArgumentMissing;
  ResolveServer(host);
  std::string sk;
  if (int r = SessionKeyStep(account, port, out, &sk); r != 0) return r;
  try {
    // The reversed key enciphers the account here and deciphers the reply's content below, while
    // the request carries the key in its received order.
    const std::string rsk = Reversed(sk);
    std::string fieldA, fieldB;
    // The password itself is not packed. Its digest text is the key for the second field, which
    // holds the account followed by the reversed session key.
    if (!Encipher(rsk, account, &fieldA) ||
        !Encipher(Md5Hex(password), std::string(account) + rsk, &fieldB)) {
      SetOut(out, Ansi(kTextEncryptFailed));
      return kBuildFailed;
    }
    RequestPayload req;
    std::string ip = GetLocalIp(), mac = GetMacAddress();
    // The order of these calls is the field order of the request. The area, when present, sits
    // between the application id and the local address, and the chain stops at the first field
    // that fails.
    bool built = CombineMessage(req, fieldA.c_str()) && CombineMessage(req, fieldB.c_str()) &&
                 CombineMessage(req, sk.c_str()) && CombineMessage(req, appId) &&
                 (!isNew || CombineMessage(req, area)) && CombineMessage(req, ip.c_str()) &&
                 CombineMessage(req, mac.c_str());
    if (!built) {
      SetOut(out, Ansi(kTextCombineFailed));
      return kBuildFailed;
    }
    UdpHeader header;
    header.msgCode = isNew ? 0x5000 : 0x4500;
    size_t len = req.len;
    int r = Exchange(header, req.buf, &len, m_szServerIP.c_str(), port);
    if (r != 0) {
      SetOut(out, reinterpret_cast<const char*>(req.buf));
      return r;
    }
    const uint16_t code = header.msgCode;
    auto fields = SplitReplyFields(req.buf, len);
    // The code is returned even when it is an accepted one whose first field is empty, so the text
    // in out is what shows that failure.
    if (!IsStaticAccepted(isNew, code) || fields.empty() || fields[0].empty()) {
      SetOut(out, Ansi(kTextReply2Wrong));
      return code;
    }
    auto content = DecipherContent(ExtractContent(req.buf, len), rsk);
    size_t want = isNew ? 10 : 9;
    // The same counts that StoreStaticFields demands, so content passing this test is not dropped
    // there for its length.
    if (content.size() != want) {
      SetOut(out, AnsiFormat(kTextContentCount, static_cast<int>(content.size())));
      return kParseFailed;
    }
    // The message is prepared from the reply's first field and is used only for the codes base + 7
    // and base + 8.
    StaticAccepted(isNew, account, content, code,
                   AnsiFormat(kTextNeedSecondFactorMsg, fields[0].c_str(), code), out);
    return code;
  } catch (...) {
    SetOut(out, Ansi(kTextSend2Failed));
    return kBuildFailed;
  }
}

int AuthEngine::LoginEKey(const char* account, const char* ekeyPassword, const char* ekeyType,
                          const char* challenge, char* out, const char* host, const char* port) {
  return SecondFactorStep(0x4700, account, ekeyPassword, ekeyType, challenge, out, host, port);
}

int AuthEngine::LoginEKeyNew(const char* account, const char* ekeyPassword, const char* ekeyType,
                             const char* challenge, char* out, const char* host, const char* port) {
  return SecondFactorStep(0x5100, account, ekeyPassword, ekeyType, challenge, out, host, port);
}

int AuthEngine::LoginECard(const char* account, const char* cardPassword, const char* cardType, char* out,
                           const char* host, const char* port) {
  return SecondFactorStep(0x4800, account, cardPassword, cardType, nullptr, out, host, port);
}

int AuthEngine::LoginECardNew(const char* account, const char* cardPassword, const char* cardType, char* out,
                              const char* host, const char* port) {
  return SecondFactorStep(0x5200, account, cardPassword, cardType, nullptr, out, host, port);
}

// Common path of the four e-key and e-card logins; the request code decides everything. 0x4700 and
// 0x5100 are e-key, 0x4800 and 0x5200 e-card, and the 0x51 and 0x52 codes use the new records. The
// static step must have marked the account first. The accepted reply is the request code plus
// 0x10, such as 0x4710 for 0x4700.
int AuthEngine::SecondFactorStep(uint16_t requestCode, const char* account, const char* secret,
                                 const char* type, const char* challenge, char* out, const char* host,
                                 const char* port) {
  const bool ekey = requestCode == 0x4700 || requestCode == 0x5100;
  const bool isNew = requestCode == 0x5100 || requestCode == 0x5200;
  // Must come first: it rules out the null arguments that the std::string constructions below
  // cannot take, and it stops before any network traffic when the static step is owed.
  if (int r = SecondFactorCheck(requestCode, account, secret, type, challenge, out); r != 0) return r;
  ResolveServer(host);
  std::string sk;
  if (int r = SessionKeyStep(account, port, out, &sk); r != 0) return r;
  try {
    const std::string rsk = Reversed(sk);
    // The e-key texts "1#" + password and "1#" + challenge hold at most 19 characters.
    std::string secretText = ekey ? ("1#" + std::string(secret)).substr(0, 19) : std::string(secret);
    std::string fieldA, fieldSecret;
    // The two fields use different keys: the account is enciphered under the reversed session key,
    // the secret under the account text.
    if (!Encipher(rsk, account, &fieldA) || !Encipher(account, secretText, &fieldSecret)) {
      SetOut(out, Ansi(kTextEncryptFailed));
      return kBuildFailed;
    }
    RequestPayload req;
    bool built = CombineMessage(req, fieldA.c_str()) && CombineMessage(req, fieldSecret.c_str()) &&
                 CombineMessage(req, sk.c_str()) && CombineMessage(req, type);
    // Only e-key requests carry the challenge, as their fifth and last field.
    if (built && ekey) built = CombineMessage(req, ("1#" + std::string(challenge)).substr(0, 19).c_str());
    if (!built) {
      SetOut(out, Ansi(kTextCombineFailed));
      return kBuildFailed;
    }
    UdpHeader header;
    header.msgCode = requestCode;
    size_t len = req.len;
    int r = Exchange(header, req.buf, &len, m_szServerIP.c_str(), port);
    if (r != 0) {
      SetOut(out, reinterpret_cast<const char*>(req.buf));
      return r;
    }
    const uint16_t accepted = requestCode + 0x10;
    if (header.msgCode != accepted) return SecondFactorRefused(account, accepted, header.msgCode, out);
    return SecondFactorAccepted(isNew, account, accepted, out);
  } catch (...) {
    SetOut(out, Ansi(kTextSend2Failed));
    return kBuildFailed;
  }
}

// Stores the record first, because both the token and the reply are read back from it. The base
// code ends the login with a full reply. The other accepted codes set the static mark and ask for
// a second factor: 0x4516 with the fixed text, 0x4517 and 0x4518 with the server's message.
void AuthEngine::StaticAccepted(bool isNew, const char* account, const std::vector<std::string>& content,
                                int code, const std::string& messageText, char* out) {
  StoreStaticFields(isNew, account, content);
  std::string token = BuildToken(isNew, account);
  const int base = isNew ? 0x5010 : 0x4510;
  if (code == base) {
    SetOut(out, RecordReply(isNew, account, token, code));
    return;
  }
  SetMark(m_mapStaticPassed, Lock(m_lockStaticPassed), account, TickText());
  SetOut(out, code == base + 6 ? AnsiFormat(kTextNeedSecondFactor, code) : messageText);
}

// Returns 0 when the second factor may go ahead. Without a static mark the result is the request
// code plus 0x19, so 0x4700 gives 0x4719. Marks are kept by account alone, so old and new logins
// share them.
int AuthEngine::SecondFactorCheck(uint16_t requestCode, const char* account, const char* secret,
                                  const char* type, const char* challenge, char* out) {
  const bool ekey = requestCode == 0x4700 || requestCode == 0x5100;
  if (!account || !secret || !type || (ekey && !challenge)) return kArgumentMissing;
  if (!HasMark(m_mapStaticPassed, Lock(m_lockStaticPassed), account)) {
    SetOut(out, AnsiFormat(kTextNotStatic, account));
    return requestCode + 0x19;
  }
  return 0;
}

// The empty mark cancels an earlier success, so TokenStep again reports the second factor as owed
// for an account with a static mark.
int AuthEngine::SecondFactorRefused(const char* account, uint16_t accepted, int result, char* out) {
  SetMark(m_mapSecondFactor, Lock(m_lockSecondFactor), account, std::string());
  SetOut(out, AnsiFormat(kTextReply2Expected, accepted));
  return result;
}

// The token needs a record from a static login of the same protocol, since old and new records
// live in separate maps. Without one the result is kNoToken, though the mark has been set.
int AuthEngine::SecondFactorAccepted(bool isNew, const char* account, uint16_t code, char* out) {
  SetMark(m_mapSecondFactor, Lock(m_lockSecondFactor), account, TickText());
  std::string token = BuildToken(isNew, account);
  if (token.empty() || !HasRecord(isNew, account)) {
    SetOut(out, AnsiFormat(kTextNoToken, account));
    return kNoToken;
  }
  SetOut(out, RecordReply(isNew, account, token, code));
  return code;
}

// The success reply packs record fields 1 and 2 and then the token; FormatReply adds the code.
std::string AuthEngine::RecordReply(bool isNew, const std::string& account, const std::string& token,
                                    int code) {
  auto packed = PackFields({RecordField(isNew, account, 1), RecordField(isNew, account, 2), token});
  return FormatReply(packed.data(), packed.size(), code);
}

// Asks for a challenge with an empty 0x4900 request. On 0x4910 the text in out is the code, the
// separator and the challenge, for example "0x4910^$^abc". On failure only the code is returned
// and out is not written.
int AuthEngine::GetUSBEkeyChallenge(char* out, const char* host, const char* port) {
  try {
    ResolveServer(host);
    RequestPayload req;
    UdpHeader header;
    header.msgCode = 0x4900;
    size_t len = 0;
    int r = Exchange(header, req.buf, &len, m_szServerIP.c_str(), port);
    if (r != 0) return r;
    auto fields = SplitReplyFields(req.buf, len);
    if (header.msgCode != 0x4910 || fields.empty() || fields[0].empty()) return header.msgCode;
    SetOut(out, "0x4910^$^" + fields[0]);
    return 0x4910;
  } catch (...) {
    return kBuildFailed;
  }
}

// Logs in without an account name: the serial number and the answer identify the user, and the
// account comes back in the reply. It uses the old record layout of 9 fields. Apart from a wrong
// content count, failures are returned as codes without a text.
int AuthEngine::LoginUSBEkey(const char* serialNo, const char* challenge, const char* usbEkey,
                             const char* automatic, char* out, const char* host, const char* port) {
  try {
    ResolveServer(host);
    std::string sk, failText;
    // The session key is held to 23 characters, the most a one-call field key takes.
    int r = RequestSessionKey(nullptr, port, 23, &sk, &failText);
    if (r != 0) return r;
    const std::string rsk = Reversed(sk);
    // Null arguments become empty texts here, where the other logins refuse them.
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    std::string serial = EncryptField(text(serialNo), rsk.c_str());
    std::string chal = EncryptField("1#" + text(challenge), rsk.c_str());
    std::string answer = EncryptField("1#" + text(usbEkey), rsk.c_str());
    std::string ip = GetLocalIp(), mac = GetMacAddress(), flag = text(automatic);
    RequestPayload req;
    // The automatic flag and the session key go in as they are; the three fields before the key
    // are enciphered with the reversed key.
    bool built = CombineMessage(req, serial.c_str()) && CombineMessage(req, chal.c_str()) &&
                 CombineMessage(req, answer.c_str()) && CombineMessage(req, sk.c_str()) &&
                 CombineMessage(req, flag.c_str()) && CombineMessage(req, ip.c_str()) &&
                 CombineMessage(req, mac.c_str());
    if (!built) return kBuildFailed;
    UdpHeader header;
    header.msgCode = 0x4A00;
    size_t len = req.len;
    r = Exchange(header, req.buf, &len, m_szServerIP.c_str(), port);
    if (r != 0) return r;
    auto fields = SplitReplyFields(req.buf, len);
    if (header.msgCode != 0x4A10 || fields.empty() || fields[0].empty()) return header.msgCode;
    auto content = DecipherContent(ExtractContent(req.buf, len), rsk);
    if (content.size() != 9) {
      SetOut(out, AnsiFormat(kTextContentCount, static_cast<int>(content.size())));
      return kParseFailed;
    }
    // The first content field becomes the record's key, so a later GetOneToken must use exactly
    // this text.
    const std::string account = content[0];
    StoreStaticFields(false, account, content);
    std::string token = BuildToken(false, account);
    // This reply has two parts, record field 1 and the token, where RecordReply packs three.
    auto packed = PackFields({RecordField(false, account, 1), token});
    SetOut(out, FormatReply(packed.data(), packed.size(), 0x4A10));
    return 0x4A10;
  } catch (...) {
    return kBuildFailed;
  }
}

int AuthEngine::GetOneToken(const char* account, char* out) {
  return TokenStep(false, account, out);
}
int AuthEngine::GetOneTokenNew(const char* account, char* out) {
  return TokenStep(true, account, out);
}

// Issues a fresh token from the stored record without asking the server. An account with a static
// mark but no second-factor mark gets kSecondFactorOwed. One accepted with the base code alone has
// no static mark from that login and needs no second factor. A success reply carries code 0.
int AuthEngine::TokenStep(bool isNew, const char* account, char* out) {
  if (!account || !out) return kArgumentMissing;
  std::string token = BuildToken(isNew, account);
  if (token.empty()) return kNoToken;
  if (HasMark(m_mapStaticPassed, Lock(m_lockStaticPassed), account) &&
      !HasMark(m_mapSecondFactor, Lock(m_lockSecondFactor), account)) {
    SetOut(out, Ansi(kTextSecondFactorOwed));
    return kSecondFactorOwed;
  }
  SetOut(out, RecordReply(isNew, account, token, 0));
  return kOk;
}
