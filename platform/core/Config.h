// Process-wide configuration of the platform layer: backend, time, code page, screen.
// Read once from the environment (CVN_PLATFORM_*); tests change it through config().
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct Config {
  enum class Backend { Headless, Gtk };
  Backend backend = Backend::Headless;
  bool virtualTime = true;    // headless: sleeps and presents advance a virtual clock
  uint32_t frameStepMs = 16;  // virtual time added per present
  int ansiCodePage = 65001;   // the "ANSI" code page: UTF-8 unless set (936, 1252, ...)
  std::u16string langAbbrev;  // empty: derived from the locale ("ENU", "CHS", ...)
  int screenW = 1280;
  int screenH = 1024;
  int dpiY = 96;
  std::string driveZ = "/";  // host folder that the drive "Z:" maps to
  std::string userDataDir;   // host folder for the other drive letters; empty: XDG default
};

// The one configuration of the process. Initialised from the environment on first use:
//   CVN_PLATFORM=headless|gtk, CVN_VIRTUAL_TIME=0|1, CVN_ANSI_CP=<n>, CVN_LANG=<abbr>,
//   CVN_SCREEN=<w>x<h>, CVN_DATA_DIR=<folder>.
Config& config();

// Restores the configuration read from the environment (tests).
void resetConfig();

}  // namespace plat
