// Field handling of the login exchanges: building request payloads, turning reply
// payloads into the engine's "^$^"-joined result text, splitting reply fields, packing
// token fields and reading the reply's simple XML elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pnxauth {

// A request payload: text fields separated by single NULs, none after the last one.
struct RequestPayload {
  static constexpr size_t kCapacity = 2048;
  uint8_t buf[kCapacity] = {};
  size_t len = 0;
  int fields = 0;
};

// Appends one field (a NUL first when a field was added before); false and nothing
// appended when the field or separator is absent or the field does not fit the buffer.
bool CombineMessage(RequestPayload& payload, const char* field, const char* separator = "");

// The result form: "0x%04X^$^" (when code is not 0), then the bytes with every NUL as
// "^$^", except that a NUL in the last byte is dropped and, when neither of the last two
// bytes is NUL, the last byte is dropped. Empty for an empty buffer or one starting with
// NUL. At most 2,047 characters.
std::string FormatReply(const uint8_t* buf, size_t length, int code);

// Each text followed by one NUL, at most 1,024 bytes in all.
std::vector<uint8_t> PackFields(const std::vector<std::string>& fields);

// Every NUL within the length ends one field; bytes after the last NUL are not a field;
// a buffer starting with NUL has no fields.
std::vector<std::string> SplitReplyFields(const uint8_t* buf, size_t length);

// Simple elements of an XML text (at most 2,047 characters read): element name → text.
// "Token" contributes nothing itself, so the elements inside it are collected.
std::map<std::string, std::string> ParseXmlElements(const std::string& text);

// The Content text of a reply payload: its result form from the first "<" on, read for
// the element "Content" (empty when there is none).
std::string ExtractContent(const uint8_t* buf, size_t length);

}  // namespace pnxauth
