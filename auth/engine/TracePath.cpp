// Mapping of the engine's Windows-style file names to host paths.
#include "auth/engine/TracePath.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/Config.h"

// Places Windows-style paths in a per-user data folder, with one folder for each drive letter. The
// root is the configured folder, else one under XDG_DATA_HOME, else one under HOME. With the root
// /data, "C:\a\b.log" becomes /data/drive_c/a/b.log.
std::string HostPathOf(std::string_view windowsPath) {
  std::string root = plat::config().userDataDir;
  if (root.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) root = std::string(xdg) + "/corvane";
    else if (home && *home) root = std::string(home) + "/.local/share/corvane";
    else return {};
  }
  if (windowsPath.size() < 3 || windowsPath[1] != ':') return {};
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  std::string path = root + "/drive_" + drive;
  std::error_code ec;
  // Only the drive's folder is made; deeper folders are left to the caller.
  std::filesystem::create_directories(path, ec);
  for (char c : windowsPath.substr(2)) path.push_back(c == '\\' ? '/' : c);
  return path;
}

std::string UdpTraceHostPath() { return HostPathOf("c:\\PnxUdpServer.log"); }
