// Tests of request building, the result form, reply splitting, token packing and the
// XML element reader, and of the datagram format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "auth/engine/AuthFields.h"
#include "auth/engine/UdpPacket.h"

namespace pnxauth {

namespace {

// Checks the exact results of the field functions and of UdpPacket on small hand-written inputs. B
// turns a text into the byte vector that the functions read. Inputs with NULs inside are mostly
// built as std::string with an explicit length, because a plain literal would end at its first
// NUL. The UdpPacket tests fill one packet by Compose or Assign and read it back through
// DecodeHeader or Extract.
std::vector<uint8_t> B(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(CombineMessage, SeparatesFieldsWithoutTrailingNulAndKeepsEmptyFieldsInPlace) {
  RequestPayload p;
  ASSERT_TRUE(CombineMessage(p, "ab"));
  ASSERT_TRUE(CombineMessage(p, ""));
  ASSERT_TRUE(CombineMessage(p, "c"));
  // The empty middle field shows as two NULs in a row, and len ends right behind the c.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.buf), p.len), std::string("ab\0\0c", 5));

  RequestPayload first;  // an empty first field still takes the first place
  ASSERT_TRUE(CombineMessage(first, ""));
  ASSERT_TRUE(CombineMessage(first, "x"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first.buf), first.len), std::string("\0x", 2));

  RequestPayload full;
  EXPECT_FALSE(CombineMessage(full, nullptr));
  EXPECT_FALSE(CombineMessage(full, "a", nullptr));
  // This fits only if the two refused calls left the payload without a field: 2,047 characters and
  // the terminating NUL fill all 2,048 bytes, with no room for a separator.
  std::string big(2047, 'z');
  ASSERT_TRUE(CombineMessage(full, big.c_str()));
  EXPECT_FALSE(CombineMessage(full, "more"));  // would not fit the buffer
  EXPECT_EQ(full.len, 2047u);
}

TEST(FormatReply, ResultFormRules) {
  struct Case {
    std::string bytes;
    int code;
    std::string text;
  } cases[] = {
      {std::string("a\0b\0", 4), 0, "a^$^b"},  // last NUL dropped
      {std::string("a\0b\0", 4), 0x4510, "0x4510^$^a^$^b"},
      {std::string("a\0bc", 4), 0, "a^$^b"},  // neither of the last two is NUL: last byte dropped
      {std::string("a\0b", 3), 0, "a^$^b"},   // the byte behind a NUL stays
      {std::string("a\0\0", 3), 0, "a^$^"},
      {std::string("\0ab", 3), 0x4510, ""},  // starts with NUL
      {std::string(), 0x4510, ""},
      {std::string("x", 1), 0, ""},
  };
  for (const auto& c : cases) {
    auto b = B(c.bytes);
    EXPECT_EQ(FormatReply(b.data(), b.size(), c.code), c.text) << c.text;
  }
  std::string big(3000, 'q');
  big.push_back('\0');
  auto b = B(big);
  // The 9-character head "0x4510^$^" counts towards the limit, so 2,038 of the 3,000 characters
  // remain.
  EXPECT_EQ(FormatReply(b.data(), b.size(), 0x4510).size(), 2047u);
}

TEST(SplitReplyFields, FieldsEndAtNuls) {
  struct Case {
    std::string bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {std::string("a\0b\0", 4), {"a", "b"}}, {std::string("a\0\0b\0", 5), {"a", "", "b"}},
      {std::string("a\0tail", 6), {"a"}},  // bytes after the last NUL are no field
      {std::string("\0a\0", 3), {}},          {std::string("abc", 3), {}},
  };
  for (const auto& c : cases) {
    auto b = B(c.bytes);
    EXPECT_EQ(SplitReplyFields(b.data(), b.size()), c.fields);
  }
}

TEST(PackFields, EachFieldEndsWithNulUpTo1024Bytes) {
  auto p = PackFields({"a", "", "bc"});
  EXPECT_EQ(std::string(p.begin(), p.end()), std::string("a\0\0bc\0", 6));
  // The first text and its NUL take 1,001 bytes and leave 23, so the second is left out whole.
  auto big = PackFields({std::string(1000, 'x'), std::string(100, 'y')});
  EXPECT_EQ(big.size(), 1001u);
}

TEST(ParseXmlElements, CollectsSimpleElementsInsideToken) {
  auto m = ParseXmlElements("<Token><Content>QUJD</Content><Signature>c2ln</Signature></Token>");
  // Two and not three: neither the opening nor the closing Token tag leaves an entry.
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m["Content"], "QUJD");
  EXPECT_EQ(m["Signature"], "c2ln");
  auto later = ParseXmlElements("<a>1</a><b></b><a>2</a>");
  EXPECT_EQ(later["a"], "2");
  // Asked with count because operator[] would insert the missing key.
  EXPECT_EQ(later.count("b"), 0u);
  // Without a closing tag the value runs to the end of the text.
  EXPECT_EQ(ParseXmlElements("<Content>open-ended")["Content"], "open-ended");
  EXPECT_TRUE(ParseXmlElements("no markup").empty());
}

TEST(ExtractContent, ReadsContentBehindTheFirstAngleBracket) {
  const char raw[] = "welcome\0<Token><Content>QUJD</Content></Token>";  // the array adds the last NUL
  // sizeof counts the array's own NUL, which FormatReply then drops; without it the final ">"
  // would be dropped instead.
  std::string reply(raw, sizeof raw);
  auto b = B(reply);
  EXPECT_EQ(ExtractContent(b.data(), b.size()), "QUJD");
  auto none = B(std::string("welcome\0", 8));
  EXPECT_EQ(ExtractContent(none.data(), none.size()), "");
}

TEST(UdpPacket, ComposeWritesTheBigEndianHeader) {
  UdpPacket p;
  UdpHeader tmpl;
  tmpl.msgCode = 0x4500;
  tmpl.sequence = 77;  // ignored: the counter gives the sequence
  ASSERT_EQ(p.Compose(tmpl, nullptr, 0), 0);
  ASSERT_EQ(p.size(), 20u);
  const uint8_t* d = p.data();
  // The length field holds 16, the 20 bytes of the packet less its own four; the message code
  // follows, high byte first.
  EXPECT_EQ(std::vector<uint8_t>(d, d + 6), (std::vector<uint8_t>{0, 0, 0, 16, 0x45, 0x00}));
  // Bytes 6 to 9 are in neither comparison. The sequence is checked further down as a step of one
  // between two calls, so no starting value is assumed.
  EXPECT_EQ(std::vector<uint8_t>(d + 10, d + 20), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
  uint32_t seq1 = UdpPacket::DecodeHeader(d).sequence;
  // With the 20-byte header this makes 2,047 bytes, the largest packet accepted; one more byte
  // gives 1.
  std::string payload(2027, 'p');
  ASSERT_EQ(p.Compose(tmpl, reinterpret_cast<const uint8_t*>(payload.data()), payload.size()), 0);
  EXPECT_EQ(p.size(), 2047u);
  EXPECT_EQ(UdpPacket::DecodeHeader(p.data()).length, 2043u);
  EXPECT_EQ(UdpPacket::DecodeHeader(p.data()).sequence, seq1 + 1);
  payload.push_back('p');
  EXPECT_EQ(p.Compose(tmpl, reinterpret_cast<const uint8_t*>(payload.data()), payload.size()), 1);
}

TEST(UdpPacket, ExtractChecksLengthsAndTerminatesThePayload) {
  uint8_t wire[40] = {};
  UdpHeader h;
  h.length = 16 + 5;
  h.msgCode = 0x4010;
  UdpPacket::EncodeHeader(h, wire);
  // The NUL inside the payload shows that the reported size follows the length field and not the
  // first NUL.
  std::memcpy(wire + 20, "key\0x", 5);
  UdpPacket p;
  p.Assign(wire, 25);
  UdpHeader out;
  uint8_t payload[UdpPacket::kBufferSize];
  // Filled with 0xAA so that the zero expected at payload[5] can only come from Extract.
  std::memset(payload, 0xAA, sizeof payload);
  size_t n = 0;
  ASSERT_EQ(p.Extract(&out, payload, &n), 0);
  EXPECT_EQ(out.msgCode, 0x4010);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(payload[5], 0);

  // One byte short of a whole header.
  p.Assign(wire, 19);
  EXPECT_EQ(p.Extract(&out, payload, &n), 1);
  // The second value guards against wrap-around: in 32 bits 0xFFFFFFFF + 4 is 3, which would look
  // like a short packet.
  for (uint32_t len : {2044u, 0xFFFFFFFFu}) {  // length field + 4 reaches 2048
    h.length = len;
    UdpPacket::EncodeHeader(h, wire);
    p.Assign(wire, 25);
    EXPECT_EQ(p.Extract(&out, payload, &n), 1) << len;
  }
  // One below the refused 2,044, since 2,043 + 4 is 2,047; the payload and size outputs may be
  // null.
  h.length = 2043;
  UdpPacket::EncodeHeader(h, wire);
  p.Assign(wire, 25);
  EXPECT_EQ(p.Extract(&out, nullptr, nullptr), 0);
}

}  // namespace

}  // namespace pnxauth
