// The field cipher on OpenSSL's DES block function.
#include "auth/engine/TripleDes.h"

#include <cstring>
#include <new>

namespace pnxauth {

namespace {

// Enciphers data in 24-byte blocks by three DES passes and derives keys from texts with the same
// block operation. SetKey expands a key into three schedules, and Process then runs BlockOperation
// over a copy of the data with them. A key has to be set before Process is called. MakeKey works
// on schedules of its own, so an object can derive a key while another is in force, and
// KeyFromText joins the two steps.
inline DES_LONG Load32(const uint8_t* p) {
  // The DES block function takes each half of a block as a little-endian word.
  return static_cast<DES_LONG>(p[0]) | static_cast<DES_LONG>(p[1]) << 8 | static_cast<DES_LONG>(p[2]) << 16 |
         static_cast<DES_LONG>(p[3]) << 24;
}

inline void Store32(DES_LONG v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

const uint8_t TripleDes::kDefaultKey[kKeySize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                                  0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10,
                                                  0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67};

// Schedules are stored in the order of their use, so BlockOperation runs passes 0 to 2 alike in
// both directions. The unchecked call accepts keys without odd parity, which derived keys seldom
// have.
void TripleDes::SetSchedules(const uint8_t* key, Direction direction, Schedules* s) {
  DES_cblock k[3];
  for (int i = 0; i < 3; ++i) std::memcpy(k[i], key + 8 * i, 8);
  if (direction == kEncrypt) {
    // E(k1), D(k2), E(k3)
    DES_set_key_unchecked(&k[0], &s->ks[0]);
    DES_set_key_unchecked(&k[1], &s->ks[1]);
    DES_set_key_unchecked(&k[2], &s->ks[2]);
    s->enc[0] = DES_ENCRYPT;
    s->enc[1] = DES_DECRYPT;
    s->enc[2] = DES_ENCRYPT;
  } else {
    // D(k3), E(k2), D(k1)
    DES_set_key_unchecked(&k[2], &s->ks[0]);
    DES_set_key_unchecked(&k[1], &s->ks[1]);
    DES_set_key_unchecked(&k[0], &s->ks[2]);
    s->enc[0] = DES_DECRYPT;
    s->enc[1] = DES_ENCRYPT;
    s->enc[2] = DES_DECRYPT;
  }
}

void TripleDes::BlockOperation(const Schedules& s, uint8_t* block) {
  // Blocks L, M and R as word pairs. Exchanging words exchanges the same four bytes
  // whatever order the words are loaded in.
  DES_LONG l[2] = {Load32(block), Load32(block + 4)};
  DES_LONG m[2] = {Load32(block + 8), Load32(block + 12)};
  DES_LONG r[2] = {Load32(block + 16), Load32(block + 20)};
  // DES_encrypt1 takes a non-const schedule but only reads it.
  auto* ks = const_cast<DES_key_schedule*>(s.ks);
  for (int pass = 0; pass < 3; ++pass) {
    DES_encrypt1(l, &ks[pass], s.enc[pass]);
    DES_encrypt1(m, &ks[pass], s.enc[pass]);
    DES_encrypt1(r, &ks[pass], s.enc[pass]);
    // Bytes 4-7 change places with 8-11, and 12-15 with 16-19. Without this the three DES blocks
    // would never affect each other. The exchange is its own inverse, so the reversed passes of
    // deciphering undo it.
    if (pass < 2) {
      DES_LONG t = l[1];
      l[1] = m[0];
      m[0] = t;
      t = m[1];
      m[1] = r[0];
      r[0] = t;
    }
  }
  Store32(l[0], block);
  Store32(l[1], block + 4);
  Store32(m[0], block + 8);
  Store32(m[1], block + 12);
  Store32(r[0], block + 16);
  Store32(r[1], block + 20);
}

void TripleDes::DesBlock(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool encrypt) {
  DES_cblock k;
  std::memcpy(k, key, 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  DES_LONG w[2] = {Load32(in), Load32(in + 4)};
  DES_encrypt1(w, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  Store32(w[0], out);
  Store32(w[1], out + 4);
}

void TripleDes::MakeKey(std::string_view text, uint8_t key[kKeySize]) const {
  Schedules s{};
  SetSchedules(kDefaultKey, kEncrypt, &s);
  std::memcpy(key, kDefaultKey, kKeySize);
  size_t pos = 0;
  // The body runs at least once, so an empty text still enciphers the default key. A text of 30
  // characters takes two rounds, of 24 and 6.
  do {
    for (size_t i = 0; i < kKeySize && pos < text.size(); ++i, ++pos) {
      key[i] ^= static_cast<uint8_t>(text[pos]) & 0x7F;
    }
    BlockOperation(s, key);
  } while (pos < text.size());
}

int TripleDes::SetKey(const uint8_t* key, Direction direction) {
  if (!key) return -1;
  SetSchedules(key, direction, &sched_);
  keySet_ = true;
  direction_ = direction;
  return 0;
}

int TripleDes::Process(const uint8_t* data, size_t length, std::vector<uint8_t>* out) const {
  if (direction_ == kNotSet || !keySet_) return -1;
  if (!out || !out->empty() || (!data && length > 0)) return -2;
  if (length == 0) return 0;
  // The limit keeps the padded length within the int that is returned.
  if (length > 0x3FFFFFFF) return -3;
  // Rounds up to whole blocks: 24 stays 24, and 25 becomes 48.
  size_t padded = (length + kBlockSize - 1) / kBlockSize * kBlockSize;
  try {
    out->assign(padded, 0);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  uint8_t* o = out->data();
  size_t whole = length / kBlockSize * kBlockSize;
  std::memcpy(o, data, whole);
  for (size_t off = 0; off < whole; off += kBlockSize) BlockOperation(sched_, o + off);
  if (whole < length) {
    // For 25 bytes, this last block is one byte of data followed by 23 bytes of 0xFF.
    std::memset(o + whole, 0xFF, kBlockSize);
    std::memcpy(o + whole, data + whole, length - whole);
    BlockOperation(sched_, o + whole);
  }
  // The cut is made in both directions. Ciphertext shortened here can be deciphered from the
  // returned length, because the padding above puts the same 0xFF bytes back.
  size_t n = padded;
  while (n > 0 && o[n - 1] == 0xFF) o[--n] = 0;
  return static_cast<int>(n);
}

int KeyFromText(TripleDes& des, const char* text, TripleDes::Direction direction) {
  if (!text) return 1;
  uint8_t key[TripleDes::kKeySize];
  des.MakeKey(std::string_view(text, strnlen(text, 259)), key);
  return des.SetKey(key, direction);
}

}  // namespace pnxauth
