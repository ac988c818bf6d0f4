// Test helper: a temporary host folder, removed at the end, with its program-style path.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/cvn/engine/package/PatchEntry.h"
#include "platform/core/Utf.h"

namespace Vorn::testing {

// Creates a uniquely named folder and deletes it with its contents when the object is destroyed.
// One relative name yields both the host path, used by the standard streams here, and the program
// path handed to the code under test. Copying is disabled because two owners would remove the same
// folder.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "cvnpkg-XXXXXX").string();
    host_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    // With an error code remove_all reports failures without throwing from the destructor.
    std::error_code ec;
    if (!host_.empty()) std::filesystem::remove_all(host_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Host path of a file in the folder ("a/b.txt").
  std::string Host(const std::string& rel = {}) const { return rel.empty() ? host_ : host_ + "/" + rel; }
  // The same as a program path: "Z:\tmp\cvnpkg-x\a\b.txt".
  std::u16string Win(const std::string& rel = {}) const {
    std::string s = "Z:" + Host(rel);
    for (char& c : s)
      if (c == '/') c = '\\';
    return plat::utf8ToUtf16(s);
  }

  bool Exists(const std::string& rel) const { return std::filesystem::exists(Host(rel)); }
  ByteBuffer Read(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& rel, const ByteBuffer& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
    // The temporary stream closes at the end of this statement, so a later Read finds the bytes.
    std::ofstream(Host(rel), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::string host_;
};

inline ByteBuffer Bytes(std::string_view s) {
  return ByteBuffer(s.begin(), s.end());
}

}  // namespace Vorn::testing
