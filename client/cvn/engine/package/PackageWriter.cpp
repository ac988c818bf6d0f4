// Package pair writer and positioned stream operations.
#include "client/cvn/engine/package/PackageWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vorn {
namespace pakfile {

int64_t Size(std::FILE* f) {
  if (!f || ::fseeko(f, 0, SEEK_END) != 0) return -1;
  return static_cast<int64_t>(::ftello(f));
}

bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t n) {
  if (!f || offset < 0 || ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  bool ok = std::fread(out, 1, n, f) == n;
  std::clearerr(f);
  return ok;
}

bool WriteAt(std::FILE* f, int64_t offset, const void* data, size_t n) {
  if (!f || offset < 0 || ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  bool ok = std::fwrite(data, 1, n, f) == n;
  ok = std::fflush(f) == 0 && ok;
  std::clearerr(f);
  return ok;
}

bool Append(std::FILE* f, const void* data, size_t n, int64_t* start) {
  int64_t end = Size(f);
  if (end < 0) return false;
  if (start) *start = end;
  if (n == 0) return true;
  bool ok = std::fwrite(data, 1, n, f) == n;
  ok = std::fflush(f) == 0 && ok;
  std::clearerr(f);
  return ok;
}

bool CopyRange(std::FILE* src, int64_t start, int64_t end, std::FILE* dst) {
  constexpr int64_t kChunk = 1 << 20;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(kChunk, std::max<int64_t>(end - start, 0))));
  for (int64_t at = start; at < end; at += kChunk) {
    size_t n = static_cast<size_t>(std::min(kChunk, end - at));
    if (!ReadAt(src, at, buf.data(), n) || !Append(dst, buf.data(), n, nullptr)) return false;
  }
  return true;
}

Magic CheckMagic(std::FILE* f, const char (&magic)[4]) {
  char head[4];
  if (!f || ::fseeko(f, 0, SEEK_SET) != 0) return Magic::Unreadable;
  size_t n = std::fread(head, 1, 4, f);
  bool failed = std::ferror(f) != 0;
  std::clearerr(f);
  if (failed) return Magic::Unreadable;
  return n == 4 && std::memcmp(head, magic, 4) == 0 ? Magic::Match : Magic::Wrong;
}

}  // namespace pakfile

bool PackageWriter::Begin() {
  static constexpr char kBlank[4] = {0, 0, 0, 0};
  ok_ = pakfile::WriteAt(data_, 0, kDataMagic, 4) && pakfile::WriteAt(index_, 0, kBlank, 4);
  return ok_;
}

bool PackageWriter::AppendRecord(PatchEntry record, int64_t start, int64_t end) {
  record.deleted = 0;
  record.dataStart = start;
  record.dataEnd = end;
  ScrambleName(record);
  ok_ = pakfile::Append(index_, &record, sizeof record, nullptr);
  return ok_;
}

bool PackageWriter::Add(PatchEntry record, const uint8_t* bytes, size_t size) {
  int64_t start = 0;
  if (!ok_ || !pakfile::Append(data_, bytes, size, &start)) return ok_ = false;
  return AppendRecord(record, start, start + static_cast<int64_t>(size));
}

bool PackageWriter::AddFromFile(PatchEntry record, std::FILE* src, int64_t start, int64_t end) {
  int64_t at = pakfile::Size(data_);
  if (!ok_ || at < 0 || end < start || !pakfile::CopyRange(src, start, end, data_)) return ok_ = false;
  return AppendRecord(record, at, at + (end - start));
}

bool PackageWriter::Finish() {
  if (!ok_) return false;
  ok_ = std::fflush(data_) == 0 && pakfile::WriteAt(index_, 0, kIndexMagic, 4);
  return ok_;
}

}  // namespace Vorn
