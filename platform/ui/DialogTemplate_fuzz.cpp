// Fuzz target: dialog templates of arbitrary text go through the reader; a template it
// accepts is made into a dialog with all its controls and destroyed again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/Dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto t = plat::ui::parseDialogTemplate(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!t) return 0;
  plat::ui::Dialog dialog(std::move(*t));
  dialog.create();
  return 0;
}
