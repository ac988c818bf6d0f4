// Tests of the application shell: one program folder for the whole test program (the
// HTML log stays open in it), with the language texts the shell shows, a private registry,
// and the overlay stand-in installed under the name the loader looks for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "client/cvn/net/OOLogic.h"
#include "platform/fs/Registry.h"

namespace shelltest {

inline constexpr char kLanguage[] =
    "[lng]\r\nCONNECT_CLOSED=The connection was closed.\r\nLOGIN_TIMEOUT=The server did not answer.\r\n"
    "E2E_REFUSED=E2E_REFUSED: this account may not log in.\r\nE2E_BYE=E2E_BYE: goodbye.\r\n"
    "DInput_Err_Msg=No input\r\nDInput_Err_Ttl=Input\r\nSYSTEM_FST_BOS=F2\r\n"
    "NWCHR_INPUTERR=A name has 2 to 10 letters or digits and no blank.\r\nNWCHR_INPUTILG=Not allowed.\r\n";

// Settings of a windowed start whose update list is refused at once (nothing listens on
// the discard port), so that the updater window stays and the logo never starts.
inline constexpr char kSettings[] =
    "[Video]\r\nFullScreen=0\r\nWindowed=1\r\n[Options]\r\nLanguage=ENG\r\nUpdateHost=http://127.0.0.1:9\r\n";
// The updater window's layout: its window alone.
inline constexpr char kUpdateLayout[] =
    "<UI><Plane name=\"UpdateDownload\"><Visible value=\"1\"/></Plane></UI>";

// The notice dialog of the skin.
inline constexpr char kCommonLayout[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="CommonDialog<COUNT>" left="50%" top="50%" align="center">
    <Visible value="1"/>
    <SubLayers>
      <Label name="labCom"><RECT left="0" top="0" right="200" bottom="40"/><Visible value="1"/></Label>
      <Button name="ComOk<COUNT>" left="0" top="50" align="lefttop"><Visible value="1"/></Button>
    </SubLayers>
  </Plane>
</UI>)";

class ProgramFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<Vorn::TempProgramDir>();
    dir_->write("Lng/ENG.ini", kLanguage);
    dir_->write("setting.ini", kSettings);
    dir_->write("UI/Default/Update.xml", kUpdateLayout);
    dir_->write("UI/Default/Common.xml", kCommonLayout);
    std::filesystem::create_directories(dir_->hostPath("registry"));
    plat::Registry::setFolder(dir_->hostPath("registry").string());
    Vorn::GetLanguageTable().Load(u"ENG");
  }
  void TearDown() override {
    plat::Registry::setFolder("");
    dir_.reset();
  }
  static const Vorn::TempProgramDir& Dir() { return *dir_; }

 private:
  static inline std::unique_ptr<Vorn::TempProgramDir> dir_;
};

inline ::testing::Environment* const kProgramFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramFolder);

// Lines of a text file in the program folder, from `from` on.
inline std::vector<std::string> Lines(const std::string& relative, size_t from = 0) {
  std::istringstream in(ProgramFolder::Dir().read(relative));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (from > lines.size()) from = lines.size();
  return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

// What the HTML log gained since the object was made.
class LogWatch {
 public:
  LogWatch() : start_(ProgramFolder::Dir().read("Log.htm").size()) {}
  std::string Added() const { return ProgramFolder::Dir().read("Log.htm").substr(start_); }
  bool Has(const std::string& text) const { return Added().find(text) != std::string::npos; }

 private:
  size_t start_;
};

// Puts a built overlay library (one of the variants) into the program folder as the file
// the loader finds, with a configuration; removes both and the call log afterwards.
class InstalledOverlay {
 public:
  InstalledOverlay(const char* builtFile, const std::string& ini, const std::string& folder = "") {
    path_ = ProgramFolder::Dir().hostPath(folder.empty() ? "Sidelamp.so" : folder + "/Sidelamp.so");
    std::filesystem::create_directories(path_.parent_path());
    // A fresh file, never the one a loaded library may still map.
    std::filesystem::remove(path_);
    std::filesystem::copy_file(builtFile, path_);
    std::ofstream(path_.parent_path() / "Sidelamp.ini", std::ios::binary) << ini;
    std::filesystem::remove(path_.parent_path() / "Sidelamp.log");
  }
  ~InstalledOverlay() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    std::filesystem::remove(path_.parent_path() / "Sidelamp.ini", ec);
    std::filesystem::remove(path_.parent_path() / "Sidelamp.log", ec);
  }
  // The calls the library logged.
  std::vector<std::string> Calls() const {
    std::ifstream in(path_.parent_path() / "Sidelamp.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path path_;
};

// Runs the main loop's dispatch (server messages, then queued events) until the condition
// holds, in real time: the fixtures answer over the network.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Vorn::GetOOLogic().ProcessQueue();
    Vorn::GetEventManager().DispatchQueued();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace shelltest
