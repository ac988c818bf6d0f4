// Fuzz target: a text from the server (a quest detail, a notice) whose language
// references are expanded, with and without escaped new lines.
#include <cstdint>
#include <string>

#include "client/cvn/game/session/GameHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
  ExpandLngText(text, true);
  ExpandLngText(text, false);
  return 0;
}
