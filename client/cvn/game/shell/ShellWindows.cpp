// What the in-game windows of the shell share.
#include "client/cvn/game/shell/ShellWindows.h"

#include <deque>

#include "client/cvn/engine/util/HtmlLog.h"

// Nothing sets complete_ back to true, so one miss marks the whole lookup, while later lookups
// still run and log their own misses.
void LayoutNodes::Missing(const std::u16string& name) {
  complete_ = false;
  GetHtmlLog().ErrorText(layout_ + u": the node \"" + name + u"\" is missing or of another kind");
}

Vorn::SceneNode* FindNodeBelow(Vorn::SceneNode* node, const std::u16string& name) {
  if (!node) return nullptr;
  std::deque<Vorn::SceneNode*> queue{node};
  while (!queue.empty()) {
    Vorn::SceneNode* n = queue.front();
    queue.pop_front();
    // Tests the children of each queued node, so the starting node itself is never the result.
    if (Vorn::SceneNode* child = n->FindChild(name)) return child;
    for (const auto& [childName, child] : n->Children()) queue.push_back(child.get());
  }
  return nullptr;
}
