// The patch list: list loading, the outdated test, download queueing and the on-demand
// fetch with its message loop.
#include "client/cvn/net/update/PatchList.h"

#include <cstring>
#include <vector>

#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/UpdateIo.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"

std::string UrlFolder(const std::string& url) {
  size_t at = url.rfind('/');
  return at == std::string::npos ? url : url.substr(0, at + 1);
}

std::string GetUpdateListUrl() {
  std::u16string host = updateio::ReadSetting(u"Options", u"UpdateHost",
                                              updateio::FromAnsi(std::string(cvn::kDefaultUpdateHost)));
  std::string h = updateio::ToAnsi(host);
  while (!h.empty() && h.back() == '/') h.pop_back();
  return h + std::string(kUpdateListPath);
}

PatchList& GetPatchList() {
  static PatchList list;
  return list;
}

void PatchList::Configure(std::string baseUrl, std::function<void()> idle) {
  baseUrl_ = std::move(baseUrl);
  idle_ = std::move(idle);
  // Every package read first brings its file up to date.
  updateio::SetPackageFetchHook(
      [](const std::string& name) { GetPatchList().FetchNow(updateio::FromAnsi(name), true); });
}

bool IsPatchEntryOutdated(const Vorn::PatchEntry& entry, bool packageMode) {
  if (packageMode) return !updateio::IsSameFile(entry.Name(), entry);
  uint8_t digest[20] = {};
  updateio::FileSha1(updateio::ProgramDir() + updateio::FromAnsi(entry.Name()), digest);
  return std::memcmp(digest, entry.sha1, 20) != 0;
}

PatchList::EntryMap PatchList::Load(std::u16string_view listName, bool packageMode) {
  EntryMap result;
  std::FILE* f = updateio::Open(updateio::ProgramDir() + u"\\" + std::u16string(listName), "rb");
  if (!f) return result;
  std::map<std::string, Vorn::PatchEntry> records;
  uint8_t buf[Vorn::kPatchEntrySize];
  // A trailing partial record is ignored.
  while (std::fread(buf, 1, sizeof buf, f) == sizeof buf) {
    Vorn::PatchEntry e = Vorn::EntryFromBytes(buf);
    records.emplace(e.Name(), e);  // the first record of a name is kept
  }
  std::fclose(f);

  for (auto& [name, entry] : records) {
    // The list comes from the network: a name that would reach outside the program
    // folder (or is otherwise not a package name) is neither deleted nor fetched.
    if (!Vorn::IsSafePackageName(name)) continue;
    if (entry.deleted == 1) {
      if (packageMode)
        updateio::MarkDeleted(name);
      else
        updateio::Remove(updateio::ProgramDir() + updateio::FromAnsi(name));
      continue;
    }
    if (!IsPatchEntryOutdated(entry, packageMode)) continue;
    std::u16string wide = updateio::FromAnsi(name);
    if (updateio::WildcardMatch(wide, u"*.exe")) {
      // Programs are published as zip archives named ".ezp".
      wide = wide.substr(0, wide.size() - 4) + u".ezp";
      entry.SetName(updateio::ToAnsi(wide));
    }
    result[wide] = entry;
  }
  return result;
}

void PatchList::LoadList(std::u16string_view listName, bool packageMode) {
  entries_ = Load(listName, packageMode);
}

std::string PatchUrl(std::u16string_view name, const std::string& baseUrl) {
  std::u16string path(name);
  if (!path.empty() && path[0] == u'\\') path.erase(0, 1);
  std::string narrow = updateio::ToAnsi(path);
  for (char& c : narrow)
    if (c == '\\') c = '/';
  return baseUrl + narrow;
}

void QueuePatchDownload(const Vorn::PatchEntry& entry, const std::string& baseUrl, bool packageMode) {
  std::u16string name = updateio::FromAnsi(entry.Name());
  std::u16string folder = name.substr(0, name.rfind(u'\\') + 1);
  std::string url = PatchUrl(name, baseUrl);
  if (packageMode) {
    GetDownloadQueue().Add(url, nullptr, 0, 1);
  } else {
    std::u16string target = updateio::ProgramDir() + folder;
    GetDownloadQueue().Add(url, &target, 0, 0);
  }
}

bool PatchList::FetchIfOutdated(const std::u16string& name, bool packageMode) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  if (!IsPatchEntryOutdated(it->second, packageMode)) return false;
  QueuePatchDownload(it->second, baseUrl_, packageMode);
  return true;
}

void PatchList::FetchAll(const std::string& baseUrl, bool packageMode) {
  for (const auto& [name, entry] : entries_) QueuePatchDownload(entry, baseUrl, packageMode);
}

void PatchList::FetchNow(const std::u16string& name, bool packageMode) {
  const std::string url = PatchUrl(name, baseUrl_);
  DownloadQueue& queue = GetDownloadQueue();
  bool shown = false;
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    if (!queue.Contains(url)) {
      if (!FetchIfOutdated(name, packageMode)) {
        if (!shown) return;  // not listed, or current already: nothing is posted
        break;
      }
    }
    if (!shown) {
      updateio::Post(u"Show Download", u"", true);
      shown = true;
    }
    while (queue.Contains(url) && !quit && cancel_ != 1) {
      if (!updateio::TakeMessage(quit, quitCode)) {
        if (idle_)
          idle_();
        else
          plat::clock().sleepMs(1);
      }
    }
    if (quit || cancel_ == 1) break;  // the entry stays listed; the read goes on
    auto it = entries_.find(name);
    if (it == entries_.end()) break;
    if (!packageMode) {
      entries_.erase(it);
      break;
    }
    if (!IsPatchEntryOutdated(it->second, packageMode)) {
      entries_.erase(it);
      break;
    }
  }
  cancel_ = 0;
  updateio::Post(u"Hide Download", u"", false);
  // The wait took the quit message off the queue; the main loop must still see it.
  if (quit) updateio::PostQuit(quitCode);
}
