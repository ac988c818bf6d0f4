// Mapping of Windows-style paths to host paths, with case-insensitive lookup.
#include "platform/fs/PathMap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/Config.h"
#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/text/Case.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// ASCII letters are the whole range here: with any other character before it, a ':' is judged by
// badChar() like the rest of the name.
bool isLetter(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Characters outside a-z come back unchanged, so an already upper-case drive letter passes
// straight through.
char16_t upperLetter(char16_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 32) : c;
}

// '\' and '/' are missing from the list because validName() runs over whole paths, separators
// included, and not over single components.
bool badChar(char16_t c) {
  return c < 32 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// Guards cwdStore(). As function-local statics, both are built on first use, so code that runs
// during static initialisation can call them too.
std::mutex& cwdMutex() {
  static std::mutex m;
  return m;
}
// An empty string means the current folder has not been settled yet; currentFolder() fills it on
// first use.
std::u16string& cwdStore() {
  static std::u16string s;
  return s;
}

// The result is at least "X:\" in length. fullPath() relies on that when it takes element 0 as the
// drive and skips two characters without a check.
std::u16string hostWorkingFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  std::u16string win = ec ? std::u16string() : PathMap::fromHost(p);
  return win.empty() ? std::u16string(u"Z:\\") : win;
}

// Splits at '\' (and '/') and folds "." and ".." into `parts`.
void appendComponents(std::vector<std::u16string_view>& parts, std::u16string_view s) {
  size_t i = 0;
  // The bound is <= so that the component after the last separator gets its turn; an empty string
  // makes one pass with an empty component, which is dropped.
  while (i <= s.size()) {
    size_t j = i;
    while (j < s.size() && s[j] != '\\' && s[j] != '/') ++j;
    std::u16string_view c = s.substr(i, j - i);
    if (c == u"..") {
      // ".." at the root has nothing to remove and is ignored, so "\..\a" ends as "\a". As `parts`
      // may already hold the current folder, "..\x" from "Z:\a\b" gives "Z:\a\x".
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != u".") {
      // The views point into the string behind `s`, which must outlive `parts`.
      parts.push_back(c);
    }
    i = j + 1;
  }
}

// A setting or variable that is present but empty counts as unset, and the next source is tried.
std::string dataFolder() {
  if (!config().userDataDir.empty()) return config().userDataDir;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/corvane";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/corvane";
}

// The one entry of `folder` whose name equals `name` without regard to case; of several,
// the first in byte order so the choice does not depend on the directory's order.
std::optional<std::string> findNoCase(const std::string& folder, std::u16string_view name) {
  DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!equalsNoCase(utf8ToUtf16(n), name)) continue;
    // `n` points into the directory entry, which the next readdir() may overwrite, hence the copy.
    if (!best || n < *best) best = std::string(n);
  }
  ::closedir(d);
  return best;
}

}  // namespace

bool PathMap::validName(std::u16string_view win) {
  size_t start = 0;
  // Skipping the drive prefix lets its ':' through, while one further on still fails: "C:\a" is
  // valid, "C:\a:b" and "CC:\a" are not.
  if (win.size() >= 2 && win[1] == ':' && isLetter(win[0])) start = 2;
  for (size_t i = start; i < win.size(); ++i)
    if (badChar(win[i])) return false;
  return true;
}

std::u16string PathMap::fullPath(std::u16string_view win) {
  char16_t drive;
  std::vector<std::u16string_view> parts;
  // Declared out here because `parts` keeps views into it until the result has been put together.
  std::u16string cwd;
  auto takeCurrent = [&]() {
    cwd = currentFolder();
    drive = cwd[0];
    appendComponents(parts, std::u16string_view(cwd).substr(2));
  };
  if (win.size() >= 2 && win[1] == ':' && isLetter(win[0])) {
    drive = upperLetter(win[0]);
    std::u16string_view rest = win.substr(2);
    // With "Z:\home\me" current, "Z:a" gives "Z:\home\me\a", "Z:" alone gives "Z:\home\me", and
    // "C:a" gives "C:\a".
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
      // "X:name": relative to the current folder when that is on drive X, else X's root.
      std::u16string cur = currentFolder();
      if (upperLetter(cur[0]) == drive) {
        // The move must come before the views are taken: a short string stores its characters
        // inside the object, so views into `cur` would not follow it to `cwd`.
        cwd = std::move(cur);
        appendComponents(parts, std::u16string_view(cwd).substr(2));
      }
    }
    appendComponents(parts, rest);
  } else if (!win.empty() && (win[0] == '\\' || win[0] == '/')) {
    // A leading separator takes the drive from the current folder but none of its components.
    cwd = currentFolder();
    drive = cwd[0];
    appendComponents(parts, win);
  } else {
    takeCurrent();
    appendComponents(parts, win);
  }
  // With no components left the loop adds nothing and the result is the bare root "X:\".
  std::u16string out;
  out.push_back(drive);
  out += u":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('\\');
    out += parts[i];
  }
  return out;
}

fs::path PathMap::driveRoot(char16_t letter) {
  // Either case is accepted, but it has to be a letter: for 'c' the variable is CVN_DRIVE_C and
  // the default folder drive_c, the latter by adding 32 to the upper-case code.
  letter = upperLetter(letter);
  if (letter == 'Z') return config().driveZ.empty() ? fs::path("/") : fs::path(config().driveZ);
  std::string var = "CVN_DRIVE_";
  var.push_back(static_cast<char>(letter));
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  std::string folder = "drive_";
  folder.push_back(static_cast<char>(letter + 32));
  return fs::path(dataFolder()) / folder;
}

std::optional<fs::path> PathMap::toHost(std::u16string_view win) {
  if (win.empty() || !validName(win)) return std::nullopt;
  std::u16string full = fullPath(win);
  char16_t letter = full[0];
  if (!isLetter(letter)) return std::nullopt;
  fs::path root = driveRoot(letter);
  // Trailing slashes are removed so that components can be joined with one '/'; a lone "/" stays
  // and is treated as an empty prefix below, which avoids "//name".
  std::string host = root.string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (letter != 'Z') {
    // Other drives always "exist": their folder is made on first use.
    std::error_code ec;
    // Errors go to `ec` and are not acted on: when the folder cannot be made, the mapped path is
    // still returned and the caller's own file access fails.
    if (!fs::is_directory(host, ec)) fs::create_directories(host, ec);
  }
  std::vector<std::u16string_view> parts;
  // These views point into `full`, and both loops below use them.
  appendComponents(parts, std::u16string_view(full).substr(2));
  // Most names are spelt as on disk: one look-up of the whole path settles them.
  std::string whole = host == "/" ? std::string() : host;
  for (std::u16string_view comp : parts) {
    whole += '/';
    whole += utf16ToUtf8(comp);
  }
  if (whole.empty()) whole = "/";
  struct stat wholeStat;
  // lstat() does not follow a final link, so a link whose target is gone still counts as an
  // existing name and keeps its spelling on disk.
  if (::lstat(whole.c_str(), &wholeStat) == 0) return fs::path(whole);
  // Once one component is absent nothing beneath it can exist, so the rest is appended without
  // touching the disk. With only /opt present, "Z:\OPT\New\A.txt" becomes "/opt/New/A.txt".
  bool missing = false;
  for (std::u16string_view comp : parts) {
    std::string name = utf16ToUtf8(comp);
    std::string base = host == "/" ? std::string() : host;
    std::string exact = base + "/" + name;
    if (!missing) {
      struct stat st;
      if (::lstat(exact.c_str(), &st) == 0) {
        host = std::move(exact);
        continue;
      }
      // The search runs in `host`, which by now has the spelling on disk of the components before
      // this one.
      if (auto found = findNoCase(host, comp)) {
        host = base + "/" + *found;
        continue;
      }
      missing = true;
    }
    host = std::move(exact);
  }
  return fs::path(host);
}

std::u16string PathMap::fromHost(const fs::path& hostIn) {
  std::error_code ec;
  fs::path host = hostIn.is_absolute() ? hostIn : fs::current_path(ec) / hostIn;
  // Normalising works on the text alone: "." and ".." are folded but symbolic links are not
  // resolved, so a path reached through a link keeps the link's name.
  std::string h = host.lexically_normal().string();
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // The drive whose root is the longest prefix of the path holds it.
  std::u16string best;
  size_t bestLen = 0;
  for (char16_t letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = driveRoot(letter).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    bool under = false;
    std::string rest;
    // The root "/" needs its own case because it already ends in the separator that the general
    // test looks for after the prefix.
    if (root == "/") {
      under = !h.empty() && h[0] == '/';
      rest = h.substr(1);
    } else if (h == root) {
      // The '/' after the prefix keeps whole names apart: with the root "/d/drive_c",
      // "/d/drive_cx/a" is not under it.
      under = true;
    } else if (h.size() > root.size() && h.compare(0, root.size(), root) == 0 && h[root.size()] == '/') {
      under = true;
      rest = h.substr(root.size() + 1);
    }
    // A later drive must have a strictly longer root, so letters sharing one folder resolve to the
    // first in the alphabet. With Z: at "/" and C: at "/d/drive_c", "/d/drive_c/a" gives "C:\a".
    if (!under || (!best.empty() && root.size() <= bestLen)) continue;
    bestLen = root.size();
    best.clear();
    best.push_back(letter);
    best += u":\\";
    for (char& c : rest)
      if (c == '/') c = '\\';
    best += utf8ToUtf16(rest);
  }
  return best;
}

std::u16string currentFolder() {
  {
    std::lock_guard<std::mutex> lock(cwdMutex());
    if (!cwdStore().empty()) return cwdStore();
  }
  // Worked out without the lock, as it asks the host and goes through every drive root. The second
  // emptiness test then keeps a folder that another thread stored meanwhile.
  std::u16string initial = hostWorkingFolder();
  std::lock_guard<std::mutex> lock(cwdMutex());
  if (cwdStore().empty()) cwdStore() = initial;
  return cwdStore();
}

bool setCurrentFolder(std::u16string_view win) {
  auto host = PathMap::toHost(win);
  if (!host) return false;
  struct stat st;
  // stat() follows links, so a link to a folder is accepted.
  if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::chdir(host->c_str()) != 0) return false;
  // fullPath() starts from the stored folder and not from the host's, so a relative name still
  // resolves against the old one after chdir(). It must run before the lock is taken, because it
  // may call currentFolder(), which locks the same non-recursive mutex.
  std::u16string full = PathMap::fullPath(win);
  std::lock_guard<std::mutex> lock(cwdMutex());
  cwdStore() = std::move(full);
  return true;
}

// Empty when no drive's root holds the executable.
std::u16string moduleFileName() {
  return PathMap::fromHost(hostExecutablePath());
}

}  // namespace plat
