// The per-frame callback registry: functions keyed by their owner, called once per idle
// pass of the main loop in key order, each as function(owner). The network message pump
// registers itself here.
#pragma once

#include <map>

namespace Vorn {

using FrameCallback = void (*)(void* owner);

class FrameCallbacks {
 public:
  void Set(void* owner, FrameCallback fn) { callbacks_[owner] = fn; }
  void Remove(void* owner) { callbacks_.erase(owner); }
  bool Contains(void* owner) const { return callbacks_.count(owner) != 0; }
  // Calls every entry once. An entry may add or remove entries (itself included) while
  // it runs; the walk continues after its own key.
  void CallAll();

 private:
  std::map<void*, FrameCallback> callbacks_;
};

FrameCallbacks& GetFrameCallbacks();

}  // namespace Vorn
