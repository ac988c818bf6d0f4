// The data tool's library: builds a package pair (cvn.dat, cvn.idx) from a folder tree
// with the engine's own package writer, and writes patch archives and arbitrary zips for
// tests and the HTTP fixture. Output is deterministic: names in byte order, fixed zip dates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"

namespace mkdata {

using Vorn::ByteBuffer;
using Vorn::PatchEntry;

std::array<uint8_t, 20> Sha1(const ByteBuffer& bytes);

// A live record for a package name, with the content's SHA-1 and no offsets.
PatchEntry MakeRecord(const std::string& name, const ByteBuffer& content);

struct PackageFile {
  std::string name;  // package name: "\UI\Default\x.xml"
  ByteBuffer content;
};

// Writes hostBase + ".dat" and ".idx" holding the files in the order given.
bool WritePackage(const std::string& hostBase, const std::vector<PackageFile>& files);

// A file of a folder tree: its package name and where it lies.
struct FolderFile {
  std::string name;  // "\" + its relative path with backslashes
  std::string hostPath;
};

// Every file under the folder, in byte order of the names.
bool ListFolder(const std::string& hostFolder, std::vector<FolderFile>& out);

// Writes hostBase + ".dat" and ".idx" holding every file of the folder tree, in name order.
// Files are read piece by piece while they are written, so memory stays small however
// large the tree is.
bool BuildPackage(const std::string& hostFolder, const std::string& hostBase);

struct ZipMember {
  std::string name;
  ByteBuffer content;
};

// A zip of the members in the order given, deflated, every member dated 2026-01-01 00:00.
bool WriteZip(const std::string& hostPath, const std::vector<ZipMember>& members);

// A patch archive for one package file: the member "<file>.idx" holding the record (name
// scrambled, offsets zero) and the member "<file>" holding the content, where <file> is
// the last part of the package name.
bool WritePatchArchive(const std::string& hostPath, const std::string& packageName,
                       const ByteBuffer& content);

// The same with a record given as it is (its name is scrambled on writing).
bool WritePatchArchive(const std::string& hostPath, const PatchEntry& record, const ByteBuffer& content);

// The bytes of an index member: the record with its name scrambled.
ByteBuffer ScrambledRecordBytes(const PatchEntry& record);

}  // namespace mkdata
