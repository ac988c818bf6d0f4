// Writes a package pair (".dat" and ".idx") from scratch: compaction and the data tool
// both build packages through it. Also the positioned file operations the package uses.
#pragma once

#include <cstdint>

#include "client/cvn/engine/package/PatchEntry.h"
#include "platform/fs/Files.h"

namespace Vorn {

inline constexpr char kDataMagic[4] = {'D', 'S', 'P', '0'};
inline constexpr char kIndexMagic[4] = {'D', 'P', 'I', '0'};

// Positioned operations on an open file; each seeks first and reports failure.
namespace pakfile {
bool ReadAt(plat::File& f, int64_t offset, void* out, size_t n);
bool WriteAt(plat::File& f, int64_t offset, const void* data, size_t n);
// Appends at the end; start (when given) receives the offset of the first written byte.
bool Append(plat::File& f, const void* data, size_t n, int64_t* start);
// Copies [start, end) of src to the end of dst in bounded chunks.
bool CopyRange(plat::File& src, int64_t start, int64_t end, plat::File& dst);
enum class Magic { Match, Wrong, Unreadable };
Magic CheckMagic(plat::File& f, const char (&magic)[4]);
}  // namespace pakfile

// Builds a package into two empty files opened for reading and writing. The index magic
// is written last, by Finish, after both files reached the disk: an index without its
// magic is an unfinished package, which is how an interrupted compaction is recognised.
class PackageWriter {
 public:
  PackageWriter(plat::File& data, plat::File& index) : data_(data), index_(index) {}

  bool Begin();
  // Appends the content and keeps its record (deleted cleared, offsets set, name scrambled).
  bool Add(PatchEntry record, const uint8_t* bytes, size_t size);
  // The same for content that arrives in pieces: BeginContent, AppendContent for each
  // piece, then EndContent with the record.
  bool BeginContent();
  bool AppendContent(const uint8_t* bytes, size_t size);
  bool EndContent(PatchEntry record);
  // The same with the content copied from [start, end) of another data file.
  bool AddFromFile(PatchEntry record, plat::File& src, int64_t start, int64_t end);
  // Writes the records, then the index magic; true when every step succeeded.
  bool Finish();

 private:
  bool KeepRecord(PatchEntry record, int64_t start, int64_t end);
  // Writes the kept records after those already in the index file.
  bool WriteRecords();

  plat::File& data_;
  plat::File& index_;
  int64_t dataEnd_ = 0;
  int64_t contentStart_ = 0;
  ByteBuffer records_;          // records not yet in the index file
  int64_t recordsWritten_ = 0;  // bytes of records in the index file
  bool ok_ = true;
};

}  // namespace Vorn
