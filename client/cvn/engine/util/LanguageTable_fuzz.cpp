// Fuzz target: a language file of arbitrary bytes (language files arrive in downloaded
// patches) is chosen, followed through its include and asked for texts with nested
// references; nothing may crash or run away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"

using namespace Vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempProgramDir dir;  // one program folder for the whole run
  dir.write("Lng/ENG.ini", "[lng]\nb=english b\nz=LNG(a)\n");
  dir.write("Lng/FUZ.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  LanguageTable table;
  table.Load(u"FUZ");
  for (const char16_t* key : {u"a", u"b", u"c", u"d", u"e", u"f", u"z"}) table.GetText(key);
  table.GetFontName();
  table.GetFontSize();
  return 0;
}
