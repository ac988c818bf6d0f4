// File operations on Windows-style paths (see PathMap.h), with the Windows semantics the
// program relies on:
//  - remove() refuses a folder, a read-only file (no owner write bit) and a file that a
//    running process executes ("in use"); removeFolder() removes empty folders only;
//  - rename() fails when the target exists (unless it is the source itself, spelled
//    with other case) and moves files across file systems;
//  - opening a file for writing fails when its folder is missing, when the file is
//    read-only or when it is a running program; names with : * ? " < > | are refused;
//  - list() returns names in NTFS order (upper-cased ordinal).
// Files are always shared with other processes for reading and writing.
//
// Fault injection (tests): failNth(op, n) makes the n-th following operation of that kind
// fail as a disk error would; with FaultMode::Crash every state-changing operation after
// it fails too (the process "died" there), so a test can interrupt a multi-step update at
// each step in turn. operationCount() tells how many steps a run took.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

namespace files {

bool exists(std::u16string_view path);  // file or folder
bool isFolder(std::u16string_view path);
bool isFile(std::u16string_view path);
int64_t size(std::u16string_view path);  // -1 when missing or a folder
bool isReadOnly(std::u16string_view path);
bool setReadOnly(std::u16string_view path, bool readOnly);

bool makeFolder(std::u16string_view path);    // one level; false when it exists or its parent is missing
bool removeFolder(std::u16string_view path);  // empty folders only
bool remove(std::u16string_view path);        // files only; see above
bool rename(std::u16string_view from, std::u16string_view to);
// Puts `from` in the place of `to` in one step, replacing a file of that name (readers see
// the old or the new file, never a mix), and makes the change durable. A folder or a
// read-only file is not replaced. Counted and failed as Op::Rename.
bool replace(std::u16string_view from, std::u16string_view to);
bool copy(std::u16string_view from, std::u16string_view to, bool failIfExists);

enum class ListKind { All, FilesOnly, FoldersOnly };
// Names (not paths) in `folder` matching `mask` ('*' any run, '?' one character, case
// ignored; "*.*" is "*"). FoldersOnly skips names starting with '.'; "." and ".." never
// appear. Sorted like NTFS returns them. Empty when the folder is missing.
std::vector<std::u16string> list(std::u16string_view folder, std::u16string_view mask, ListKind kind);
// Wildcard match as used by list().
bool maskMatches(std::u16string_view name, std::u16string_view mask);

// Whole-file helpers.
std::optional<std::vector<uint8_t>> readAll(std::u16string_view path);
bool writeAll(std::u16string_view path, std::span<const uint8_t> bytes);  // create or truncate

// A C stream on the file ("rb", "wb", "ab", "r+b", "w+b", "a+b", "x"), for code that wants
// stdio; it has the semantics and fault injection of File (its buffer reaches the file
// when flushed, so a failed write shows at fflush/fclose).
std::FILE* openStd(std::u16string_view path, const char* mode);

// Fault injection.
enum class Op { Open, Read, Write, Flush, Truncate, Rename, Remove, MakeFolder, Copy };
enum class FaultMode { Once, Crash };
void failNth(Op op, int n, FaultMode mode = FaultMode::Once);
void clearFaults();         // forget planned faults, end a crash, zero the counts
int operationCount(Op op);  // operations of that kind since the last clearFaults()

// Clears faults when created and when destroyed.
class FaultScope {
 public:
  FaultScope() { clearFaults(); }
  ~FaultScope() { clearFaults(); }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;
};

}  // namespace files

// An open file with 64-bit offsets. Unbuffered: each call is one system call.
class File {
 public:
  enum class Mode {
    Read,             // existing file, read only
    ReadWrite,        // existing file, read and write
    CreateAlways,     // create or truncate, write only
    CreateReadWrite,  // create or truncate, read and write
    CreateNew,        // create, fail when it exists; read and write
    OpenAlways,       // open or create, keep the content; read and write
    Append,           // open or create; every write goes to the end
  };
  enum class Origin { Begin, Current, End };

  static std::unique_ptr<File> open(std::u16string_view path, Mode mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  size_t read(void* dst, size_t n);       // bytes read; 0 at the end or on error
  bool readExact(void* dst, size_t n);    // all n bytes or false
  bool write(const void* src, size_t n);  // all n bytes or false
  // At an offset, leaving the current position alone (safe on a File that several
  // threads share).
  size_t readAt(int64_t offset, void* dst, size_t n);  // bytes read
  bool writeAt(int64_t offset, const void* src, size_t n);
  bool seek(int64_t offset, Origin origin = Origin::Begin);
  int64_t tell() const;
  int64_t size() const;
  bool flush();     // to the disk
  bool truncate();  // end the file at the current position
  const std::u16string& path() const { return path_; }

 private:
  friend std::FILE* files::openStd(std::u16string_view, const char*);
  static std::unique_ptr<File> openFlags(std::u16string_view path, int posixFlags);
  File(int fd, std::u16string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::u16string path_;
};

}  // namespace plat
