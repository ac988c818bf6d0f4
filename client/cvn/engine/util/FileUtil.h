// Files, paths and digests: the program folder that anchors every data path, the
// path-text helpers (backslash first, slash as the fallback so that URLs work too),
// folder creation and listing, the user's language abbreviation and SHA-1 of a file.
//
// Paths are Windows-style wide strings ("Z:\opt\corvane\Lng\ENG.ini"); the platform
// layer maps them to the host file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Size of the fixed path buffers that the in-place helpers work on.
constexpr size_t kPathBufferSize = 266;

// ---- Program folder ----

// The folder of the running program, built once: the program's full path cut at its last
// backslash, without a trailing backslash.
class ProgramDir {
 public:
  ProgramDir();
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
};

// The program folder (for example "Z:\opt\corvane").
const std::u16string& GetProgramDir();

// Tests: makes GetProgramDir return `path` from now on (an empty path restores the real
// program folder). Not for use by the programs.
void SetProgramDirForTesting(std::u16string path);
// The same for tools that work on another installation than their own folder (the
// layout data check).
void SetProgramDir(std::u16string path);

// ---- Path text (no file system access) ----

// A copy; stripFolder removes everything up to and including the last separator,
// stripExtension everything from the last dot.
std::u16string GetFileName(std::u16string_view path, bool stripFolder, bool stripExtension);
// In place on a terminated buffer: returns a pointer past the last separator (or the
// buffer) and cuts the name at its last dot.
char16_t* FileNamePart(char16_t* buffer, bool stripFolder, bool stripExtension);
// Everything up to and including the last separator; the whole path when there is none.
std::u16string GetFolder(std::u16string_view path);
std::string GetFolderA(std::string_view path);
// Keeps everything up to and including the last separator (unchanged when there is none).
void StripFileName(std::u16string& path);
std::u16string StripLeadingBackslash(std::u16string_view path);
std::u16string StripTrailingBackslash(std::u16string_view path);
void EnsureLeadingBackslash(std::u16string& path);
// The same on a terminated buffer of `capacity` units; a full buffer loses its last unit.
void EnsureLeadingBackslashInPlace(char16_t* buffer, size_t capacity = kPathBufferSize);
void EnsureTrailingBackslash(std::u16string& path);
// A path shorter than two characters or whose second character is not ':' becomes the
// program folder + the path with a leading backslash ensured.
void MakeAbsolutePath(std::u16string& path);

// ---- File system ----

// True when a file or folder of that name exists.
bool FileExists(std::u16string_view path);
// folder + "\" + name for every match of folder + mask, in the order of the file system:
// with foldersOnly the sub-folders whose name does not begin with a dot, otherwise the
// entries that are not folders.
std::vector<std::u16string> ListFolder(std::u16string_view folder, std::u16string_view mask,
                                       bool foldersOnly);
// Creates every missing level of a folder path; true when it is a folder afterwards.
bool CreateFolderPath(std::u16string_view path);
bool CreateFolderPathA(std::string_view path);
// The system's three-letter abbreviation of the user's language (at most 4 characters).
std::u16string GetUserLanguageAbbrev();

// ---- Digests ----

// 1 and the SHA-1 of the whole file (narrow path in the ANSI code page); 0 when the file
// cannot be opened for reading, leaving the digest unchanged.
int FileSha1(const char* path, uint8_t digest[20]);
// The SHA-1 of the rest of an open file, read in blocks of 16384 bytes. A read error is
// reported as "Read error" on the standard error stream.
void Sha1OfStream(std::FILE* file, uint8_t digest[20]);
