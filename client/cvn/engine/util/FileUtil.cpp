// Files, paths and digests.
#include "client/cvn/engine/util/FileUtil.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "client/cvn/engine/util/StringUtil.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/text/LocalTime.h"

namespace {

// Edits paths as plain text, asks the platform layer about files and folders, and computes SHA-1
// digests. The text helpers share one separator search and touch no files. MakeAbsolutePath builds
// on GetProgramDir, whose answer is a forced folder if one is set and otherwise a folder worked
// out once on first use. FileSha1 only opens and closes the file, leaving the reading to
// Sha1OfStream.
constexpr size_t kSha1Block = 16384;

std::u16string& ProgramDirOverride() {
  static std::u16string path;
  return path;
}

// Position of the last backslash, or of the last slash when there is no backslash.
template <class View>
size_t LastSeparator(View path) {
  using Ch = typename View::value_type;
  size_t pos = path.rfind(Ch('\\'));
  if (pos == View::npos) pos = path.rfind(Ch('/'));
  return pos;
}

}  // namespace

// ---- Program folder ----

ProgramDir::ProgramDir() {
  // The whole path is kept, however long: a path cut at a fixed length would name some
  // other folder.
  const std::u16string module = plat::moduleFileName();
  const size_t cut = module.rfind(u'\\');
  path_ = cut == std::u16string::npos ? module : module.substr(0, cut);
}

const std::u16string& GetProgramDir() {
  const std::u16string& forced = ProgramDirOverride();
  // The override is looked at on every call, so it can be set or emptied at any time. Callers get
  // a reference into it, so they should copy the text if they need it across such a change.
  if (!forced.empty()) return forced;
  static ProgramDir dir;
  return dir.Path();
}

void SetProgramDirForTesting(std::u16string path) {
  ProgramDirOverride() = std::move(path);
}

void SetProgramDir(std::u16string path) {
  SetProgramDirForTesting(std::move(path));
}

// ---- Path text ----

std::u16string GetFileName(std::u16string_view path, bool stripFolder, bool stripExtension) {
  std::u16string_view name = path;
  if (stripFolder) {
    const size_t sep = LastSeparator(name);
    if (sep != std::u16string_view::npos) name.remove_prefix(sep + 1);
  }
  if (stripExtension) {
    // The search runs on what is left after the folder was removed, so "a.b\name" keeps its name
    // whole. With the folder kept, a dot in the folder counts as well.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  }
  return std::u16string(name);
}

char16_t* FileNamePart(char16_t* buffer, bool stripFolder, bool stripExtension) {
  if (buffer == nullptr) return nullptr;
  char16_t* name = buffer;
  if (stripFolder) {
    const std::u16string_view all(buffer);
    const size_t sep = LastSeparator(all);
    if (sep != std::u16string_view::npos) name = buffer + sep + 1;
  }
  if (stripExtension) {
    const std::u16string_view rest(name);
    const size_t dot = rest.rfind(u'.');
    // Writes into the caller's buffer: "x.xml" becomes "x", and the rest stays behind the new
    // terminator.
    if (dot != std::u16string_view::npos) name[dot] = 0;
  }
  return name;
}

std::u16string GetFolder(std::u16string_view path) {
  const size_t sep = LastSeparator(path);
  return std::u16string(sep == std::u16string_view::npos ? path : path.substr(0, sep + 1));
}

std::string GetFolderA(std::string_view path) {
  const size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(0, sep + 1));
}

void StripFileName(std::u16string& path) {
  const size_t sep = LastSeparator(std::u16string_view(path));
  if (sep != std::u16string::npos) path.resize(sep + 1);
}

std::u16string StripLeadingBackslash(std::u16string_view path) {
  if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  return std::u16string(path);
}

std::u16string StripTrailingBackslash(std::u16string_view path) {
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return std::u16string(path);
}

void EnsureLeadingBackslash(std::u16string& path) {
  if (path.empty() || path.front() != u'\\') path.insert(path.begin(), u'\\');
}

void EnsureLeadingBackslashInPlace(char16_t* buffer, size_t capacity) {
  // Below two units there is no room for a backslash and a terminator.
  if (buffer == nullptr || capacity < 2 || buffer[0] == u'\\') return;
  size_t len = 0;
  while (len < capacity && buffer[len] != 0) ++len;
  if (len == capacity) return;                  // not terminated inside the buffer: leave it
  // With capacity 5 and "abcd", len is 4 and drops to 3: "abc" moves up by one, the backslash goes
  // in front and the terminator lands in the last unit, index 4.
  if (len + 1 >= capacity) len = capacity - 2;  // full: the last unit falls off
  // Source and target overlap with the target one unit higher, so the copy must run from the end;
  // forwards it would overwrite units not yet read.
  std::copy_backward(buffer, buffer + len, buffer + len + 1);
  buffer[0] = u'\\';
  buffer[len + 1] = 0;
}

void EnsureTrailingBackslash(std::u16string& path) {
  if (path.empty() || path.back() != u'\\') path.push_back(u'\\');
}

void MakeAbsolutePath(std::u16string& path) {
  if (path.size() >= 2 && path[1] == u':') return;
  // The program folder has no trailing backslash, so the path needs a leading one before the two
  // are joined: "cvn" becomes the folder plus "\cvn", and an empty path the folder plus "\".
  EnsureLeadingBackslash(path);
  path.insert(0, GetProgramDir());
}

// ---- File system ----

bool FileExists(std::u16string_view path) {
  return plat::files::exists(path);
}

std::vector<std::u16string> ListFolder(std::u16string_view folder, std::u16string_view mask,
                                       bool foldersOnly) {
  std::u16string base(folder);
  EnsureTrailingBackslash(base);
  std::vector<std::u16string> out;
  const auto kind = foldersOnly ? plat::files::ListKind::FoldersOnly : plat::files::ListKind::FilesOnly;
  for (const std::u16string& name : plat::files::list(base, mask, kind)) out.push_back(base + name);
  return out;
}

bool CreateFolderPath(std::u16string_view path) {
  // Without this, "Z:\a\" would give the level "Z:\a" twice, once as a prefix and once as the
  // whole path.
  const std::u16string p = StripTrailingBackslash(path);
  if (plat::files::isFolder(p)) return true;
  // Every prefix that ends before a backslash, then the whole path; the first (the
  // drive) is never created.
  std::vector<std::u16string> prefixes;
  for (size_t pos = p.find(u'\\'); pos != std::u16string::npos; pos = p.find(u'\\', pos + 1)) {
    prefixes.push_back(p.substr(0, pos));
  }
  prefixes.push_back(p);
  // For "Z:\a\b" the list is "Z:", "Z:\a", "Z:\a\b", and starting at 1 skips the drive. Parents
  // come before children, as each level needs the one above it.
  for (size_t i = 1; i < prefixes.size(); ++i) {
    // A new folder has normal attributes already; there is nothing to reset here.
    plat::files::makeFolder(prefixes[i]);
  }
  // Single failures are not looked at, since a level may exist already; what counts is whether the
  // whole path is a folder now.
  return plat::files::isFolder(p);
}

bool CreateFolderPathA(std::string_view path) {
  return CreateFolderPath(AnsiToWide(path));
}

std::u16string GetUserLanguageAbbrev() {
  std::u16string abbrev = plat::userLanguageAbbrev();
  if (abbrev.size() > 4) abbrev.resize(4);
  return abbrev;
}

// ---- Digests ----

void Sha1OfStream(std::FILE* file, uint8_t digest[20]) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr);
  std::unique_ptr<uint8_t[]> block(new uint8_t[kSha1Block]);
  // A null file skips the loop, and the result is the digest of no data.
  while (file != nullptr && !std::feof(file)) {
    const size_t n = std::fread(block.get(), 1, kSha1Block, file);
    // Bytes that arrived before a read error are still hashed.
    if (n > 0) EVP_DigestUpdate(ctx.get(), block.get(), n);
    if (std::ferror(file)) {
      std::fputs("Read error\n", stderr);
      // Clears the error so that reading can go on after a block that was partly read.
      std::clearerr(file);
      // A read that keeps failing without progress would never reach the end.
      if (n == 0) break;
    } else if (n == 0) {
      break;
    }
  }
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
}

int FileSha1(const char* path, uint8_t digest[20]) {
  // The digest is written only once the file is open, so both returns of 0 leave it as it was.
  if (path == nullptr || digest == nullptr) return 0;
  std::FILE* file = plat::files::openStd(AnsiToWide(path), "rb");
  if (file == nullptr) return 0;
  Sha1OfStream(file, digest);
  std::fclose(file);
  return 1;
}
