// A registry kept in files: one text file per hive ("HKLM.reg", "HKCU.reg", "HKCR.reg") in
// $CVN_REGISTRY_DIR, else $XDG_CONFIG_HOME/corvane/registry (~/.config/corvane/registry).
// Key paths ("SOFTWARE\pnnt\OVK") and value names are case-insensitive and keep the
// spelling they were created with. Values keep their type and raw bytes; strings are
// stored as UTF-16LE with their terminating NUL, as the Windows registry stores them.
// Writing a value creates its key and the keys above it. Every change rewrites the hive
// file atomically under a file lock, so several processes can share it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Hive { ClassesRoot, LocalMachine, CurrentUser };
enum class RegType : uint32_t { Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };

struct RegValue {
  RegType type = RegType::Sz;
  std::vector<uint8_t> data;
};

class Registry {
 public:
  // String of a Sz or ExpandSz value, up to its first NUL.
  static std::optional<std::u16string> readString(Hive, std::u16string_view key, std::u16string_view name);
  static bool writeString(Hive, std::u16string_view key, std::u16string_view name, std::u16string_view value,
                          RegType type = RegType::Sz);
  static std::optional<uint32_t> readDword(Hive, std::u16string_view key, std::u16string_view name);
  static bool writeDword(Hive, std::u16string_view key, std::u16string_view name, uint32_t value);

  static std::optional<RegValue> read(Hive, std::u16string_view key, std::u16string_view name);
  static bool write(Hive, std::u16string_view key, std::u16string_view name, RegType type,
                    std::span<const uint8_t> data);

  static bool createKey(Hive, std::u16string_view key);
  static bool keyExists(Hive, std::u16string_view key);
  static bool deleteValue(Hive, std::u16string_view key, std::u16string_view name);
  static bool deleteTree(Hive, std::u16string_view key);  // the key, its values and every key below
  static std::vector<std::u16string> subkeys(Hive, std::u16string_view key);

  // Host folder of the hive files; "" returns to the default (tests).
  static void setFolder(std::string hostFolder);
};

}  // namespace plat
