// The login request (command 10): a fixed 202-byte head, then the byte lengths of the first
// token and of the account name, then the token, the account name and the second token
// back to back without terminators. The second token's length follows from the message's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

struct LoginRequestHead {
  uint8_t programDigest[20];  // SHA-1 of the running program file
  char adapterText[20];       // "%02X%02X-%02X%02X-%02X%02X" of the first adapter, zero-padded
  uint8_t reserved40[162];    // zero
};
static_assert(sizeof(LoginRequestHead) == 202);

#pragma pack(pop)

// Offsets of the two lengths and of the first text.
inline constexpr size_t kLoginTokenLengthAt = 202;
inline constexpr size_t kLoginAccountLengthAt = 206;
inline constexpr size_t kLoginRequestFixedSize = 210;
