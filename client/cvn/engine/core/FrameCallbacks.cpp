// The per-frame callback registry.
#include "client/cvn/engine/core/FrameCallbacks.h"

namespace Vorn {

FrameCallbacks& GetFrameCallbacks() {
  static FrameCallbacks callbacks;
  return callbacks;
}

void FrameCallbacks::CallAll() {
  for (auto it = callbacks_.begin(); it != callbacks_.end();) {
    void* owner = it->first;
    FrameCallback fn = it->second;
    fn(owner);
    // The next entry is found by key, because fn may have erased its own entry and so invalidated
    // the iterator.
    it = callbacks_.upper_bound(owner);
  }
}

}  // namespace Vorn
