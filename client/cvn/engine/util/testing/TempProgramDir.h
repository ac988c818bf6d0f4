// Tests: a fresh, empty program folder for the duration of a test. GetProgramDir returns
// it (as a Windows path) while the object lives; the host folder is removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "client/cvn/engine/util/FileUtil.h"
#include "platform/fs/PathMap.h"

namespace Vorn {

class TempProgramDir {
 public:
  TempProgramDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "cvnprog.XXXXXX").string();
    host_ = ::mkdtemp(templ.data());
    win_ = plat::PathMap::fromHost(host_);
    SetProgramDirForTesting(win_);
  }
  ~TempProgramDir() {
    SetProgramDirForTesting({});
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
  }
  TempProgramDir(const TempProgramDir&) = delete;
  TempProgramDir& operator=(const TempProgramDir&) = delete;

  const std::filesystem::path& host() const { return host_; }
  const std::u16string& win() const { return win_; }

  // Host path of a file given relative to the program folder with '/' separators.
  std::filesystem::path hostPath(std::string_view relative) const { return host_ / relative; }

  void write(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path p = hostPath(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }

  std::string read(std::string_view relative) const {
    std::ifstream in(hostPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool exists(std::string_view relative) const { return std::filesystem::exists(hostPath(relative)); }

 private:
  std::filesystem::path host_;
  std::u16string win_;
};

}  // namespace Vorn
