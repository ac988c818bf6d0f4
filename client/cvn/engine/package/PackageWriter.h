// Writes a package pair (".dat" and ".idx") from scratch: compaction and the data tool
// both build packages through it. Also the positioned file operations the package uses.
#pragma once

#include <cstdint>
#include <cstdio>

#include "client/cvn/engine/package/PatchEntry.h"

namespace Vorn {

inline constexpr char kDataMagic[4] = {'D', 'S', 'P', '0'};
inline constexpr char kIndexMagic[4] = {'D', 'P', 'I', '0'};

// Positioned operations on an open binary stream; each seeks first, so reads and writes
// may alternate freely. All report failure instead of leaving it in the stream.
namespace pakfile {
int64_t Size(std::FILE* f);  // -1 on failure
bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t n);
bool WriteAt(std::FILE* f, int64_t offset, const void* data, size_t n);
// Appends at the end; start receives the offset of the first written byte.
bool Append(std::FILE* f, const void* data, size_t n, int64_t* start);
// Copies [start, end) of src to the end of dst in bounded chunks.
bool CopyRange(std::FILE* src, int64_t start, int64_t end, std::FILE* dst);
enum class Magic { Match, Wrong, Unreadable };
Magic CheckMagic(std::FILE* f, const char (&magic)[4]);
}  // namespace pakfile

// Builds a package into two empty streams opened for reading and writing. The index magic
// is written last, by Finish, after both files were flushed: an index without its magic
// is an unfinished package, which is how an interrupted compaction is recognised.
class PackageWriter {
 public:
  PackageWriter(std::FILE* data, std::FILE* index) : data_(data), index_(index) {}

  bool Begin();
  // Appends the content and its record (deleted cleared, offsets set, name scrambled).
  bool Add(PatchEntry record, const uint8_t* bytes, size_t size);
  // The same with the content copied from [start, end) of another data file.
  bool AddFromFile(PatchEntry record, std::FILE* src, int64_t start, int64_t end);
  bool Finish();

  bool ok() const { return ok_; }

 private:
  bool AppendRecord(PatchEntry record, int64_t start, int64_t end);

  std::FILE* data_;
  std::FILE* index_;
  bool ok_ = true;
};

}  // namespace Vorn
