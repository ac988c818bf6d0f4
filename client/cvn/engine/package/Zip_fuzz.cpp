// Fuzz target: zip archives (downloads and patch files). The input is written as a file,
// opened, listed and every member read; then it is merged into a package as a patch.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/testing/TempFolder.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "platform/core/Process.h"

// Mounting and merging write to the HTML log, a process-wide file made on first use. It is
// made and closed before the first input (a closed log writes nothing), so that its file is
// neither written thousands of times nor taken for memory an input leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GetHtmlLog().Close();
  return 0;
}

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
