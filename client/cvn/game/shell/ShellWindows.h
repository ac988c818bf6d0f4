// What the in-game windows of the shell share: looking up the nodes a window's layout must
// hold, with one red log line for each node that is missing or of another kind.
#pragma once

#include <string>

#include "client/cvn/engine/scene/SceneNode.h"

class LayoutNodes {
 public:
  explicit LayoutNodes(std::u16string layout) : layout_(std::move(layout)) {}

  // The child of that name as a T; null (and the lookup marked incomplete) when the parent
  // is null or the child is missing or not a T.
  template <class T>
  T* Need(Vorn::SceneNode* parent, const std::u16string& name) {
    T* node = parent ? dynamic_cast<T*>(parent->FindChild(name)) : nullptr;
    if (!node) Missing(name);
    return node;
  }
  // Like Need, searching the whole subtree below the parent.
  template <class T>
  T* NeedBelow(Vorn::SceneNode* parent, const std::u16string& name);

  bool Complete() const { return complete_; }

 private:
  void Missing(const std::u16string& name);

  std::u16string layout_;
  bool complete_ = true;
};

// The first node of that name in the subtree below the node (breadth first), or null.
Vorn::SceneNode* FindNodeBelow(Vorn::SceneNode* node, const std::u16string& name);

template <class T>
T* LayoutNodes::NeedBelow(Vorn::SceneNode* parent, const std::u16string& name) {
  T* node = dynamic_cast<T*>(FindNodeBelow(parent, name));
  if (!node) Missing(name);
  return node;
}
