// Reading and building the chat's message bodies.
#include "client/cvn/game/social/wire/ChatWire.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "client/cvn/engine/util/StringUtil.h"

namespace {

// The largest body one message carries (its length travels as 16 bits).
constexpr size_t kMaxBody = 0xFFFF;

// `bytes` bytes at `offset` as UTF-16 units, cut at the first zero unit.
std::u16string FixedText(std::string_view body, size_t offset, size_t bytes) {
  std::u16string text;
  // The caller must have checked that offset + bytes lies inside the body, as nothing here does. A
  // field that is full to its last unit ends the loop without meeting a zero, so 20 bytes can give
  // ten characters.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    char16_t c;
    // Copied rather than read through a pointer, because the offset may not be aligned for a
    // char16_t.
    std::memcpy(&c, body.data() + offset + i, 2);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// The body from `offset` to its end as UTF-16 units; an odd last byte is left out.
std::u16string RestText(std::string_view body, size_t offset) {
  if (offset >= body.size()) return {};
  std::u16string text((body.size() - offset) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), body.data() + offset, text.size() * 2);
  return text;
}

template <typename T>
T ReadValue(std::string_view body, size_t offset) {
  T v;
  // Takes the bytes in the host's byte order and checks no bounds, so callers compare the body's
  // size first.
  std::memcpy(&v, body.data() + offset, sizeof v);
  return v;
}

template <typename T>
void Append(std::string& body, T value) {
  body.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Appends as much of the text as the body can still take.
void AppendText(std::string& body, std::u16string_view text) {
  // Counted in whole units: after a 4-byte prefix (65535 - 4) / 2 leaves 32765 units. The
  // comparison in front keeps the unsigned subtraction from wrapping once the body is full.
  const size_t room = body.size() < kMaxBody ? (kMaxBody - body.size()) / 2 : 0;
  const size_t units = std::min(text.size(), room);
  body.append(reinterpret_cast<const char*>(text.data()), units * 2);
}

}  // namespace

bool ReadChatChannelLine(std::string_view body, ChatChannelLine& line) {
  if (body.size() < kChatChannelLineFixed) return false;
  line.nation = FixedText(body, 0, 20);
  line.armyTag = FixedText(body, 20, 6);
  line.sender = FixedText(body, 26, 20);
  line.channel = ReadValue<int32_t>(body, 46);
  line.text = RestText(body, kChatChannelLineFixed);
  return true;
}

ChatRoomRead ReadChatRoomLine(std::string_view body, ChatRoomLine& line) {
  if (body.size() < kChatRoomLineFixed) return ChatRoomRead::kShort;
  line.nation = FixedText(body, 0, 20);
  line.sender = FixedText(body, 20, 20);
  const uint32_t n = ReadValue<uint32_t>(body, 40);
  // The size check above keeps this subtraction from wrapping. Adding the fixed part to n instead
  // could overflow for a length near the top of uint32 and let it pass.
  if (n > body.size() - kChatRoomLineFixed) return ChatRoomRead::kRoomPastEnd;
  // The body is cut after the room name first, since RestText would otherwise run on into the
  // text.
  line.room = RestText(body.substr(0, kChatRoomLineFixed + n), kChatRoomLineFixed);
  line.text = RestText(body, kChatRoomLineFixed + n);
  return ChatRoomRead::kOk;
}

std::u16string ReadChatText(std::string_view body) {
  return RestText(body, 0);
}

bool PrivateLineSender(std::u16string_view text, std::u16string& name) {
  // On false the name keeps whatever the caller had in it.
  if (text.empty() || text[0] != u'[') return false;
  const size_t end = text.find(u']', 1);
  name =
      std::u16string(text.substr(1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1));
  return true;
}

void FindDesignLink(std::u16string& text, int32_t& linkStart, int32_t& linkEnd, int32_t& designId) {
  linkStart = linkEnd = designId = 0;
  const size_t a = text.find(u"[DESIGNLINK");
  // The outputs are already zero, so this and the later early returns report no link and leave the
  // text as it was.
  if (a == std::u16string::npos) return;
  const size_t b = text.find(u']', a + 1);
  const std::u16string inner =
      text.substr(a + 1, b == std::u16string::npos ? std::u16string::npos : b - a - 1);
  // The word, the id and the name.
  std::vector<std::u16string> parts;
  Vorn::SplitString(parts, inner, u"|", 0);
  if (parts.size() < 3) return;
  const int32_t id = LeadingDecimal(parts[1]);
  const std::u16string& display = parts[2];
  if (id <= 0 || display.empty()) return;
  // The name never holds the markup, so one pass replaces every occurrence.
  const std::u16string markup = u"[" + inner + u"]";
  std::u16string out;
  size_t done = 0;
  // Each search resumes behind the last match in the original text, so an inserted name is never
  // searched. Without a closing bracket the rebuilt markup occurs nowhere, and the text is copied
  // unchanged.
  for (size_t at = text.find(markup); at != std::u16string::npos; at = text.find(markup, done)) {
    out.append(text, done, at - done);
    out += display;
    done = at + markup.size();
  }
  out.append(text, done, std::u16string::npos);
  text = std::move(out);
  // The position from the old text holds in the new one because nothing before the first markup
  // was replaced. In "see [DESIGNLINK|57|Falcon]" a is 4 and the name has six units, giving the
  // range 4 to 10.
  linkStart = int32_t(std::min<size_t>(a, INT32_MAX));
  linkEnd = int32_t(std::min<size_t>(a + display.size(), INT32_MAX));
  designId = id;
}

ChatDesignRead ReadChatDesign(std::string_view body, ShipDesign& design) {
  if (body.size() < sizeof(ShipDesign)) return ChatDesignRead::kShort;
  // The record is taken byte for byte, so the layout of ShipDesign is the wire format. The design
  // is filled in even when the result is kNoId.
  std::memcpy(static_cast<void*>(&design), body.data(), sizeof(ShipDesign));
  return design.id > 0 ? ChatDesignRead::kOk : ChatDesignRead::kNoId;
}

int32_t LeadingDecimal(std::u16string_view text) {
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // Holding the value at each digit keeps the next multiplication well inside int64, however
    // many digits follow.
    value = std::min<int64_t>(value * 10 + (c - u'0'), std::numeric_limits<int32_t>::max());
  }
  return static_cast<int32_t>(value);
}

std::string ChatChannelSayBody(int32_t channel, std::u16string_view text) {
  std::string body;
  Append(body, channel);
  AppendText(body, text);
  return body;
}

std::string ChatWhisperBody(std::u16string_view target, std::u16string_view text) {
  std::string body(kChatNameField, '\0');
  // A name of ten units or more fills the field and leaves no zero behind it; a shorter one keeps
  // the zeros the body was built with.
  const size_t units = std::min(target.size(), kChatNameField / 2);
  std::memcpy(body.data(), target.data(), units * 2);
  AppendText(body, text);
  return body;
}

std::string ChatRoomSayBody(std::u16string_view room, std::u16string_view text) {
  // The room name is one the player entered (ten characters at most).
  const size_t units = std::min(room.size(), (kMaxBody - 4) / 2);
  std::string body;
  // The length goes out before the name, so the name is cut beforehand to what AppendText will
  // accept after these four bytes; otherwise the length could promise more than follows.
  Append(body, static_cast<uint32_t>(units * 2));
  AppendText(body, room.substr(0, units));
  AppendText(body, text);
  return body;
}

std::string ChatTextBody(std::u16string_view text) {
  std::string body;
  AppendText(body, text);
  return body;
}

std::string ChatIntsBody(std::initializer_list<int32_t> values) {
  std::string body;
  for (int32_t v : values) Append(body, v);
  return body;
}

std::string ChatAddCommanderBody(int32_t count, std::u16string_view name) {
  std::string body;
  Append(body, count);
  AppendText(body, name);
  return body;
}
