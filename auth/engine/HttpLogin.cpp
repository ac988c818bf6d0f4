// Requests and replies of the HTTP logins.
#include "auth/engine/HttpLogin.h"

#include <cstdint>
#include <cstdlib>

#include "auth/engine/AuthFields.h"
#include "platform/core/Clock.h"
#include "platform/net/HttpGet.h"

// Supplies the parts of a login request, sends it as one GET and takes the reply apart.
// AnalyzeURLContent cuts the text that HttpRequest delivers into fields, and ReplyCode reads such
// a field as a number. ReplyContent works on the same whole reply, not on the fields, and leaves
// the XML to ParseXmlElements.
std::string DefaultAuthUrl(std::string_view address, std::string_view path) {
  return "http://" + std::string(address) + ":" + std::to_string(kAuthHttpPort) + std::string(path);
}

std::string UrlEncode(std::string_view value) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    // Unsigned, so that bytes from 0x80 up give a valid digit index: 0xE5 becomes "%E5".
    auto c = static_cast<unsigned char>(ch);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::string MakeNonce() {
  return std::to_string(plat::clock().timeOfDay().sec);
}

int HttpRequest(const std::string& url, std::string* reply) {
  plat::HttpGetOptions options;
  options.agent = "Microsoft Internet Explorer";
  options.receiveTimeoutMs = 10000;
  options.maxText = kMaxReplyText;
  *reply = plat::httpGet(url, options).text;
  return reply->empty() ? 1 : 0;
}

int AnalyzeURLContent(const std::string& text, std::vector<std::string>* list) {
  list->clear();
  size_t start = 0;
  for (size_t at = text.find("^$^"); at != std::string::npos; at = text.find("^$^", start)) {
    list->push_back(text.substr(start, at - start));
    // Skips the three characters of "^$^": "a^$^^$^b" gives "a" and an empty field, and the b is
    // left out.
    start = at + 3;
  }
  return static_cast<int>(list->size());
}

std::string ReplyContent(const std::string& reply) {
  std::string xml = reply.substr(0, kMaxReplyXml);
  size_t lt = xml.find('<');
  if (lt != std::string::npos) xml.erase(0, lt);
  auto elements = ParseXmlElements(xml);
  auto it = elements.find("Content");
  return it == elements.end() ? std::string() : it->second;
}

int ReplyCode(const std::string& field) {
  std::string code = field.substr(0, 9);
  // Base 16 takes the code with or without "0x" and stops at the first other character: "0x4511"
  // gives 17681.
  unsigned long v = std::strtoul(code.c_str(), nullptr, 16);
  return static_cast<int>(static_cast<uint32_t>(v));
}
