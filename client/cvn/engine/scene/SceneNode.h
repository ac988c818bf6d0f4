// Scene nodes: the named tree that everything on screen hangs in. A node owns its
// children by name, draws its attached sprites and then its children in priority order,
// keeps a position relative to its parent and an absolute screen position, a size that
// grows to enclose its sprites and children, a scale, a visibility flag and the watch
// and layer keys of the pointer-over test. LinkNode draws its content repeatedly to tile
// a strip or the whole screen.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/cvn/engine/core/Pulse.h"

namespace Vorn {

class Sprite;

// Anchors of SetPosition: which point of the node the given position names.
enum PositionAnchor : int32_t {
  kAnchorTopLeft = 0,
  kAnchorBottomLeft = 1,
  kAnchorCentre = 2,
  kAnchorTopRight = 3,
  kAnchorBottomRight = 4,
  kAnchorScreen = 5,  // screen coordinates of the top-left corner
  kAnchorBottomCentre = 6,
  kAnchorTopCentre = 7,
};

class SceneNode {
 public:
  SceneNode();
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  virtual void SetName(const std::u16string& name) { name_ = name; }
  virtual void Rename(const std::u16string& name);
  virtual void SetPriority(int32_t priority);
  virtual int32_t GetPriority() { return priority_; }
  virtual int32_t GetX() { return int32_t(x_); }
  virtual int32_t GetY() { return int32_t(y_); }
  virtual void SetWidth(uint32_t w);
  virtual uint32_t GetWidth() { return width_; }
  virtual void SetHeight(uint32_t h);
  virtual uint32_t GetHeight() { return height_; }
  virtual ~SceneNode();
  virtual int32_t SpriteCount() { return int32_t(sprites_.size()); }
  virtual int32_t ChildCount() { return int32_t(children_.size()); }
  virtual void SetPosition(float x, float y, int32_t anchor);
  virtual void SetPositionInt(int32_t x, int32_t y, int32_t anchor);
  virtual void SetScale(float xPercent, float yPercent);
  virtual float GetScaleX() { return scaleX_; }
  virtual float GetScaleY() { return scaleY_; }
  virtual void SetRotation(float radians);
  virtual void SetColor(int32_t r, int32_t g, int32_t b);
  virtual void SetTransparency(int32_t percent);
  virtual void SetDepth(float z);
  virtual void PlayAnimation(const std::u16string& animation, int32_t loops);
  virtual void StopAnimation();
  virtual void StartColorPulse(float step, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                               int32_t b2, int32_t t1, int32_t t2);
  virtual void StopColorPulse();
  virtual SceneNode* LockDepth();
  virtual void Draw();

  SceneNode* FindChild(const std::u16string& name) const;
  SceneNode* AddChild(const std::u16string& name, SceneNode* node);
  SceneNode* CreateChild(const std::u16string& name);
  bool RemoveChildByName(const std::u16string& name);
  // RemoveChildByName for each name, with the draw order and the bounds put right once at
  // the end; false when a name was not found.
  bool RemoveChildrenByName(const std::vector<std::u16string>& names);
  bool RemoveChild(SceneNode* node);
  void RemoveAllChildren();
  SceneNode* MoveChild(const std::u16string& name, SceneNode* newParent);
  void RenameChild(SceneNode* child, const std::u16string& newName);
  void ChangeChildPriority(SceneNode* child, int32_t priority);

  bool AttachSprite(Sprite* sprite);
  bool DetachSprite(const std::u16string& spriteName);
  void RemoveAllSprites();

  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  bool IsShown() const;
  int32_t GetScreenX() const { return int32_t(screenX_); }
  int32_t GetScreenY() const { return int32_t(screenY_); }
  void AddLayerKey(uint8_t key) { layerKeys_.insert(key); }
  void AddWatchKey(uint8_t key) { watchKeys_.insert(key); }
  void SetMapFlag() { culling_ = true; }
  void SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address);
  void SetBlendMode(int32_t mode);

  void RecomputeBounds();
  void RebuildChildOrder();
  void RebuildDrawList();

  // Read access for the scene manager and the mouse controller.
  const std::u16string& GetName() const { return name_; }
  SceneNode* GetParent() const { return parent_; }
  float GetXf() const { return x_; }
  float GetYf() const { return y_; }
  float GetScreenXf() const { return screenX_; }
  float GetScreenYf() const { return screenY_; }
  float GetRotation() const { return rotation_; }
  bool IsDepthLocked() const { return depthLocked_; }
  const std::set<uint8_t>& WatchKeys() const { return watchKeys_; }
  const std::set<uint8_t>& LayerKeys() const { return layerKeys_; }
  std::list<std::u16string>& OverlapList() { return overlap_; }
  const std::vector<SceneNode*>& ChildDrawList() const { return childDrawList_; }
  const std::vector<Sprite*>& SpriteDrawList() const { return spriteDrawList_; }
  const std::map<std::u16string, std::unique_ptr<SceneNode>>& Children() const { return children_; }
  // Changes whenever a node is added to, removed from, moved between or renamed in any
  // tree: a node found by name stays valid while it is unchanged.
  static uint64_t TreeChanges();
  std::u16string& Tag() { return tag_; }

 protected:
  void DrawNode() { SceneNode::Draw(); }

  // What drawing reads, kept together at the front of the node so that a frame touches
  // one cache line per node before it reaches the sprites.
  bool visible_ = true;
  bool culling_ = false;
  float pulseStep_ = 0;
  std::vector<Sprite*> spriteDrawList_;
  std::vector<SceneNode*> childDrawList_;

  int32_t priority_ = 0;
  int32_t childCounter_ = 0;
  SceneNode* parent_ = nullptr;
  std::map<std::u16string, std::unique_ptr<SceneNode>> children_;
  std::map<std::u16string, Sprite*> sprites_;
  std::multimap<int32_t, SceneNode*> priorityOrder_;
  float x_ = 0, y_ = 0;
  float screenX_ = 0, screenY_ = 0;
  std::u16string name_;
  uint32_t width_ = 0, height_ = 0;
  bool depthLocked_ = false;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  int32_t pulseR_ = 0, pulseG_ = 0, pulseB_ = 0, pulseT_ = 0;
  int32_t lowR_ = 0, lowG_ = 0, lowB_ = 0, lowT_ = 0;
  int32_t highR_ = 0, highG_ = 0, highB_ = 0, highT_ = 0;
  bool fallR_ = false, fallG_ = false, fallB_ = false, fallT_ = false;
  bool colourPulse_ = false;
  Timer pulseTimer_;
  float pulseCarry_ = 0;  // running time left over from the last whole pulse step
  std::set<uint8_t> watchKeys_;
  std::set<uint8_t> layerKeys_;
  std::list<std::u16string> overlap_;
  std::u16string tag_;
  // Set by the destructor: a node going away keeps no bounds, and whoever removes it puts
  // the bounds of what remains right afterwards.
  bool dying_ = false;
};

class LinkNode : public SceneNode {
 public:
  LinkNode() = default;
  ~LinkNode() override = default;
  void Draw() override;

  int32_t mode = 0;  // 0 repeats vertically, 1 horizontally, 2 in both directions
 private:
  float savedX_ = 0, savedY_ = 0;
};

}  // namespace Vorn
