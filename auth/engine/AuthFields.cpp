// Request building and reply reading of the login exchanges.
#include "auth/engine/AuthFields.h"

#include <cstdio>
#include <cstring>

namespace pnxauth {

namespace {
// Converts between text fields and the NUL-separated bytes of the login exchanges. CombineMessage
// appends to a caller-owned RequestPayload whose len and fields carry over from call to call, so
// the order of calls is the order of the fields. PackFields and SplitReplyFields both work with
// NUL-ended fields, while FormatReply joins such bytes into one text. ExtractContent runs a reply
// through FormatReply and then ParseXmlElements.
constexpr size_t kMaxText = 2047;
constexpr size_t kMaxPacked = 1024;
}  // namespace

bool CombineMessage(RequestPayload& p, const char* field, const char* separator) {
  if (!field || !separator) return false;
  size_t n = std::strlen(field);
  size_t need = (p.fields > 0 ? 1 : 0) + n + 1;  // separator, field, terminating NUL
  // The terminating NUL counts here but not in len, so len stops at 2,047; from there even an
  // empty further field needs 2 bytes and is refused.
  if (p.len + need > RequestPayload::kCapacity) return false;
  // Every field keeps its place, an empty first one included: the separator goes in
  // front of each field but the first.
  if (p.fields > 0) p.buf[p.len++] = 0;
  std::memcpy(p.buf + p.len, field, n);
  p.len += n;
  // Lies outside len: the next field's separator overwrites it.
  p.buf[p.len] = 0;
  ++p.fields;
  return true;
}

std::string FormatReply(const uint8_t* buf, size_t length, int code) {
  std::string out;
  if (!buf || length == 0 || buf[0] == 0) return out;
  if (code != 0) {
    char head[32];
    std::snprintf(head, sizeof head, "0x%04X^$^", static_cast<unsigned>(code));
    out = head;
  }
  for (size_t i = 0; i < length && out.size() < kMaxText; ++i) {
    uint8_t b = buf[i];
    if (i == length - 1) {
      if (b == 0) break;
      // A one-byte reply has no byte before its last, so the length test keeps the index in range
      // and the byte is dropped.
      bool prevNul = length >= 2 && buf[length - 2] == 0;
      if (!prevNul) break;
    }
    if (b == 0)
      out += "^$^";
    else
      out.push_back(static_cast<char>(b));
  }
  // The loop checks the size before appending, so a NUL met at 2,046 characters grows the text to
  // 2,049.
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}

std::vector<uint8_t> PackFields(const std::vector<std::string>& fields) {
  std::vector<uint8_t> out;
  for (const auto& f : fields) {
    // Packing stops at the first text that does not fit, even if a later one would; no text is
    // cut.
    if (out.size() + f.size() + 1 > kMaxPacked) break;
    out.insert(out.end(), f.begin(), f.end());
    out.push_back(0);
  }
  return out;
}

std::vector<std::string> SplitReplyFields(const uint8_t* buf, size_t length) {
  std::vector<std::string> out;
  if (!buf || length == 0 || buf[0] == 0) return out;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (buf[i] == 0) {
      out.emplace_back(reinterpret_cast<const char*>(buf + start), i - start);
      start = i + 1;
    }
  }
  return out;
}

std::map<std::string, std::string> ParseXmlElements(const std::string& input) {
  std::map<std::string, std::string> out;
  std::string text = input.substr(0, kMaxText);
  std::string name;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '<') {
      name.clear();
      ++i;
    } else if (c == '/') {
      ++i;
    } else if (c != '>') {
      name.push_back(c);
      ++i;
    } else {
      ++i;
      // The scan goes on right behind the Token tag, which is how the elements inside it are
      // reached.
      if (name.empty() || name == "Token") continue;
      size_t end = text.find('<', i);
      std::string value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      if (value.empty()) continue;
      out[name] = value;
      name.clear();
      if (end == std::string::npos) break;
      // Go on behind the element's closing tag.
      size_t close = text.find('>', end);
      if (close == std::string::npos) break;
      i = close + 1;
    }
  }
  return out;
}

std::string ExtractContent(const uint8_t* buf, size_t length) {
  std::string text = FormatReply(buf, length, 0);
  size_t lt = text.find('<');
  // A ">" in front of the XML would otherwise be read as the end of a tag name.
  if (lt != std::string::npos) text.erase(0, lt);
  auto elements = ParseXmlElements(text);
  auto it = elements.find("Content");
  return it == elements.end() ? std::string() : it->second;
}

}  // namespace pnxauth
