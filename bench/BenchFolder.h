// Helpers of the benchmarks that work on files: a temporary program folder and content
// that deflate cannot shrink.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/cvn/engine/package/PatchEntry.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "platform/core/Utf.h"

namespace bench {

// A temporary folder that becomes the program folder; removed at the end.
struct ProgramFolder {
  std::filesystem::path host;
  std::u16string win;  // "Z:\tmp\..."

  explicit ProgramFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    host = ::mkdtemp(pattern.data());
    std::string w = "Z:" + host.string();
    std::replace(w.begin(), w.end(), '/', '\\');
    win = plat::utf8ToUtf16(w);
    Vorn::SetProgramDirForTesting(win);
  }
  ~ProgramFolder() { std::filesystem::remove_all(host); }
};

// Pseudo-random bytes (xorshift), the same for every run.
inline Vorn::ByteBuffer Incompressible(size_t size) {
  Vorn::ByteBuffer content(size);
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i + 8 <= content.size(); i += 8) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    std::memcpy(&content[i], &seed, 8);
  }
  return content;
}

}  // namespace bench
