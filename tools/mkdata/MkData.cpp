// The data tool's package and patch-archive writers.
#include "tools/mkdata/MkData.h"

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "client/cvn/engine/package/PackageWriter.h"
#include "platform/fs/PathMap.h"

namespace mkdata {

// Turns named contents into package pairs and zip archives. Both package functions drive the
// writer in the same order, Begin, contents, Finish, and carry failure in one flag. WritePackage
// takes contents already in memory, while BuildPackage streams from disk the files that ListFolder
// has sorted. A record carries the SHA-1 of the plain content, hashed at once in MakeRecord or
// piece by piece in BuildPackage. Patch archives go through WriteZip with a scrambled copy of the
// record.
std::array<uint8_t, 20> Sha1(const ByteBuffer& bytes) {
  std::array<uint8_t, 20> digest{};
  SHA1(bytes.data(), bytes.size(), digest.data());
  return digest;
}

PatchEntry MakeRecord(const std::string& name, const ByteBuffer& content) {
  PatchEntry e = Vorn::MakeZeroEntry();
  e.SetName(name);
  auto digest = Sha1(content);
  std::memcpy(e.sha1, digest.data(), digest.size());
  return e;
}

bool WritePackage(const std::string& hostBase, const std::vector<PackageFile>& files) {
  using plat::File;
  auto data = File::open(plat::PathMap::fromHost(hostBase + ".dat"), File::Mode::CreateReadWrite);
  auto index = File::open(plat::PathMap::fromHost(hostBase + ".idx"), File::Mode::CreateReadWrite);
  if (!data || !index) return false;
  Vorn::PackageWriter writer(*data, *index);
  bool ok = writer.Begin();
  // After the first failure the short circuit skips the remaining files and Finish, so on false
  // the pair must not be used.
  for (const PackageFile& f : files)
    ok = ok && writer.Add(MakeRecord(f.name, f.content), f.content.data(), f.content.size());
  return ok && writer.Finish();
}

bool ListFolder(const std::string& hostFolder, std::vector<FolderFile>& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<FolderFile> files;
  // A missing folder sets ec at once, the loop body never runs and the function returns false.
  for (fs::recursive_directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name(1, '\\');
    // generic_string gives forward slashes on every host, so "UI/a.xml" below the folder becomes
    // "\UI\a.xml".
    name += fs::relative(it->path(), hostFolder, ec).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    files.push_back({std::move(name), it->path().string()});
  }
  if (ec) return false;
  // Directory iteration has no fixed order; without this sort the same tree could give different
  // packages.
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  // The caller's list is replaced only on success.
  out = std::move(files);
  return true;
}

bool BuildPackage(const std::string& hostFolder, const std::string& hostBase) {
  using plat::File;
  std::vector<FolderFile> files;
  if (!ListFolder(hostFolder, files)) return false;
  auto data = File::open(plat::PathMap::fromHost(hostBase + ".dat"), File::Mode::CreateReadWrite);
  auto index = File::open(plat::PathMap::fromHost(hostBase + ".idx"), File::Mode::CreateReadWrite);
  if (!data || !index) return false;
  Vorn::PackageWriter writer(*data, *index);
  bool ok = writer.Begin();
  ByteBuffer piece(1 << 20);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  for (size_t i = 0; ok && i < files.size(); ++i) {
    std::FILE* in = std::fopen(files[i].hostPath.c_str(), "rb");
    if (!in) return false;
    // One digest context is restarted for each file. A context that could not be allocated is
    // caught here too.
    ok = sha && EVP_DigestInit_ex(sha.get(), EVP_sha1(), nullptr) == 1 && writer.BeginContent();
    size_t n;
    while (ok && (n = std::fread(piece.data(), 1, piece.size(), in)) > 0)
      ok = EVP_DigestUpdate(sha.get(), piece.data(), n) == 1 && writer.AppendContent(piece.data(), n);
    // fread returns 0 at the end and on an error alike; without this check a half-read file would
    // be stored as whole.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    PatchEntry record = Vorn::MakeZeroEntry();
    record.SetName(files[i].name);
    // The digest is known only after the last piece, so the record is completed behind its
    // content. An empty file still gets a record.
    ok = ok && EVP_DigestFinal_ex(sha.get(), record.sha1, nullptr) == 1 && writer.EndContent(record);
  }
  return ok && writer.Finish();
}

bool WriteZip(const std::string& hostPath, const std::vector<ZipMember>& members) {
  zipFile zf = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const ZipMember& m : members) {
    zip_fileinfo info{};
    // The month counts from 0 but the day from 1.
    info.tmz_date = tm_zip{0, 0, 0, 1, 0, 2026};
    ok = ok && zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, m.content.data(), static_cast<unsigned>(m.content.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose stands first so that the handle is closed even when a member failed.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

ByteBuffer ScrambledRecordBytes(const PatchEntry& record) {
  // Scrambling works in place, so it is done on a copy and the caller's record keeps its readable
  // name.
  PatchEntry stored = record;
  Vorn::ScrambleName(stored);
  ByteBuffer bytes(sizeof stored);
  Vorn::EntryToBytes(stored, bytes.data());
  return bytes;
}

bool WritePatchArchive(const std::string& hostPath, const PatchEntry& record, const ByteBuffer& content) {
  // Taken from the plain name: "\UI\x.xml" gives the members "x.xml.idx" and "x.xml".
  std::string file(Vorn::NameFilePart(record.Name()));
  return WriteZip(hostPath, {{file + ".idx", ScrambledRecordBytes(record)}, {file, content}});
}

bool WritePatchArchive(const std::string& hostPath, const std::string& packageName,
                       const ByteBuffer& content) {
  return WritePatchArchive(hostPath, MakeRecord(packageName, content), content);
}

}  // namespace mkdata
