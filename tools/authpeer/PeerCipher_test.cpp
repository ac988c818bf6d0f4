// Known answers of the field cipher, met by the peer's own cipher and by the client's:
// published DES vectors for the block function both build on, and fixed answers for
// the 24-byte block, the key derivation and whole fields, on which two separately
// written implementations agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "auth/engine/FieldCodec.h"
#include "auth/engine/TripleDes.h"
#include "tools/authpeer/PeerCipher.h"

namespace {

// Feeds the same keys, texts and bytes to the authpeer functions and to the client's TripleDes and
// FieldCodec, and compares the results byte for byte. Hex and Bytes turn literals into byte
// vectors (Hex takes two digits per byte and drops an odd last digit), and ClientProcess gives the
// client's cipher the same call shape as the peer's. The tests build on each other: the DES block
// first, then the 24-byte block and key derivation, then whole Base64 fields, then random input.
// When several fail, the first one is the place to start.
std::vector<uint8_t> Hex(std::string_view s) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(s.substr(i, 2)), nullptr, 16)));
  return out;
}

std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The client's cipher over the same input, cut where it says.
std::vector<uint8_t> ClientProcess(const std::vector<uint8_t>& in, const uint8_t key[24], bool encrypt) {
  // Each call sets up a fresh cipher object with its direction fixed by SetKey, so no key or
  // direction carries over between comparisons.
  TripleDes des;
  des.SetKey(key, encrypt ? TripleDes::kEncrypt : TripleDes::kDecrypt);
  std::vector<uint8_t> out;
  int n = des.Process(in.data(), in.size(), &out);
  // The count Process returns decides the length of the result, not the size it left the vector
  // at. A zero or negative count gives an empty vector, which then fails the comparison in the
  // calling test.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

TEST(PeerCipher, DesMeetsPublishedKnownAnswers) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "0123456789ABCDE7", "C95744256A5ED31D"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
      {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},  // "he time "
      {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},  // " for all"
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    // The hexadecimal literals must be 16 digits long, because both DesBlock functions take bare
    // pointers and work on 8 bytes.
    auto key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
    uint8_t peer[8], client[8];
    authpeer::DesBlock(key.data(), plain.data(), peer, true);
    TripleDes::DesBlock(key.data(), plain.data(), client, true);
    EXPECT_EQ(std::vector<uint8_t>(peer, peer + 8), cipher);
    EXPECT_EQ(std::vector<uint8_t>(client, client + 8), cipher);
    // The way back is checked on the peer's function here; the client's deciphering is met by the
    // later tests through ClientProcess.
    authpeer::DesBlock(key.data(), cipher.data(), peer, false);
    EXPECT_EQ(std::vector<uint8_t>(peer, peer + 8), plain);
  }
}

TEST(PeerCipher, BlockAndKeyDerivationKnownAnswers) {
  const auto key = Hex("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
  // The middle 8 bytes end in FF but the last 8 end in E7, so the cut of trailing 0xFF bytes
  // leaves all 24 bytes in place and the comparison covers the whole block. The cipher below ends
  // in 3C and stays whole for the same reason.
  const auto plain = Hex("0123456789ABCDEF0123456789ABCDFF0123456789ABCDE7");
  const auto cipher = Hex("1022A16656022B897B718322DEC0231ECAC3C1B972C4103C");
  authpeer::CipherKey k;
  // Hex must give exactly 24 bytes here, since the array has no room for more and would keep unset
  // bytes with fewer.
  std::copy(key.begin(), key.end(), k.begin());
  EXPECT_EQ(authpeer::Encipher(plain, k), cipher);
  EXPECT_EQ(authpeer::Decipher(cipher, k), plain);
  EXPECT_EQ(ClientProcess(plain, key.data(), true), cipher);
  EXPECT_EQ(ClientProcess(cipher, key.data(), false), plain);

  // The longer text has 30 characters, more than the 24 bytes of a key, so its derivation has to
  // take in text beyond one key length.
  struct Derived {
    std::string text;
    const char* key;
  } derived[] = {
      {"", "58BDA496FB829DAAF73854E4F02858D16F98A7B80F733E05"},
      {"abcdefghijklmnopqrstuvwxyz0123", "43E4CA91469B2F433855B2DDA6E4E87618EF7A0358A6F6A8"},
  };
  for (const auto& d : derived) {
    SCOPED_TRACE(d.text);
    auto peer = authpeer::KeyOfText(d.text);
    uint8_t client[24];
    TripleDes().MakeKey(d.text, client);
    EXPECT_EQ(std::vector<uint8_t>(peer.begin(), peer.end()), Hex(d.key));
    EXPECT_EQ(std::vector<uint8_t>(client, client + 24), Hex(d.key));
  }
}

// One 24-byte block makes 32 Base64 characters. "alice" has 5 bytes and is padded to one block,
// while the 25-character field needs a second block: 48 bytes, 64 characters.
TEST(PeerCipher, FieldKnownAnswers) {
  struct Case {
    const char *keyText, *plain, *base64;
  } cases[] = {
      {"1010206202kS", "alice", "UOGkgBIfnSBOfdDAl4Suu4dMsFbcHY9R"},
      {"E37BC1A7F0ED37D89C56E42B53B13ACC", "alice1010206202kS", "tgIoqvzS1A0WLNOpvWql6tCtQNUla1Sx"},
      {"bob", "1#123456", "qc4ujhuakQsFd8mSMHE1XTp6TDsiW3fg"},
      {"abcdefghijklmnopqrstuvwxyz0123", "a field of 25 characters.",
       "MTM/BtJVLgxDHCuQtQ7moiS1HlqfplILFxS6srqYtJRAjD+FSdmsaJtZjIqm599Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    auto peerKey = authpeer::KeyOfText(c.keyText);
    EXPECT_EQ(authpeer::ToBase64(authpeer::Encipher(Bytes(c.plain), peerKey)), c.base64);
    auto back = authpeer::Decipher(authpeer::FromBase64(c.base64), peerKey);
    EXPECT_EQ(std::string(back.begin(), back.end()), c.plain);

    TripleDes des;
    // This takes the client's own path from a key text to a keyed cipher, in place of MakeKey and
    // SetKey. The test stops at a non-zero result, since enciphering without a key would say
    // nothing.
    ASSERT_EQ(KeyFromText(des, c.keyText, TripleDes::kEncrypt), 0);
    std::vector<uint8_t> out;
    int n = des.Process(reinterpret_cast<const uint8_t*>(c.plain), std::strlen(c.plain), &out);
    // The count is converted to size_t below, so it has to be positive before it is used as a
    // length.
    ASSERT_GT(n, 0);
    EXPECT_EQ(Base64Encode(out.data(), static_cast<size_t>(n)), c.base64);
  }
}

TEST(PeerCipher, KeyTextsAreReadUpToTheir259thCharacter) {
  // Texts that differ only past character 259 give one key; a difference at 259 counts.
  const std::string base(258, 'k');
  const std::vector<uint8_t> plain = Bytes("a field");
  auto clientCipher = [&](const std::string& keyText) {
    TripleDes des;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns a vector.
    EXPECT_EQ(KeyFromText(des, keyText.c_str(), TripleDes::kEncrypt), 0);
    std::vector<uint8_t> out;
    int n = des.Process(plain.data(), plain.size(), &out);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  };
  // The base has 258 characters, so the "x" is exactly the 259th and the last one that is read.
  const auto reference = authpeer::Encipher(plain, authpeer::KeyOfText(base + "x"));
  // The texts are 259, 260 and 360 characters long and share their first 259, so the text's length
  // must not enter the key either.
  for (const std::string& sameKey : {base + "x", base + "xy", base + "xz" + std::string(100, 'q')}) {
    SCOPED_TRACE(sameKey.size());
    EXPECT_EQ(authpeer::Encipher(plain, authpeer::KeyOfText(sameKey)), reference);
    EXPECT_EQ(clientCipher(sameKey), reference);
  }
  EXPECT_NE(authpeer::Encipher(plain, authpeer::KeyOfText(base + "w")), reference);
  EXPECT_NE(clientCipher(base + "w"), reference);
}

TEST(PeerCipher, AgreesWithTheClientsCipherOnEveryLengthAndBothWays) {
  // The fixed seed repeats the same sequence on each run, so a failing length can be run again
  // with the same key and data.
  std::mt19937 rng(11);
  // Lengths up to 75 cover one to four blocks, with both sides of the boundaries at 24, 48 and 72
  // bytes.
  for (size_t len = 1; len <= 75; ++len) {
    SCOPED_TRACE(len);
    std::string keyText(rng() % 40, ' ');
    // The characters run from 1 to 255. A zero is left out because it would end the text wherever
    // it is read as a C string.
    for (char& ch : keyText) ch = static_cast<char>(rng() % 255 + 1);
    std::vector<uint8_t> plain(len);
    for (auto& b : plain) b = static_cast<uint8_t>(rng());
    auto peerKey = authpeer::KeyOfText(keyText);
    uint8_t clientKey[24];
    TripleDes().MakeKey(keyText, clientKey);
    // The test stops here when the keys differ, because the cipher comparisons below would then
    // fail for that reason alone.
    ASSERT_EQ(std::vector<uint8_t>(peerKey.begin(), peerKey.end()),
              std::vector<uint8_t>(clientKey, clientKey + 24));
    auto peerCipher = authpeer::Encipher(plain, peerKey);
    EXPECT_EQ(ClientProcess(plain, clientKey, true), peerCipher);
    // Each side deciphers the other's (shortened) ciphertext; the plaintext may have
    // lost trailing 0xFF bytes the same way.
    auto trimmed = plain;
    while (!trimmed.empty() && trimmed.back() == 0xFF) trimmed.pop_back();
    // A ciphertext that happens to end in 0xFF is cut too. Decipher pads a short last block with
    // 0xFF, which puts the cut bytes back before the block is deciphered.
    EXPECT_EQ(authpeer::Decipher(peerCipher, peerKey), trimmed);
    EXPECT_EQ(ClientProcess(peerCipher, clientKey, false), trimmed);
  }
}

TEST(PeerCipher, Base64AndDigestFollowTheRfcs) {
  EXPECT_EQ(authpeer::ToBase64(Bytes("foobar")), "Zm9vYmFy");
  EXPECT_EQ(authpeer::ToBase64(Bytes("fooba")), "Zm9vYmE=");
  // The first four characters give "foo" and "Yg" gives "b". In the last text "YgQ" holds 18 bits,
  // enough for "b" and one more byte, 0x04, so that result may be five bytes long; this is why the
  // comparison takes the first four bytes rather than the whole.
  for (const char* coded : {"Zm9vYg==", "Zm9vYg", "Zm9vYg<x>", "Zm9vYgQ"}) {
    auto b = authpeer::FromBase64(coded);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "foob") << coded;
  }
  EXPECT_TRUE(authpeer::FromBase64("").empty());
  EXPECT_EQ(authpeer::Md5Upper("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(authpeer::Md5Upper(""), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
