// Fuzz target: a word list file as it arrives in the package. The bytes fill list 0 and
// the list checks and masks a fixed text.
#include <cstdint>
#include <string>

#include "client/cvn/game/shell/WordFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WordFilter filter;
  filter.SetList(0, std::string(reinterpret_cast<const char*>(data), size));
  const std::u16string text = u"A name with 汉字 and (brackets)、**";
  filter.Contains(text, 0);
  filter.Mask(text, 0);
  return 0;
}
