// Base64 and MD5 through OpenSSL, and the one-call field enciphering.
#include "auth/engine/FieldCodec.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "auth/engine/TripleDes.h"

namespace pnxauth {

namespace {

// Codes bytes as Base64, digests them with MD5 and enciphers a field in one call. EncryptField
// keys a new TripleDes on each call and hands the cipher bytes to Base64Encode, so no key stays
// behind for the next call. Failures come back as empty results. IsBase64Char lets Base64Decode
// find the end of the usable text before OpenSSL reads it.
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Base64Encode(const uint8_t* data, size_t length) {
  if (!data || length == 0) return {};
  // Four characters for each started group of three bytes, and one for the NUL that
  // EVP_EncodeBlock adds: 4 bytes need 8 + 1. The resize below removes the NUL.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(length));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

size_t Base64Decode(std::string_view text, std::vector<uint8_t>* out) {
  out->clear();
  size_t n = 0;
  while (n < text.size() && IsBase64Char(text[n])) ++n;
  // A lone character left over carries fewer than eight bits: it decodes to nothing.
  if (n % 4 == 1) --n;
  if (n == 0) return 0;
  std::string group(text.substr(0, n));
  // EVP_DecodeBlock takes whole groups only: "QUI" becomes "QUI=", decodes to 3 bytes and, less
  // the pad of 1, leaves 2.
  size_t pad = (4 - n % 4) % 4;
  group.append(pad, '=');
  out->resize(group.size() / 4 * 3);
  int got = EVP_DecodeBlock(out->data(), reinterpret_cast<const unsigned char*>(group.data()),
                            static_cast<int>(group.size()));
  if (got < 0) {
    out->clear();
    return 0;
  }
  // EVP_DecodeBlock counts the padded positions as zero bytes.
  out->resize(static_cast<size_t>(got) - pad);
  return out->size();
}

std::string Md5Hex(const uint8_t* data, size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Gives EVP_Digest a valid pointer for null data, which is digested as empty input.
  static const uint8_t kEmpty = 0;
  if (EVP_Digest(data ? data : &kEmpty, data ? length : 0, digest, &len, EVP_md5(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * len);
  for (unsigned i = 0; i < len; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

std::string EncryptField(const uint8_t* data, size_t length, const char* keyText) {
  if (!data || length == 0 || !keyText) return {};
  TripleDes des;
  std::string key(keyText, strnlen(keyText, 23));
  if (KeyFromText(des, key.c_str(), TripleDes::kEncrypt) != 0) return {};
  std::vector<uint8_t> cipher;
  int n = des.Process(data, length, &cipher);
  if (n <= 0 || n >= 2048) return {};
  return Base64Encode(cipher.data(), static_cast<size_t>(n));
}

}  // namespace pnxauth
