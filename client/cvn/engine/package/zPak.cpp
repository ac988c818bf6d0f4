// The package file system: mounting, the index, reads, merging patch archives, deletion
// marks and compaction.
#include "client/cvn/engine/package/zPak.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "client/cvn/engine/package/PackageWriter.h"
#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Process.h"

namespace Vorn {
namespace {

// A packaged file's range must lie inside the data file. Empty contents may sit at its
// very end (an empty file added last).
bool RangeInside(int64_t start, int64_t end, int64_t dataSize) {
  return start >= 0 && start <= end && end <= dataSize && (start < dataSize || start == end);
}

using plat::File;
namespace files = plat::files;

std::u16string Absolute(std::u16string_view path) {
  std::u16string p(path);
  MakeAbsolutePath(p);
  return p;
}

}  // namespace

zPak& GetzPak() {
  static zPak pak;
  return pak;
}

zPak::~zPak() {
  CloseStreams();
}

bool zPak::IsMounted() const {
  Lock lock(mutex_);
  return data_ && index_;
}

void zPak::Close() {
  Lock lock(mutex_);
  CloseStreams();
}

void zPak::CloseStreams() {
  data_.reset();
  index_.reset();
  entries_.clear();
}

zPak::Entry zPak::FromRecord(const PatchEntry& record, int64_t indexOffset) {
  Entry e;
  e.dataStart = record.dataStart;
  e.dataEnd = record.dataEnd;
  e.indexOffset = indexOffset;
  e.deleted = record.deleted;
  std::memcpy(e.sha1, record.sha1, sizeof e.sha1);
  std::memcpy(e.padding, record.padding, sizeof e.padding);
  return e;
}

PatchEntry zPak::ToRecord(std::string_view name, const Entry& entry) {
  PatchEntry r = MakeZeroEntry();
  r.SetName(name);
  r.deleted = entry.deleted;
  std::memcpy(r.sha1, entry.sha1, sizeof r.sha1);
  std::memcpy(r.padding, entry.padding, sizeof r.padding);
  r.dataStart = entry.dataStart;
  r.dataEnd = entry.dataEnd;
  return r;
}

void zPak::SetFetchHook(FetchHook hook) {
  Lock lock(mutex_);
  fetchHook_ = std::move(hook);
}

void zPak::SetMissingFileHandler(MissingFileHandler handler) {
  Lock lock(mutex_);
  missingFile_ = std::move(handler);
}

void zPak::OpenFailed(std::u16string_view captionTail) {
  std::u16string text = GetLanguageTable().GetText(u"FileSysErTtl01");
  ShowErrorBox(text, text + std::u16string(captionTail));
}

bool zPak::Open(std::u16string_view basePath) {
  Lock lock(mutex_);
  return OpenLocked(basePath);
}

bool zPak::OpenLocked(std::u16string_view basePath) {
  CloseStreams();
  base_ = Absolute(basePath);
  const std::u16string dataPath = base_ + u".dat", indexPath = base_ + u".idx";

  if (!FinishInterruptedCompaction()) {
    OpenFailed(base_ + u".dat .idx");
    return false;
  }
  if (!files::exists(indexPath)) {
    if (!CreateEmptyPair()) return false;
  } else if (!files::exists(dataPath)) {
    files::remove(indexPath);
    if (!CreateEmptyPair()) return false;
  } else {
    index_ = File::open(indexPath, File::Mode::ReadWrite);
    if (!index_) {
      OpenFailed(indexPath);
      return false;
    }
    data_ = File::open(dataPath, File::Mode::ReadWrite);
    if (!data_) {
      CloseStreams();
      OpenFailed(dataPath);
      return false;
    }
    auto dataMagic = pakfile::CheckMagic(*data_, kDataMagic);
    auto indexMagic = pakfile::CheckMagic(*index_, kIndexMagic);
    // A file that could not be read is not a wrong magic: recreating the pair would throw
    // away a package that may be sound.
    if (dataMagic == pakfile::Magic::Unreadable || indexMagic == pakfile::Magic::Unreadable) {
      CloseStreams();
      OpenFailed(base_ + u".dat .idx");
      return false;
    }
    if (dataMagic == pakfile::Magic::Wrong || indexMagic == pakfile::Magic::Wrong) {
      // The pair starts empty; what it held is kept aside, never overwritten.
      CloseStreams();
      if (!MoveDamagedPairAside()) {
        OpenFailed(base_ + u".dat .idx");
        return false;
      }
      if (!CreateEmptyPair()) return false;
    }
  }
  if (!LoadIndexLocked()) {
    // An index that cannot be read would mount as an empty package.
    CloseStreams();
    OpenFailed(base_ + u".dat .idx");
    return false;
  }
  return true;
}

bool zPak::MoveDamagedPairAside() {
  const std::u16string dataPath = base_ + u".dat", indexPath = base_ + u".idx";
  for (int n = 0; n < 100; ++n) {
    const std::u16string tail = n == 0 ? u".old" : u".old" + AnsiToWide(std::to_string(n));
    const std::u16string dataAside = dataPath + tail, indexAside = indexPath + tail;
    if (files::exists(dataAside) || files::exists(indexAside)) continue;
    if (!files::rename(indexPath, indexAside)) return false;
    if (!files::rename(dataPath, dataAside)) {
      files::rename(indexAside, indexPath);
      return false;
    }
    GetHtmlLog().ErrorText(u"<p>zPak damaged, kept as " + dataAside + u" " + indexAside);
    return true;
  }
  return false;
}

bool zPak::CreateEmptyPair() {
  data_ = File::open(base_ + u".dat", File::Mode::CreateReadWrite);
  index_ = File::open(base_ + u".idx", File::Mode::CreateReadWrite);
  if (!data_ || !index_ || !pakfile::WriteAt(*data_, 0, kDataMagic, 4) ||
      !pakfile::WriteAt(*index_, 0, kIndexMagic, 4)) {
    CloseStreams();
    OpenFailed(base_ + u".dat .idx");
    return false;
  }
  return true;
}

// Compaction writes base.ptp and base.itp and gives base.itp its magic only when both are
// complete; then it replaces .idx and .dat and renames .ptp, then .itp, into place. A
// complete .itp left behind means the new pair is to be put in place; anything else left
// behind is an unfinished copy, and the old pair still holds.
bool zPak::FinishInterruptedCompaction() {
  const std::u16string dataPath = base_ + u".dat", indexPath = base_ + u".idx";
  const std::u16string newData = base_ + u".ptp", newIndex = base_ + u".itp";
  if (!files::exists(newIndex)) {
    if (files::exists(newData)) files::remove(newData);
    return true;
  }
  auto f = File::open(newIndex, File::Mode::Read);
  if (!f) return false;
  auto magic = pakfile::CheckMagic(*f, kIndexMagic);
  f.reset();
  if (magic == pakfile::Magic::Unreadable) return false;
  if (magic == pakfile::Magic::Wrong) {
    // Unfinished: the old pair holds. A copy that cannot be removed now is truncated by
    // the next compaction.
    files::remove(newIndex);
    if (files::exists(newData)) files::remove(newData);
    return true;
  }
  if (files::exists(newData)) {
    if (files::exists(indexPath) && !files::remove(indexPath)) return false;
    if (files::exists(dataPath) && !files::remove(dataPath)) return false;
    if (!files::rename(newData, dataPath)) return false;
  }
  if (files::exists(indexPath) && !files::remove(indexPath)) return false;
  return files::rename(newIndex, indexPath);
}

bool zPak::LoadIndex() {
  Lock lock(mutex_);
  return LoadIndexLocked();
}

bool zPak::LoadIndexLocked() {
  entries_.clear();
  if (!data_ || !index_) return false;
  const int64_t dataSize = data_->size();
  const int64_t indexSize = index_->size();
  if (dataSize < 0 || indexSize < 0) return false;

  // The whole index in one read; a trailing partial record is left out.
  const int64_t count = indexSize < 4 ? 0 : (indexSize - 4) / static_cast<int64_t>(kPatchEntrySize);
  const size_t rawSize = static_cast<size_t>(count) * kPatchEntrySize;
  auto raw = std::make_unique_for_overwrite<uint8_t[]>(rawSize);
  if (rawSize > 0 && !pakfile::ReadAt(*index_, 4, raw.get(), rawSize)) return false;

  // Names are unscrambled up to their terminating zero (which scrambling keeps), byte by
  // byte through a table.
  static const auto kUnshift = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[b] = static_cast<char>(cvn::UnshiftIndexNameByte(static_cast<uint8_t>(b)));
    return t;
  }();
  std::string name;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* bytes = raw.get() + i * kPatchEntrySize;
    if (bytes[kDeletedFlagOffset] == 1) continue;
    Entry entry;
    std::memcpy(&entry.dataStart, bytes + offsetof(PatchEntry, dataStart), sizeof entry.dataStart);
    std::memcpy(&entry.dataEnd, bytes + offsetof(PatchEntry, dataEnd), sizeof entry.dataEnd);
    std::memcpy(entry.sha1, bytes + offsetof(PatchEntry, sha1), sizeof entry.sha1);
    std::memcpy(entry.padding, bytes + offsetof(PatchEntry, padding), sizeof entry.padding);
    entry.deleted = bytes[kDeletedFlagOffset];
    entry.indexOffset = 4 + i * static_cast<int64_t>(kPatchEntrySize);
    const size_t length = ::strnlen(reinterpret_cast<const char*>(bytes), PatchEntry::kNameSize);
    name.resize(length);
    for (size_t k = 0; k < length; ++k) name[k] = kUnshift[bytes[k]];
    const bool inside = RangeInside(entry.dataStart, entry.dataEnd, dataSize);
    // Packages are written in name order: a name after the last one is added at the end
    // without a search.
    if (entries_.empty() || std::prev(entries_.end())->first < name) {
      if (inside) entries_.emplace_hint(entries_.end(), name, entry);
      continue;
    }
    auto at = entries_.lower_bound(name);
    if (at != entries_.end() && at->first == name) {
      // Two live records for one name: the one appended last wins.
      MarkDeletedLocked(name);
      if (inside) at->second = entry;
    } else if (inside) {
      entries_.emplace_hint(at, name, entry);
    }
  }
  return true;
}

bool zPak::Compact() {
  Lock lock(mutex_);
  if (!data_ || !index_) return false;
  const std::u16string newDataPath = base_ + u".ptp", newIndexPath = base_ + u".itp";
  auto newData = File::open(newDataPath, File::Mode::CreateReadWrite);
  auto newIndex = File::open(newIndexPath, File::Mode::CreateReadWrite);
  auto dropCopy = [&] {
    newIndex.reset();
    newData.reset();
    files::remove(newIndexPath);
    files::remove(newDataPath);
  };
  if (!newData || !newIndex) {
    dropCopy();
    OpenFailed(base_ + u".ptp .itp");
    return false;
  }

  PackageWriter writer(*newData, *newIndex);
  bool complete = writer.Begin();
  for (auto it = entries_.begin(); complete && it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (e.deleted == 0) complete = writer.AddFromFile(ToRecord(it->first, e), *data_, e.dataStart, e.dataEnd);
  }
  complete = complete && writer.Finish();
  if (!complete) {
    // The copy is unfinished; the old pair stays mounted as it was.
    dropCopy();
    return false;
  }
  newData.reset();
  newIndex.reset();

  CloseStreams();
  bool committed = FinishInterruptedCompaction();
  // Mount what is in force now: the new pair, or after a failed step whatever the next
  // Open puts together from what is on disk.
  bool mounted = OpenLocked(base_);
  return committed && mounted;
}

std::vector<std::string> zPak::ListFiles() const {
  Lock lock(mutex_);
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& kv : entries_) names.push_back(kv.first);
  return names;
}

uint8_t zPak::GetState(std::string_view name) const {
  Lock lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return 0;
  return it->second.deleted == 0 ? 1 : 255;
}

bool zPak::IsSameFile(std::string_view name, const PatchEntry& record) const {
  Lock lock(mutex_);
  auto it = entries_.find(name);
  return it != entries_.end() && it->second.deleted == 0 &&
         std::memcmp(it->second.sha1, record.sha1, sizeof record.sha1) == 0;
}

bool zPak::MarkDeleted(std::string_view name) {
  Lock lock(mutex_);
  MarkDeletedLocked(name);
  return true;
}

void zPak::MarkDeletedLocked(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return;
  static constexpr uint8_t kOne = 1;
  if (index_) pakfile::WriteAt(*index_, it->second.indexOffset + kDeletedFlagOffset, &kOne, 1);
  it->second.deleted = 1;
}

bool zPak::AddFromArchive(std::u16string_view zipPath) {
  const std::u16string path = Absolute(zipPath);
  Zip zip(path);
  if (!zip.load()) {
    GetHtmlLog().ErrorText(u"<p>Can't Add zPak File 不能读取zPak文件： " + path);
    return false;
  }
  auto cantOpen = [](std::u16string_view member) {
    GetHtmlLog().ErrorText(u"<p>Can't Open File On zPak When Add 不能打开zPak中的文件： " +
                           std::u16string(member));
    return false;
  };
  for (const std::u16string& member : zip.ListMembers(u"")) {
    if (!WildcardMatch(member, u"*.idx")) continue;
    ByteBuffer head;
    if (!zip.ReadMember(member, head) || head.size() < kPatchEntrySize) return cantOpen(member);
    PatchEntry record = EntryFromBytes(head.data());
    UnscrambleName(record);
    const std::string name = record.Name();
    const std::u16string contentMember = AnsiToWide(NameFilePart(name));
    // A record may only name a file inside the package tree; anything else (a drive, a
    // "..", an empty part) is refused before any byte is written.
    if (!IsSafePackageName(name)) return cantOpen(AnsiToWide(name));
    if (!zip.HasMember(contentMember)) return cantOpen(contentMember);

    Lock lock(mutex_);
    if (IsSameFile(name, record)) {
      GetHtmlLog().ErrorText(u"<p>File in data exist 添加文件的 " + AnsiToWide(name) + u" 已经存在");
      continue;
    }
    // The content goes straight from the archive to the end of the data file. A member
    // that turns out damaged, or a write that fails, leaves no record: the data file is
    // cut back to where it ended.
    int64_t start = 0, size = 0;
    bool written = data_ && index_ && pakfile::Append(*data_, nullptr, 0, &start);
    const bool read = written && zip.ReadMemberTo(contentMember, [&](const uint8_t* p, size_t n) {
      written = pakfile::Append(*data_, p, n, nullptr);
      size += static_cast<int64_t>(n);
      return written;
    });
    const bool recorded = written && read && AddRecordAt(record, start, size);
    if (!recorded) {
      if (data_ && data_->size() > start && data_->seek(start)) data_->truncate();
      if (written && !read) return cantOpen(contentMember);
      GetHtmlLog().ErrorText(u"<p>Can't Add zPak File 不能读取zPak文件： " + path);
      return false;
    }
  }
  return true;
}

// Appends the record of the content just written to the data file; the earlier entry of the name is flagged
// deleted only once the new one is on disk, so an interruption never leaves the name without a live record
// (two live records are resolved at the next mount: the later one wins).
bool zPak::AddRecordAt(PatchEntry record, int64_t start, int64_t size) {
  record.dataStart = start;
  record.dataEnd = start + size;
  PatchEntry stored = record;
  ScrambleName(stored);
  int64_t at = 0;
  if (!pakfile::Append(*index_, &stored, sizeof stored, &at)) return false;
  MarkDeletedLocked(record.Name());
  entries_[record.Name()] = FromRecord(record, at);
  return true;
}

bool zPak::RegisterMemoryFile(std::string_view name, const ByteBuffer& buffer) {
  Lock lock(mutex_);
  memoryFiles_[std::string(name)] = &buffer;
  return true;
}

bool zPak::UnregisterMemoryFile(std::string_view name) {
  Lock lock(mutex_);
  auto it = memoryFiles_.find(name);
  if (it != memoryFiles_.end()) memoryFiles_.erase(it);
  return true;
}

bool zPak::ReadPackaged(std::string_view name, ByteBuffer& out) {
  Lock lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  const Entry& e = it->second;
  // A file larger than memory reads allow is not delivered (the read path then ends the
  // program like for a missing file).
  if (e.dataEnd - e.dataStart > kMaxFileInMemory) return false;
  // Straight into the caller's buffer, which keeps its capacity from earlier reads.
  out.resize(static_cast<size_t>(e.dataEnd - e.dataStart));
  return out.empty() || pakfile::ReadAt(*data_, e.dataStart, out.data(), out.size());
}

bool zPak::ReadLoose(std::string_view name, ByteBuffer& out) {
  // Only names of the skin folders, and only paths that stay inside the program folder.
  if (name.substr(0, 4) != "\\UI\\" || !IsSafePackageName(name)) return false;
  auto f = File::open(GetProgramDir() + AnsiToWide(name), File::Mode::Read);
  if (!f) return false;
  int64_t size = f->size();
  if (size < 0 || size > kMaxFileInMemory) return false;
  out.resize(static_cast<size_t>(size));
  return out.empty() || f->readExact(out.data(), out.size());
}

bool zPak::GetFileAsStream(std::string_view name, ByteBuffer& out) {
  FetchHook hook;
  {
    Lock lock(mutex_);
    auto mem = memoryFiles_.find(name);
    if (mem != memoryFiles_.end()) {
      out = *mem->second;
      return true;
    }
    hook = fetchHook_;
  }
  // No lock here: the fetch waits for the download worker, which merges into the package.
  if (hook) hook(std::string(name));

  bool packaged = GetState(name) != 0;
  if (packaged ? ReadPackaged(name, out) : ReadLoose(name, out)) return true;

  const std::u16string wide = AnsiToWide(name);
  GetHtmlLog().ErrorText(u"<li>GetFileAsStream，但没找到文件：" + wide);
  MissingFileHandler missing;
  {
    Lock lock(mutex_);
    missing = missingFile_;
  }
  if (missing) {
    missing(std::string(name));
    return false;
  }
  ShowErrorBox(GetLanguageTable().GetText(u"FileSysErMsg02") + wide,
               GetLanguageTable().GetText(u"FileSysErTtl02"));
  plat::exitProcess(0);
}

bool zPak::GetFileAsStreamW(std::u16string_view name, ByteBuffer& out) {
  return GetFileAsStream(WideToNarrow(name), out);
}

}  // namespace Vorn
