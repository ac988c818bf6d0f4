// The authentication engine's logins over HTTP: the static login (old and new field
// sets) and the e-key and security-card second factors, each one GET.
#include <cstdio>
#include <cstring>

#include "auth/engine/AuthEngine.h"
#include "auth/engine/AuthFields.h"
#include "auth/engine/EngineText.h"
#include "auth/engine/HttpLogin.h"
#include "auth/engine/UdpClient.h"

using namespace authtext;

namespace {

// Turns a login call into one GET and the reply into a result code plus a text in out. The public
// methods fix the field set or request code and hand over to a static or a second-factor step;
// both build a query, pass it through HttpExchange and compare the first reply field with the code
// texts they accept. A static login that asks for a second factor has to come first, because
// SecondFactorCheck looks for the mark it leaves.
constexpr const char* kPathStatic = "/cas/Login.Validate.Account.Agent";
constexpr const char* kPathStaticNew = "/cas/Login.Validate.Account.Agent.New";
constexpr const char* kPathEKey = "/cas/Login.Validate.Dynamic.Agent";
constexpr const char* kPathEKeyNew = "/cas/Login.Validate.Dynamic.Agent.New";
constexpr const char* kPathECard = "/cas/Login.Validate.ECard.Agent";
constexpr const char* kPathECardNew = "/cas/Login.Validate.ECard.Agent.New";

// "0x" and the code in four upper-case hex digits, as the reply writes it.
std::string CodeText(int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", code);
  return buf;
}

}  // namespace

int AuthEngine::StaticAuthURL(const char* account, const char* password, const char* appId, char* out,
                              const char* url) {
  return HttpStaticStep(false, account, password, appId, nullptr, out, url);
}

int AuthEngine::StaticAuthURLNew(const char* account, const char* password, const char* appId,
                                 const char* area, char* out, const char* url) {
  // The shared step leaves area out of its own check, so null has to stop here before UrlEncode
  // gets it; an empty area goes through and is sent as "&area=".
  if (!area) return kArgumentMissing;
  return HttpStaticStep(true, account, password, appId, area, out, url);
}

int AuthEngine::EKeyAuthURL(const char* account, const char* ekeyPassword, const char* ekeyType,
                            const char* challenge, char* out, const char* url) {
  // The request code picks the path, the query's form, the record set and the accepted reply, here
  // 0x4710.
  return HttpSecondFactorStep(0x4700, account, ekeyPassword, ekeyType, challenge, out, url);
}

int AuthEngine::EKeyAuthURLNew(const char* account, const char* ekeyPassword, const char* ekeyType,
                               const char* challenge, char* out, const char* url) {
  return HttpSecondFactorStep(0x5100, account, ekeyPassword, ekeyType, challenge, out, url);
}

int AuthEngine::ECardAuthURL(const char* account, const char* cardPassword, const char* cardType, char* out,
                             const char* url) {
  // Cards have no challenge: the check lets null pass for them, and the e-key branch alone reads
  // it.
  return HttpSecondFactorStep(0x4800, account, cardPassword, cardType, nullptr, out, url);
}

int AuthEngine::ECardAuthURLNew(const char* account, const char* cardPassword, const char* cardType,
                                char* out, const char* url) {
  return HttpSecondFactorStep(0x5200, account, cardPassword, cardType, nullptr, out, url);
}

int AuthEngine::HttpExchange(const std::string& request, std::string* reply, std::vector<std::string>* fields,
                             char* out) {
  reply->clear();
  // A request over the limit is not sent; it fails like a request that found no server.
  if (request.size() > kMaxHttpRequest || HttpRequest(request, reply) != 0 || reply->size() < 5) {
    // A request that was not sent leaves the cleared, empty reply as the text, while a reply under
    // five characters, such as "0x45", is shown as it came.
    SetOut(out, *reply);
    return kHttpFailed;
  }
  // Success means at least one field, which lets the steps read fields[0] without a check.
  if (AnalyzeURLContent(*reply, fields) == 0) {
    SetOut(out, Ansi(kTextAnalyzeFailed));
    return kHttpFailed;
  }
  return 0;
}

int AuthEngine::HttpStaticStep(bool isNew, const char* account, const char* password, const char* appId,
                               const char* area, char* out, const char* url) {
  if (!account || !password || !appId) return kArgumentMissing;
  try {
    // One nonce serves the whole exchange: it goes out in the query and, after Reversed, is the
    // key text for the reply's Content, so it must not be made anew in between.
    const std::string nonce = MakeNonce();
    std::string request =
        url ? std::string(url) : DefaultAuthUrl(ServerAddressSetting(), isNew ? kPathStaticNew : kPathStatic);
    request += "?username=" + UrlEncode(account) + "&password=" + UrlEncode(password) +
               "&mac=" + UrlEncode(GetMacAddress()) + "&appid=" + UrlEncode(appId);
    if (isNew) request += "&area=" + UrlEncode(area);
    request += "&nonce=" + UrlEncode(nonce);
    std::string reply;
    std::vector<std::string> fields;
    if (int r = HttpExchange(request, &reply, &fields, out); r != 0) return r;

    const std::string first = fields[0].substr(0, 9);
    // The old set accepts 0x4510, 0x4516, 0x4517 and 0x4518, the new set 0x5010, 0x5016, 0x5017
    // and 0x5018.
    const int base = isNew ? 0x5010 : 0x4510;
    const bool accepted = first == CodeText(base) || first == CodeText(base + 6) ||
                          first == CodeText(base + 7) || first == CodeText(base + 8);
    const int code = ReplyCode(first);
    if (!accepted) {
      SetOut(out, Ansi(kTextReply2Wrong));
      return code;
    }
    auto content = DecipherContent(ReplyContent(reply), Reversed(nonce));
    const size_t want = isNew ? 10 : 9;
    // The count has to match the record's slots, ten new or nine old, and is tested before
    // StaticAccepted so that a short Content files nothing.
    if (content.size() != want) {
      SetOut(out, AnsiFormat(kTextContentCount, static_cast<int>(content.size())));
      return kParseFailed;
    }
    const std::string message = fields.size() > 1 ? fields[1] : std::string();
    StaticAccepted(isNew, account, content, code,
                   AnsiFormat(kTextNeedSecondFactorField, message.c_str(), first.c_str()), out);
    return code;
  } catch (...) {
    SetOut(out, Ansi(kTextSend2Failed));
    return kBuildFailed;
  }
}

int AuthEngine::HttpSecondFactorStep(uint16_t requestCode, const char* account, const char* secret,
                                     const char* type, const char* challenge, char* out, const char* url) {
  const bool ekey = requestCode == 0x4700 || requestCode == 0x5100;
  const bool isNew = requestCode == 0x5100 || requestCode == 0x5200;
  // Runs before anything is built or sent: an account without the static mark gets the request
  // code + 0x19, for example 0x4719, and a null type does not reach strcmp below.
  if (int r = SecondFactorCheck(requestCode, account, secret, type, challenge, out); r != 0) return r;
  try {
    const char* path = requestCode == 0x4700   ? kPathEKey
                       : requestCode == 0x5100 ? kPathEKeyNew
                       : requestCode == 0x4800 ? kPathECard
                                               : kPathECardNew;
    std::string request = url ? std::string(url) : DefaultAuthUrl(ServerAddressSetting(), path);
    request += "?username=" + UrlEncode(account);
    if (ekey) {
      // The challenge travels only with e-keys of type "3".
      std::string challengeValue = std::strcmp(type, "3") == 0 ? std::string(challenge) : std::string();
      request += "&ekey=" + UrlEncode(secret) + "&challenge=" + UrlEncode(challengeValue);
    } else {
      request += "&ecardpwd=" + UrlEncode(secret) + "&authentype=" + UrlEncode(type);
    }
    std::string reply;
    std::vector<std::string> fields;
    if (int r = HttpExchange(request, &reply, &fields, out); r != 0) return r;
    const uint16_t accepted = requestCode + 0x10;
    const std::string first = fields[0].substr(0, 9);
    // One code counts as success, such as 0x5210 for 0x5200; on another the account loses a second
    // factor it had passed earlier.
    if (first != CodeText(accepted)) return SecondFactorRefused(account, accepted, ReplyCode(first), out);
    // The reply itself is not handed on: the record filed by the static login supplies the text
    // and token.
    return SecondFactorAccepted(isNew, account, accepted, out);
  } catch (...) {
    SetOut(out, Ansi(kTextSend2Failed));
    return kBuildFailed;
  }
}
