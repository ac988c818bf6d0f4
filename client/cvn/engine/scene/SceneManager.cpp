// Frame rendering, the sprite registry, the pointer-over test and screenshots.
#include "client/cvn/engine/scene/SceneManager.h"

#include <algorithm>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/CursorSwitch.h"
#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "platform/core/Clock.h"
#include "platform/fs/PathMap.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/text/LocalTime.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {

using namespace plat::gfx;

// Draws the tree below one root node and holds the registry that owns sprites by name; nodes keep
// plain pointers into it, so a sprite leaves its node before it is deleted. RenderFrame first
// settles a lost device, then clears, draws the tree, takes a requested screenshot, runs the hook
// and presents. Pointer-over tests walk the same tree, gather event names while they compare
// rectangles, and post them when the outermost batch ends. The manager is created at the first
// call of this function.
SceneManager& GetSceneManager() {
  static SceneManager manager;
  return manager;
}

bool& DeviceLostFlag() {
  static bool lost = false;
  return lost;
}

SceneManager::SceneManager() {
  root_.AddLayerKey(255);
  root_.SetName(u"Root");
  // A quad of one unit by one: FillRect stretches it to size, so a single sprite serves every
  // rectangle.
  fillQuad_.LoadRect(u"", 0, 1, 0, 1, false, false);
  fillQuad_.Show(true);
  fillQuad_.SetDepth(0);
  // A device reset places the root again, which recomputes every screen position.
  SetSceneRootPlacer(
      [this] { root_.SetPositionInt(root_.GetScreenX(), root_.GetScreenY(), kAnchorTopLeft); });
}

// The placer goes first because it captured this. The nodes go before the registry is emptied,
// since a dying node removes its sprites through the registry by name. What is left is unattached
// or sits on the root itself; the root outlives this body, so those sprites are detached from it
// before they are deleted.
SceneManager::~SceneManager() {
  SetSceneRootPlacer(nullptr);
  root_.RemoveAllChildren();
  auto doomed = std::move(sprites_);
  sprites_.clear();
  for (auto& [name, sprite] : doomed) {
    if (SceneNode* owner = sprite->GetOwner()) owner->DetachSprite(name);
    sprite.reset();
  }
  screenshotPath_.clear();
}

// Takes ownership whatever happens: under a name already in use the new sprite is deleted, so the
// caller must not touch its pointer after a null return. The name set here is also the key under
// which a node later attaches the sprite.
Sprite* SceneManager::AddSprite(const std::u16string& name, Sprite* sprite) {
  if (!sprite) return nullptr;
  if (sprites_.count(name)) {
    ShowErrorBox(u"This Name of Sprite is already Exist:" + name, u"BUG");
    delete sprite;
    return nullptr;
  }
  sprites_.emplace(name, std::unique_ptr<Sprite>(sprite));
  sprite->SetName(name);
  return sprite;
}

// Loads before registering, so a duplicate name costs a load that is thrown away. Null means that
// the name was taken and tells nothing about the file.
Sprite* SceneManager::CreateSprite(const std::u16string& name, const std::u16string& file, uint32_t columns,
                                   uint32_t rows, bool colourKey) {
  Sprite* s = new Sprite();
  s->LoadGrid(file, columns, rows, colourKey);
  return AddSprite(name, s);
}

Sprite* SceneManager::CreateSSprite(const std::u16string& name, const std::u16string& file) {
  Sprite* s = new SSprite();
  s->LoadGrid(file, 1, 1, false);
  return AddSprite(name, s);
}

ScpSprite* SceneManager::CreateScpSprite(const std::u16string& name, const std::u16string& file) {
  auto* s = new ScpSprite();
  s->LoadGrid(file, 1, 1, false);
  // The static cast holds because AddSprite gives back the very pointer it was given, or null.
  return static_cast<ScpSprite*>(AddSprite(name, s));
}

ACSprite* SceneManager::CreateACSprite(const std::u16string& name, const std::u16string& file) {
  auto* s = new ACSprite();
  s->LoadGrid(file, 1, 1, false);
  return static_cast<ACSprite*>(AddSprite(name, s));
}

ACSprite* SceneManager::FindACSprite(const std::u16string& name) const {
  return dynamic_cast<ACSprite*>(FindSprite(name));
}

Sprite* SceneManager::FindSprite(const std::u16string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second.get();
}

// The entry leaves the registry first while the sprite stays alive, because DetachSprite still
// writes to it. The name is not read after the sprite is gone, so a caller may pass the sprite's
// own name.
bool SceneManager::RemoveSprite(const std::u16string& name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    ShowErrorBox(u"This Name of Sprite is not Exist", u"BUG");
    GetHtmlLog().ErrorText(u"This Name of Sprite is not Exist");
    return false;
  }
  std::unique_ptr<Sprite> sprite = std::move(it->second);
  sprites_.erase(it);
  if (SceneNode* owner = sprite->GetOwner()) owner->DetachSprite(name);
  sprite.reset();
  return true;
}

// Draws at once instead of joining the tree. Scale is in percent of the one-unit quad: {4, 4, 6,
// 6} gives 200 by 200 and covers pixels 4 and 5, with right and bottom excluded. The result is
// false in every case.
bool SceneManager::FillRect(const FillRectangle& rect, int32_t r, int32_t g, int32_t b,
                            int32_t transparency) {
  fillQuad_.SetColor(r, g, b);
  fillQuad_.SetTransparency(transparency);
  fillQuad_.SetScale(float(rect.right - rect.left) * 100.f, float(rect.bottom - rect.top) * 100.f);
  fillQuad_.SetPosition(float(rect.left), float(rect.top));
  fillQuad_.Draw();
  return false;
}

void SceneManager::SetMouseCursor(const std::u16string& cursor) {
  // Without a "Mouse" sprite of the cursor kind there is nothing to switch.
  if (auto* mouse = dynamic_cast<CursorSwitch*>(FindSprite(u"Mouse"))) mouse->SelectCursor(cursor);
}

void SceneManager::RenderFrame() {
  DisplayState& display = GetDisplayState();
  Device* dev = display.device.get();
  if (!dev) return;
  // In the background the frame is still drawn, just 30 ms later.
  if (plat::windows().foreground() != display.window) plat::clock().sleepMs(30);
  bool& lost = DeviceLostFlag();
  if (lost) {
    const int32_t level = dev->testCooperativeLevel();
    // Still lost means that no reset can be tried yet; the frame is dropped and the next call asks
    // again.
    if (level == kDeviceLost) {
      plat::clock().sleepMs(50);
      return;
    }
    if (failed(level)) {
      // Posted before every reset attempt, so listeners hear it again when an attempt fails and
      // must cope with repeats. "ResetDevice" follows a successful reset, once the tree has been
      // placed again.
      GetEventManager().Post(u"LostDevice", u"", true);
      if (failed(dev->reset(display.presentation))) {
        plat::clock().sleepMs(50);
        return;
      }
      root_.SetPositionInt(root_.GetScreenX(), root_.GetScreenY(), kAnchorTopLeft);
      GetEventManager().Post(u"ResetDevice", u"", true);
    }
    lost = false;
  }
  dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
  if (!failed(dev->beginScene())) {
    root_.Draw();
    // The shot comes after the tree but before the hook, so what the hook draws is not in the
    // picture.
    if (screenshotPending_) CaptureScreenshot();
    if (afterDraw_) afterDraw_(nullptr);
    dev->endScene();
  }
  // Presenting runs even when the scene could not begin, so a loss is noticed then too; the next
  // call deals with it.
  if (dev->present() == kDeviceLost) lost = true;
}

// Only notes the path and the wish; the next drawn frame takes the picture. A second call before
// that frame replaces the path. The stamp counts whole seconds, as in cvn20240303140509.PNG.
void SceneManager::TakeScreenshot(const std::u16string& prefix) {
  const int64_t now = plat::clock().timeOfDay().sec;
  const std::u16string stamp = plat::formatLocalTime(u"%Y%m%d%H%M%S", now);
  const std::u16string folder = GetProgramDir() + u"\\Screenshots\\";
  if (!FileExists(folder)) CreateFolderPath(folder);
  screenshotPath_ = folder + prefix + stamp + u".PNG";
  screenshotPending_ = true;
}

void SceneManager::CaptureScreenshot() {
  // Cleared before anything can fail, so a failed shot is not tried again on the next frame.
  screenshotPending_ = false;
  DisplayState& display = GetDisplayState();
  Device* dev = display.device.get();
  const std::u16string logo = u"__CVLogo__";
  if (Sprite* mark = CreateSprite(logo, u"\\Pic\\cvmark\\mark.stx", 1, 1, true)) {
    const PresentParams& pp = dev->presentParams();
    // Puts the mark in the bottom right corner: a 4 pixel wide mark on a 48 pixel wide buffer
    // starts at x 44. It is drawn into the frame itself, then unregistered so that the name is
    // free for the next shot.
    mark->SetPosition(float(pp.backBufferWidth) - float(mark->GetWidth()),
                      float(pp.backBufferHeight) - float(mark->GetHeight()));
    mark->Draw();
    RemoveSprite(logo);
  }
  const PresentParams& pp = dev->presentParams();
  std::unique_ptr<Surface> shot;
  if (failed(dev->createOffscreenPlainSurface(pp.backBufferWidth, pp.backBufferHeight, Fmt::A8R8G8B8,
                                              Pool::Default, shot)))
    return;
  Surface* back = nullptr;
  if (!failed(dev->getBackBuffer(0, 0, back)) && back && !failed(copySurface(*shot, *back, kFilterNone))) {
    if (auto host = plat::PathMap::toHost(screenshotPath_)) savePng(*shot, host->string());
  }
  shot.reset();
  // Wipes the frame after the copy, mark included, so the player sees one black flash.
  dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
}

// An inner batch just lowers the depth; the one that brings it to zero posts what all of them
// gathered.
SceneManager::OverlapBatch::~OverlapBatch() {
  if (--manager_.overlapDepth_ > 0) return;
  // Listeners may start new tests (and batches) of their own; those post by themselves.
  std::vector<std::u16string> events = std::move(manager_.pendingOverlap_);
  manager_.pendingOverlap_.clear();
  for (const std::u16string& name : events) GetEventManager().Post(name, u"", true);
}

void SceneManager::TestOverlap(SceneNode* node, SceneNode* subtree) {
  OverlapBatch batch(*this);
  CollectOverlap(node, subtree);
}

// Compares node with the direct children of subtree and goes deeper only where rectangles meet or
// have just parted. A child that is hidden or shares no key ends the walk for its whole branch, so
// a control is reached only if its ancestors below subtree match as well.
void SceneManager::CollectOverlap(SceneNode* node, SceneNode* subtree) {
  if (!node || !subtree || node == subtree) return;
  auto listed = [](std::list<std::u16string>& list, const std::u16string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  auto addOnce = [&](std::list<std::u16string>& list, const std::u16string& name) {
    if (!listed(list, name)) list.push_back(name);
  };
  auto moveToEnd = [](std::list<std::u16string>& list, const std::u16string& name) {
    list.remove(name);
    list.push_back(name);
  };
  auto shares = [](const std::set<uint8_t>& a, const std::set<uint8_t>& b) {
    for (uint8_t k : a)
      if (b.count(k)) return true;
    return false;
  };
  // No event runs during the walk, so the tree stays as it is until the walk is done.
  for (SceneNode* c : subtree->ChildDrawList()) {
    if (!c->IsVisible()) continue;
    SceneNode *a = nullptr, *b = nullptr;
    bool forward = false;
    // The watcher is named first in the event whichever side moved: "Mouse Enter Button" comes out
    // both when the mouse moves and when the button does.
    if (shares(node->WatchKeys(), c->LayerKeys())) {
      a = node, b = c, forward = true;
    } else if (shares(node->LayerKeys(), c->WatchKeys())) {
      a = c, b = node;
    } else {
      continue;
    }
    const float nx = node->GetScreenXf(), ny = node->GetScreenYf();
    const float cx = c->GetScreenXf(), cy = c->GetScreenYf();
    // Strict comparisons leave touching edges out: a button from 60 to 80 meets a pointer at 79
    // but not at 80.
    bool overlap = nx < cx + float(c->GetWidth()) && ny < cy + float(c->GetHeight()) &&
                   cx < nx + float(node->GetWidth()) && cy < ny + float(node->GetHeight());
    // Here the tested node is the watched one; once it or an ancestor is hidden it counts as left,
    // which is how hiding a control posts "Exit".
    if (!forward && !node->IsShown()) overlap = false;
    const bool isListed =
        forward ? listed(c->OverlapList(), node->GetName()) : listed(node->OverlapList(), c->GetName());
    if (overlap && !isListed) {
      pendingOverlap_.push_back(a->GetName() + u" Enter " + b->GetName());
      addOnce(c->OverlapList(), node->GetName());
      addOnce(node->OverlapList(), c->GetName());
    } else if (overlap) {
      // Listing again in walk order keeps the deepest node at the end of the mouse's list.
      moveToEnd(c->OverlapList(), node->GetName());
      moveToEnd(node->OverlapList(), c->GetName());
    } else if (isListed) {
      pendingOverlap_.push_back(a->GetName() + u" Exit " + b->GetName());
      c->OverlapList().remove(node->GetName());
      node->OverlapList().remove(c->GetName());
    } else {
      continue;
    }
    // Also reached after an exit, so that the children of a node just left post their own exits.
    CollectOverlap(node, c);
  }
}

}  // namespace Vorn
