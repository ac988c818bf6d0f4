// INI files with the rules of the Windows profile-string functions:
//  - section and key names compare without regard to case (and without surrounding
//    blanks); the first matching section is the one searched, the first matching key wins;
//  - the value is trimmed, and one pair of enclosing quotes (" or ') is removed;
//  - the result is cut to capacity - 1 characters (capacity 0 gives "");
//  - a missing file, section or key gives the default (trailing blanks removed, cut too);
//  - a write creates the file, appends a missing section at the end and a missing key at
//    the end of its section, replaces an existing key's value in place, and leaves every
//    other line and the file's encoding (ANSI code page, UTF-16LE with BOM, UTF-8 with BOM)
//    and line ends as they were. New files are ANSI with CR LF line ends.
// Lines starting with ';' are comments. Thread-safe; writes replace the file atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Profile {
 public:
  static std::u16string read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                             std::u16string_view def, size_t capacity);
  // GetPrivateProfileInt: the default when missing or empty, else optional sign and
  // leading digits (0 when there are none).
  static int32_t readInt(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                         int32_t def);
  // false when the file cannot be written (missing folder, read-only file, bad name) or
  // the section or key name is empty. Names and value end at their first line break.
  static bool write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value);
  static bool removeKey(std::u16string_view file, std::u16string_view section, std::u16string_view key);
  static bool removeSection(std::u16string_view file, std::u16string_view section);
  // Key names of the first matching section, in file order (each once).
  static std::vector<std::u16string> keys(std::u16string_view file, std::u16string_view section);
  // Section names in file order (each once).
  static std::vector<std::u16string> sections(std::u16string_view file);
};

}  // namespace plat
