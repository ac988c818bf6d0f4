// Scene nodes and tiling link nodes.
#include "client/cvn/engine/scene/SceneNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/HtmlLog.h"

namespace Vorn {

namespace {
// Counts nodes added to, removed from, moved between or renamed in any tree.
std::atomic<uint64_t> g_treeChanges{0};
}  // namespace

// Keeps a tree in which a node owns its children by name and borrows its sprites from the scene
// manager. Positions flow down: placing a node recomputes the screen position of its sprites and
// descendants. Sizes flow up through RecomputeBounds. Drawing and the pointer-over test use flat
// lists rebuilt from the maps, so a change to a map needs a rebuild before anyone walks the tree.
// The counter read here rises with each structural change; comparing two readings tells whether
// the tree changed between them.
uint64_t SceneNode::TreeChanges() {
  return g_treeChanges.load(std::memory_order_relaxed);
}

namespace {
void TestAgainstRoot(SceneNode* node) {
  SceneManager& sm = GetSceneManager();
  sm.TestOverlap(node, &sm.GetRoot());
}
}  // namespace

SceneNode::SceneNode() = default;

// The dying mark comes first: it stops RecomputeBounds, so the removals below neither measure this
// node nor climb to its parent. Whoever removed the node recomputes the parent afterwards.
SceneNode::~SceneNode() {
  dying_ = true;
  RemoveAllChildren();
  RemoveAllSprites();
}

// Names are keys in the parent's map, so the parent does the work; a node without a parent ignores
// the call. The same goes for SetPriority.
void SceneNode::Rename(const std::u16string& name) {
  if (parent_) parent_->RenameChild(this, name);
}

void SceneNode::SetPriority(int32_t priority) {
  if (parent_) parent_->ChangeChildPriority(this, priority);
}

// Widens the parent when this node sticks out on the right, and so on up the tree, but does not
// shrink it. With x 190 and width 20, a parent of 200 becomes 210.
void SceneNode::SetWidth(uint32_t w) {
  width_ = w;
  if (!parent_) return;
  const float right = x_ + float(w);
  // The sign is tested first because converting a negative float to an unsigned integer is
  // undefined.
  if (right >= 0 && uint32_t(right) > parent_->GetWidth()) parent_->SetWidth(uint32_t(right));
}

void SceneNode::SetHeight(uint32_t h) {
  height_ = h;
  if (!parent_) return;
  const float bottom = y_ + float(h);
  if (bottom >= 0 && uint32_t(bottom) > parent_->GetHeight()) parent_->SetHeight(uint32_t(bottom));
}

// The anchor tells which point of the node x and y name; what is stored is the top left corner
// relative to the parent. A node of 20 by 10 centred on (100, 50) is stored as (90, 45).
void SceneNode::SetPosition(float x, float y, int32_t anchor) {
  x_ = x, y_ = y;
  const float w = float(width_), h = float(height_);
  switch (anchor) {
    case kAnchorBottomLeft:
      y_ = y - h;
      break;
    case kAnchorCentre:
      x_ = x - w * 0.5f, y_ = y - h * 0.5f;
      break;
    case kAnchorTopRight:
      x_ = x - w;
      break;
    case kAnchorBottomRight:
      x_ = x - w, y_ = y - h;
      break;
    case kAnchorScreen:
      // Turns a screen point into an offset from the parent; without a parent the two are the
      // same.
      if (parent_) x_ = x - parent_->screenX_, y_ = y - parent_->screenY_;
      break;
    case kAnchorBottomCentre:
      x_ = x - w * 0.5f, y_ = y - h;
      break;
    case kAnchorTopCentre:
      x_ = x - w * 0.5f;
      break;
    default:
      break;
  }
  if (parent_) {
    // The parent's scale stretches the offset: parent at 50, scale 2 and offset 10 give 70.
    screenX_ = parent_->screenX_ + parent_->scaleX_ * x_;
    screenY_ = parent_->screenY_ + parent_->scaleY_ * y_;
  } else {
    screenX_ = x_, screenY_ = y_;
  }
  for (auto& [name, sprite] : sprites_) sprite->SetPosition(screenX_, screenY_);
  // Each child is placed again at its unchanged offset, which carries the new screen position down
  // the whole branch. This has to follow the update of this node's own screen position.
  for (auto& [name, child] : children_) child->SetPosition(child->x_, child->y_, kAnchorTopLeft);
  if (parent_) {
    const float sx = parent_->scaleX_ * x_, sy = parent_->scaleY_ * y_;
    // The parent is measured again only if this node reaches outside it. A move inwards leaves the
    // parent as large as it was.
    if (sx < 0 || sy < 0 || float(parent_->GetWidth()) < sx + float(width_))
      parent_->RecomputeBounds();
    else if (float(parent_->GetHeight()) < sy + float(height_))
      parent_->RecomputeBounds();
  }
  // Comes last because a listener may delete this node, after which no member may be touched.
  // Nodes without keys cannot take part and skip the walk.
  if (!watchKeys_.empty() || !layerKeys_.empty()) TestAgainstRoot(this);
}

void SceneNode::SetPositionInt(int32_t x, int32_t y, int32_t anchor) {
  SetPosition(float(x), float(y), anchor);
}

// Measures this node and then each ancestor from zero, stopping at one that is being destroyed. A
// size set by hand is lost here unless children or sprites fill it.
void SceneNode::RecomputeBounds() {
  for (SceneNode* n = this; n && !n->dying_; n = n->parent_) {
    n->width_ = 0, n->height_ = 0;
    for (auto& [name, child] : n->children_) {
      const float px = child->x_ * n->scaleX_, py = child->y_ * n->scaleY_;
      // A child at 50 with width 100 needs 150. One at -30 with width 20 ends left of the origin
      // and adds nothing, and one at -5 adds 15.
      if (px + float(child->width_) > float(n->width_))
        n->width_ = uint32_t(std::max<int64_t>(0, int64_t(px) + child->width_));
      if (py + float(child->height_) > float(n->height_))
        n->height_ = uint32_t(std::max<int64_t>(0, int64_t(py) + child->height_));
    }
    for (auto& [name, sprite] : n->sprites_) {
      n->width_ = std::max(n->width_, sprite->GetWidth());
      n->height_ = std::max(n->height_, sprite->GetHeight());
    }
  }
}

// Ascending priority, so higher ones are drawn later and on top. Equal priorities keep the order
// in which they were entered, as a multimap guarantees.
void SceneNode::RebuildChildOrder() {
  childDrawList_.clear();
  childDrawList_.reserve(priorityOrder_.size());
  for (auto& [priority, child] : priorityOrder_) childDrawList_.push_back(child);
}

// Sprites of one node are drawn in the order of their names.
void SceneNode::RebuildDrawList() {
  spriteDrawList_.clear();
  spriteDrawList_.reserve(sprites_.size());
  for (auto& [name, sprite] : sprites_) spriteDrawList_.push_back(sprite);
}

SceneNode* SceneNode::FindChild(const std::u16string& name) const {
  auto it = children_.find(name);
  return it == children_.end() ? nullptr : it->second.get();
}

// Takes ownership in every case: under a name already in use the given node is deleted and null
// comes back.
SceneNode* SceneNode::AddChild(const std::u16string& name, SceneNode* node) {
  if (!node) return nullptr;
  if (children_.count(name)) {
    GetHtmlLog().Error(u"<li>Node \"%s\" 已经创建。 ", name.c_str());
    delete node;
    return nullptr;
  }
  node->SetName(name);
  // The parent link is set further down, so this placement does not touch the parent's bounds. The
  // node takes up the parent's screen position when it is next placed.
  node->SetPositionInt(0, 0, kAnchorTopLeft);
  // New children get 0, 1, 2 and so on. Removing single children does not turn the counter back,
  // RemoveAllChildren does.
  node->priority_ = childCounter_++;
  children_.emplace(name, std::unique_ptr<SceneNode>(node));
  ++g_treeChanges;
  priorityOrder_.emplace(node->priority_, node);
  RebuildChildOrder();
  if (culling_) node->culling_ = true;
  node->parent_ = this;
  return node;
}

// Tests the name before building a node, so a duplicate creates nothing.
SceneNode* SceneNode::CreateChild(const std::u16string& name) {
  if (children_.count(name)) {
    GetHtmlLog().Error(u"<li>Node \"%s\" 已经创建。 ", name.c_str());
    return nullptr;
  }
  return AddChild(name, new SceneNode());
}

namespace {
// Several nodes may share a priority, so the pointer decides. The full scan serves as a fallback
// when the node's priority no longer matches the key it was entered under.
void ErasePriority(std::multimap<int32_t, SceneNode*>& order, SceneNode* node) {
  auto range = order.equal_range(node->GetPriority());
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == node) {
      order.erase(it);
      return;
    }
  for (auto it = order.begin(); it != order.end(); ++it)
    if (it->second == node) {
      order.erase(it);
      return;
    }
}
}  // namespace

bool SceneNode::RemoveChildByName(const std::u16string& name) {
  auto it = children_.find(name);
  if (it == children_.end()) {
    GetHtmlLog().ErrorText(u"<p>Node不存在");
    return false;
  }
  // The node leaves the draw list and then the map before it is destroyed, so nothing reached from
  // its destructor can find it. The bounds follow at the end, without it.
  ErasePriority(priorityOrder_, it->second.get());
  RebuildChildOrder();
  std::unique_ptr<SceneNode> doomed = std::move(it->second);
  children_.erase(it);
  ++g_treeChanges;
  doomed.reset();
  RecomputeBounds();
  return true;
}

// Removes what it finds and gives false if a name was missing; a name listed twice counts as
// missing the second time. The draw list and bounds are redone once for the whole group.
bool SceneNode::RemoveChildrenByName(const std::vector<std::u16string>& names) {
  bool all = true;
  std::vector<std::unique_ptr<SceneNode>> doomed;
  doomed.reserve(names.size());
  for (const std::u16string& name : names) {
    auto it = children_.find(name);
    if (it == children_.end()) {
      GetHtmlLog().ErrorText(u"<p>Node不存在");
      all = false;
      continue;
    }
    ErasePriority(priorityOrder_, it->second.get());
    doomed.push_back(std::move(it->second));
    children_.erase(it);
    ++g_treeChanges;
  }
  // As for one child: the draw list no longer names the doomed ones while they go.
  RebuildChildOrder();
  doomed.clear();
  RecomputeBounds();
  return all;
}

bool SceneNode::RemoveChild(SceneNode* node) {
  return node && RemoveChildByName(node->name_);
}

void SceneNode::RemoveAllChildren() {
  std::map<std::u16string, std::unique_ptr<SceneNode>> doomed;
  doomed.swap(children_);
  ++g_treeChanges;
  priorityOrder_.clear();
  // The draw list must not name the doomed children while they are destroyed: their
  // destructors may run the pointer-over test, which walks it.
  RebuildChildOrder();
  doomed.clear();
  childCounter_ = 0;
  RecomputeBounds();
}

// The child arrives at (0, 0) with the next free priority of the new parent, not with its old
// place. If the new parent already has a child of that name, AddChild deletes the moved one and
// the result is null.
SceneNode* SceneNode::MoveChild(const std::u16string& name, SceneNode* newParent) {
  auto it = children_.find(name);
  if (it == children_.end() || !newParent) {
    GetHtmlLog().ErrorText(u"<p>Node不存在");
    return nullptr;
  }
  ErasePriority(priorityOrder_, it->second.get());
  SceneNode* child = it->second.release();
  children_.erase(it);
  ++g_treeChanges;
  RebuildChildOrder();
  RecomputeBounds();
  // Must be cleared before AddChild, which places the node and would otherwise reach the old
  // parent.
  child->parent_ = nullptr;
  return newParent->AddChild(name, child);
}

void SceneNode::RenameChild(SceneNode* child, const std::u16string& newName) {
  if (!child) return;
  auto it = children_.find(child->name_);
  // The name alone is not enough: the entry has to be this very child.
  if (it == children_.end() || it->second.get() != child) return;
  // A name another child already has is refused: re-keying would delete that child.
  if (newName != child->name_ && children_.count(newName)) {
    GetHtmlLog().Error(u"<li>Node \"%s\" 已经创建。 ", newName.c_str());
    return;
  }
  // Changes the key without touching the node object, so the pointers in the priority map and draw
  // list stay valid. The child's own name changes last, since the lookup above needs the old one.
  auto handle = children_.extract(it);
  handle.key() = newName;
  children_.insert(std::move(handle));
  ++g_treeChanges;
  child->SetName(newName);
}

void SceneNode::ChangeChildPriority(SceneNode* child, int32_t priority) {
  if (!child || !children_.count(child->name_)) {
    GetHtmlLog().ErrorText(u"<p>ChangeChildPRI Node不存在");
    return;
  }
  // Has to run while the child still carries its old priority, which is the key being looked for.
  ErasePriority(priorityOrder_, child);
  child->priority_ = priority;
  priorityOrder_.emplace(priority, child);
  RebuildChildOrder();
}

// The node borrows the sprite and refuses one that already has an owner. Its extent grows to hold
// the sprite and passes the growth up through SetWidth and SetHeight.
bool SceneNode::AttachSprite(Sprite* sprite) {
  if (!sprite) return false;
  if (sprite->GetOwner()) {
    ShowErrorBox(u"This Sprite is already Attach", u"BUG");
    return false;
  }
  if (sprites_.count(sprite->GetName())) {
    ShowErrorBox(u"This Name of Sprite is already Exist", u"BUG");
    return false;
  }
  sprite->SetOwner(this);
  sprite->SetPosition(screenX_, screenY_);
  sprites_.emplace(sprite->GetName(), sprite);
  RebuildDrawList();
  if (width_ < sprite->GetWidth()) SetWidth(sprite->GetWidth());
  if (height_ < sprite->GetHeight()) SetHeight(sprite->GetHeight());
  return true;
}

// Unlinks the sprite without deleting it; that is left to the registry.
bool SceneNode::DetachSprite(const std::u16string& spriteName) {
  auto it = sprites_.find(spriteName);
  if (it == sprites_.end()) return false;
  it->second->SetOwner(nullptr);
  sprites_.erase(it);
  RebuildDrawList();
  RecomputeBounds();
  return true;
}

// Unlike detaching, this deletes the sprites. Emptying the map and clearing the owner first keeps
// RemoveSprite from calling back into DetachSprite.
void SceneNode::RemoveAllSprites() {
  std::map<std::u16string, Sprite*> doomed;
  doomed.swap(sprites_);
  spriteDrawList_.clear();
  for (auto& [name, sprite] : doomed) {
    sprite->SetOwner(nullptr);
    GetSceneManager().RemoveSprite(sprite->GetName());
  }
  RebuildDrawList();
  RecomputeBounds();
}

void SceneNode::SetVisible(bool visible) {
  // An unchanged state posts nothing.
  if (visible == visible_) return;
  visible_ = visible;
  // The events wait for the end of the batch: a listener may delete this node.
  SceneManager::OverlapBatch batch(GetSceneManager());
  TestAgainstRoot(this);
  // The children's own flags stay as they are, but IsShown looks at the ancestors, so their answer
  // may have changed too.
  for (auto& [name, child] : children_) TestAgainstRoot(child.get());
}

bool SceneNode::IsShown() const {
  for (const SceneNode* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// Passed on at once and not stored here: sprites attached later keep their own colour.
// Transparency works the same way.
void SceneNode::SetColor(int32_t r, int32_t g, int32_t b) {
  for (Sprite* s : spriteDrawList_) s->SetColor(r, g, b);
  for (auto& [name, child] : children_) child->SetColor(r, g, b);
}

void SceneNode::SetTransparency(int32_t t) {
  for (Sprite* s : spriteDrawList_) s->SetTransparency(t);
  for (auto& [name, child] : children_) child->SetTransparency(t);
}

void SceneNode::SetDepth(float z) {
  // The lock shields the whole branch below as well, since the call ends before it reaches the
  // children.
  if (depthLocked_) return;
  for (Sprite* s : spriteDrawList_) s->SetDepth(z);
  for (auto& [name, child] : children_) child->SetDepth(z);
}

void SceneNode::SetRotation(float r) {
  for (Sprite* s : spriteDrawList_) s->SetRotation(r);
  rotation_ = r;
  for (auto& [name, child] : children_) child->SetRotation(r);
  RecomputeBounds();
}

// 150 percent is kept as 1.5. The children receive the same percentage, not a product, and use it
// to place their own children.
void SceneNode::SetScale(float xPercent, float yPercent) {
  for (Sprite* s : spriteDrawList_) s->SetScale(xPercent, yPercent);
  // Must be set before the loop, because placing a child reads its parent's scale.
  scaleX_ = xPercent / 100.f, scaleY_ = yPercent / 100.f;
  for (auto& [name, child] : children_) {
    child->SetScale(xPercent, yPercent);
    child->SetPositionInt(child->GetX(), child->GetY(), kAnchorTopLeft);
  }
  RecomputeBounds();
}

void SceneNode::SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) {
  for (Sprite* s : spriteDrawList_) s->SetTextureFilter(minFilter, magFilter, address);
  for (auto& [name, child] : children_) child->SetTextureFilter(minFilter, magFilter, address);
}

void SceneNode::SetBlendMode(int32_t mode) {
  for (Sprite* s : spriteDrawList_) s->SetBlendMode(mode);
  for (auto& [name, child] : children_) child->SetBlendMode(mode);
}

void SceneNode::PlayAnimation(const std::u16string& animation, int32_t loops) {
  // Only XML-animated sprites play named animations.
  for (Sprite* s : spriteDrawList_)
    if (auto* animated = dynamic_cast<ACSprite*>(s)) animated->PlayAnimation(animation, loops);
  for (auto& [name, child] : children_) child->PlayAnimation(animation, loops);
}

void SceneNode::StopAnimation() {
  for (Sprite* s : spriteDrawList_) s->StopFrames();
  for (auto& [name, child] : children_) child->StopAnimation();
}

// The two ends may come in either order. Step is the timer time for a change of one unit. Colours
// start at 255, so with an upper end of 200 the first update drops to 200 and turns downwards.
void SceneNode::StartColorPulse(float step, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                int32_t b2, int32_t t1, int32_t t2) {
  pulseStep_ = step;
  lowR_ = std::min(r1, r2), highR_ = std::max(r1, r2);
  lowG_ = std::min(g1, g2), highG_ = std::max(g1, g2);
  lowB_ = std::min(b1, b2), highB_ = std::max(b1, b2);
  lowT_ = std::min(t1, t2), highT_ = std::max(t1, t2);
  // Equal colours leave the sprites' colour alone, and just the transparency pulses.
  colourPulse_ = !(lowR_ == highR_ && lowG_ == highG_ && lowB_ == highB_);
  pulseR_ = pulseG_ = pulseB_ = 255;
  pulseT_ = 0;
  fallR_ = fallG_ = fallB_ = fallT_ = false;
  pulseCarry_ = 0;
  pulseTimer_.Command(kTimerStart);
  pulseTimer_.Command(kTimerReset);
}

// A step of zero switches the pulse off in Draw; the sprites keep the values last set.
void SceneNode::StopColorPulse() {
  pulseStep_ = 0;
  pulseTimer_.Command(kTimerStop);
  for (auto& [name, child] : children_) child->StopColorPulse();
}

SceneNode* SceneNode::LockDepth() {
  depthLocked_ = true;
  return this;
}

namespace {
// Moves one pulse channel n units in its direction, bouncing at the bounds.
void PulseChannel(int32_t& v, bool& falling, int32_t low, int32_t high, int32_t n) {
  if (!falling) {
    v += n;
    // Overshoot is cut off, not reflected: 250 plus 10 with an upper end of 255 gives 255, and the
    // channel then falls.
    if (v > high) v = high, falling = true;
  } else {
    v -= n;
    if (v < low) v = low, falling = false;
  }
}
}  // namespace

void SceneNode::Draw() {
  if (!visible_) return;
  if (culling_) {
    const DisplayState& d = GetDisplayState();
    // Skips the node with its whole branch, trusting its bounds to cover the children.
    if (float(d.width) < screenX_ || screenY_ + float(height_) < 0 || screenX_ + float(width_) < 0 ||
        float(d.height) < screenY_)
      return;
  }
  if (pulseStep_ > 0) {
    const float t = pulseTimer_.Command(kTimerGetAppTime) + pulseCarry_;
    // Whole units are taken and the rest is carried over, so the speed does not depend on the
    // frame rate: step 0.5 and time 1.75 give 3 units and carry 0.25. After a long pause the count
    // is large, but PulseChannel stops at the end value.
    const int32_t n = int32_t(t / pulseStep_);
    pulseTimer_.Command(kTimerReset);
    pulseCarry_ = t - float(n) * pulseStep_;
    if (colourPulse_) {
      PulseChannel(pulseR_, fallR_, lowR_, highR_, n);
      PulseChannel(pulseG_, fallG_, lowG_, highG_, n);
      PulseChannel(pulseB_, fallB_, lowB_, highB_, n);
      SetColor(pulseR_, pulseG_, pulseB_);
    }
    PulseChannel(pulseT_, fallT_, lowT_, highT_, n);
    SetTransparency(pulseT_);
  }
  // A node's own sprites lie beneath its children.
  for (Sprite* s : spriteDrawList_) s->Draw();
  for (SceneNode* c : childDrawList_) c->Draw();
}

// Repeats the node across the back buffer by really moving it: mode 1 fills a row, mode 0 a
// column, any other mode the whole area.
void LinkNode::Draw() {
  const float w = float(width_), h = float(height_);
  const DisplayState& d = GetDisplayState();
  const float bw = float(d.width), bh = float(d.height);
  auto place = [this](float x, float y) { SetPosition(x, y, kAnchorScreen); };
  auto wrap = [](float v, float step) {
    // Keeps the remainder with its sign: with a step of 100, 250 becomes 50 and -250 becomes -50.
    return (v >= step || v <= -step) ? v - step * std::trunc(v / step) : v;
  };
  // A node without extent cannot tile: drawing it once keeps every loop finite.
  if ((mode != 0 && w <= 0) || (mode != 1 && h <= 0)) {
    DrawNode();
    return;
  }
  if (mode == 1) {
    const float x = wrap(screenX_, w);
    savedX_ = x, savedY_ = screenY_;
    place(x, savedY_);
    DrawNode();
    // Ends because place changes screenX_. With width 100, start 250 and a buffer of 300, tiles
    // fall at 50, -50, 150 and 250. Mode 0 does the same downwards.
    while (screenX_ > 0) {
      place(screenX_ - w, savedY_);
      DrawNode();
    }
    for (float nx = savedX_ + w; nx < bw; nx += w) {
      place(nx, savedY_);
      DrawNode();
    }
  } else if (mode == 0) {
    const float y = wrap(screenY_, h);
    savedX_ = screenX_, savedY_ = y;
    place(savedX_, y);
    DrawNode();
    while (screenY_ > 0) {
      place(savedX_, screenY_ - h);
      DrawNode();
    }
    for (float ny = savedY_ + h; ny < bh; ny += h) {
      place(savedX_, ny);
      DrawNode();
    }
  } else {
    float x = wrap(screenX_, w), y = wrap(screenY_, h);
    while (y > 0) y -= h;
    while (x > 0) x -= w;
    // Both coordinates are now zero or less, so filling to the right and downwards covers
    // everything.
    place(x, y);
    DrawNode();
    savedX_ = x, savedY_ = y;
    for (float ry = y; ry < bh;) {
      for (float nx = savedX_ + w; nx < bw; nx += w) {
        place(nx, ry);
        DrawNode();
      }
      ry += h;
      // Draws the first tile of the next row, while the loop above adds the rest. After the last
      // row this places one more tile at or below the bottom edge.
      place(savedX_, ry);
      DrawNode();
    }
  }
  // Leaves the node at the wrapped position, not where it started, so a steadily scrolled node
  // stays within one tile.
  place(savedX_, savedY_);
}

}  // namespace Vorn
