// Test world of the download tests: a temporary program folder with a mounted package,
// a recorder of named events, zip and patch-archive bytes, and waiting with the event
// pump running.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/MkData.h"

namespace updatetest {

inline std::string ReadHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteHost(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline Vorn::ByteBuffer Bytes(const std::string& s) {
  return Vorn::ByteBuffer(s.begin(), s.end());
}

// A temporary program folder (host path and its "Z:\..." form) with the package "\cvn"
// mounted in it and an English language table holding the downloader's texts (each
// text is its own key).
class ProgramFolder {
 public:
  ProgramFolder() {
    std::string text = "[cfg]\nName=English\n[lng]\n";
    for (const char* key : {"Downloadinf_01", "Downloadinf_02", "DownloadErr_01", "DownloadErr_02",
                            "DownloadErr_03", "DownloadErrTtl"})
      text += std::string(key) + "=" + key + "\n";
    dir_.write("Lng/ENG.ini", text);
    Vorn::GetLanguageTable().Load(u"ENG");
    plat::clearMessageBoxes();
    plat::setMessageBoxEcho(false);
    EXPECT_TRUE(Vorn::GetzPak().Open(win() + u"\\cvn"));
  }
  ~ProgramFolder() { Vorn::GetzPak().Close(); }
  const std::filesystem::path& host() const { return dir_.host(); }
  const std::u16string& win() const { return dir_.win(); }
  std::filesystem::path operator/(const std::string& rel) const { return dir_.host() / rel; }

 private:
  Vorn::TempProgramDir dir_;
};

// Records the named events it registered for, in delivery order.
class EventRecorder : public Vorn::EventBase {
 public:
  explicit EventRecorder(std::vector<std::u16string> names) {
    Vorn::GetEventManager().DispatchQueued();  // nothing left over from an earlier test
    for (auto& n : names) Vorn::GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(plat::utf16ToUtf8(name), plat::utf16ToUtf8(argument));
    return 0;
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int count(const std::string& name, const std::string& argument) const {
    int n = 0;
    for (auto& [e, a] : events())
      if (e == name && a == argument) ++n;
    return n;
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& [e, a] : events())
      if (e == name) ++n;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// Waits (in real time) until the condition holds, pumping queued events meanwhile.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Vorn::GetEventManager().DispatchQueued();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The bytes of a zip holding the members, as the update server publishes files.
inline std::string ZipBytes(const std::vector<mkdata::ZipMember>& members) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cvn-zip-XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  ::close(fd);
  EXPECT_TRUE(mkdata::WriteZip(tmpl, members));
  std::string bytes = ReadHost(tmpl);
  std::filesystem::remove(tmpl);
  return bytes;
}

// The bytes of a patch archive carrying one package file.
inline std::string PatchBytes(const std::string& packageName, const std::string& content) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cvn-ezp-XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  ::close(fd);
  EXPECT_TRUE(mkdata::WritePatchArchive(tmpl, packageName, Bytes(content)));
  std::string bytes = ReadHost(tmpl);
  std::filesystem::remove(tmpl);
  return bytes;
}

// The content of a packaged file, or "<missing>".
inline std::string Packaged(const std::string& name) {
  if (Vorn::GetzPak().GetState(name) != 1) return "<missing>";
  Vorn::ByteBuffer out;
  Vorn::GetzPak().GetFileAsStream(name, out);
  return std::string(out.begin(), out.end());
}

}  // namespace updatetest
