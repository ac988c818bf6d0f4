// Fuzz target: the bodies of the chat's server messages (channel, room and private lines)
// and the design-link markup inside a line.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/cvn/game/social/wire/ChatWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  ChatChannelLine channel;
  ReadChatChannelLine(body, channel);
  ChatRoomLine room;
  ReadChatRoomLine(body, room);
  std::u16string text = ReadChatText(body);
  std::u16string sender;
  PrivateLineSender(text, sender);
  int32_t start = 0, end = 0, id = 0;
  FindDesignLink(text, start, end, id);
  if (end != 0 && (start < 0 || start > end)) __builtin_trap();
  LeadingDecimal(text);
  return 0;
}
