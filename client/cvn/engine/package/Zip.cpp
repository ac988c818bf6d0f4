// Zip archive reader over minizip. Archive bytes are read through the platform's file
// layer, so archive paths are program paths like every other.
#include "client/cvn/engine/package/Zip.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/core/Memory.h"
#include "platform/fs/Files.h"

namespace Vorn {
namespace {

// minizip file functions over the platform's files; the "file name" handed through
// minizip is a pointer to the archive's wide program path. minizip reads the archive's
// headers a byte or two at a time and seeks between them, so small reads are served from a
// buffer of the archive's bytes; large ones (member data) go to the file directly.
constexpr size_t kStreamBuffer = 64 * 1024;
constexpr size_t kDirectRead = 16 * 1024;

struct ArchiveStream {
  std::unique_ptr<plat::File> file;
  int64_t size = 0;      // the archive's size, measured once
  int64_t position = 0;  // where minizip reads next
  int64_t bufferAt = 0;  // archive offset of buffer[0]
  size_t buffered = 0;   // valid bytes in the buffer
  bool failed = false;   // a read failed before the end of the archive
  std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kStreamBuffer);

  size_t Read(uint8_t* into, size_t n) {
    size_t done = 0;
    while (done < n && position < size) {
      if (position >= bufferAt && position < bufferAt + static_cast<int64_t>(buffered)) {
        size_t at = static_cast<size_t>(position - bufferAt);
        size_t take = std::min(n - done, buffered - at);
        std::memcpy(into + done, buffer.get() + at, take);
        done += take;
        position += static_cast<int64_t>(take);
        continue;
      }
      size_t want = n - done;
      if (want >= kDirectRead) {
        size_t got = file->readAt(position, into + done, want);
        done += got;
        position += static_cast<int64_t>(got);
        if (got < want) break;
        continue;
      }
      bufferAt = position;
      buffered = file->readAt(position, buffer.get(), kStreamBuffer);
      if (buffered == 0) break;
    }
    // Short of the archive's end means the file could not be read.
    if (done < n && position < size) failed = true;
    return done;
  }
};
ArchiveStream* Stream(voidpf s) {
  return static_cast<ArchiveStream*>(s);
}

voidpf ZCALLBACK OpenArchive(voidpf, const void* name, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto file = plat::File::open(*static_cast<const std::u16string*>(name), plat::File::Mode::Read);
  if (!file) return nullptr;
  int64_t size = file->size();
  if (size < 0) return nullptr;
  auto* stream = new ArchiveStream;
  stream->file = std::move(file);
  stream->size = size;
  return stream;
}
uLong ZCALLBACK ReadArchive(voidpf, voidpf s, void* buf, uLong n) {
  return static_cast<uLong>(Stream(s)->Read(static_cast<uint8_t*>(buf), n));
}
uLong ZCALLBACK WriteArchive(voidpf, voidpf, const void*, uLong) {
  return 0;
}
ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf s) {
  return static_cast<ZPOS64_T>(Stream(s)->position);
}
long ZCALLBACK SeekArchive(voidpf, voidpf s, ZPOS64_T off, int origin) {
  ArchiveStream* a = Stream(s);
  int64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? a->position
                 : origin == ZLIB_FILEFUNC_SEEK_END ? a->size
                                                    : 0;
  if (off > static_cast<ZPOS64_T>(INT64_MAX - base)) return -1;
  a->position = base + static_cast<int64_t>(off);
  return 0;
}
int ZCALLBACK CloseArchive(voidpf, voidpf s) {
  delete Stream(s);
  return 0;
}
int ZCALLBACK ArchiveError(voidpf, voidpf s) {
  return Stream(s)->failed ? 1 : 0;
}

constexpr uint64_t kMaxMemberSize = kMaxFileInMemory;
constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kCopyChunk = 256 << 10;  // small enough to stay in the cache
constexpr size_t kMaxMemberName = 256;    // minizip locates no longer name

unzFile Handle(void* h) {
  return static_cast<unzFile>(h);
}

// Reads the current member's data into out. The declared size is the archive's word: room
// for it is set aside (up to a bound), and the buffer still holds only bytes that actually
// inflated, appended from a small buffer that stays in the cache.
constexpr uint64_t kReserveLimit = 256ull << 20;

bool ReadCurrent(unzFile zf, ByteBuffer& out) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.uncompressed_size > kMaxMemberSize) return false;
  if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
  ByteBuffer data;
  data.reserve(static_cast<size_t>(std::min<uint64_t>(info.uncompressed_size, kReserveLimit)));
  plat::preferLargePages(data.data(), data.capacity());
  auto chunk = std::make_unique_for_overwrite<uint8_t[]>(kCopyChunk);
  bool ok = true;
  for (;;) {
    int n = unzReadCurrentFile(zf, chunk.get(), static_cast<unsigned>(kCopyChunk));
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    data.insert(data.end(), chunk.get(), chunk.get() + n);
  }
  // Closing checks the CRC once the whole member was read.
  if (unzCloseCurrentFile(zf) != UNZ_OK) ok = false;
  if (data.size() != info.uncompressed_size) ok = false;
  if (!ok) return false;
  out = std::move(data);
  return true;
}

}  // namespace

Zip::Zip(std::u16string path) : path_(std::move(path)) {}

Zip::~Zip() {
  unload();
}

bool Zip::load() {
  unload();
  if (!plat::files::exists(path_) || plat::files::isFolder(path_)) {
    ShowErrorBox(u"Zip archive file " + path_ + u" not found.", u"Zip::load");
    return false;
  }
  zlib_filefunc64_def funcs{};
  funcs.zopen64_file = OpenArchive;
  funcs.zread_file = ReadArchive;
  funcs.zwrite_file = WriteArchive;
  funcs.ztell64_file = TellArchive;
  funcs.zseek64_file = SeekArchive;
  funcs.zclose_file = CloseArchive;
  funcs.zerror_file = ArchiveError;
  handle_ = unzOpen2_64(&path_, &funcs);
  GetHtmlLog().InfoText(u"<p>Zip Archive codec for " + path_ + u" created.");
  return handle_ != nullptr;
}

void Zip::unload() {
  if (!handle_) return;
  unzClose(Handle(handle_));
  handle_ = nullptr;
  GetHtmlLog().InfoText(u"<p>Zip Archive Codec for " + path_ + u" unloaded.");
}

std::vector<std::u16string> Zip::ListMembers(std::u16string_view filter) {
  std::vector<std::u16string> names;
  if (!handle_) return names;
  bool all = filter.empty() || filter == u"./";
  unzFile zf = Handle(handle_);
  for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
    char name[kMaxMemberName + 1] = {};
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zf, &info, name, kMaxMemberName, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (name[0] == 0) continue;
    std::u16string wide = AnsiToWide(name);
    if (all || wide.find(filter) != std::u16string::npos) names.push_back(std::move(wide));
  }
  return names;
}

bool Zip::Locate(std::u16string_view member) {
  if (!handle_) return false;
  std::string narrow = WideToNarrow(member);
  if (narrow.empty() || narrow.size() >= kMaxMemberName) return false;
  return unzLocateFile(Handle(handle_), narrow.c_str(), 2 /* ignore letter case */) == UNZ_OK;
}

bool Zip::HasMember(std::u16string_view member) {
  return Locate(member);
}

bool Zip::ReadMember(std::u16string_view member, ByteBuffer& out) {
  return Locate(member) && ReadCurrent(Handle(handle_), out);
}

bool Zip::ReadMemberTo(std::u16string_view member, const std::function<bool(const uint8_t*, size_t)>& sink) {
  if (!Locate(member)) return false;
  unzFile zf = Handle(handle_);
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.uncompressed_size > kMaxMemberSize) return false;
  if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
  std::vector<uint8_t> buf(kReadChunk);
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    int n = unzReadCurrentFile(zf, buf.data(), static_cast<unsigned>(buf.size()));
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    total += static_cast<uint64_t>(n);
    if (total > kMaxMemberSize || !sink(buf.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // Closing checks the CRC once the whole member was read.
  if (unzCloseCurrentFile(zf) != UNZ_OK) ok = false;
  return ok && total == info.uncompressed_size;
}

bool Zip::ExtractToFile(std::u16string_view member, std::FILE* file) {
  ByteBuffer data;
  if (!file || !ReadMember(member, data)) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
  ok = std::fflush(file) == 0 && ok;
  std::rewind(file);
  return ok;
}

}  // namespace Vorn
