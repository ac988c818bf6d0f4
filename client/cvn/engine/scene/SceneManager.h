// The scene manager: owner of the scene root and of every named sprite, renderer of one
// frame per idle pass (with recovery of a lost device and screenshots), the pointer-over
// test that posts "Enter"/"Exit" events, and the filled rectangles of the edit box.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {

class ACSprite;
class ScpSprite;

struct FillRectangle {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class SceneManager {
 public:
  using AfterDrawHook = std::function<void(void*)>;

  SceneManager();
  virtual ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  SceneNode& GetRoot() { return root_; }
  Sprite* AddSprite(const std::u16string& name, Sprite* sprite);
  Sprite* CreateSprite(const std::u16string& name, const std::u16string& file, uint32_t columns,
                       uint32_t rows, bool colourKey);
  Sprite* CreateSSprite(const std::u16string& name, const std::u16string& file);
  ScpSprite* CreateScpSprite(const std::u16string& name, const std::u16string& file);
  ACSprite* CreateACSprite(const std::u16string& name, const std::u16string& file);
  Sprite* FindSprite(const std::u16string& name) const;
  // Null also when the sprite of that name is of another kind.
  ACSprite* FindACSprite(const std::u16string& name) const;
  bool HasSprite(const std::u16string& name) const { return sprites_.count(name) != 0; }
  bool RemoveSprite(const std::u16string& name);
  bool FillRect(const FillRectangle& rect, int32_t r, int32_t g, int32_t b, int32_t transparency);
  void RenderFrame();
  // The pointer-over test of a node against a subtree. Its "Enter"/"Exit" events are
  // posted once the whole test (or the outermost batch) is done, so a listener may
  // delete any node, the tested one included.
  void TestOverlap(SceneNode* node, SceneNode* subtree);

  // While one lives, pointer-over events wait; the last one to end posts them in order.
  class OverlapBatch {
   public:
    explicit OverlapBatch(SceneManager& manager) : manager_(manager) { ++manager_.overlapDepth_; }
    ~OverlapBatch();
    OverlapBatch(const OverlapBatch&) = delete;
    OverlapBatch& operator=(const OverlapBatch&) = delete;

   private:
    SceneManager& manager_;
  };
  void TakeScreenshot(const std::u16string& prefix);
  // Switches the cursor sprite registered as "Mouse" to the named cursor; nothing without one.
  void SetMouseCursor(const std::u16string& cursor);

  void SetAfterDrawHook(AfterDrawHook hook) { afterDraw_ = std::move(hook); }
  bool ScreenshotPending() const { return screenshotPending_; }
  const std::u16string& ScreenshotPath() const { return screenshotPath_; }
  size_t SpriteCount() const { return sprites_.size(); }

 private:
  void CaptureScreenshot();
  void CollectOverlap(SceneNode* node, SceneNode* subtree);

  int overlapDepth_ = 0;
  std::vector<std::u16string> pendingOverlap_;

  SceneNode root_;
  AfterDrawHook afterDraw_;
  std::map<std::u16string, std::unique_ptr<Sprite>> sprites_;
  Sprite fillQuad_;
  bool screenshotPending_ = false;
  std::u16string screenshotPath_;
};

SceneManager& GetSceneManager();

// Set when presenting reports a lost device, cleared once the device works again.
bool& DeviceLostFlag();

}  // namespace Vorn
