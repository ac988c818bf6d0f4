// The bodies of the chat's messages: readers of what the game server sends (channel,
// room and private lines) and builders of what the chat sends. A reader never reads past
// the body; a builder cuts the text so that the body fits one message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "include/common/CommanderRecords.h"

// A line of a channel (257, and 260 unfiltered): nation name (20 bytes), army tag (6),
// sender (20), channel (int32), text to the end of the body.
struct ChatChannelLine {
  std::u16string nation;
  std::u16string armyTag;
  std::u16string sender;
  int32_t channel = 0;
  std::u16string text;
};
inline constexpr size_t kChatChannelLineFixed = 50;
// False when the body is shorter than the fixed fields.
bool ReadChatChannelLine(std::string_view body, ChatChannelLine& line);

// A line of a private room (258): nation name (20 bytes), sender (20), the room name's
// length in bytes (uint32), the room name, text to the end of the body.
struct ChatRoomLine {
  std::u16string nation;
  std::u16string sender;
  std::u16string room;
  std::u16string text;
};
inline constexpr size_t kChatRoomLineFixed = 44;
enum class ChatRoomRead {
  kOk,
  kShort,        // shorter than the fixed fields: nothing was read
  kRoomPastEnd,  // nation and sender read; the room name's length runs past the body
};
ChatRoomRead ReadChatRoomLine(std::string_view body, ChatRoomLine& line);

// A body that is all text (253 to 256, 259, 261); an odd last byte is left out.
std::u16string ReadChatText(std::string_view body);

// The sender named at the front of a private line: the text between a leading "[" and the
// first "]" (the rest of the text when there is none). False when the line does not begin
// with "[".
bool PrivateLineSender(std::u16string_view text, std::u16string& name);

// The first design-link markup "[DESIGNLINK|id|name]" of a text: every occurrence of that
// markup is replaced by the name, and the name's range and the id are given. All three are
// 0 when there is no markup, its id is not above 0 or its name is empty. A markup without
// its closing bracket runs to the end of the text: it stays as it is, yet gives its range.
void FindDesignLink(std::u16string& text, int32_t& linkStart, int32_t& linkEnd, int32_t& designId);

// The design behind a chat design link (158): one ShipDesign record. Bytes past the record
// are left unread, as for the session's own design message.
enum class ChatDesignRead {
  kOk,
  kShort,  // shorter than a record: nothing was read
  kNoId,   // read, but its id is not above 0, so no link can name it
};
ChatDesignRead ReadChatDesign(std::string_view body, ShipDesign& design);

// The leading decimal digits of a text as a number (0 when there are none; held to int32).
int32_t LeadingDecimal(std::u16string_view text);

// What the chat sends. Texts travel as UTF-16 without terminator.
inline constexpr size_t kChatNameField = 20;  // bytes of the private target's name field
// 248: channel, text.
std::string ChatChannelSayBody(int32_t channel, std::u16string_view text);
// 249: target name (10 characters at most, zero-padded to 20 bytes), text.
std::string ChatWhisperBody(std::u16string_view target, std::u16string_view text);
// 250: the room name's byte length (uint32), room name, text.
std::string ChatRoomSayBody(std::u16string_view room, std::u16string_view text);
// 251, 252, 264, 271 to 275: the text alone.
std::string ChatTextBody(std::u16string_view text);
// 263, 265 to 269, 65278: int32 values.
std::string ChatIntsBody(std::initializer_list<int32_t> values);
// 270: count (int32), name.
std::string ChatAddCommanderBody(int32_t count, std::u16string_view name);
