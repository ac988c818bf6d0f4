// The 296-byte record of the package index and of the update lists, and the name
// scrambling applied to it wherever it is stored in an index file or a patch archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn {

// The engine's growable byte array into which file contents are read; the caller owns it.
using ByteBuffer = std::vector<uint8_t>;

#pragma pack(push, 1)
struct PatchEntry {
  static constexpr size_t kNameSize = 253;

  char name[kNameSize];  // ANSI code page, NUL-terminated and zero-padded, "\Dir\File.ext"
  uint8_t deleted;       // 0 = live, 1 = deleted
  uint8_t sha1[20];      // SHA-1 of the content
  uint8_t padding[6];    // not interpreted; carried through unchanged
  int64_t dataStart;     // offset in the data file of the first content byte
  int64_t dataEnd;       // offset one past the last content byte

  // The name as text: the bytes up to the first NUL (all 253 when there is none).
  std::string Name() const { return std::string(name, ::strnlen(name, kNameSize)); }

  // Stores the name zero-padded; a name of 253 bytes or more is cut to 252 so that the
  // record always holds a terminating NUL.
  void SetName(std::string_view n);
};
#pragma pack(pop)

static_assert(sizeof(PatchEntry) == 296, "PatchEntry is a 296-byte file record");
static_assert(offsetof(PatchEntry, deleted) == 253);
static_assert(offsetof(PatchEntry, sha1) == 254);
static_assert(offsetof(PatchEntry, padding) == 274);
static_assert(offsetof(PatchEntry, dataStart) == 280);
static_assert(offsetof(PatchEntry, dataEnd) == 288);

inline constexpr size_t kPatchEntrySize = sizeof(PatchEntry);
// The largest file the engine reads into memory whole (a packaged file, an archive member).
inline constexpr int64_t kMaxFileInMemory = 0x7FFFFFFF;
inline constexpr int64_t kDeletedFlagOffset = offsetof(PatchEntry, deleted);

// A record filled with zero bytes.
PatchEntry MakeZeroEntry();

// Applies (Scramble) or undoes (Unscramble) the per-byte shift on all 253 name bytes.
void ScrambleName(PatchEntry& e);
void UnscrambleName(PatchEntry& e);

// Record <-> bytes as stored in a file (little-endian; the name is copied as it stands).
PatchEntry EntryFromBytes(const uint8_t* p);
void EntryToBytes(const PatchEntry& e, uint8_t* p);

// The text after the last backslash of a record name, else after its last slash, else
// the whole name: the member of a patch archive that carries the content.
std::string_view NameFilePart(std::string_view name);

// Whether a package name is safe to store and to map onto the program folder: it begins
// with a backslash, has no empty, "." or ".." component, no slash, colon or control byte.
bool IsSafePackageName(std::string_view name);

}  // namespace Vorn
