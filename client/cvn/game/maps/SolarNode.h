// The scene nodes shared by the star-system map and the battle view: "Solar Map" with its
// planet layer "SolarObjs", built under a parent; the drawings attached to it draw there.
#pragma once

#include <cstdint>
#include <vector>

namespace Vorn {
class SceneNode;
}
class SolarGraph;

class SolarNode {
 public:
  SolarNode() = default;
  ~SolarNode() { Unload(); }
  SolarNode(const SolarNode&) = delete;
  SolarNode& operator=(const SolarNode&) = delete;

  // Builds "Solar Map" under the parent at that priority and position (once).
  void Build(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y, int32_t flag);
  // Hooks a drawing to the nodes.
  void AttachGraph(SolarGraph& graph);
  // Removes "Solar Map" and "SolarCtrls" from their parent; harmless when nothing is built.
  void Unload();
  Vorn::SceneNode* Root() const { return root_; }

 private:
  Vorn::SceneNode* parent_ = nullptr;
  Vorn::SceneNode* root_ = nullptr;
  std::vector<SolarGraph*> graphs_;
};
