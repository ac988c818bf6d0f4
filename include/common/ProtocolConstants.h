// Constants of this system's own that every program and fixture must share: the name
// shift of package index records, the scrambler's default key and session-key
// derivation, and the default hosts. Hosts are settings; these are their defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvn {

// ---- Package index names ----------------------------------------------------------
// Bytes 1..127 of a name stored in an index record are rotated by kIndexNameShift
// within 1..127, so the mapping is a bijection and every name can be restored; zero
// bytes and bytes with the high bit set are stored unchanged.
inline constexpr uint8_t kIndexNameShift = 43;

constexpr uint8_t ShiftIndexNameByte(uint8_t b) {
  if (b == 0 || b >= 0x80) return b;
  return static_cast<uint8_t>((b - 1 + kIndexNameShift) % 127 + 1);
}

constexpr uint8_t UnshiftIndexNameByte(uint8_t b) {
  if (b == 0 || b >= 0x80) return b;
  return static_cast<uint8_t>((b - 1 + 127 - kIndexNameShift) % 127 + 1);
}

// ---- Message scrambler ------------------------------------------------------------
// The default key, in force until the login derives the session key. All bytes non-zero.
inline constexpr uint8_t kDefaultScramblerKey[8] = {0x6B, 0x3F, 0x91, 0x27, 0xD4, 0x58, 0xA3, 0x1C};

// Session key from two narrow strings (the login passes the account name for both):
// FNV-1a 64 over a, one zero byte, b; the eight bytes of the hash little-endian; a zero
// first byte becomes 0x5A so that the session key is never taken for "no key".
inline void DeriveSessionKey(std::string_view a, std::string_view b, uint8_t out[8]) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](uint8_t c) {
    h ^= c;
    h *= 0x100000001b3ull;
  };
  for (char c : a) mix(static_cast<uint8_t>(c));
  mix(0);
  for (char c : b) mix(static_cast<uint8_t>(c));
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(h >> (8 * i));
  if (out[0] == 0) out[0] = 0x5A;
}

// ---- Hosts and addresses (defaults of settings) -----------------------------------
inline constexpr std::string_view kDefaultUpdateHost = "http://update.corvane.example";
inline constexpr std::string_view kDefaultWebHost = "http://www.corvane.example";
// The publisher's payment page, opened from the in-game system window.
inline constexpr std::string_view kDefaultPaymentPage = "http://www.corvane.example/pay/";
inline constexpr std::string_view kSupportEmail = "support@corvane.example";
inline constexpr uint16_t kGameServerPort = 15525;
// A game client started with this command line connects to the local machine: a build
// setting for developers, never passed by the launcher.
inline constexpr std::string_view kDeveloperToken = "cvn-local-server";

// ---- Authentication component -----------------------------------------------------
// Dotted address the UDP login transport falls back to when given none.
inline constexpr std::string_view kDefaultAuthServerAddress = "127.0.0.1";
// Key text of login tokens for an account whose record carries no token key; the
// token's consumer uses the same text.
inline constexpr std::string_view kTokenFallbackKey = "Cvn";

}  // namespace cvn
