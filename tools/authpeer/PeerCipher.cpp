// The peer's field cipher on OpenSSL's cipher objects.
#include "tools/authpeer/PeerCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace authpeer {
namespace {

// The fixed key that every key derivation starts from.
constexpr CipherKey kStartKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                                 0x76, 0x54, 0x32, 0x10, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67};

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Plain DES under one key: triple DES with the key three times over.
Ctx DesContext(const uint8_t* key8, bool encrypt) {
  uint8_t triple[24];
  // With three equal keys the inner decryption cancels one encryption, which leaves a single DES
  // pass.
  for (int i = 0; i < 3; ++i) std::memcpy(triple + 8 * i, key8, 8);
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, triple, nullptr, encrypt ? 1 : 0) != 1)
    throw std::runtime_error("authpeer: no DES cipher");
  // Without this OpenSSL would add padding when enciphering and hold back the last block when
  // deciphering, and Run would not get its 8 bytes.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

// Works in place. ECB keeps no state between blocks, so one context can serve any number of calls
// without being finalised.
void Run(EVP_CIPHER_CTX* ctx, uint8_t* block8) {
  uint8_t out[16];
  int n = 0;
  if (EVP_CipherUpdate(ctx, out, &n, block8, 8) != 1 || n != 8)
    throw std::runtime_error("authpeer: DES failed");
  std::memcpy(block8, out, 8);
}

// The three passes of one direction: enciphering is E(k1), D(k2), E(k3); deciphering
// D(k3), E(k2), D(k1).
struct Passes {
  Ctx pass[3];
  // The key splits into bytes 0-7, 8-15 and 16-23. Deciphering takes the parts in reverse with
  // each direction flipped.
  Passes(const CipherKey& key, bool encrypt) {
    if (encrypt) {
      pass[0] = DesContext(key.data(), true);
      pass[1] = DesContext(key.data() + 8, false);
      pass[2] = DesContext(key.data() + 16, true);
    } else {
      pass[0] = DesContext(key.data() + 16, false);
      pass[1] = DesContext(key.data() + 8, true);
      pass[2] = DesContext(key.data(), false);
    }
  }
  // One 24-byte block: each pass over the three 8-byte thirds; between passes bytes
  // 4-7 trade places with 8-11, and 12-15 with 16-19.
  void Block(uint8_t* b) const {
    for (int p = 0; p < 3; ++p) {
      for (int third = 0; third < 3; ++third) Run(pass[p].get(), b + 8 * third);
      // No exchange follows the last pass. Each exchange undoes itself, so the same loop inverts
      // the cipher once the passes are reversed.
      if (p == 2) break;
      std::swap_ranges(b + 4, b + 8, b + 8);
      std::swap_ranges(b + 12, b + 16, b + 16);
    }
  }
};

// Trailing 0xFF bytes are cut from the result in both directions. A cipher text that ends in 0xFF
// thus comes out a byte shorter, and deciphering restores that byte by padding. Plain text that
// itself ends in 0xFF would lose it.
std::vector<uint8_t> Process(const std::vector<uint8_t>& in, const CipherKey& key, bool encrypt) {
  if (in.empty()) return {};
  Passes passes(key, encrypt);
  std::vector<uint8_t> out(in);
  // Rounds up to whole 24-byte blocks: 30 bytes become 48, and 24 stay 24.
  out.resize((in.size() + 23) / 24 * 24, 0xFF);
  for (size_t at = 0; at < out.size(); at += 24) passes.Block(out.data() + at);
  while (!out.empty() && out.back() == 0xFF) out.pop_back();
  return out;
}

}  // namespace

// The input is copied first because Run overwrites its block.
void DesBlock(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool encrypt) {
  std::memcpy(out, in, 8);
  Run(DesContext(key, encrypt).get(), out);
}

CipherKey KeyOfText(std::string_view text) {
  // Characters past the first 259 do not affect the key.
  text = text.substr(0, std::min<size_t>(text.size(), 259));
  // Every round is enciphered under the fixed start key; only the data block changes. A
  // 30-character text takes two rounds, the second folding its 6 characters into the result of the
  // first. The loop tests at its end, so an empty text still gets one round.
  Passes start(kStartKey, true);
  CipherKey key = kStartKey;
  size_t at = 0;
  do {
    // Each chunk of up to 24 characters folds in from key byte 0.
    for (size_t i = 0; i < 24 && at < text.size(); ++i, ++at) key[i] ^= static_cast<uint8_t>(text[at]) & 0x7F;
    start.Block(key.data());
  } while (at < text.size());
  return key;
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const CipherKey& key) {
  return Process(plain, key, true);
}

// A wrong key raises no error and just gives other bytes, so callers must judge the plain text.
std::vector<uint8_t> Decipher(const std::vector<uint8_t>& cipher, const CipherKey& key) {
  return Process(cipher, key, false);
}

std::string ToBase64(const std::vector<uint8_t>& bytes) {
  // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 24 bytes need 32 characters
  // plus one. The resize below drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

std::vector<uint8_t> FromBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t used = 0;
  while (used < text.size() && kAlphabet.find(text[used]) != std::string_view::npos) ++used;
  // Decoding stops at the first character outside the alphabet, "=" included, and the padding is
  // rebuilt. A single leftover character holds too few bits for a byte and is dropped, so 5 usable
  // characters count as 4.
  std::string padded(text.substr(0, used - used % 4 + (used % 4 >= 2 ? used % 4 : 0)));
  while (padded.size() % 4) padded.push_back('=');
  std::vector<uint8_t> out(padded.size() / 4 * 3 + 3);
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  int n = 0, tail = 0;
  EVP_DecodeInit(ctx);
  bool ok = EVP_DecodeUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(padded.data()),
                             static_cast<int>(padded.size())) >= 0 &&
            EVP_DecodeFinal(ctx, out.data() + n, &tail) == 1;
  EVP_ENCODE_CTX_free(ctx);
  // A decoding failure gives an empty vector, the same as empty input.
  out.resize(ok ? static_cast<size_t>(n + tail) : 0);
  return out;
}

// Upper case matters because the text is compared byte for byte and also serves as key text. Two
// digits per byte keep leading zeros, so 0x0A gives "0A".
std::string Md5Upper(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  std::string out;
  char hex[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", digest[i]);
    out += hex;
  }
  return out;
}

}  // namespace authpeer
