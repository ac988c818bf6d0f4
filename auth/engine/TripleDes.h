// The field cipher: three DES passes over 24-byte blocks (three DES blocks side by
// side, with the middle words exchanged between passes), keys derived from texts,
// 0xFF padding of a short last block and trailing 0xFF bytes cut from the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pnxauth {

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

class TripleDes {
 public:
  enum Direction { kNotSet, kEncrypt, kDecrypt };
  static constexpr size_t kKeySize = 24;
  static constexpr size_t kBlockSize = 24;
  // The fixed key that key derivation starts from.
  static const uint8_t kDefaultKey[kKeySize];

  TripleDes() = default;

  // Derives a 24-byte key from a text (chunks of 24 characters, low 7 bits of each
  // folded into the key by exclusive-or, the key enciphered with itself after each
  // chunk). Leaves the schedules in force untouched.
  void MakeKey(std::string_view text, uint8_t key[kKeySize]) const;
  // Sets the three schedules for the direction; -1 when the key is absent.
  int SetKey(const uint8_t* key, Direction direction);
  // Enciphers or deciphers `length` bytes into `*out` (which must be empty); returns the
  // output length with trailing 0xFF bytes not counted (they are zeroed), or -1 without
  // a direction, -2 when the data is absent or the output holds something, -3 without memory.
  int Process(const uint8_t* data, size_t length, std::vector<uint8_t>* out) const;

  Direction direction() const { return direction_; }

  // One single-DES block through the same word handling as the 24-byte blocks.
  static void DesBlock(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool encrypt);

 private:
  struct Schedules {
    DES_key_schedule ks[3];
    int enc[3];
  };
  static void SetSchedules(const uint8_t* key, Direction direction, Schedules* s);
  static void BlockOperation(const Schedules& s, uint8_t* block);

  Schedules sched_{};
  bool keySet_ = false;
  Direction direction_ = kNotSet;
};

// Keys the context from a text (at most 259 characters are read); 1 and nothing done
// when the text is absent, else the result of SetKey.
int KeyFromText(TripleDes& des, const char* text, TripleDes::Direction direction);

}  // namespace pnxauth
