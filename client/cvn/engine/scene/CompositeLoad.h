// Sprites whose layers are sprites of any kind (animations, scripted sprites) load their
// layers while they load, so loads nest. Data decides the nesting, so it is bounded: a
// file that is already loading further out (a cycle) and nesting deeper than
// kMaxCompositeNesting are refused, and one outermost load creates at most
// kMaxLayersPerLoad layers in all.
#pragma once

#include <cstddef>
#include <string>

namespace Vorn {

constexpr size_t kMaxCompositeNesting = 4;
constexpr size_t kMaxLayersPerLoad = 16384;

// Held for the duration of one composite load.
class CompositeLoad {
 public:
  explicit CompositeLoad(const std::u16string& file);
  ~CompositeLoad();
  CompositeLoad(const CompositeLoad&) = delete;
  CompositeLoad& operator=(const CompositeLoad&) = delete;

  // False when this load is refused (the guard then holds nothing).
  bool Allowed() const { return allowed_; }

  // Counts one layer toward the outermost load's budget; false once it is spent. Outside
  // any load (a layer added while playing) nothing is counted.
  static bool TakeLayer();

 private:
  bool allowed_ = false;
};

}  // namespace Vorn
