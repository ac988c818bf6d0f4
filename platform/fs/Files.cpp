// File operations with Windows semantics, and the fault injection hook for tests.
#include "platform/fs/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Case.h"

namespace plat {
namespace files {
namespace {

// Gives files on a Linux host Windows-like rules: read-only files resist deletion and writing,
// renaming does not overwrite, and names match masks without regard to case. Paths are turned into
// host paths first, then most state-changing calls and File's opens and reads pass through
// injected, which counts them and can make a chosen one fail. Whole-file helpers and C streams are
// built on File, so they meet the same checks. Copy must stay the highest Op value, since it sizes
// the arrays indexed by operation.
constexpr size_t kOps = static_cast<size_t>(Op::Copy) + 1;

// Counting is lock-free; the lock is taken only while faults are planned.
struct Faults {
  // Guards planned and crashed; the counters and any are atomic and can be read without it.
  std::mutex m;
  std::array<std::atomic<int>, kOps> count{};
  std::array<std::vector<std::pair<int, FaultMode>>, kOps> planned;
  // After a simulated crash every state-changing operation that reaches injected fails until
  // clearFaults.
  bool crashed = false;
  // Stays true when all plans have fired, because crashed must still be looked at.
  std::atomic<bool> any{false};
};

Faults& faults() {
  static Faults f;
  return f;
}

// Counts the operation; true when it must fail. `writes`: an open for writing.
bool injected(Op op, bool writes) {
  Faults& f = faults();
  size_t i = static_cast<size_t>(op);
  // fetch_add returns the old value, so n is this operation's number counted from 1.
  int n = f.count[i].fetch_add(1) + 1;
  if (!f.any.load()) return false;
  std::lock_guard<std::mutex> lock(f.m);
  // Reads and read-only opens go on working after a crash, so a test can inspect what was left on
  // disk.
  bool changesState = op == Op::Open ? writes : op != Op::Read;
  if (f.crashed && changesState) {
    errno = EIO;
    return true;
  }
  auto& plan = f.planned[i];
  for (auto it = plan.begin(); it != plan.end(); ++it) {
    if (it->first == n) {
      if (it->second == FaultMode::Crash) f.crashed = true;
      // A planned fault fires once. Its mode is read beforehand, because erasing invalidates the
      // iterator.
      plan.erase(it);
      errno = EIO;
      return true;
    }
  }
  return false;
}

std::optional<std::string> host(std::u16string_view path) {
  auto h = PathMap::toHost(path);
  if (!h) {
    errno = EINVAL;
    return std::nullopt;
  }
  return h->string();
}

bool statHost(const std::string& h, struct stat& st) {
  return ::stat(h.c_str(), &st) == 0;
}

// True when a running process executes this file (Windows refuses to delete it then).
bool runningImage(const struct stat& target) {
  DIR* d = ::opendir("/proc");
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    // Only the numeric entries of /proc are processes.
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string exe = std::string("/proc/") + e->d_name + "/exe";
    struct stat st;
    // stat follows the exe link, and comparing device and inode recognises the file under any of
    // its names. Processes whose link cannot be read are skipped.
    if (::stat(exe.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Copies contents and permission bits. A failure midway leaves a partial target behind, which is
// the caller's to handle.
bool copyHost(const std::string& from, const std::string& to, bool failIfExists) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  // O_EXCL makes the existence check and the creation one step, so a file appearing in between is
  // not overwritten.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  // The umask may remove bits from this mode, so fchmod sets them again once the data is written.
  int out = ::open(to.c_str(), flags, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the next round
    // sends the remaining 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::fchmod(out, st.st_mode & 0777);
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(out) != 0) ok = false;
  return ok;
}

}  // namespace

void failNth(Op op, int n, FaultMode mode) {
  Faults& f = faults();
  std::lock_guard<std::mutex> lock(f.m);
  size_t i = static_cast<size_t>(op);
  // n counts from now: after 3 opens, failNth(Op::Open, 1, ...) plans number 4, the next open.
  f.planned[i].emplace_back(f.count[i].load() + n, mode);
  f.any = true;
}

void clearFaults() {
  Faults& f = faults();
  std::lock_guard<std::mutex> lock(f.m);
  // Plans hold absolute operation numbers, so counters and plans are reset together under the
  // lock.
  for (auto& c : f.count) c = 0;
  for (auto& p : f.planned) p.clear();
  f.crashed = false;
  f.any = false;
}

int operationCount(Op op) {
  Faults& f = faults();
  std::lock_guard<std::mutex> lock(f.m);
  return f.count[static_cast<size_t>(op)];
}

bool exists(std::u16string_view path) {
  auto h = host(path);
  struct stat st;
  // stat follows links, so a link whose target is gone does not exist here.
  return h && statHost(*h, st);
}

bool isFolder(std::u16string_view path) {
  auto h = host(path);
  struct stat st;
  return h && statHost(*h, st) && S_ISDIR(st.st_mode);
}

bool isFile(std::u16string_view path) {
  auto h = host(path);
  struct stat st;
  // Anything that exists and is not a folder counts as a file, devices and pipes included.
  return h && statHost(*h, st) && !S_ISDIR(st.st_mode);
}

int64_t size(std::u16string_view path) {
  auto h = host(path);
  struct stat st;
  // -1 covers a bad path, a missing file and a folder, and so differs from an empty file's 0.
  if (!h || !statHost(*h, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool isReadOnly(std::u16string_view path) {
  auto h = host(path);
  struct stat st;
  // The owner's write bit stands for the read-only attribute throughout this code.
  return h && statHost(*h, st) && (st.st_mode & S_IWUSR) == 0;
}

bool setReadOnly(std::u16string_view path, bool readOnly) {
  auto h = host(path);
  struct stat st;
  if (!h || !statHost(*h, st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Setting the attribute removes write permission for everyone, but clearing it restores only the
  // owner's: 0664 becomes 0444, then 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  return ::chmod(h->c_str(), mode) == 0;
}

bool makeFolder(std::u16string_view path) {
  auto h = host(path);
  // A path that cannot be mapped is refused before injected runs, so it does not use up an
  // operation number.
  if (!h || injected(Op::MakeFolder, true)) return false;
  return ::mkdir(h->c_str(), 0755) == 0;
}

bool removeFolder(std::u16string_view path) {
  auto h = host(path);
  // Shares the Remove counter with remove, so a planned fault may hit either. rmdir itself refuses
  // a folder that is not empty.
  if (!h || injected(Op::Remove, true)) return false;
  return ::rmdir(h->c_str()) == 0;
}

bool remove(std::u16string_view path) {
  auto h = host(path);
  if (!h || injected(Op::Remove, true)) return false;
  struct stat st;
  // lstat looks at a link itself: the link is deleted, not its target, and the checks below are
  // skipped for it.
  if (::lstat(h->c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISLNK(st.st_mode)) {
    // unlink depends on the folder's permissions, not the file's, so the attribute must be tested
    // here.
    if ((st.st_mode & S_IWUSR) == 0) {
      errno = EACCES;  // read-only attribute
      return false;
    }
    // The cheap execute-bit test spares ordinary files the walk through /proc.
    if ((st.st_mode & 0111) != 0 && runningImage(st)) {
      errno = ETXTBSY;  // in use by a running process
      return false;
    }
  }
  return ::unlink(h->c_str()) == 0;
}

// Does not replace another file: an existing target is accepted only if it is the source itself.
// Moves between file systems fall back to copying.
bool rename(std::u16string_view from, std::u16string_view to) {
  auto hf = host(from);
  auto ht = host(to);
  if (!hf || !ht || injected(Op::Rename, true)) return false;
  struct stat sf, st;
  if (::lstat(hf->c_str(), &sf) != 0) return false;
  if (::lstat(ht->c_str(), &st) == 0) {
    // Only a change of spelling of the same entry may "replace" it.
    if (st.st_dev != sf.st_dev || st.st_ino != sf.st_ino) {
      errno = EEXIST;
      return false;
    }
    // The lookup found the source itself under the new spelling: rename to the leaf
    // name exactly as given.
    std::u16string full = PathMap::fullPath(to);
    // Takes what follows the last backslash. Without one, rfind gives npos, and adding 1 wraps to
    // 0, so the whole string is used.
    std::string leaf = utf16ToUtf8(std::u16string_view(full).substr(full.rfind('\\') + 1));
    std::string target = std::filesystem::path(*ht).parent_path().string() + "/" + leaf;
    // The spelling is already the one asked for, so there is nothing to do.
    if (target == *hf) return true;
    return ::rename(hf->c_str(), target.c_str()) == 0;
  }
  // The kernel refuses an existing target in the same step, covering a file created since the
  // lstat above.
  if (::renameat2(AT_FDCWD, hf->c_str(), AT_FDCWD, ht->c_str(), RENAME_NOREPLACE) == 0) return true;
  // These codes mean the kernel or file system lacks the no-replace flag. If the plain rename
  // fails too, its errno is what the next test sees.
  if (errno == EINVAL || errno == ENOSYS) {
    if (::rename(hf->c_str(), ht->c_str()) == 0) return true;
  }
  // Rename cannot cross file systems. Only regular files are copied instead, and the source is
  // deleted only after a complete copy.
  if (errno == EXDEV && S_ISREG(sf.st_mode)) {
    if (!copyHost(*hf, *ht, true)) {
      ::unlink(ht->c_str());
      return false;
    }
    return ::unlink(hf->c_str()) == 0;
  }
  return false;
}

bool replace(std::u16string_view from, std::u16string_view to) {
  auto hf = host(from);
  auto ht = host(to);
  if (!hf || !ht || injected(Op::Rename, true)) return false;
  struct stat st;
  // A missing target is fine; an existing one must be a writable non-folder, because rename alone
  // would ignore its read-only bit.
  if (::stat(ht->c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) {
    errno = EACCES;
    return false;
  }
  // rename swaps the entry in one step, so readers of the target name see either the old file or
  // the new one.
  if (::rename(hf->c_str(), ht->c_str()) != 0) return false;
  // The new directory entry reaches the disk too, so a power cut keeps one of the files.
  int dir = ::open(std::filesystem::path(*ht).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened, so failing to open or sync the folder does not turn the
  // result into false.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool copy(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  auto hf = host(from);
  auto ht = host(to);
  if (!hf || !ht || injected(Op::Copy, true)) return false;
  struct stat st, sf;
  // With failIfExists set, the exclusive open in copyHost does the refusing, so these checks
  // matter only when overwriting.
  if (!failIfExists && ::stat(ht->c_str(), &st) == 0) {
    // A read-only target is not replaced, and a file is never copied onto itself (opening
    // the target would empty the source).
    bool self = ::stat(hf->c_str(), &sf) == 0 && sf.st_dev == st.st_dev && sf.st_ino == st.st_ino;
    if (self || (st.st_mode & S_IWUSR) == 0) {
      errno = EACCES;
      return false;
    }
  }
  return copyHost(*hf, *ht, failIfExists);
}

// Matches greedily and backtracks to the latest star. For "abab" and "*ab", the star first takes
// nothing, the mask runs out after "ab", and the star is widened until the final "ab" matches.
bool maskMatches(std::u16string_view name, std::u16string_view mask) {
  // As on Windows, "*.*" also takes names without a dot, which the loop below would reject.
  if (mask == u"*.*" || mask == u"*") return true;
  size_t n = 0, m = 0, starM = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      // Only the latest star is kept: widening an earlier one could not match anything more.
      starM = ++m;
      starN = n;
    } else if (m < mask.size() && (mask[m] == '?' || toUpper(mask[m]) == toUpper(name[n]))) {
      ++m;
      ++n;
    } else if (starM != std::u16string_view::npos) {
      // Lets the star swallow one more character and retries the rest of the mask from there.
      m = starM;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up, so the mask matches only if nothing but stars remained.
  return m == mask.size();
}

std::vector<std::u16string> list(std::u16string_view folder, std::u16string_view mask, ListKind kind) {
  std::vector<std::u16string> out;
  auto h = host(folder);
  // A bad or unreadable folder gives an empty list, the same as a folder with no matches.
  if (!h) return out;
  DIR* d = ::opendir(h->c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    std::u16string name = utf8ToUtf16(n);
    if (!maskMatches(name, mask)) continue;
    bool dir = e->d_type == DT_DIR;
    // The entry type does not tell what a link points to, and some file systems leave it unknown,
    // so stat decides. A link to a folder counts as a folder, a broken one as a file.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      dir = ::stat((*h + "/" + std::string(n)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (kind == ListKind::FilesOnly && dir) continue;
    // Folders starting with a dot are left out only when folders alone are listed.
    if (kind == ListKind::FoldersOnly && (!dir || name[0] == '.')) continue;
    out.push_back(std::move(name));
  }
  ::closedir(d);
  // readdir has no fixed order. Names that differ only in case, such as "a.txt" and "A.txt", are
  // ordered by their code units, so the result is repeatable.
  std::sort(out.begin(), out.end(), [](const std::u16string& a, const std::u16string& b) {
    int c = compareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

std::optional<std::vector<uint8_t>> readAll(std::u16string_view path) {
  auto f = File::open(path, File::Mode::Read);
  if (!f) return std::nullopt;
  int64_t n = f->size();
  if (n < 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  size_t got = 0;
  while (got < bytes.size()) {
    size_t r = f->read(bytes.data() + got, bytes.size() - got);
    if (r == 0) break;
    got += r;
  }
  // A short read, from an error, an injected fault or a file that shrank meanwhile, yields nothing
  // rather than partial data.
  if (got != bytes.size()) return std::nullopt;
  return bytes;
}

bool writeAll(std::u16string_view path, std::span<const uint8_t> bytes) {
  // The old contents are gone once the file opens, so a failed write leaves it empty or partial.
  auto f = File::open(path, File::Mode::CreateAlways);
  return f && f->write(bytes.data(), bytes.size());
}

namespace {

// The C stream's operations go through a File, so stdio users see the same semantics
// and the same fault injection (a buffered stream writes when its buffer is flushed).
ssize_t cookieRead(void* c, char* buf, size_t n) {
  return static_cast<ssize_t>(static_cast<File*>(c)->read(buf, n));
}
ssize_t cookieWrite(void* c, const char* buf, size_t n) {
  return static_cast<File*>(c)->write(buf, n) ? static_cast<ssize_t>(n) : -1;
}
int cookieSeek(void* c, off64_t* pos, int whence) {
  auto* f = static_cast<File*>(c);
  File::Origin o = whence == SEEK_SET   ? File::Origin::Begin
                   : whence == SEEK_CUR ? File::Origin::Current
                                        : File::Origin::End;
  // stdio expects the resulting absolute position back through pos, hence the tell after the seek.
  if (!f->seek(*pos, o)) return -1;
  *pos = f->tell();
  return 0;
}
int cookieClose(void* c) {
  // The stream owns its File, so fclose ends here and the File destructor closes the descriptor.
  delete static_cast<File*>(c);
  return 0;
}

}  // namespace

std::FILE* openStd(std::u16string_view path, const char* mode) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return nullptr;
  // Searched for anywhere, so "rb+" and "r+b" mean the same.
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
  }
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  std::unique_ptr<File> f = File::openFlags(path, flags);
  if (!f) return nullptr;
  cookie_io_functions_t io{cookieRead, cookieWrite, cookieSeek, cookieClose};
  // Only the letter and the plus are passed on; an x has already become an open flag.
  std::string m(1, mode[0]);
  if (plus) m.push_back('+');
  std::FILE* fp = ::fopencookie(f.get(), m.c_str(), io);
  // Ownership moves to the stream only once it exists; otherwise f still closes the file.
  if (fp) f.release();
  return fp;
}

}  // namespace files

using files::Op;

std::unique_ptr<File> File::open(std::u16string_view path, Mode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::CreateAlways:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::CreateReadWrite:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case Mode::CreateNew:
      // O_EXCL makes this fail when the file already exists.
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
    case Mode::OpenAlways:
      flags |= O_RDWR | O_CREAT;
      break;
    case Mode::Append:
      // With O_APPEND each write goes to the current end of the file, whatever seek did before.
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  return openFlags(path, flags);
}

std::unique_ptr<File> File::openFlags(std::u16string_view path, int flags) {
  flags |= O_CLOEXEC;
  // The access mode is a small field, not separate bits, and O_RDONLY is 0, so it must be masked
  // and compared.
  bool writes = (flags & O_ACCMODE) != O_RDONLY;
  auto h = PathMap::toHost(path);
  if (!h || files::injected(Op::Open, writes)) return nullptr;
  struct stat st;
  // Checked before open, because O_TRUNC would already have emptied a read-only file for a user
  // who may bypass permissions. A missing file passes, and the flags decide whether it is created.
  if (::stat(h->c_str(), &st) == 0) {
    // Linux would open a folder for reading, so it is refused here.
    if (S_ISDIR(st.st_mode)) return nullptr;
    if (writes && (st.st_mode & S_IWUSR) == 0) return nullptr;  // read-only attribute
  }
  int fd;
  do {
    fd = ::open(h->c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd, std::u16string(path)));
}

File::~File() {
  ::close(fd_);
}

// Reads until n bytes have arrived. A smaller count means end of file, an error or an injected
// fault, which the result does not tell apart.
size_t File::read(void* dst, size_t n) {
  if (files::injected(Op::Read, false)) return 0;
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, static_cast<char*>(dst) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool File::readExact(void* dst, size_t n) {
  return read(dst, n) == n;
}

bool File::write(const void* src, size_t n) {
  if (files::injected(Op::Write, true)) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, static_cast<const char*>(src) + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    // Bytes already written stay in the file, and the position has moved past them.
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

size_t File::readAt(int64_t offset, void* dst, size_t n) {
  if (offset < 0 || files::injected(Op::Read, false)) return 0;
  size_t got = 0;
  while (got < n) {
    // pread takes its own offset and leaves the position used by read, write and tell alone.
    ssize_t r = ::pread(fd_, static_cast<char*>(dst) + got, n - got,
                        static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Keeps the file position like readAt, and shares the Write counter with write.
bool File::writeAt(int64_t offset, const void* src, size_t n) {
  if (offset < 0 || files::injected(Op::Write, true)) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd_, static_cast<const char*>(src) + done, n - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool File::seek(int64_t offset, Origin origin) {
  int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
  // A position past the end is allowed and does not grow the file by itself; one before the start
  // fails.
  return ::lseek(fd_, static_cast<off_t>(offset), whence) >= 0;
}

int64_t File::tell() const {
  return static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

int64_t File::size() const {
  struct stat st;
  // Asks the open descriptor, so neither the file position nor a later rename of the path matters.
  return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool File::flush() {
  if (files::injected(Op::Flush, true)) return false;
  // EINVAL means the descriptor cannot be synced, a pipe for example, and is taken as success.
  return ::fdatasync(fd_) == 0 || errno == EINVAL;
}

bool File::truncate() {
  if (files::injected(Op::Truncate, true)) return false;
  // The cut is at the current position, so callers seek first: at 40 in a 100-byte file, 40 bytes
  // remain. A position past the end extends the file with zeros.
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(fd_, pos) == 0;
}

}  // namespace plat
