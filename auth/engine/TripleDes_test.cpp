// Tests of the field cipher, Base64 and MD5 against published vectors and an
// independent byte-level reference of the 24-byte block construction.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "auth/engine/FieldCodec.h"
#include "auth/engine/TripleDes.h"

namespace pnxauth {

namespace {

// Checks the cipher, Base64 and MD5 helpers against published vectors and against a second
// construction made of byte-wise DES calls. RefDes does one DES block, RefBlock builds the three
// passes on it, and RefMakeKey builds the key derivation on RefBlock, so a difference points to
// word loading, exchange or key order. Round trips use two objects keyed from the same text,
// because an object holds one direction at a time. Random and searched inputs are the same in each
// run, so a failure can be repeated.
std::vector<uint8_t> Hex(const char* s) {
  std::vector<uint8_t> out;
  // Digits are taken in pairs and an odd last one is dropped: "ABC" gives the single byte 0xAB.
  for (size_t i = 0; s[i] && s[i + 1]; i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(s + i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Reference: DES through OpenSSL's byte-oriented ECB call, words exchanged as byte ranges.
void RefDes(const uint8_t* key8, uint8_t* block8, bool encrypt) {
  DES_cblock k, in, out;
  std::memcpy(k, key8, 8);
  std::memcpy(in, block8, 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  // This call loads and stores the bytes itself, so a wrong byte order in Load32 or Store32 would
  // show as a difference.
  DES_ecb_encrypt(&in, &out, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  std::memcpy(block8, out, 8);
}

// Works in place on bytes, with the three passes and two exchanges of BlockOperation but none of
// its word handling.
void RefBlock(const uint8_t key[24], uint8_t b[24], bool encrypt) {
  const uint8_t* keys[3] = {key, key + 8, key + 16};
  bool enc[3] = {true, false, true};
  if (!encrypt) {
    // Deciphering swaps the outer keys and turns each pass around, giving D(k3), E(k2), D(k1); the
    // middle key keeps its place.
    std::swap(keys[0], keys[2]);
    enc[0] = enc[2] = false;
    enc[1] = true;
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 0; j < 3; ++j) RefDes(keys[pass], b + 8 * j, enc[pass]);
    if (pass < 2) {
      // The four steps together exchange bytes 4-7 with 8-11 and bytes 12-15 with 16-19.
      for (int i = 0; i < 4; ++i) {
        std::swap(b[4 + i], b[8 + i]);
        std::swap(b[12 + i], b[16 + i]);
      }
    }
  }
}

void RefMakeKey(std::string_view text, uint8_t key[24]) {
  std::memcpy(key, TripleDes::kDefaultKey, 24);
  size_t pos = 0;
  do {
    // The key index starts again at 0 for each chunk, while pos runs on through the text.
    for (size_t i = 0; i < 24 && pos < text.size(); ++i) key[i] ^= text[pos++] & 0x7F;
    RefBlock(TripleDes::kDefaultKey, key, true);
  } while (pos < text.size());
}

TEST(TripleDes, SingleDesMatchesPublishedKnownAnswers) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
      {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},  // "he time "
      {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},  // " for all"
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
  };
  for (const auto& c : cases) {
    auto key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
    uint8_t out[8];
    TripleDes::DesBlock(key.data(), plain.data(), out, true);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), cipher) << c.key << " " << c.plain;
    // The same vector is also run backwards, so both directions are tied to the published values
    // and not just to each other.
    TripleDes::DesBlock(key.data(), cipher.data(), out, false);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), plain) << c.key << " " << c.cipher;
  }
}

TEST(TripleDes, BlocksMatchTheReferenceConstructionBothWays) {
  // The fixed seed gives the same 20 keys and blocks in each run.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    uint8_t key[24], block[24];
    for (auto& b : key) b = static_cast<uint8_t>(rng());
    for (auto& b : block) b = static_cast<uint8_t>(rng() | 1);  // never 0xFF-padded lengths issues
    // A last byte other than 0xFF keeps the deciphered block from being shortened, so its length
    // below is exactly 24.
    block[23] = 0x00;
    TripleDes enc, dec;
    enc.SetKey(key, TripleDes::kEncrypt);
    dec.SetKey(key, TripleDes::kDecrypt);
    std::vector<uint8_t> c, p;
    int n = enc.Process(block, 24, &c);
    uint8_t ref[24];
    std::memcpy(ref, block, 24);
    RefBlock(key, ref, true);
    ASSERT_EQ(c.size(), 24u);
    // The reference gets the same cut as Process makes, so that both the length and the zeroed
    // tail can be compared.
    int refLen = 24;
    while (refLen > 0 && ref[refLen - 1] == 0xFF) ref[--refLen] = 0;
    EXPECT_EQ(n, refLen);
    EXPECT_EQ(0, std::memcmp(c.data(), ref, 24));
    // Passing n instead of 24 makes the deciphering side restore any 0xFF bytes that were cut.
    ASSERT_EQ(dec.Process(c.data(), static_cast<size_t>(n), &p), 24);
    EXPECT_EQ(0, std::memcmp(p.data(), block, 24));
  }
}

TEST(TripleDes, KeyDerivationFollowsTheChunkRule) {
  TripleDes des;
  // Lengths 0, 1, 24, 30 and 60 cover an empty text, a short chunk, exactly one chunk, two chunks
  // and three.
  for (std::string text : {std::string(), std::string("a"), std::string(24, 'k'),
                           std::string("abcdefghijklmnopqrstuvwxyz0123"), std::string(60, 'z')}) {
    uint8_t key[24], ref[24];
    des.MakeKey(text, key);
    RefMakeKey(text, ref);
    EXPECT_EQ(0, std::memcmp(key, ref, 24)) << '"' << text << '"';
  }
  // The empty text still runs the block operation once over the default key.
  uint8_t empty[24];
  des.MakeKey("", empty);
  EXPECT_NE(0, std::memcmp(empty, TripleDes::kDefaultKey, 24));
  uint8_t once[24];
  std::memcpy(once, TripleDes::kDefaultKey, 24);
  RefBlock(TripleDes::kDefaultKey, once, true);
  EXPECT_EQ(0, std::memcmp(empty, once, 24));
  // Only the low seven bits of a character count.
  uint8_t a[24], b[24];
  // 0xC1 with the top bit cleared is 0x41, the letter A. The z is no hex digit, so the escape ends
  // before it.
  des.MakeKey("\xC1z", a);
  des.MakeKey("Az", b);
  EXPECT_EQ(0, std::memcmp(a, b, 24));
  // A 30-character text is a chunk of 24 and a chunk of 6 from key byte 0 again.
  std::string t30 = "abcdefghijklmnopqrstuvwxyz0123";
  uint8_t manual[24];
  std::memcpy(manual, TripleDes::kDefaultKey, 24);
  for (int i = 0; i < 24; ++i) manual[i] ^= t30[i] & 0x7F;
  RefBlock(TripleDes::kDefaultKey, manual, true);
  for (int i = 0; i < 6; ++i) manual[i] ^= t30[24 + i] & 0x7F;
  RefBlock(TripleDes::kDefaultKey, manual, true);
  uint8_t derived[24];
  des.MakeKey(t30, derived);
  EXPECT_EQ(0, std::memcmp(derived, manual, 24));
}

TEST(TripleDes, MakeKeyLeavesTheScheduleInForce) {
  TripleDes des;
  ASSERT_EQ(KeyFromText(des, "first", TripleDes::kEncrypt), 0);
  auto plain = Bytes("some field text");
  std::vector<uint8_t> before, after;
  des.Process(plain.data(), plain.size(), &before);
  uint8_t scratch[24];
  // The derived key goes to a scratch buffer and is never set, so both outputs must come from the
  // key "first".
  des.MakeKey("another key text", scratch);
  des.Process(plain.data(), plain.size(), &after);
  EXPECT_EQ(before, after);
}

TEST(TripleDes, PaddingLengthsAndRoundTrips) {
  TripleDes enc, dec;
  KeyFromText(enc, "session-key", TripleDes::kEncrypt);
  KeyFromText(dec, "session-key", TripleDes::kDecrypt);
  uint8_t key[24];
  enc.MakeKey("session-key", key);
  // Lengths 1 to 60 span one, two and three blocks, with 24 and 48 as the cases without padding.
  for (size_t len = 1; len <= 60; ++len) {
    std::vector<uint8_t> plain(len);
    for (size_t i = 0; i < len; ++i) plain[i] = static_cast<uint8_t>('A' + i % 26);
    std::vector<uint8_t> c, p;
    int n = enc.Process(plain.data(), len, &c);
    ASSERT_GT(n, 0);
    EXPECT_EQ(c.size(), (len + 23) / 24 * 24);
    if (len == 25) {
      // The second block is the 25th byte followed by 23 bytes 0xFF.
      uint8_t second[24];
      std::memset(second, 0xFF, 24);
      second[0] = plain[24];
      RefBlock(key, second, true);
      // Only the n - 24 bytes that were kept are compared, because Process zeroes the cut ones
      // while the reference still holds them.
      EXPECT_EQ(0, std::memcmp(c.data() + 24, second, static_cast<size_t>(n) - 24));
    }
    // The plain text holds letters only, so the cut removes the padding and nothing else, and the
    // count is the original length.
    ASSERT_EQ(dec.Process(c.data(), static_cast<size_t>(n), &p), static_cast<int>(len)) << len;
    // The vector still has its padded size, with zeros after the text, and must be shortened
    // before the comparison.
    p.resize(len);
    EXPECT_EQ(p, plain) << len;
  }
}

TEST(TripleDes, CiphertextEndingInFFTravelsShortenedAndStillDeciphers) {
  TripleDes enc, dec;
  KeyFromText(enc, "k", TripleDes::kEncrypt);
  KeyFromText(dec, "k", TripleDes::kDecrypt);
  int found = 0;
  // About one ciphertext in 256 should end in 0xFF, so 20000 tries are ample for finding two.
  for (uint32_t i = 0; i < 20000 && found < 2; ++i) {
    std::string plain = "record-" + std::to_string(i);
    std::vector<uint8_t> c, p;
    int n = enc.Process(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), &c);
    // An uncut output is no use here; the search moves on to the next number.
    if (n == static_cast<int>(c.size())) continue;
    ++found;
    EXPECT_EQ(c[static_cast<size_t>(n)], 0);  // cut bytes are zeroed
    ASSERT_EQ(dec.Process(c.data(), static_cast<size_t>(n), &p), static_cast<int>(plain.size()));
    EXPECT_EQ(std::string(p.begin(), p.begin() + static_cast<long>(plain.size())), plain);
  }
  EXPECT_EQ(found, 2);
}

TEST(TripleDes, ErrorsForMissingDirectionDataOrUsedOutput) {
  TripleDes des;
  uint8_t data[4] = {1, 2, 3, 4};
  std::vector<uint8_t> out;
  EXPECT_EQ(des.Process(data, 4, &out), -1);
  EXPECT_EQ(des.SetKey(nullptr, TripleDes::kEncrypt), -1);
  EXPECT_EQ(KeyFromText(des, nullptr, TripleDes::kEncrypt), 1);
  // The two refused calls above must have left the object without a key, and this one makes it
  // ready for the argument checks that follow.
  ASSERT_EQ(KeyFromText(des, "x", TripleDes::kEncrypt), 0);
  EXPECT_EQ(des.Process(nullptr, 4, &out), -2);
  // One byte already in the output is enough for a refusal; Process does not append or overwrite.
  out.push_back(9);
  EXPECT_EQ(des.Process(data, 4, &out), -2);
  out.clear();
  EXPECT_EQ(des.Process(data, 0, &out), 0);
  EXPECT_TRUE(out.empty());
}

TEST(Base64, Rfc4648VectorsAndDecodingRules) {
  struct Case {
    const char* plain;
    const char* coded;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    std::string_view p(c.plain);
    EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(p.data()), p.size()), c.coded);
    std::vector<uint8_t> out;
    EXPECT_EQ(Base64Decode(c.coded, &out), p.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), p);
    // Without its padding the same text decodes to the same bytes.
    std::string bare(c.coded);
    while (!bare.empty() && bare.back() == '=') bare.pop_back();
    // The vector still holds the result of the first decoding, so this also shows that old
    // contents are replaced.
    EXPECT_EQ(Base64Decode(bare, &out), p.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), p);
  }
  std::vector<uint8_t> out;
  EXPECT_EQ(Base64Decode("Zm9v<Content>", &out), 3u);  // stops at the first foreign character
  EXPECT_EQ(Base64Decode("Zm9vY", &out), 3u);          // a lone last character carries no byte
  EXPECT_EQ(Base64Decode("!Zm9v", &out), 0u);
  // All 256 byte values occur, so the coded text draws on the full alphabet. As 256 is 85 groups
  // of three and one byte more, it also ends in padding.
  std::vector<uint8_t> binary(256);
  for (int i = 0; i < 256; ++i) binary[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  std::string coded = Base64Encode(binary.data(), binary.size());
  // Even at 344 characters the coded text stays on one line.
  EXPECT_EQ(coded.find('\n'), std::string::npos);
  EXPECT_EQ(Base64Decode(coded, &out), 256u);
  EXPECT_EQ(out, binary);
}

TEST(Md5Hex, Rfc1321DigestsInUpperCase) {
  EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Hex("a"), "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
  // These 80 characters exceed MD5's 64-byte block, so the digest runs over more than one.
  EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
}

TEST(EncryptField, EnciphersWithAtMost23KeyCharactersAndDeciphersBack) {
  EXPECT_EQ(EncryptField("", "key"), "");
  // The two keys agree in their first 23 characters, so equal results show that the rest is
  // ignored.
  std::string key23(23, 'q'), key30 = key23 + "1234567";
  std::string a = EncryptField("1#challenge", key30.c_str());
  EXPECT_EQ(a, EncryptField("1#challenge", key23.c_str()));
  ASSERT_FALSE(a.empty());
  std::vector<uint8_t> cipher, plain;
  Base64Decode(a, &cipher);
  TripleDes dec;
  KeyFromText(dec, key23.c_str(), TripleDes::kDecrypt);
  int n = dec.Process(cipher.data(), cipher.size(), &plain);
  // The output is a padded block, and n marks the end of the 11 characters of text.
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + n), "1#challenge");
}

}  // namespace

}  // namespace pnxauth
