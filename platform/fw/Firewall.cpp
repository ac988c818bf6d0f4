// The firewall profile: the "none" backend and the file backend.
#include "platform/fw/Firewall.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Utf.h"
#include "platform/text/Case.h"

namespace plat::fw {

namespace {

// Keeps the list of authorised applications in a tab-separated text file and offers it as a
// Profile. currentProfile takes the file's path from the environment, fileProfile reads and parses
// it once, and the FileProfile it returns answers from that copy. A change is made on a second
// copy of the state, written out with formatFirewallFile and adopted only once the file is in
// place. Parsing relies on the splitter giving at least one field and keeping empty ones, so
// "entry", tab, "1", tab gives three.
std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

class FileProfile final : public Profile {
 public:
  FileProfile(std::string path, FirewallState state) : path_(std::move(path)), state_(std::move(state)) {}

  HResult itemEnabled(std::u16string_view path, bool* enabled) override {
    // On a failure code *enabled is left as it was, so the caller must test the result first.
    if (state_.failQuery) return kAccessDenied;
    const FirewallState::Entry* e = find(path);
    if (!e) return kNotFound;
    *enabled = e->enabled;
    return kOk;
  }

  HResult exceptionsNotAllowed(bool* notAllowed) override {
    if (state_.failQuery) return kAccessDenied;
    *notAllowed = state_.exceptionsNotAllowed;
    return kOk;
  }

  HResult add(std::u16string_view path, std::u16string_view name) override {
    if (state_.failAdd) return kAccessDenied;
    // The edit goes into a copy, so a failed save leaves state_ as it was.
    FirewallState next = state_;
    // Drops every entry whose path matches without regard to case; the new one goes to the end,
    // enabled, with the spelling given now.
    std::erase_if(next.entries, [&](const FirewallState::Entry& e) { return equalsNoCase(e.path, path); });
    next.entries.push_back({std::u16string(path), std::u16string(name), true});
    return save(std::move(next));
  }

  HResult remove(std::u16string_view path) override {
    if (state_.failRemove) return kAccessDenied;
    FirewallState next = state_;
    // Nothing erased means there was no such entry, and the file is not rewritten.
    if (std::erase_if(next.entries,
                      [&](const FirewallState::Entry& e) { return equalsNoCase(e.path, path); }) == 0)
      return kNotFound;
    return save(std::move(next));
  }

 private:
  const FirewallState::Entry* find(std::u16string_view path) const {
    for (const auto& e : state_.entries)
      if (equalsNoCase(e.path, path)) return &e;
    return nullptr;
  }

  // Writes a temporary file beside the list and renames it over the list, so a reader
  // never sees half a list.
  HResult save(FirewallState next) {
    const std::string tmp = path_ + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << formatFirewallFile(next);
      // Buffered output can fail as late as the flush, so this is tested before the rename. The
      // inner block also closes the file first.
      if (!out.flush()) return kAccessDenied;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path_, ec);
    if (ec) return kAccessDenied;
    state_ = std::move(next);
    return kOk;
  }

  std::string path_;
  FirewallState state_;
};

}  // namespace

std::optional<FirewallState> parseFirewallFile(std::string_view text, std::string* error) {
  FirewallState state;
  int lineNo = 0;
  size_t start = 0;
  // A text ending in a newline gives one more, empty line, which is skipped. When no newline is
  // left, start goes to size + 1 and ends the loop. Empty text parses to an empty state.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    ++lineNo;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto f = splitTabs(line);
    const std::string where = "firewall file line " + std::to_string(lineNo) + ": ";
    if (f[0] == "entry") {
      // The name may be empty, the path may not. The file puts the name before the path while
      // Entry holds the path first, hence the swapped indexes below.
      if (f.size() != 4 || (f[1] != "0" && f[1] != "1") || f[3].empty()) {
        fail(error, where + "an entry is: entry, 1 or 0, name, path");
        return std::nullopt;
      }
      state.entries.push_back({utf8ToUtf16(f[3]), utf8ToUtf16(f[2]), f[1] == "1"});
    } else if (f[0] == "exceptions-not-allowed" && f.size() == 1) {
      state.exceptionsNotAllowed = true;
    } else if (f[0] == "fail" && f.size() == 2) {
      if (f[1] == "profile")
        state.failProfile = true;
      else if (f[1] == "query")
        state.failQuery = true;
      else if (f[1] == "add")
        state.failAdd = true;
      else if (f[1] == "remove")
        state.failRemove = true;
      else {
        fail(error, where + "unknown step to fail");
        return std::nullopt;
      }
    } else {
      fail(error, where + "unknown line");
      return std::nullopt;
    }
  }
  return state;
}

std::string formatFirewallFile(const FirewallState& state) {
  // Comments of the file that was read are not part of the state, so a save leaves just this one.
  // The fail lines are written back, so injected failures survive a save.
  std::string out = "# authorised applications of the current profile\n";
  if (state.exceptionsNotAllowed) out += "exceptions-not-allowed\n";
  if (state.failProfile) out += "fail\tprofile\n";
  if (state.failQuery) out += "fail\tquery\n";
  if (state.failAdd) out += "fail\tadd\n";
  if (state.failRemove) out += "fail\tremove\n";
  for (const auto& e : state.entries)
    out += "entry\t" + std::string(e.enabled ? "1" : "0") + "\t" + utf16ToUtf8(e.name) + "\t" +
           utf16ToUtf8(e.path) + "\n";
  return out;
}

std::unique_ptr<Profile> fileProfile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::string text;
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  } else if (std::filesystem::exists(hostPath)) {
    // A file that exists but cannot be opened gives no profile; taken as an empty list, it could
    // lose its entries at the next save.
    return nullptr;
  }
  // A missing file is an empty list.
  std::string error;
  auto state = parseFirewallFile(text, &error);
  if (!state) {
    std::fprintf(stderr, "%s (%s)\n", error.c_str(), hostPath.c_str());
    return nullptr;
  }
  if (state->failProfile) return nullptr;
  return std::make_unique<FileProfile>(hostPath, std::move(*state));
}

std::unique_ptr<Profile> currentProfile() {
  // Looked up on each call; an empty variable counts as unset.
  const char* file = std::getenv("CVN_FIREWALL_FILE");
  if (file && *file) return fileProfile(file);
  return nullptr;  // "none": no firewall with a list of authorised applications
}

}  // namespace plat::fw
