// INI file reading and writing with the Windows profile-string rules.
#include "platform/fs/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Case.h"
#include "platform/text/CodePage.h"
#include "platform/text/Numbers.h"

namespace plat {
namespace {

// parse() picks one from the byte order mark; a file without a mark is Ansi.
enum class Encoding { Ansi, Utf8Bom, Utf16Le };

// Other covers blank lines, comments and a '[' line without a closing ']'. Such lines are never
// matched, but they are written back.
enum class Kind { Other, Section, Key };

// One line of the file: its bytes as stored (without the line end) and what it holds.
struct Line {
  // serialise() writes these bytes and not `name` or `value`, which is how untouched lines survive
  // a change exactly, spacing included.
  std::string raw;
  // Empty when the file stops without a line break after this line; code that adds a line behind
  // it must supply one first.
  std::string eol;
  Kind kind = Kind::Other;
  std::u16string name;   // section or key name, trimmed
  std::u16string value;  // key value, trimmed
};

struct Document {
  Encoding enc = Encoding::Ansi;
  std::vector<Line> lines;
  // The line end for added lines, taken from the first one in the file. It is held as plain
  // characters and put into the file's encoding on use.
  std::string newline = "\r\n";
};

// Held around each use of cache(), and by modify() for its whole load, change and write, so that
// two writers in this process cannot lose each other's changes.
std::mutex& profileMutex() {
  static std::mutex m;
  return m;
}

bool isBlank(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the argument, so the text behind it must stay alive.
std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string decode(const std::string& raw, Encoding enc) {
  switch (enc) {
    case Encoding::Utf8Bom:
      return utf8ToUtf16(raw);
    case Encoding::Utf16Le: {
      std::u16string out(raw.size() / 2, u'\0');
      // The low byte comes first: 41 00 gives 'A'. The casts to uint8_t matter where char is
      // signed, as a byte of 0x80 or more would otherwise spread ones into the high half.
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1])
                                                                              << 8);
      return out;
    }
    case Encoding::Ansi:
      break;
  }
  return fromCodePage(raw, kAnsi);
}

// The reverse of decode() for one piece of text. It adds no byte order mark; serialise() puts that
// at the start of the file.
std::string encode(std::u16string_view text, Encoding enc) {
  switch (enc) {
    case Encoding::Utf8Bom:
      return utf16ToUtf8(text);
    case Encoding::Utf16Le: {
      std::string out;
      out.reserve(text.size() * 2);
      for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return out;
    }
    case Encoding::Ansi:
      break;
  }
  return toCodePage(text, kAnsi);
}

void classify(Line& line, Encoding enc) {
  std::u16string text = decode(line.raw, enc);
  std::u16string_view t = trim(text);
  // Returning here leaves the line as Kind::Other, its default.
  if (t.empty() || t[0] == ';') return;
  if (t[0] == '[') {
    // The last ']' closes the name, so "[a]b]" is the section "a]b", and text behind it is
    // ignored: "[x] note" is the section "x".
    size_t close = t.rfind(']');
    if (close == std::u16string_view::npos || close == 0) return;
    line.kind = Kind::Section;
    line.name = trim(t.substr(1, close - 1));
    return;
  }
  line.kind = Kind::Key;
  size_t eq = t.find('=');
  // A line without '=' is still a key, with the whole line as its name and an empty value.
  if (eq == std::u16string_view::npos) {
    line.name = t;
    return;
  }
  // The first '=' divides the line, so "a=b=c" is the key "a" with the value "b=c".
  line.name = trim(t.substr(0, eq));
  line.value = trim(t.substr(eq + 1));
}

// Splits the file into lines at LF, CR LF or a lone CR (in code units of the encoding).
Document parse(std::string bytes) {
  Document doc;
  size_t pos = 0;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    doc.enc = Encoding::Utf16Le;
    pos = 2;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.enc = Encoding::Utf8Bom;
    pos = 3;
  }
  // Scanning in whole code units keeps half of a UTF-16 character from passing for a line break:
  // U+010A is stored as 0A 01, and its first byte alone would look like LF.
  const size_t unit = doc.enc == Encoding::Utf16Le ? 2 : 1;
  // An odd trailing byte of a UTF-16 file becomes a whole code unit of the last line, so
  // that lines added after it stay aligned.
  if (unit == 2 && (bytes.size() - pos) % 2 != 0) bytes.push_back('\0');
  // The caller must make sure that a whole unit is left at `i`; the loops below test `+ unit <=
  // bytes.size()` first.
  auto at = [&](size_t i) -> uint32_t {
    if (unit == 1) return static_cast<uint8_t>(bytes[i]);
    return static_cast<uint8_t>(bytes[i]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
  };
  bool newlineSeen = false;
  // A file that ends in a line break yields no extra empty line, as nothing is left after it.
  while (pos + unit <= bytes.size()) {
    size_t end = pos;
    while (end + unit <= bytes.size() && at(end) != '\n' && at(end) != '\r') end += unit;
    Line line;
    line.raw = bytes.substr(pos, end - pos);
    size_t next = end;
    if (end + unit <= bytes.size()) {
      next = end + unit;
      // CR LF is taken as one line end; otherwise each such pair would produce an empty line in
      // between.
      if (at(end) == '\r' && next + unit <= bytes.size() && at(next) == '\n') next += unit;
      line.eol = bytes.substr(end, next - end);
      if (!newlineSeen) {
        newlineSeen = true;
        std::u16string e = decode(line.eol, doc.enc);
        doc.newline = e == u"\n" ? "\n" : e == u"\r" ? "\r" : "\r\n";
      }
    }
    classify(line, doc.enc);
    doc.lines.push_back(std::move(line));
    pos = next;
  }
  return doc;
}

std::optional<std::string> readHost(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Opening a folder for reading succeeds, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal can interrupt the read before any data arrives; that is no failure, and the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// Writes a temporary file beside the target and renames it over the target, so readers
// (in this or another process) see the old or the new file, never half of one.
bool writeHost(const std::string& path, const std::string& bytes, mode_t mode) {
  // The same folder means the same file system, which rename() needs. The process number keeps two
  // processes from sharing a temporary file, and profileMutex() does so for threads.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  // The umask may strip bits from `mode` at this point, so fchmod() sets them again once the data
  // is written.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    // write() may take less than it was offered; `done` advances by what was taken and the loop
    // sends the rest.
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  ::fchmod(fd, mode);
  // Some file systems report a failed write only on close, so the result counts before the target
  // is replaced.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

std::string serialise(const Document& doc) {
  std::string out;
  // parse() leaves the mark out of the lines. Without putting it back, the next read would take
  // the file for ANSI.
  if (doc.enc == Encoding::Utf16Le) out = "\xFF\xFE";
  if (doc.enc == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
  for (const Line& l : doc.lines) {
    out += l.raw;
    out += l.eol;
  }
  return out;
}

// Parsed files, as the Windows profile functions keep the files they read. An entry is
// used only while the file's identity, size, modification and status-change times are
// unchanged, and only files unchanged for a while are kept: two writes within one tick
// of the file clock can leave the same times. Callers hold profileMutex().
struct CacheEntry {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime;
  timespec ctime;  // changes with every write, rename or time change; cannot be set
  int codePage;    // ANSI files are decoded with the code page of the moment
  // Shared and const, so a reader can go on using the document after releasing the mutex, even if
  // the entry is replaced or evicted meanwhile.
  std::shared_ptr<const Document> doc;
  // Stamp of the last use, from the counter in loadHost(); the smallest is evicted first.
  uint64_t used;
};

// Keyed by host path, so different Windows spellings that resolve to one path share an entry.
std::map<std::string, CacheEntry>& cache() {
  static std::map<std::string, CacheEntry> c;
  return c;
}

bool sameFile(const CacheEntry& e, const struct stat& st) {
  // The code page is compared whatever the file's encoding, so changing it makes Unicode files
  // parse again as well.
  return e.codePage == ansiCodePage() && e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size &&
         e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec &&
         e.ctime.tv_sec == st.st_ctim.tv_sec && e.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

std::shared_ptr<const Document> loadHost(const std::string& path) {
  // A plain counter suffices for ordering uses, as callers hold the mutex.
  static uint64_t clock = 0;
  auto& c = cache();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    c.erase(path);
    return nullptr;
  }
  auto it = c.find(path);
  if (it != c.end() && sameFile(it->second, st)) {
    it->second.used = ++clock;
    return it->second.doc;
  }
  auto bytes = readHost(path);
  if (!bytes) return nullptr;
  auto doc = std::make_shared<const Document>(parse(*bytes));
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Whole seconds and nanoseconds are combined, and the second part may be negative: changed at
  // 10.900 s and read at 11.050 s gives 1000 - 850 = 150 ms, too recent to keep. A change time in
  // the future gives a negative age and is not kept either.
  int64_t ageMs = (now.tv_sec - st.st_ctim.tv_sec) * 1000 + (now.tv_nsec - st.st_ctim.tv_nsec) / 1000000;
  // The times were taken before the read. A differing byte count shows that the file changed in
  // between, and the document would then be stored under the wrong state.
  if (ageMs > 200 && bytes->size() == static_cast<size_t>(st.st_size)) {
    constexpr size_t kMaxEntries = 32;
    // Replacing the entry of a known path does not make the map grow, so nothing is evicted for
    // it.
    if (c.size() >= kMaxEntries && c.find(path) == c.end()) {
      auto oldest = c.begin();
      for (auto i = c.begin(); i != c.end(); ++i)
        if (i->second.used < oldest->second.used) oldest = i;
      c.erase(oldest);
    }
    c[path] =
        CacheEntry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, ansiCodePage(), doc, ++clock};
  } else {
    // Whatever is stored for this path failed sameFile() above and is dropped.
    c.erase(path);
  }
  return doc;
}

// The caller holds profileMutex(). An invalid name gives null just like an unreadable file, so
// readers fall back to their default in both cases.
std::shared_ptr<const Document> load(std::u16string_view file) {
  auto host = PathMap::toHost(file);
  if (!host) return nullptr;
  return loadHost(host->string());
}

// Index of the first section with that name, or -1.
long findSection(const Document& doc, std::u16string_view section) {
  // Names in the document were trimmed by classify(), so the wanted one is trimmed too.
  std::u16string_view want = trim(section);
  for (size_t i = 0; i < doc.lines.size(); ++i)
    if (doc.lines[i].kind == Kind::Section && equalsNoCase(doc.lines[i].name, want))
      return static_cast<long>(i);
  return -1;
}

// One past the last line of the section starting at `header`.
size_t sectionEnd(const Document& doc, size_t header) {
  // For the last section this is lines.size(), so the result is a bound and not necessarily a
  // valid index.
  size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != Kind::Section) ++i;
  return i;
}

long findKey(const Document& doc, size_t header, std::u16string_view key) {
  std::u16string_view want = trim(key);
  size_t end = sectionEnd(doc, header);
  // The search starts below a header, so keys standing before the first section of the file cannot
  // be found.
  for (size_t i = header + 1; i < end; ++i)
    if (doc.lines[i].kind == Kind::Key && equalsNoCase(doc.lines[i].name, want)) return static_cast<long>(i);
  return -1;
}

// `name` and `value` are stored as given and not derived from `text`, so the caller must pass what
// classify() would find in it.
Line makeLine(const Document& doc, std::u16string_view text, Kind kind, std::u16string_view name,
              std::u16string_view value) {
  Line l;
  l.raw = encode(text, doc.enc);
  l.eol = encode(utf8ToUtf16(doc.newline), doc.enc);
  l.kind = kind;
  l.name = name;
  l.value = value;
  return l;
}

std::u16string cut(std::u16string_view s, size_t capacity) {
  // Tested first because capacity - 1 would wrap around to a huge number. The one unit held back
  // is the terminator's place: capacity 5 cuts "abcdef" to "abcd".
  if (capacity == 0) return {};
  return std::u16string(s.substr(0, std::min(s.size(), capacity - 1)));
}

// Loads the file for a change, applies `change` and writes the result back.
template <class Change>
bool modify(std::u16string_view file, bool createMissing, Change change) {
  auto host = PathMap::toHost(file);
  if (!host) return false;
  std::lock_guard<std::mutex> lock(profileMutex());
  std::string path = host->string();
  struct stat st;
  mode_t mode = 0644;
  // A missing file starts as this empty document, whose defaults make the new file ANSI with CR
  // LF.
  Document doc;
  if (::stat(path.c_str(), &st) == 0) {
    // The write permission is tested explicitly because rename() needs rights on the folder, not
    // on the file, and would replace a read-only one.
    if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
    mode = st.st_mode & 07777;
    auto cached = loadHost(path);
    if (!cached) return false;
    // A copy, since the cached document may be in use by readers at this moment.
    doc = *cached;
  } else if (!createMissing) {
    // This is the path of the remove functions: with no file there is nothing to remove, which
    // counts as success.
    return true;
  }
  // `change` returns whether it altered the document. If it did not, the file is left untouched
  // and the call still succeeds.
  if (!change(doc)) return true;
  cache().erase(path);
  return writeHost(path, serialise(doc), mode);
}

}  // namespace

std::u16string Profile::read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                             std::u16string_view def, size_t capacity) {
  // Spaces are the one kind of blank removed from the default; a tab at its end stays.
  std::u16string_view d = def;
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  std::shared_ptr<const Document> doc;
  {
    // The lock covers the loading alone. The search below works on the shared document, which does
    // not change once parsed.
    std::lock_guard<std::mutex> lock(profileMutex());
    doc = load(file);
  }
  if (!doc) return cut(d, capacity);
  long s = findSection(*doc, section);
  if (s < 0) return cut(d, capacity);
  long k = findKey(*doc, static_cast<size_t>(s), key);
  if (k < 0) return cut(d, capacity);
  std::u16string_view v = doc->lines[static_cast<size_t>(k)].value;
  // Both ends must carry the same quote, and the length test keeps a single quote from serving as
  // both: "'a b'" becomes "a b", while a lone "'" stays. Blanks inside the quotes survive.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return cut(v, capacity);
}

int32_t Profile::readInt(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                         int32_t def) {
  // The empty default makes a missing key and an empty value look alike, and both give `def`.
  // Capacity 30 leaves at most 29 characters to convert.
  std::u16string v = read(file, section, key, u"", 30);
  if (v.empty()) return def;
  return wtoi(v);
}

// Text up to its first line break. A value or name holding a line break would otherwise
// add lines of its own to the file (another key or section); the Windows functions read
// back only the first line anyway.
std::u16string_view firstLine(std::u16string_view s) {
  // Without a line break find_first_of() returns npos, and substr() then takes the whole text.
  return s.substr(0, s.find_first_of(u"\r\n"));
}

bool Profile::write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                    std::u16string_view valueIn) {
  // The line is cut before trimming, so a name that begins with a line break becomes empty and is
  // refused.
  std::u16string sec(trim(firstLine(section))), k(trim(firstLine(key)));
  std::u16string_view value = firstLine(valueIn);
  if (sec.empty() || k.empty()) return false;
  return modify(file, true, [&](Document& doc) {
    // The value goes to the file with its outer blanks; they disappear when the line is read back
    // through classify().
    std::u16string text = k + u"=" + std::u16string(value);
    long s = findSection(doc, sec);
    if (s < 0) {
      // Without this the new header would be glued to the last line of a file that lacks a final
      // line break.
      if (!doc.lines.empty() && doc.lines.back().eol.empty())
        doc.lines.back().eol = encode(utf8ToUtf16(doc.newline), doc.enc);
      doc.lines.push_back(makeLine(doc, u"[" + sec + u"]", Kind::Section, sec, u""));
      doc.lines.push_back(makeLine(doc, text, Kind::Key, k, trim(value)));
      return true;
    }
    long at = findKey(doc, static_cast<size_t>(s), k);
    if (at >= 0) {
      Line& line = doc.lines[static_cast<size_t>(at)];
      // The line is rebuilt as name=value, so blanks around the '=' are not kept: writing 2 to
      // "Key = 1" gives "Key=2". The old line end is restored as well, even an empty one at the
      // end of the file.
      std::u16string kept = line.name;  // the file's own spelling of the key
      std::string eol = line.eol;
      line = makeLine(doc, kept + u"=" + std::u16string(value), Kind::Key, kept, trim(value));
      line.eol = eol;
      return true;
    }
    // After the last non-blank line of the section.
    size_t end = sectionEnd(doc, static_cast<size_t>(s));
    // Stepping back keeps the blank lines that separate two sections below the new key. With the
    // header at 4, a key at 5, blanks at 6 and 7 and the next header at 8, `pos` goes from 8 to 6.
    // It stops just below the header, and comment lines count as non-blank.
    size_t pos = end;
    while (pos > static_cast<size_t>(s) + 1 && trim(decode(doc.lines[pos - 1].raw, doc.enc)).empty()) --pos;
    if (doc.lines[pos - 1].eol.empty()) doc.lines[pos - 1].eol = encode(utf8ToUtf16(doc.newline), doc.enc);
    doc.lines.insert(doc.lines.begin() + static_cast<long>(pos),
                     makeLine(doc, text, Kind::Key, k, trim(value)));
    return true;
  });
}

bool Profile::removeKey(std::u16string_view file, std::u16string_view section, std::u16string_view key) {
  return modify(file, false, [&](Document& doc) {
    long s = findSection(doc, section);
    if (s < 0) return false;
    long k = findKey(doc, static_cast<size_t>(s), key);
    if (k < 0) return false;
    // The line goes together with its line end. One match is removed per call, so a later
    // duplicate of the key becomes the one that is found.
    doc.lines.erase(doc.lines.begin() + k);
    return true;
  });
}

bool Profile::removeSection(std::u16string_view file, std::u16string_view section) {
  return modify(file, false, [&](Document& doc) {
    long s = findSection(doc, section);
    if (s < 0) return false;
    size_t end = sectionEnd(doc, static_cast<size_t>(s));
    // Comments and blank lines up to the next header go too. Of several sections with this name
    // the first is removed, and the next one then takes its place in searches.
    doc.lines.erase(doc.lines.begin() + s, doc.lines.begin() + static_cast<long>(end));
    return true;
  });
}

// Lines without '=' are listed as well, since classify() makes them keys.
std::vector<std::u16string> Profile::keys(std::u16string_view file, std::u16string_view section) {
  std::vector<std::u16string> out;
  std::shared_ptr<const Document> doc;
  {
    std::lock_guard<std::mutex> lock(profileMutex());
    doc = load(file);
  }
  if (!doc) return out;
  long s = findSection(*doc, section);
  if (s < 0) return out;
  size_t end = sectionEnd(*doc, static_cast<size_t>(s));
  for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
    const Line& l = doc->lines[i];
    if (l.kind != Kind::Key) continue;
    bool dup = false;
    // Compared without regard to case, so "Key" and "KEY" give one entry in the spelling met
    // first, the line findKey() would return.
    for (const auto& k : out) dup = dup || equalsNoCase(k, l.name);
    if (!dup) out.push_back(l.name);
  }
  return out;
}

// Sections of the same name are listed once, although keys() and read() look only into the first
// of them. A "[]" line contributes an empty name.
std::vector<std::u16string> Profile::sections(std::u16string_view file) {
  std::vector<std::u16string> out;
  std::shared_ptr<const Document> doc;
  {
    std::lock_guard<std::mutex> lock(profileMutex());
    doc = load(file);
  }
  if (!doc) return out;
  for (const Line& l : doc->lines) {
    if (l.kind != Kind::Section) continue;
    bool dup = false;
    for (const auto& s : out) dup = dup || equalsNoCase(s, l.name);
    if (!dup) out.push_back(l.name);
  }
  return out;
}

}  // namespace plat
