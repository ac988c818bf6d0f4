// The file-backed registry.
//
// Hive file format (UTF-8 lines; '\', tab, CR and LF in names are escaped as \\ \t \r \n):
//   K <key path>
//   V <value name> TAB <type number> TAB <data as hex>
// Each V line belongs to the K line above it.
#include "platform/fs/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/core/Utf.h"
#include "platform/text/Case.h"

namespace plat {
namespace {

// Keeps registry keys and values in one text file per hive and goes back to the file on each read
// or change, with no copy held between calls. Reads parse the whole file into a flat list of keys
// and search it; changes go through update(), which locks, parses, lets a callback edit the list
// and swaps in a rewritten file. Paths are normalised first, so comparisons can rely on single
// backslashes with none at either end. The mutex is not recursive, so a callback must not call
// back into Registry.
struct Value {
  std::u16string name;
  RegValue value;
};
struct Key {
  std::u16string path;
  std::vector<Value> values;
};
using HiveData = std::vector<Key>;

std::mutex& regMutex() {
  static std::mutex m;
  return m;
}
// Read and written only with regMutex held. An empty string means that no override is set.
std::string& folderOverride() {
  static std::string f;
  return f;
}

std::string folder() {
  if (!folderOverride().empty()) return folderOverride();
  if (const char* v = std::getenv("CVN_REGISTRY_DIR"); v && *v) return v;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/corvane/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/corvane/registry";
}

std::string hiveFile(Hive h) {
  const char* name = h == Hive::LocalMachine ? "HKLM.reg" : h == Hive::CurrentUser ? "HKCU.reg" : "HKCR.reg";
  return folder() + "/" + name;
}

// "a\\b\\" and "\\a\\b" both become "a\\b".
std::u16string normaliseKey(std::u16string_view k) {
  std::u16string out;
  for (char16_t c : k) {
    if (c == '/') c = '\\';
    // Skipping a backslash at the start or after another one strips leading ones and folds runs;
    // the last loop strips the trailing one. A key of only slashes ends up empty, which write,
    // createKey and deleteTree refuse.
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Works on UTF-8 bytes: the escaped characters are ASCII, and such bytes never occur inside a
// longer UTF-8 sequence. Escaping tab and newline is what lets parse() split on them.
std::string escape(std::u16string_view s) {
  std::string out;
  for (char c : utf16ToUtf8(s)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  return out;
}

std::u16string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // The byte after a backslash is consumed here, so an escaped backslash followed by t stays a
      // backslash and a t. Other letters stand for themselves, and a lone backslash at the end is
      // kept.
      char n = s[++i];
      out.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(s[i]);
    }
  }
  return utf8ToUtf16(out);
}

HiveData parse(const std::string& text) {
  HiveData hive;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.size() > 2 && line[0] == 'K' && line[1] == ' ') {
      hive.push_back({normaliseKey(unescape(line.substr(2))), {}});
    } else if (line.size() > 2 && line[0] == 'V' && line[1] == ' ' && !hive.empty()) {
      // A tab inside a name is escaped, so the first raw tab ends the name. In "V Name", tab, "4",
      // tab, "01000000" the tabs are at 6 and 8, giving Name, type 4 and the bytes 01 00 00 00.
      size_t t1 = line.find('\t', 2);
      if (t1 == std::string_view::npos) continue;
      size_t t2 = line.find('\t', t1 + 1);
      if (t2 == std::string_view::npos) continue;
      Value v;
      v.name = unescape(line.substr(2, t1 - 2));
      v.value.type = static_cast<RegType>(
          std::strtoul(std::string(line.substr(t1 + 1, t2 - t1 - 1)).c_str(), nullptr, 10));
      std::string_view hex = line.substr(t2 + 1);
      // Setting bit 0x20 makes letters lower case, so F gives 15 just as f does. Each pair of
      // digits forms a byte, high half first; a digit left over at the end is dropped.
      auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        v.value.data.push_back(static_cast<uint8_t>(nib(hex[i]) << 4 | nib(hex[i + 1])));
      hive.back().values.push_back(std::move(v));
    }
  }
  return hive;
}

std::string serialise(const HiveData& hive) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const Key& k : hive) {
    out += "K " + escape(k.path) + "\n";
    for (const Value& v : k.values) {
      out += "V " + escape(v.name) + "\t" + std::to_string(static_cast<uint32_t>(v.value.type)) + "\t";
      for (uint8_t b : v.value.data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
      }
      out += "\n";
    }
  }
  return out;
}

std::string readText(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A hive that was never written has no file; it reads as empty text, which parses to a hive
  // without keys.
  if (fd < 0) return out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

HiveData loadHive(Hive h) {
  return parse(readText(hiveFile(h)));
}

// Runs `change` on the hive under the process lock and the hive's file lock and writes
// the result back when it reports a change.
template <class Change>
bool update(Hive h, Change change) {
  // Taken before the folder is looked up, since setFolder changes it under the same mutex. This
  // keeps threads apart, the file lock below keeps processes apart.
  std::lock_guard<std::mutex> lock(regMutex());
  std::error_code ec;
  std::filesystem::create_directories(folder(), ec);
  std::string file = hiveFile(h);
  // The lock is on a separate file because rename puts a new file in place of the hive; a lock on
  // the hive itself would stay with the replaced one.
  int lockFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd < 0) return false;
  ::flock(lockFd, LOCK_EX);
  // Read only after locking, so the change applies to what the last writer left and not to an
  // older copy.
  HiveData hive = parse(readText(file));
  bool ok = true;
  // A callback returning false leaves the file alone, yet update still returns true. The delete
  // functions therefore keep their own found flag.
  if (change(hive)) {
    std::string tmp = file + ".tmp" + std::to_string(::getpid());
    std::string text = serialise(hive);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
  }
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return ok;
}

Key* findKey(HiveData& hive, std::u16string_view path) {
  for (Key& k : hive)
    if (equalsNoCase(k.path, path)) return &k;
  return nullptr;
}

// a\b is below a, but ab is not, because a backslash must follow the prefix. A key is not below
// itself, and the empty key is the root above all other paths.
bool isBelow(std::u16string_view path, std::u16string_view key) {
  if (key.empty()) return !path.empty();
  return path.size() > key.size() && path[key.size()] == '\\' &&
         equalsNoCase(path.substr(0, key.size()), key);
}

// The key and every missing key above it.
Key& makeKey(HiveData& hive, const std::u16string& path) {
  // For a\b\c the cut points give a, a\b and a\b\c, parents first. The path must be normalised and
  // not empty.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    std::u16string prefix = path.substr(0, i);
    if (!prefix.empty() && !findKey(hive, prefix)) hive.push_back({prefix, {}});
  }
  // Looked up again because push_back may move the list and leave earlier pointers dangling. The
  // reference holds only until another key is added.
  return *findKey(hive, path);
}

}  // namespace

void Registry::setFolder(std::string hostFolder) {
  std::lock_guard<std::mutex> lock(regMutex());
  folderOverride() = std::move(hostFolder);
}

std::optional<RegValue> Registry::read(Hive h, std::u16string_view key, std::u16string_view name) {
  HiveData hive;
  {
    // The mutex alone is enough for reading: writers replace the file by rename, so an open finds
    // either the old or the new hive whole.
    std::lock_guard<std::mutex> lock(regMutex());
    hive = loadHive(h);
  }
  Key* k = findKey(hive, normaliseKey(key));
  if (!k) return std::nullopt;
  for (const Value& v : k->values)
    if (equalsNoCase(v.name, name)) return v.value;
  return std::nullopt;
}

bool Registry::write(Hive h, std::u16string_view key, std::u16string_view name, RegType type,
                     std::span<const uint8_t> data) {
  std::u16string path = normaliseKey(key);
  if (path.empty()) return false;
  return update(h, [&](HiveData& hive) {
    Key& k = makeKey(hive, path);
    for (Value& v : k.values) {
      // An existing value keeps the spelling of its name, while type and data are both replaced.
      if (equalsNoCase(v.name, name)) {
        v.value.type = type;
        v.value.data.assign(data.begin(), data.end());
        return true;
      }
    }
    k.values.push_back({std::u16string(name), {type, std::vector<uint8_t>(data.begin(), data.end())}});
    return true;
  });
}

std::optional<std::u16string> Registry::readString(Hive h, std::u16string_view key,
                                                   std::u16string_view name) {
  auto v = read(h, key, name);
  if (!v || (v->type != RegType::Sz && v->type != RegType::ExpandSz)) return std::nullopt;
  std::u16string s;
  // Each pair is low byte first: 41 00 42 00 00 00 reads as AB. An odd byte at the end is ignored,
  // and data without a NUL is taken to its end.
  for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(v->data[i] | v->data[i + 1] << 8);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

bool Registry::writeString(Hive h, std::u16string_view key, std::u16string_view name,
                           std::u16string_view value, RegType type) {
  std::vector<uint8_t> data;
  for (char16_t c : value) {
    data.push_back(static_cast<uint8_t>(c & 0xFF));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  // The terminating NUL is part of the stored data, so an empty string takes two bytes and A
  // becomes 41 00 00 00.
  data.push_back(0);
  data.push_back(0);
  return write(h, key, name, type, data);
}

std::optional<uint32_t> Registry::readDword(Hive h, std::u16string_view key, std::u16string_view name) {
  auto v = read(h, key, name);
  if (!v || v->type != RegType::Dword || v->data.size() != 4) return std::nullopt;
  // The bytes 92 03 00 00 give 0x392, which is 914. The top byte is made unsigned first, since
  // shifting an int by 24 could reach its sign bit.
  return static_cast<uint32_t>(v->data[0] | v->data[1] << 8 | v->data[2] << 16 |
                               static_cast<uint32_t>(v->data[3]) << 24);
}

bool Registry::writeDword(Hive h, std::u16string_view key, std::u16string_view name, uint32_t value) {
  uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return write(h, key, name, RegType::Dword, data);
}

bool Registry::createKey(Hive h, std::u16string_view key) {
  std::u16string path = normaliseKey(key);
  if (path.empty()) return false;
  return update(h, [&](HiveData& hive) {
    // An existing key needs no rewrite, and the call still reports success.
    if (findKey(hive, path)) return false;
    makeKey(hive, path);
    return true;
  });
}

bool Registry::keyExists(Hive h, std::u16string_view key) {
  std::lock_guard<std::mutex> lock(regMutex());
  HiveData hive = loadHive(h);
  return findKey(hive, normaliseKey(key)) != nullptr;
}

bool Registry::deleteValue(Hive h, std::u16string_view key, std::u16string_view name) {
  bool found = false;
  bool ok = update(h, [&](HiveData& hive) {
    Key* k = findKey(hive, normaliseKey(key));
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (equalsNoCase(it->name, name)) {
        k->values.erase(it);
        found = true;
        return true;
      }
    }
    return false;
  });
  return ok && found;
}

bool Registry::deleteTree(Hive h, std::u16string_view key) {
  std::u16string path = normaliseKey(key);
  // With an empty path the whole hive would count as below it and be erased.
  if (path.empty()) return false;
  bool found = false;
  bool ok = update(h, [&](HiveData& hive) {
    std::erase_if(hive, [&](const Key& k) {
      bool hit = equalsNoCase(k.path, path) || isBelow(k.path, path);
      found = found || hit;
      return hit;
    });
    return found;
  });
  return ok && found;
}

std::vector<std::u16string> Registry::subkeys(Hive h, std::u16string_view key) {
  std::u16string path = normaliseKey(key);
  HiveData hive;
  {
    std::lock_guard<std::mutex> lock(regMutex());
    hive = loadHive(h);
  }
  std::vector<std::u16string> out;
  for (const Key& k : hive) {
    if (!isBelow(k.path, path)) continue;
    size_t start = path.empty() ? 0 : path.size() + 1;
    // With path a, both a\b and a\b\c give b, listed once in the spelling met first. When no
    // backslash follows, the length is far too large and substr cuts it to the rest.
    std::u16string child = k.path.substr(start, k.path.find('\\', start) - start);
    bool dup = false;
    for (const auto& c : out) dup = dup || equalsNoCase(c, child);
    if (!dup) out.push_back(child);
  }
  return out;
}

}  // namespace plat
