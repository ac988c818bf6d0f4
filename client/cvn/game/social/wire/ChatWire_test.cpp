// The chat's message bodies: fixed fields cut at their first zero, texts to the end of the
// body, bodies that are short or whose lengths lie, and the bodies the chat sends.
#include "client/cvn/game/social/wire/ChatWire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Utf16(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Cuts or pads to exactly the given number of bytes: "Bob" in 20 gives 6 bytes of text and 14
// zeros, while a ten-letter name fills the field with no zero at all.
std::string Field(std::u16string_view text, size_t bytes) {
  std::string f = Utf16(text).substr(0, bytes);
  f.resize(bytes, '\0');
  return f;
}

std::string Int32(int32_t v) {
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The reverse of Utf16, so that a built body can be compared unit by unit.
std::u16string Units(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Covers both ways a fixed field can end, at a zero or at its full width, and the boundary at 50
// bytes. The explicit length 8 is needed because a literal with a zero inside would otherwise stop
// at "hi".
TEST(ChatWire, AChannelLineReadsItsFieldsAndTheRestAsText) {
  const std::string body = Field(u"Alpha", 20) + Field(u"Kai", 6) + Field(u"Bob", 20) + Int32(2) +
                           Utf16(std::u16string(u"hi\0there", 8));
  ChatChannelLine line;
  ASSERT_TRUE(ReadChatChannelLine(body, line));
  EXPECT_EQ(line.nation, u"Alpha");
  EXPECT_EQ(line.armyTag, u"Kai");
  EXPECT_EQ(line.sender, u"Bob");
  EXPECT_EQ(line.channel, 2);
  EXPECT_EQ(line.text, std::u16string(u"hi\0there", 8)) << "the text runs to the end of the body";

  // Full fields without a zero, an odd last byte, and every length short of the fixed part.
  const std::string full = Field(u"NationName", 20) + Field(u"ABC", 6) + Field(u"SenderName", 20) + Int32(8) +
                           Utf16(u"x") + "\x01";
  // This body has 53 bytes: 50 fixed, two for "x" and one left over, which makes (53 - 50) / 2 = 1
  // unit of text.
  ASSERT_TRUE(ReadChatChannelLine(full, line));
  EXPECT_EQ(line.nation, u"NationName");
  EXPECT_EQ(line.armyTag, u"ABC");
  EXPECT_EQ(line.sender, u"SenderName");
  EXPECT_EQ(line.text, u"x");
  for (size_t n = 0; n < kChatChannelLineFixed; ++n)
    EXPECT_FALSE(ReadChatChannelLine(body.substr(0, n), line)) << n;
  // Exactly the fixed part is enough. The line still held "x" from the full body, so the empty
  // text shows that it was overwritten.
  EXPECT_TRUE(ReadChatChannelLine(body.substr(0, kChatChannelLineFixed), line));
  EXPECT_EQ(line.text, u"");
}

TEST(ChatWire, ARoomLineChecksTheRoomNameLengthAgainstTheBody) {
  // The length is passed apart from the room name so that a case can state one that does not
  // match.
  auto body = [](uint32_t roomBytes, std::u16string_view room, std::u16string_view text) {
    return Field(u"Alpha", 20) + Field(u"Bob", 20) +
           std::string(reinterpret_cast<const char*>(&roomBytes), 4) + Utf16(room) + Utf16(text);
  };
  ChatRoomLine line;
  ASSERT_EQ(ReadChatRoomLine(body(6, u"Den", u"hello"), line), ChatRoomRead::kOk);
  EXPECT_EQ(line.nation, u"Alpha");
  EXPECT_EQ(line.sender, u"Bob");
  EXPECT_EQ(line.room, u"Den");
  EXPECT_EQ(line.text, u"hello");

  // "Den" takes 6 bytes and "hello" 10, so a length of 16 equals what follows the fixed part. It
  // is accepted, the room swallows the text and the text comes out empty.
  ASSERT_EQ(ReadChatRoomLine(body(6 + 10, u"Den", u"hello"), line), ChatRoomRead::kOk)
      << "exactly to the end";
  EXPECT_EQ(line.room, u"Denhello");
  EXPECT_EQ(line.text, u"");

  // Cleared so that the sender checked below can only come from the next call, not from an earlier
  // line.
  line = {};
  EXPECT_EQ(ReadChatRoomLine(body(6 + 11, u"Den", u"hello"), line), ChatRoomRead::kRoomPastEnd);
  EXPECT_EQ(line.sender, u"Bob") << "the sender is read before the length";
  // Adding the 44 fixed bytes to this length in 32 bits would wrap to 43 and look valid.
  EXPECT_EQ(ReadChatRoomLine(body(0xFFFFFFFFu, u"Den", u"hello"), line), ChatRoomRead::kRoomPastEnd);
  // Even a stated length of 0 does not matter here, because a body below 44 bytes is refused
  // before its length is read.
  for (size_t n = 0; n < kChatRoomLineFixed; ++n)
    EXPECT_EQ(ReadChatRoomLine(body(0, u"", u"").substr(0, n), line), ChatRoomRead::kShort) << n;
}

// The bracket must be the very first character: a leading space means no sender, while empty
// brackets count as a sender with an empty name.
TEST(ChatWire, APrivateLineNamesItsSenderInLeadingBrackets) {
  const struct {
    std::u16string text;
    bool named;
    std::u16string name;
  } cases[] = {
      {u"[Eve] psst", true, u"Eve"}, {u"[Eve", true, u"Eve"}, {u"[]x", true, u""},
      {u"Eve] psst", false, u""},    {u"", false, u""},       {u" [Eve] psst", false, u""},
  };
  for (const auto& c : cases) {
    std::u16string name;
    EXPECT_EQ(PrivateLineSender(c.text, name), c.named) << std::string(c.text.begin(), c.text.end());
    // The name is compared only on success, since a refused line gives none.
    if (c.named) {
      EXPECT_EQ(name, c.name);
    }
  }
  EXPECT_EQ(ReadChatText(Utf16(u"ab") + "c"), u"ab") << "an odd last byte is left out";
}

// Each row gives the text, what is shown, and the range and id. With "A|B" only the third piece,
// "A", is shown, though the whole markup is replaced. For the unclosed "Hawk" the range is 3 to 3
// + 4 = 7, counted in a text that keeps its markup.
TEST(ChatWire, DesignLinksAreReplacedByTheirNames) {
  const struct {
    std::u16string text;
    std::u16string shown;
    int32_t start, end, id;
  } cases[] = {
      {u"[DESIGNLINK|57|Falcon] <-- CTRL + Click!", u"Falcon <-- CTRL + Click!", 0, 6, 57},
      {u"see [DESIGNLINK|57|Falcon] and [DESIGNLINK|57|Falcon]", u"see Falcon and Falcon", 4, 10, 57},
      {u"[DESIGNLINK|0|Falcon]", u"[DESIGNLINK|0|Falcon]", 0, 0, 0},
      {u"[DESIGNLINK|57|]", u"[DESIGNLINK|57|]", 0, 0, 0},
      {u"[DESIGNLINK|57]", u"[DESIGNLINK|57]", 0, 0, 0},
      {u"[DESIGNLINK|x7|Falcon]", u"[DESIGNLINK|x7|Falcon]", 0, 0, 0},
      // Without its closing bracket the markup stays, yet gives a range from its "[".
      {u"ab [DESIGNLINK|9|Hawk", u"ab [DESIGNLINK|9|Hawk", 3, 7, 9},
      {u"[DESIGNLINK|12|A|B] x", u"A x", 0, 1, 12},
      {u"no link", u"no link", 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    // Started at -1 so that the expected zeros prove the function sets all three even when it
    // finds no link.
    int32_t start = -1, end = -1, id = -1;
    FindDesignLink(text, start, end, id);
    EXPECT_EQ(text, c.shown) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(start, c.start) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(end, c.end) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(id, c.id) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(ChatWire, NumbersAreTheLeadingDigits) {
  EXPECT_EQ(LeadingDecimal(u"57abc"), 57);
  EXPECT_EQ(LeadingDecimal(u"-5"), 0);
  EXPECT_EQ(LeadingDecimal(u" 5"), 0);
  EXPECT_EQ(LeadingDecimal(u""), 0);
  // The tenth digit already takes the value past int32, where it is held; the remaining digits
  // cannot move it.
  EXPECT_EQ(LeadingDecimal(u"99999999999999"), INT32_MAX);
}

TEST(ChatWire, TheChatsBodies) {
  // The private target's field: ten characters at most, zero-padded to 20 bytes.
  EXPECT_EQ(ChatWhisperBody(u"Bob", u"hello there"), Field(u"Bob", 20) + Utf16(u"hello there"));
  // Twelve letters are cut to ten, and the text follows directly with no zero between.
  EXPECT_EQ(ChatWhisperBody(u"ABCDEFGHIJKL", u"x"), Utf16(u"ABCDEFGHIJ") + Utf16(u"x"));
  EXPECT_EQ(ChatChannelSayBody(2, u"hi"), Int32(2) + Utf16(u"hi"));
  // The room length counts bytes, so three letters give 6.
  EXPECT_EQ(ChatRoomSayBody(u"Den", u"hi"), Int32(6) + Utf16(u"Den") + Utf16(u"hi"));
  EXPECT_EQ(ChatIntsBody({5, -1, -1}), Int32(5) + Int32(-1) + Int32(-1));
  EXPECT_EQ(ChatAddCommanderBody(3, u"Ann"), Int32(3) + Utf16(u"Ann"));
  // A text longer than a message can carry is cut to what fits.
  const std::u16string huge(40000, u'x');
  // The limit of 65535 is odd, so whole units stop at 65534. The 4-byte and 20-byte prefixes are
  // even, which is why the next two bodies end at the same size.
  EXPECT_EQ(ChatTextBody(huge).size(), 65534u);
  EXPECT_EQ(ChatChannelSayBody(0, huge).size(), 65534u);
  EXPECT_EQ(ChatWhisperBody(u"Bob", huge).size(), 65534u);
  // A lone surrogate is not valid UTF-16, yet it must come out unchanged because the builders copy
  // units without converting them.
  EXPECT_EQ(Units(ChatTextBody(u"\xD800x")), u"\xD800x") << "units travel as they are";
}

}  // namespace
