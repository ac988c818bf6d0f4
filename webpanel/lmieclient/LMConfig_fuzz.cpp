// Fuzz target: the panel's configuration file (it comes with the installation and its
// patches). Reads a file made of the input; every value read must stay within what a
// value can hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "webpanel/lmieclient/LMConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = "lmconfig_fuzz_" + std::to_string(::getpid()) + ".dat";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  LMConfig config;
  config.Read(file.c_str());
  if (config.mainSkin.size() > 1023 || config.closeCaption.size() > 1023 || config.closeSkin.size() > 1023)
    __builtin_trap();
  std::remove(file.c_str());
  return 0;
}
