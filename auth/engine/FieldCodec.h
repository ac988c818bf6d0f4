// Base64 text coding, MD5 digests as upper-case hex, and one-call field enciphering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pnxauth {

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(const uint8_t* data, size_t length);
// Decodes characters up to the first one outside the alphabet ("=" or the end stops
// it); a last group of two or three characters needs no padding. Returns the byte count.
size_t Base64Decode(std::string_view text, std::vector<uint8_t>* out);

// MD5 digest as 32 upper-case hexadecimal digits.
std::string Md5Hex(const uint8_t* data, size_t length);
inline std::string Md5Hex(std::string_view text) {
  return Md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Enciphers the data with a private context keyed for enciphering by the key text (at
// most 23 characters are read) and returns it as Base64; empty data or a failed
// enciphering gives the empty text.
std::string EncryptField(const uint8_t* data, size_t length, const char* keyText);
inline std::string EncryptField(std::string_view data, const char* keyText) {
  return EncryptField(reinterpret_cast<const uint8_t*>(data.data()), data.size(), keyText);
}

}  // namespace pnxauth
