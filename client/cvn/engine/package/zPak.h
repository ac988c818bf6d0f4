// The package file system: one pair of files beside the program (".dat" with the contents
// of all packaged files, ".idx" with one record per file) from which the engine reads its
// data files, into which downloaded patch archives are merged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"
#include "platform/fs/Files.h"

namespace Vorn {

class zPak {
 public:
  // Asked with the name of every file read from the package, before the lookup; it may
  // block until a download of that file has been merged (the patch list's on-demand fetch).
  using FetchHook = std::function<void(const std::string& name)>;

  zPak() = default;
  ~zPak();
  zPak(const zPak&) = delete;
  zPak& operator=(const zPak&) = delete;

  // Mounts the pair base + ".dat"/".idx" (base relative to the program folder unless it
  // has a drive), creating an empty pair when there is none. Finishes or rolls back a
  // compaction that was interrupted before. False, after the error box, when the pair
  // cannot be opened.
  bool Open(std::u16string_view basePath);
  bool LoadIndex();
  // Rewrites the pair without deleted and replaced entries and mounts it again. The old
  // pair stays in force until the new one is complete; a failure at any step leaves a
  // package that mounts with every live file.
  bool Compact();

  std::vector<std::string> ListFiles() const;
  // 0 = not in the package, 1 = live, 255 = flagged deleted.
  uint8_t GetState(std::string_view name) const;
  bool IsSameFile(std::string_view name, const PatchEntry& record) const;
  bool MarkDeleted(std::string_view name);
  // Merges a zip patch archive; true when every index record of it was handled.
  bool AddFromArchive(std::u16string_view zipPath);

  // The buffer stays the caller's and must outlive its registration.
  bool RegisterMemoryFile(std::string_view name, const ByteBuffer& buffer);
  bool UnregisterMemoryFile(std::string_view name);

  // Delivers a data file: a memory file, else the packaged file, else a loose file under
  // "\UI\" in the program folder. A file found nowhere ends the process after the error
  // box (so the result is true whenever the call returns), unless a missing-file
  // handler is set.
  bool GetFileAsStream(std::string_view name, ByteBuffer& out);
  bool GetFileAsStreamW(std::u16string_view name, ByteBuffer& out);

  void SetFetchHook(FetchHook hook);
  // A data check lists missing files instead of ending: while a handler is set, a file
  // found nowhere is logged and handed to it, and the read returns false.
  using MissingFileHandler = std::function<void(const std::string& name)>;
  void SetMissingFileHandler(MissingFileHandler handler);
  // Closes both files and empties the tables (what the exit does).
  void Close();

  const std::u16string& BasePath() const { return base_; }
  bool IsMounted() const;

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  bool OpenLocked(std::u16string_view basePath);
  bool CreateEmptyPair();
  bool FinishInterruptedCompaction();
  bool LoadIndexLocked();
  void MarkDeletedLocked(std::string_view name);
  // Writes the record of content already appended at [start, start + size).
  bool AddRecordAt(PatchEntry record, int64_t start, int64_t size);
  void CloseStreams();
  void OpenFailed(std::u16string_view captionTail);
  bool ReadPackaged(std::string_view name, ByteBuffer& out);
  bool ReadLoose(std::string_view name, ByteBuffer& out);

  // A name's record as held in memory (the name is the key of the table) and the offset
  // of the record in the index file.
  struct Entry {
    int64_t dataStart = 0;
    int64_t dataEnd = 0;
    int64_t indexOffset = 0;
    uint8_t deleted = 0;
    uint8_t sha1[20] = {};
    uint8_t padding[6] = {};
  };
  static Entry FromRecord(const PatchEntry& record, int64_t indexOffset);
  static PatchEntry ToRecord(std::string_view name, const Entry& entry);
  // Moves a damaged pair aside (kept under free names, which the log tells) so that an
  // empty pair can take its place; false when it could not be moved.
  bool MoveDamagedPairAside();

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<plat::File> data_;
  std::unique_ptr<plat::File> index_;
  std::u16string base_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, const ByteBuffer*, std::less<>> memoryFiles_;
  FetchHook fetchHook_;
  MissingFileHandler missingFile_;
};

// The process-wide package, constructed on first use and destroyed at exit.
zPak& GetzPak();

}  // namespace Vorn
