// Fuzz target: the body of the design behind a chat design link (158) and the name text
// the popup shows from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/cvn/game/social/wire/ChatWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  ShipDesign design;
  const ChatDesignRead read = ReadChatDesign(body, design);
  if (read == ChatDesignRead::kShort) {
    if (size >= sizeof(ShipDesign)) __builtin_trap();
    return 0;
  }
  if ((read == ChatDesignRead::kOk) != (design.id > 0)) __builtin_trap();
  // The name field need not hold a zero: the text stops at the field's end.
  size_t n = 0;
  while (n < std::size(design.name) && design.name[n] != 0) ++n;
  const std::u16string name(design.name, n);
  int32_t start = 0, end = 0, id = 0;
  std::u16string line = u"[DESIGNLINK|" + std::u16string(u"1|") + name + u"] <-- CTRL + Click!";
  FindDesignLink(line, start, end, id);
  if (end != 0 && (start < 0 || start > end || size_t(end) > line.size())) __builtin_trap();
  return 0;
}
