// Fuzz target: a package index file. The input is written as cvn.idx beside a small data
// file; the package is mounted and every listed file is read back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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
  // A pair with a wrong magic is kept aside; each input starts without those copies.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Host()))
    if (entry.path().filename().string().find(".old") != std::string::npos)
      std::filesystem::remove(entry.path());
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
