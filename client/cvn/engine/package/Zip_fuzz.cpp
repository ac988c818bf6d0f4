// Fuzz target: zip archives (downloads and patch files). The input is written as a file,
// opened, listed and every member read; then it is merged into a package as a patch.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/testing/TempFolder.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::testing::TempFolder dir;
  {
    std::ofstream zip(dir.Host("patch.ezp"), std::ios::binary | std::ios::trunc);
    zip.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    Vorn::Zip zip(dir.Win("patch.ezp"));
    if (zip.load()) {
      Vorn::ByteBuffer buf;
      for (const auto& member : zip.ListMembers(u"")) zip.ReadMember(member, buf);
    }
  }
  plat::ExitTrap trap;
  std::filesystem::remove(dir.Host("cvn.idx"));
  std::filesystem::remove(dir.Host("cvn.dat"));
  Vorn::zPak pak;
  try {
    if (pak.Open(dir.Win("cvn"))) pak.AddFromArchive(dir.Win("patch.ezp"));
  } catch (const plat::ExitCalled&) {
  }
  pak.Close();
  return 0;
}
