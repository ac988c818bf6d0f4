// Reader of zip archives (patch files and downloads) over minizip's unzip interface.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"

namespace Vorn {

// One archive: opened by load, read member by member, never written. Member names are
// ANSI code-page text inside the archive and wide text at this interface; lookups by
// name ignore letter case.
class Zip {
 public:
  explicit Zip(std::u16string path);
  ~Zip();
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // Opens the archive. A missing path or a folder shows the error box "Zip::load"; a
  // damaged archive returns false without a box.
  bool load();
  void unload();

  // Names of the members whose name contains the filter, in archive order ("" and "./"
  // select all; members with an empty name are skipped).
  std::vector<std::u16string> ListMembers(std::u16string_view filter);
  bool HasMember(std::u16string_view member);

  // Reads the member whole. False when it is missing, larger than 2 GiB, or its data is
  // damaged (inflate error, short data or CRC mismatch): damaged bytes are never
  // delivered as the member's content.
  bool ReadMember(std::u16string_view member, ByteBuffer& out);
  // Hands the member's content to `sink` piece by piece, for members too large to hold
  // whole. False when it is missing, larger than 2 GiB or damaged (the CRC is checked at
  // the end, so the caller must drop what it was handed), or when the sink returns false.
  bool ReadMemberTo(std::u16string_view member, const std::function<bool(const uint8_t*, size_t)>& sink);

  // Writes the member's whole content to the open file and rewinds the file to its start.
  bool ExtractToFile(std::u16string_view member, std::FILE* file);

  const std::u16string& path() const { return path_; }

 private:
  bool Locate(std::u16string_view member);

  std::u16string path_;
  void* handle_ = nullptr;  // minizip unzFile
};

}  // namespace Vorn
