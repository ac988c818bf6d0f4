// Windows-style paths inside the program, host paths outside it.
//
// The program sees drive paths ("Z:\opt\corvane\setting.ini"). The drive Z: maps to
// config().driveZ ("/" by default), every other drive letter to a folder of its own:
// $CVN_DRIVE_<L> when set, else <data>/drive_<l> where <data> is config().userDataDir or
// $XDG_DATA_HOME/corvane (~/.local/share/corvane). Relative paths (".\error.log",
// "cache\x") start at the current folder, "\x" at the current drive's root; '/' counts as
// '\', "." and ".." are folded. Each component is looked up exactly first, then without
// regard to case, as Windows file names are; components that do not exist keep the
// spelling given (so creating a file uses the caller's name). A component holding one of
// : * ? " < > | or a control character makes the whole path invalid.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class PathMap {
 public:
  // Absolute, normalised Windows form: "X:\a\b" ("X:\" for a root). No file access.
  static std::u16string fullPath(std::u16string_view win);
  // The host path for a Windows path; nullopt for an empty or invalid name.
  static std::optional<std::filesystem::path> toHost(std::u16string_view win);
  // The Windows form of a host path ("" when no drive holds it). Relative host paths start
  // at the process's working folder.
  static std::u16string fromHost(const std::filesystem::path& host);
  // The host folder a drive letter maps to.
  static std::filesystem::path driveRoot(char16_t letter);
  // True when no component of the path holds a character Windows refuses in names.
  static bool validName(std::u16string_view win);
};

// The process's current folder as a Windows path ("Z:\home\me"); starts as the host
// working folder.
std::u16string currentFolder();
// Makes an existing folder the current one (also the host working folder); false when it
// is no folder.
bool setCurrentFolder(std::u16string_view win);

// The running program as a Windows path ("Z:\opt\corvane\cvn"), what GetModuleFileName gave.
std::u16string moduleFileName();

}  // namespace plat
