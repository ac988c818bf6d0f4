// The HTTP side of the logins: the request (default URLs, percent-encoded values, the
// nonce), one GET, and the reply's "^$^"-ended fields and XML part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Port of the authentication server's HTTP service.
inline constexpr int kAuthHttpPort = 8171;
// A request (URL and query) holds at most this many characters.
inline constexpr size_t kMaxHttpRequest = 259;
// Only this much of a reply is read for its fields, and for its XML part.
inline constexpr size_t kMaxReplyText = 10239;
inline constexpr size_t kMaxReplyXml = 2047;

// The default URL of a step: the authentication server's address, port 8171 and the path
// ("/cas/Login.Validate.Account.Agent" ...).
std::string DefaultAuthUrl(std::string_view address, std::string_view path);

// RFC 3986: letters, digits and "-._~" stay, every other byte becomes "%XX".
std::string UrlEncode(std::string_view value);

// The current time as seconds since 1970-01-01 UTC, in decimal.
std::string MakeNonce();

// One GET with the agent "Microsoft Internet Explorer", a forced reload and a receive
// time-out of 10 seconds; the body as text (each 2,048-byte piece up to its first NUL,
// at most kMaxReplyText characters). 0 when the text is not empty, else 1.
int HttpRequest(const std::string& url, std::string* reply);

// Every "^$^" ends one field (possibly empty); text after the last one is not a field.
// Returns the number of fields (0 for an empty text).
int AnalyzeURLContent(const std::string& text, std::vector<std::string>* list);

// The value of the reply's "Content" element: the reply's first kMaxReplyXml characters
// from their first "<" on (all of them without one), read as simple XML elements.
std::string ReplyContent(const std::string& reply);

// A reply's code field read as a hexadecimal number ("0x4511" or "4511"; at most nine
// characters count), 0 when it holds no hex digits.
int ReplyCode(const std::string& field);
