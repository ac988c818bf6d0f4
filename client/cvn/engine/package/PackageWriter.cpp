// Package pair writer and positioned file operations.
#include "client/cvn/engine/package/PackageWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vorn {
namespace pakfile {

// Builds a package by adding content to the data file and gathering one record per content in
// memory, on top of small helpers that seek before they read or write. Begin must come first and
// Finish last; between them, content comes through Add, AddFromFile or the BeginContent,
// AppendContent, EndContent sequence. These all end in KeepRecord, which moves dataEnd_, the place
// where the next content starts, and hands full batches to WriteRecords.
bool ReadAt(plat::File& f, int64_t offset, void* out, size_t n) {
  return offset >= 0 && f.seek(offset) && f.readExact(out, n);
}

bool WriteAt(plat::File& f, int64_t offset, const void* data, size_t n) {
  return offset >= 0 && f.seek(offset) && f.write(data, n);
}

bool Append(plat::File& f, const void* data, size_t n, int64_t* start) {
  int64_t end = f.size();
  if (end < 0 || !f.seek(end)) return false;
  if (start) *start = end;
  return n == 0 || f.write(data, n);
}

bool CopyRange(plat::File& src, int64_t start, int64_t end, plat::File& dst) {
  constexpr int64_t kChunk = 1 << 20;
  if (start < 0 || end < start) return false;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(kChunk, end - start)));
  // A 2.5 MiB range goes over as chunks of 1, 1 and 0.5 MiB; an empty range copies nothing and
  // succeeds.
  for (int64_t at = start; at < end; at += kChunk) {
    size_t n = static_cast<size_t>(std::min(kChunk, end - at));
    if (!ReadAt(src, at, buf.data(), n) || !Append(dst, buf.data(), n, nullptr)) return false;
  }
  return true;
}

Magic CheckMagic(plat::File& f, const char (&magic)[4]) {
  int64_t size = f.size();
  if (size < 0) return Magic::Unreadable;
  if (size < 4) return Magic::Wrong;
  char head[4];
  if (!ReadAt(f, 0, head, 4)) return Magic::Unreadable;
  return std::memcmp(head, magic, 4) == 0 ? Magic::Match : Magic::Wrong;
}

}  // namespace pakfile

// Kept records go to the index file in batches of this size, so that a package of many
// files never holds all its records in memory.
constexpr size_t kRecordBatch = 64 * 1024;

bool PackageWriter::Begin() {
  static constexpr char kBlank[4] = {0, 0, 0, 0};
  // The blank holds the place of the index magic, so records start at offset 4.
  ok_ = pakfile::WriteAt(data_, 0, kDataMagic, 4) && pakfile::WriteAt(index_, 0, kBlank, 4);
  dataEnd_ = 4;
  records_.clear();
  recordsWritten_ = 0;
  return ok_;
}

bool PackageWriter::KeepRecord(PatchEntry record, int64_t start, int64_t end) {
  record.deleted = 0;
  record.dataStart = start;
  record.dataEnd = end;
  ScrambleName(record);
  size_t at = records_.size();
  records_.resize(at + kPatchEntrySize);
  EntryToBytes(record, records_.data() + at);
  dataEnd_ = end;
  // Records go out once 64 KiB is reached: at 296 bytes each, the 222nd brings the batch to 65712.
  return records_.size() < kRecordBatch || WriteRecords();
}

bool PackageWriter::WriteRecords() {
  if (!ok_ || !pakfile::WriteAt(index_, 4 + recordsWritten_, records_.data(), records_.size()))
    return ok_ = false;
  recordsWritten_ += static_cast<int64_t>(records_.size());
  records_.clear();
  return true;
}

bool PackageWriter::Add(PatchEntry record, const uint8_t* bytes, size_t size) {
  return BeginContent() && AppendContent(bytes, size) && EndContent(record);
}

bool PackageWriter::BeginContent() {
  contentStart_ = dataEnd_;
  return ok_;
}

bool PackageWriter::AppendContent(const uint8_t* bytes, size_t size) {
  // A failure stays in ok_, so later steps fail too and Finish cannot write the magic. An empty
  // piece writes nothing.
  if (!ok_ || (size > 0 && !pakfile::WriteAt(data_, dataEnd_, bytes, size))) return ok_ = false;
  dataEnd_ += static_cast<int64_t>(size);
  return true;
}

bool PackageWriter::EndContent(PatchEntry record) {
  return ok_ && KeepRecord(record, contentStart_, dataEnd_);
}

bool PackageWriter::AddFromFile(PatchEntry record, plat::File& src, int64_t start, int64_t end) {
  // CopyRange appends at the end of the file, so this offset is right only while the data file
  // ends at dataEnd_.
  int64_t at = dataEnd_;
  if (!ok_ || !pakfile::CopyRange(src, start, end, data_)) return ok_ = false;
  return KeepRecord(record, at, at + (end - start));
}

bool PackageWriter::Finish() {
  // The chain stops at the first failure, so the magic is reached only after content and records
  // are flushed.
  ok_ = ok_ && data_.flush() && WriteRecords() && index_.flush() &&
        pakfile::WriteAt(index_, 0, kIndexMagic, 4) && index_.flush();
  return ok_;
}

}  // namespace Vorn
