// The bounds of nested composite loads.
#include "client/cvn/engine/scene/CompositeLoad.h"

#include <algorithm>
#include <vector>

namespace Vorn {

namespace {
// The files being loaded, outermost first (main thread only, as the scene is).
struct Chain {
  std::vector<std::u16string> files;
  size_t layers = 0;
};
Chain& GetChain() {
  static Chain chain;
  return chain;
}
}  // namespace

CompositeLoad::CompositeLoad(const std::u16string& file) {
  Chain& chain = GetChain();
  if (chain.files.size() >= kMaxCompositeNesting) return;
  if (std::find(chain.files.begin(), chain.files.end(), file) != chain.files.end()) return;
  if (chain.files.empty()) chain.layers = 0;
  chain.files.push_back(file);
  allowed_ = true;
}

CompositeLoad::~CompositeLoad() {
  if (allowed_) GetChain().files.pop_back();
}

bool CompositeLoad::TakeLayer() {
  Chain& chain = GetChain();
  if (chain.files.empty()) return true;
  if (chain.layers >= kMaxLayersPerLoad) return false;
  ++chain.layers;
  return true;
}

}  // namespace Vorn
