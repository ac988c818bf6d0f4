// Fuzz target: update lists (update.lst, clientup.lst) as the update server sends them.
// The input is the list file in a program folder; it is read in package mode (against a
// mounted, empty package) and in plain-file mode, which compares and deletes files of the
// program folder. Nothing is downloaded: the outdated entries are only returned.
#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "client/cvn/net/update/PatchList.h"
#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::TempProgramDir dir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dir.write("Data/A.txt", "a file the list may name");
  plat::ExitTrap trap;
  try {
    dir.write("update.lst", bytes);
    if (Vorn::GetzPak().Open(dir.win() + u"\\cvn")) {
      PatchList::EntryMap entries = GetPatchList().Load(u"update.lst", true);
      Vorn::GetzPak().Close();
    }
    dir.write("clientup.lst", bytes);
    PatchList::EntryMap entries = GetPatchList().Load(u"clientup.lst", false);
  } catch (const plat::ExitCalled&) {
  }
  Vorn::GetzPak().Close();
  return 0;
}
