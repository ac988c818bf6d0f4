// Zip archive reader over minizip. Archive bytes are read through the platform's file
// layer, so archive paths are program paths like every other.
#include "client/cvn/engine/package/Zip.h"

#include <minizip/unzip.h>

#include <cstring>
#include <memory>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/fs/Files.h"

namespace Vorn {
namespace {

// minizip file functions over the platform's files; the "file name" handed through
// minizip is a pointer to the archive's wide program path.
struct ArchiveStream {
  std::unique_ptr<plat::File> file;
  bool failed = false;
};
ArchiveStream* Stream(voidpf s) {
  return static_cast<ArchiveStream*>(s);
}

voidpf ZCALLBACK OpenArchive(voidpf, const void* name, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto file = plat::File::open(*static_cast<const std::u16string*>(name), plat::File::Mode::Read);
  return file ? new ArchiveStream{std::move(file)} : nullptr;
}
uLong ZCALLBACK ReadArchive(voidpf, voidpf s, void* buf, uLong n) {
  size_t got = Stream(s)->file->read(buf, n);
  if (got < n) Stream(s)->failed = Stream(s)->file->tell() < Stream(s)->file->size();
  return static_cast<uLong>(got);
}
uLong ZCALLBACK WriteArchive(voidpf, voidpf, const void*, uLong) {
  return 0;
}
ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf s) {
  int64_t pos = Stream(s)->file->tell();
  return pos < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(pos);
}
long ZCALLBACK SeekArchive(voidpf, voidpf s, ZPOS64_T off, int origin) {
  auto from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? plat::File::Origin::Current
              : origin == ZLIB_FILEFUNC_SEEK_END ? plat::File::Origin::End
                                                 : plat::File::Origin::Begin;
  return Stream(s)->file->seek(static_cast<int64_t>(off), from) ? 0 : -1;
}
int ZCALLBACK CloseArchive(voidpf, voidpf s) {
  delete Stream(s);
  return 0;
}
int ZCALLBACK ArchiveError(voidpf, voidpf s) {
  return Stream(s)->failed ? 1 : 0;
}

constexpr uint64_t kMaxMemberSize = 0x7FFFFFFF;  // the package's in-memory reads stop at 2 GiB
constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kMaxMemberName = 256;  // minizip locates no longer name

unzFile Handle(void* h) {
  return static_cast<unzFile>(h);
}

// Reads the current member's data into out, never trusting the size in its header for
// the allocation: the buffer grows only with bytes that actually inflated.
constexpr uint64_t kReserveLimit = 256ull << 20;

bool ReadCurrent(unzFile zf, ByteBuffer& out) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.uncompressed_size > kMaxMemberSize) return false;
  if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
  ByteBuffer data;
  // Room for the declared size up front (a 100 MiB member would otherwise be copied over
  // and over while the buffer grows); the declaration is the archive's word, so it is
  // trusted only up to a bound and the buffer still grows only with bytes actually read.
  data.reserve(static_cast<size_t>(std::min<uint64_t>(info.uncompressed_size, kReserveLimit)) + kReadChunk);
  bool ok = true;
  for (;;) {
    size_t have = data.size();
    data.resize(have + kReadChunk);
    int n = unzReadCurrentFile(zf, data.data() + have, static_cast<unsigned>(kReadChunk));
    if (n < 0) {
      ok = false;
      data.resize(have);
      break;
    }
    data.resize(have + static_cast<size_t>(n));
    if (n == 0) break;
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
