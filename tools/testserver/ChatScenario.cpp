// The chat scenario: the pushed lines and the chat log of the client's commands. The
// fields are laid out and read here on their own, apart from the client's code.
#include "tools/testserver/ChatScenario.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver {

namespace {

// Lays out chat messages byte by byte, pushes a fixed run of them to the client, and turns the
// client's chat commands back into readable lines. The helpers fall in two groups: the first ones
// build payloads from fixed-width fields, raw integers and unterminated UTF-16, and the later ones
// read such payloads back as UTF-8. PushChatLines sends the whole run in a set order,
// AnswerChatRequest replies to a request for the linked design, and DescribeChatCommand prints
// what the client sent. No state is kept between calls. Integers and text units travel in the
// host's byte order.
std::string Utf16(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// A text field of `bytes` bytes, zero-padded.
std::string Field(std::u16string_view text, size_t bytes) {
  // Text that fills the field leaves no terminator: "Kai" in a 6-byte field takes all 6 bytes. A
  // reader has to stop at the field's width as well as at a zero unit.
  std::string field = Utf16(text).substr(0, bytes);
  field.resize(bytes, '\0');
  return field;
}

// The explicit length 4 keeps the zero bytes that a small number such as 2 contains; building from
// a bare pointer would stop at the first of them.
std::string Int32(int32_t v) {
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The header is 20 + 6 + 20 + 4 = 50 bytes, and the text runs from there to the end of the
// message, with no length or terminator of its own.
std::string ChannelLine(std::u16string_view nation, std::u16string_view army, std::u16string_view sender,
                        int32_t channel, std::u16string_view text) {
  return Field(nation, 20) + Field(army, 6) + Field(sender, 20) + Int32(channel) + Utf16(text);
}

// The room length is a separate argument, in bytes and not characters, so a caller can state one
// that disagrees with the name. For "Den" the honest value is 6, which puts the text at 44 + 6 =
// 50.
std::string RoomLine(std::u16string_view nation, std::u16string_view sender, uint32_t roomBytes,
                     std::u16string_view room, std::u16string_view text) {
  return Field(nation, 20) + Field(sender, 20) + std::string(reinterpret_cast<const char*>(&roomBytes), 4) +
         Utf16(room) + Utf16(text);
}

// UTF-16 bytes as UTF-8 (lone surrogates as U+FFFD).
std::string Utf8(std::string_view bytes) {
  std::string out;
  // Appends one code point in the shortest UTF-8 form. For example, 0xE9 takes the two-byte branch
  // and becomes C3 A9.
  auto put = [&out](uint32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  };
  // Halving the size drops an odd last byte, so unit() reads only whole pairs.
  const size_t n = bytes.size() / 2;
  // Each byte goes through uint8_t first, since a plain char of 0x80 or more may be negative and
  // would spread its sign over the upper bits.
  auto unit = [&bytes](size_t i) { return uint32_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8); };
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = unit(i);
    // The i + 1 < n test must come before the reads of the next unit. The pair D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i keeps its second half from being
    // read again as a lone surrogate.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
  }
  return out;
}

// A text field cut at its first zero unit.
std::string FieldUtf8(std::string_view bytes) {
  // Steps by whole units, because two zero bytes in a row may belong to neighbours: "A" followed
  // by U+0100 is 41 00 00 01, which holds no zero unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == 0 && bytes[i + 1] == 0) return Utf8(bytes.substr(0, i));
  return Utf8(bytes);
}

// A payload too short for the field reads as 0, so in the log a missing number looks the same as a
// real zero.
int32_t ReadInt(const std::string& p, size_t at) {
  int32_t v = 0;
  if (p.size() >= at + 4) std::memcpy(&v, p.data() + at, 4);
  return v;
}

// The test is needed because substr throws when the start lies past the end; a short payload gives
// an empty text instead.
std::string From(const std::string& p, size_t at) {
  return at < p.size() ? p.substr(at) : std::string();
}

// Widening char by char is enough here, as to_string yields only ASCII digits and a minus sign.
std::u16string Digits(int32_t v) {
  const std::string narrow = std::to_string(v);
  return std::u16string(narrow.begin(), narrow.end());
}

// The linked design's record: the Frigate with three Lasers.
std::string LinkedDesign(int32_t id) {
  ShipDesign d = testrecords::Design(id, kChatLinkedDesignName, 1);
  d.components[0] = {1, 3};
  return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

}  // namespace

void PushChatLines(TestServer& s) {
  s.Send(cmd::kChatSystemLine, Utf16(u"E2E system line"));
  s.Send(cmd::kChatNoticeLine, Utf16(u"E2E notice line"));
  // A line from another sender on the same channel comes just before the blocked one, so a client
  // that drops the whole channel can be told from one that drops only the blocked sender.
  s.Send(cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", 2, u"hi from Bob"));
  s.Send(cmd::kChatChannelLine,
         ChannelLine(u"Alpha", u"Kai", kChatBlockedSender, 2, u"E2E blocked galaxy line"));
  s.Send(cmd::kChatChannelLine, ChannelLine(u"Alpha", u"", u"Ann", 0, u"E2E nation line"));
  s.Send(cmd::kChatChannelLine, ChannelLine(u"Alpha", u"", u"Ann", 1, u"E2E star-system line"));
  s.Send(cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Ann", 8, u"E2E army line"));
  // The room name's length runs past the body.
  s.Send(cmd::kChatRoomLine, RoomLine(u"Alpha", u"Ann", 4000, u"Den", u"E2E lying room line"));
  s.Send(cmd::kChatRoomLine, RoomLine(u"Alpha", kChatBlockedSender, 6, u"Den", u"E2E blocked room line"));
  s.Send(cmd::kChatRoomLine, RoomLine(u"Alpha", u"Ann", 6, u"Den", u"E2E room line"));
  s.Send(cmd::kChatPrivateLine, Utf16(u"[Ann] E2E private line"));
  s.Send(cmd::kChatPrivateLine,
         Utf16(std::u16string(u"[") + kChatBlockedSender + u"] E2E blocked private line"));
  s.Send(cmd::kChatUnfilteredChannelLine,
         ChannelLine(u"Alpha", u"Kai", kChatBlockedSender, 2, u"E2E unfiltered line"));
  s.Send(cmd::kChatUnfilteredPrivateLine,
         Utf16(std::u16string(u"[") + kChatBlockedSender + u"] E2E unfiltered private"));
  // Damaged design link data opens nothing: no body, a cut record, a record without an id.
  s.Send(cmd::kChatDesign, {});
  // The id is the valid one here and only the length is wrong, while the next record has full
  // length and a zero id, so each is damaged in a single way.
  s.Send(cmd::kChatDesign, LinkedDesign(kChatLinkedDesign).substr(0, 300));
  s.Send(cmd::kChatDesign, LinkedDesign(0));
  s.Send(cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", 2,
                                            u"[DESIGNLINK|" + Digits(kChatLinkedDesign) + u"|" +
                                                kChatLinkedDesignName + u"] <-- CTRL + Click!"));
  // The announcements last: a shown announcement window says every line has arrived.
  s.Send(cmd::kChatShortAnnouncement, Utf16(u"E2E short announcement"));
  s.Send(cmd::kChatLongAnnouncement, Utf16(u"E2E long announcement"));
}

void AnswerChatRequest(TestServer& s, const Message& m) {
  // A payload under four bytes reads as id 0, which differs from the linked design's id, so it
  // gets no answer either.
  if (m.command != cmd::kRequestChatDesign || ReadInt(m.payload, 0) != kChatLinkedDesign) return;
  // The cut record goes first, so the client must pass over it and still accept the whole one that
  // follows.
  s.Send(cmd::kChatDesign, LinkedDesign(kChatLinkedDesign).substr(0, 511));
  s.Send(cmd::kChatDesign, LinkedDesign(kChatLinkedDesign));
}

// Both ranges are inclusive and rely on the numeric order of the command codes, so a chat command
// numbered outside them has to be named here on its own.
bool IsChatCommand(uint16_t c) {
  return (c >= cmd::kChatChannelSay && c <= cmd::kChatAnnounce) ||
         (c >= cmd::kChatOnline && c <= cmd::kChatInput) || c == cmd::kTest65278 ||
         c == cmd::kRequestChatDesign || c == cmd::kAddChatDesign;
}

std::string DescribeChatCommand(const Message& m) {
  const std::string& p = m.payload;
  std::string line = std::to_string(m.command);
  // Commands without a case of their own fall to the default, which prints the whole payload as
  // text.
  switch (m.command) {
    case cmd::kChatChannelSay:
      return line + " channel=" + std::to_string(ReadInt(p, 0)) + " text=" + Utf8(From(p, 4));
    case cmd::kChatWhisper:
      return line + " target=" + FieldUtf8(p.substr(0, 20)) + " text=" + Utf8(From(p, 20));
    case cmd::kChatRoomSay: {
      const uint32_t n = uint32_t(ReadInt(p, 0));
      // The size test comes first because p.size() - 4 is unsigned and would wrap to a huge value
      // for a shorter payload, letting any length through.
      if (p.size() < 4 || n > p.size() - 4) return line + " bad room length";
      return line + " room=" + Utf8(p.substr(4, n)) + " text=" + Utf8(From(p, 4 + n));
    }
    case cmd::kChatSetRes:
      return line + " " + std::to_string(ReadInt(p, 0)) + " " + std::to_string(ReadInt(p, 4)) + " " +
             std::to_string(ReadInt(p, 8));
    case cmd::kChatAddCommander:
      return line + " count=" + std::to_string(ReadInt(p, 0)) + " name=" + Utf8(From(p, 4));
    case cmd::kRequestChatDesign:
    case cmd::kAddChatDesign:
    case cmd::kChatOnline:
    case cmd::kChatSetRp:
    case cmd::kChatFb:
    case cmd::kChatFw:
    case cmd::kChatRq:
    case cmd::kTest65278:
      return line + " " + std::to_string(ReadInt(p, 0));
    default:
      return line + " text=" + Utf8(p);
  }
}

}  // namespace cvn::testserver
