// The firewall's list of authorised applications, as the launcher keeps its exceptions
// in it: the current profile answers whether an entry for a program path exists and is
// enabled, whether the profile allows exceptions at all, and adds and removes entries.
// Results are status codes in the form the programs test (negative = failure).
//
// Backends: "none", the production one here: Linux firewalls keep no per-program list
// of authorised applications, so there is no profile (currentProfile() gives null, as
// on a system without that firewall). "file", for tests and whole-program runs, chosen
// by the environment variable CVN_FIREWALL_FILE (a host path): the entries live in that
// text file, one per line, with a flag for "exceptions not allowed" and injectable
// failures.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fw {

using HResult = int32_t;
constexpr HResult kOk = 0;
constexpr HResult kFail = int32_t(0x80004005);
constexpr HResult kOutOfMemory = int32_t(0x8007000E);
constexpr HResult kNotFound = int32_t(0x80070002);
constexpr HResult kAccessDenied = int32_t(0x80070005);
inline bool succeeded(HResult h) {
  return h >= 0;
}

class Profile {
 public:
  virtual ~Profile() = default;
  // Whether the entry of that path is enabled; kNotFound when there is none. Paths are
  // compared without regard to case.
  virtual HResult itemEnabled(std::u16string_view path, bool* enabled) = 0;
  virtual HResult exceptionsNotAllowed(bool* notAllowed) = 0;
  // Adds an enabled entry; an entry of the same path is replaced.
  virtual HResult add(std::u16string_view path, std::u16string_view name) = 0;
  virtual HResult remove(std::u16string_view path) = 0;
};

// The current profile of the chosen backend; null when there is none.
std::unique_ptr<Profile> currentProfile();

// ---- the file backend -----------------------------------------------------------

// What the file holds. Lines (UTF-8, fields separated by tabs; empty lines and lines
// starting with '#' are skipped):
//   entry <TAB> 1|0 <TAB> name <TAB> path       an authorised application, enabled or not
//   exceptions-not-allowed                      the profile forbids exceptions
//   fail <TAB> profile|query|add|remove         that step fails (access denied)
struct FirewallState {
  struct Entry {
    std::u16string path;
    std::u16string name;
    bool enabled = true;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  bool exceptionsNotAllowed = false;
  bool failProfile = false, failQuery = false, failAdd = false, failRemove = false;
};

// The state a file's text describes; nothing (with the line in `error`) for a line that
// does not parse.
std::optional<FirewallState> parseFirewallFile(std::string_view text, std::string* error = nullptr);
std::string formatFirewallFile(const FirewallState& state);

// The file backend's profile of a host file (used by currentProfile when the variable
// is set; tests may call it directly). Null when the file cannot be read or parsed, or
// when it says the profile fails.
std::unique_ptr<Profile> fileProfile(const std::string& hostPath);

}  // namespace plat::fw
