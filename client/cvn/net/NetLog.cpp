// Error lines of the network threads.
#include "client/cvn/net/NetLog.h"

#include <mutex>

namespace Vorn {

namespace {
std::mutex& ObserverLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(const std::u16string&)>& Observer() {
  static std::function<void(const std::u16string&)> observer;
  return observer;
}
}  // namespace

void NetLogError(const std::u16string& line) {
  std::lock_guard lock(ObserverLock());
  if (Observer()) Observer()(line);
}

void SetNetLogObserver(std::function<void(const std::u16string&)> observer) {
  std::lock_guard lock(ObserverLock());
  Observer() = std::move(observer);
}

}  // namespace Vorn
