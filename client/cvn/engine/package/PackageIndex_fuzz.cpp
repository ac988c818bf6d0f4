// Fuzz target: a package index file. The input is written as cvn.idx beside a small data
// file; the package is mounted and every listed file is read back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "client/cvn/engine/package/testing/TempFolder.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::testing::TempFolder dir;
  {
    std::ofstream idx(dir.Host("cvn.idx"), std::ios::binary | std::ios::trunc);
    idx.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ofstream dat(dir.Host("cvn.dat"), std::ios::binary | std::ios::trunc);
    dat << "DSP0" << std::string(300, 'x');
  }
  plat::ExitTrap trap;  // a file found nowhere would end the process
  Vorn::zPak pak;
  try {
    if (pak.Open(dir.Win("cvn"))) {
      Vorn::ByteBuffer buf;
      for (const std::string& name : pak.ListFiles())
        if (pak.GetState(name) == 1) pak.GetFileAsStream(name, buf);
    }
  } catch (const plat::ExitCalled&) {
  }
  pak.Close();
  return 0;
}
