// The peer's own field cipher, written apart from the client's: DES comes from
// OpenSSL's triple-DES cipher object keyed with one DES key three times (which is plain
// DES), and the 24-byte block, the key derivation from a text and the 0xFF padding are
// done here on bytes. A misreading shared with the client's cipher would have to be
// made twice. Base64 and MD5 are OpenSSL's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace authpeer {

using CipherKey = std::array<uint8_t, 24>;

// One DES block (8 bytes) with an 8-byte key.
void DesBlock(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool encrypt);

// The 24-byte key derived from a key text (at most 259 characters are read).
CipherKey KeyOfText(std::string_view text);

// Enciphers or deciphers with the key: 24-byte blocks, a short last block padded with
// 0xFF, trailing 0xFF bytes of the result cut.
std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const CipherKey& key);
std::vector<uint8_t> Decipher(const std::vector<uint8_t>& cipher, const CipherKey& key);

std::string ToBase64(const std::vector<uint8_t>& bytes);
// Standard Base64 with or without padding; reading stops at the first character outside
// the alphabet.
std::vector<uint8_t> FromBase64(std::string_view text);
// MD5 as 32 upper-case hexadecimal digits.
std::string Md5Upper(std::string_view bytes);

}  // namespace authpeer
