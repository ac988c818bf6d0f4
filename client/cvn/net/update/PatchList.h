// The patch list: reads the update server's file list, decides which files are out of
// date, applies deletions, queues downloads, and fetches a file on demand while the
// window keeps running. Package mode (the game client) merges patches into the
// package; plain-file mode (the launcher) keeps files as plain files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "client/cvn/engine/package/PatchEntry.h"

// The fixed path of the client's update list on the update server.
inline constexpr std::string_view kUpdateListPath = "/kto2/gamefiles/update.lst";

// The update-list address: setting.ini [Options] UpdateHost (default the built-in host)
// followed by the fixed path.
std::string GetUpdateListUrl();
// The folder part of a URL: everything up to and including its last slash.
std::string UrlFolder(const std::string& url);

class PatchList {
 public:
  using EntryMap = std::map<std::u16string, Vorn::PatchEntry>;

  void Configure(std::string baseUrl, std::function<void()> idle);
  // Reads the list file (program folder + "\" + name) and returns the entries that need
  // downloading; applies the deletions it lists.
  EntryMap Load(std::u16string_view listName, bool packageMode);
  void LoadList(std::u16string_view listName, bool packageMode);
  bool FetchIfOutdated(const std::u16string& name, bool packageMode);
  void FetchAll(const std::string& baseUrl, bool packageMode);
  // On-demand fetch: queues the file when it is listed and out of date, then runs the
  // window-message loop until it has been downloaded, the quit message came, or Cancel.
  void FetchNow(const std::u16string& name, bool packageMode);
  void Cancel() { cancel_ = 1; }

  const EntryMap& Entries() const { return entries_; }
  const std::string& BaseUrl() const { return baseUrl_; }

 private:
  EntryMap entries_;
  std::atomic<uint8_t> cancel_{0};
  std::string baseUrl_;
  std::function<void()> idle_;
};

PatchList& GetPatchList();

bool IsPatchEntryOutdated(const Vorn::PatchEntry& entry, bool packageMode);
// The download URL of a list name: the base URL followed by the name without its
// leading backslash, in the ANSI code page, backslashes turned into slashes.
std::string PatchUrl(std::u16string_view name, const std::string& baseUrl);
void QueuePatchDownload(const Vorn::PatchEntry& entry, const std::string& baseUrl, bool packageMode);
