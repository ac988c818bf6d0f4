// Web downloads: small resources (pictures that screens show from web addresses)
// fetched in parallel, one thread and one transfer handle per URL. A finished download
// is announced with "Web Download Over" (argument: the URL), the thread's end with
// "TaskOver", which the object handles itself to release the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {

class MultiDownload : public EventBase {
 public:
  MultiDownload();
  ~MultiDownload() override;

  // Starts a download of `url` into `folder` (a Windows path; the program folder when
  // absent) unless the URL is being fetched already. maxLength 0 = no size limit.
  void Download(const std::string& url, const std::u16string* folder, uint32_t maxLength);
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  bool IsActive(const std::string& url) const { return tasks_.count(url) != 0; }

 private:
  struct TaskThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  std::map<std::string, TaskThread> tasks_;  // URL as given -> its thread
};

MultiDownload& GetMultiDownload();

}  // namespace Vorn
