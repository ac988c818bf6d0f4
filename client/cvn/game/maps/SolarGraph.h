// A star-system drawing: the star-system map's, the battle view's or the title screen's
// replay battle's. It draws into the nodes a SolarNode gives it; so far it pans its main
// layer when dragged.
#pragma once

#include <cstdint>

namespace Vorn {
class SceneNode;
}

class SolarGraph {
 public:
  // Whether the drawing's root node is visible.
  bool IsVisible() const;
  void BeginDrag() { dragging_ = true; }
  // Pans the main layer by the offset, kept in [200 - size, 200] on each axis.
  void Drag(int32_t dx, int32_t dy);

  // The nodes it draws into (from SolarNode::AttachGraph); null detaches it.
  void SetRoot(Vorn::SceneNode* root) { root_ = root; }
  Vorn::SceneNode* Root() const { return root_; }

 private:
  Vorn::SceneNode* root_ = nullptr;
  bool dragging_ = false;
};
