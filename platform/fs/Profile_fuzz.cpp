// Fuzz target: INI files (language tables and settings arrive with patches). Reads,
// lists and writes a file made of the input; a value written must read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string host = "profile_fuzz_" + std::to_string(::getpid()) + ".ini";
  static const std::u16string file = plat::PathMap::fromHost(host);
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  for (const auto& section : plat::Profile::sections(file))
    for (const auto& key : plat::Profile::keys(file, section))
      plat::Profile::read(file, section, key, u"", 64);
  plat::Profile::readInt(file, u"Video", u"ScreenWidth", 914);
  if (plat::Profile::write(file, u"lng", u"Key", u"value")) {
    if (plat::Profile::read(file, u"LNG", u"key", u"", 64) != u"value") __builtin_trap();
  }
  std::remove(host.c_str());
  return 0;
}
