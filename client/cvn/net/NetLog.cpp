// Error lines of the network threads, written to the HTML log.
#include "client/cvn/net/NetLog.h"

#include <mutex>

#include "client/cvn/engine/util/HtmlLog.h"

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
  GetHtmlLog().ErrorText(line);
  std::lock_guard lock(ObserverLock());
  if (Observer()) Observer()(line);
}

void SetNetLogObserver(std::function<void(const std::u16string&)> observer) {
  std::lock_guard lock(ObserverLock());
  Observer() = std::move(observer);
}

}  // namespace Vorn
