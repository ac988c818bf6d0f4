// Scripted sprites: loading the script, the published script functions and drawing.
#include "client/cvn/engine/scene/ScpSprite.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/CompositeLoad.h"
#include "client/cvn/engine/script/Lua.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/gfx/GfxMath.h"

namespace Vorn {

namespace {

// Returns the sprite that RegisterScriptFunctions gave to the Lua object as its owner. The cast is
// unchecked, so these functions may only be published to a state owned by a ScpSprite.
ScpSprite& Self(lua_State* L) {
  return *static_cast<ScpSprite*>(Lua::OwnerOf(L));
}

// Hands the script the layer number that the other functions take, or 0 when the layer could not
// be added.
int ScriptAdd(lua_State* L) {
  script::CheckArgs(L, 4);
  ScpSprite& self = Self(L);
  const int32_t n =
      self.Add(script::ArgString(L, 1), script::ArgInt(L, 2), script::ArgInt(L, 3), script::ArgBool(L, 4));
  lua_pushnumber(L, n);
  return 1;
}

int ScriptAdd2(lua_State* L) {
  script::CheckArgs(L, 6);
  ScpSprite& self = Self(L);
  const int32_t n = self.Add2(script::ArgString(L, 1), script::ArgInt(L, 2), script::ArgInt(L, 3),
                              script::ArgInt(L, 4), script::ArgInt(L, 5), script::ArgBool(L, 6));
  lua_pushnumber(L, n);
  return 1;
}

// The script gets false, not an error, when no layer has the given number.
int ScriptMoveTo(lua_State* L) {
  script::CheckArgs(L, 3);
  ScpSprite& self = Self(L);
  lua_pushboolean(
      L, self.MoveTo(script::ArgInt(L, 1), float(script::ArgNumber(L, 2)), float(script::ArgNumber(L, 3))));
  return 1;
}

int ScriptSetAlpha(lua_State* L) {
  script::CheckArgs(L, 2);
  ScpSprite& self = Self(L);
  lua_pushboolean(L, self.SetAlpha(script::ArgInt(L, 1), script::ArgInt(L, 2)));
  return 1;
}

int ScriptSetVisible(lua_State* L) {
  script::CheckArgs(L, 2);
  ScpSprite& self = Self(L);
  lua_pushboolean(L, self.SetVisible(script::ArgInt(L, 1), script::ArgBool(L, 2)));
  return 1;
}

int ScriptAction(lua_State* L) {
  script::CheckArgs(L, 3);
  ScpSprite& self = Self(L);
  // The listeners may delete this sprite; nothing of it is touched afterwards.
  const int32_t result = self.Action(script::ArgString(L, 1), script::ArgString(L, 2), script::ArgBool(L, 3));
  lua_pushnumber(L, result);
  return 1;
}

// Read at each call, so a new display size takes effect at the next SetPosition.
float BackWidth() {
  return float(GetDisplayState().width);
}
float BackHeight() {
  return float(GetDisplayState().height);
}

}  // namespace

ScpSprite::ScpSprite() : life_(std::make_shared<char>()) {}

// The qualified call states which Unload runs, as virtual dispatch in a destructor would not go
// below this class.
ScpSprite::~ScpSprite() {
  ScpSprite::Unload();
}

void ScpSprite::Unload() {
  layers_.clear();
  file_.clear();
  Lua::Dispose(script_);
  // Replacing the token drops its last strong reference, so every weak_ptr taken before expires.
  // That is how a LoadGrid or AddLayer still on the stack learns that its sprite was unloaded or
  // deleted.
  life_ = std::make_shared<char>();
  Sprite::Unload();
}

void ScpSprite::RegisterScriptFunctions() {
  script_ = std::make_unique<Lua>(this);
  script_->Publish("Add", ScriptAdd);
  script_->Publish("Add2", ScriptAdd2);
  script_->Publish("MoveTo", ScriptMoveTo);
  script_->Publish("SetAlpha", ScriptSetAlpha);
  script_->Publish("SetVisible", ScriptSetVisible);
  script_->Publish("Action", ScriptAction);
}

// Builds the sprite by running its script, which adds the layers through the published functions.
// The grid arguments are ignored. The old content goes first, so a refused load leaves the sprite
// empty.
bool ScpSprite::LoadGrid(const std::u16string& file, uint32_t, uint32_t, bool) {
  Unload();
  CompositeLoad load(file);
  if (!load.Allowed()) return false;
  RegisterScriptFunctions();
  // Must be set before the script runs, because LayerPath resolves the script's file names against
  // this file's folder.
  file_ = file;
  columns_ = rows_ = frameCount_ = firstFrame_ = lastFrame_ = 1;
  currentFrame_ = 0;
  secondsPerFrame_ = 0;
  loops_ = loopsDone_ = 0;
  // Taken after Unload, which renews the token, and kept on the stack so it can be asked even when
  // the sprite is gone. Once it has expired, no member may be touched.
  const std::weak_ptr<char> life = life_;
  script_->RunFile(file);
  if (life.expired()) return false;
  script_->CallOnInit();
  if (life.expired()) return false;
  // The layers added by the script have widened width_ and height_ by now, so the frame size is
  // taken last.
  frameWidth_ = width_;
  frameHeight_ = height_;
  loaded_ = shown_ = true;
  return true;
}

// A name that starts with a backslash is used as it is, and others are appended to the script's
// folder.
std::u16string ScpSprite::LayerPath(const std::u16string& file) const {
  if (WildcardMatch(file, u"\\*")) return file;
  return GetFolder(file_) + file;
}

// Numbers start at 1: with three layers, 3 gives index 2 and 4 gives null. The test for values
// below 1 also catches the 0 of a failed Add, which would otherwise wrap round to a huge index.
Sprite* ScpSprite::Layer(int32_t number) const {
  if (number < 1 || size_t(number) > layers_.size()) return nullptr;
  return layers_[size_t(number) - 1].get();
}

// Appends a layer and lets the caller's function load it. The layer keeps its place even if
// loading fails, so after a failed first layer the next good one is number 2. The sprite grows to
// its largest layer: 40 by 10 and 20 by 30 give 40 by 30.
template <typename LoadLayer>
int32_t ScpSprite::AddLayer(const std::u16string& path, LoadLayer load) {
  // The size is tested first, so a full sprite does not call TakeLayer.
  if (layers_.size() >= kMaxScriptLayers || !CompositeLoad::TakeLayer()) return 0;
  layers_.emplace_back(CreateSpriteForFile(path));
  Sprite* layer = layers_.back().get();
  const std::weak_ptr<char> life = life_;
  const bool loaded = load(*layer);
  // The token is asked before any member is used, since loading a layer may have ended this
  // sprite.
  if (life.expired() || !loaded) return 0;
  width_ = std::max(width_, layer->GetWidth());
  height_ = std::max(height_, layer->GetHeight());
  return int32_t(layers_.size());
}

int32_t ScpSprite::Add(const std::u16string& file, int32_t columns, int32_t rows, bool colourKey) {
  const std::u16string path = LayerPath(file);
  return AddLayer(path, [&](Sprite& layer) {
    return layer.LoadGrid(path, uint32_t(columns), uint32_t(rows), colourKey);
  });
}

int32_t ScpSprite::Add2(const std::u16string& file, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        bool colourKey) {
  // The path is a local, so the load can go on using it even if the sprite goes away meanwhile.
  // LoadRect wants left, right, top, bottom, hence the changed order.
  const std::u16string path = LayerPath(file);
  return AddLayer(
      path, [&](Sprite& layer) { return layer.LoadRect(path, left, right, top, bottom, colourKey, false); });
}

bool ScpSprite::MoveTo(int32_t number, float x, float y) {
  Sprite* layer = Layer(number);
  if (!layer) return false;
  layer->SetPosition(x, y);
  return true;
}

bool ScpSprite::SetAlpha(int32_t number, int32_t transparency) {
  Sprite* layer = Layer(number);
  if (!layer) return false;
  // Negative values count as 0, and no upper limit is applied here.
  layer->SetTransparency(std::max(transparency, 0));
  return true;
}

bool ScpSprite::SetVisible(int32_t number, bool shown) {
  Sprite* layer = Layer(number);
  if (!layer) return false;
  layer->Show(shown);
  return true;
}

int32_t ScpSprite::Action(const std::u16string& event, const std::u16string& argument, bool immediate) {
  return GetEventManager().Post(event, argument, immediate);
}

// The timers are reset after starting, so the first Draw counts from this call and not from an
// earlier action.
void ScpSprite::PlayAction(const std::u16string& name) {
  action_ = WideToNarrow(name);
  for (Timer* t : {&frameTimer_, &pauseTimer_}) {
    t->Command(kTimerStart);
    t->Command(kTimerReset);
  }
}

void ScpSprite::StopFrames() {
  // The empty name is what keeps Draw from calling the script; the layers are still drawn.
  action_.clear();
  frameTimer_.Command(kTimerStop);
  pauseTimer_.Command(kTimerStop);
}

void ScpSprite::SetPosition(float x, float y) {
  x_ = x, y_ = y;
  // The extra term depends on the scale and vanishes at 1: on a display 800 wide, x 10 at scale
  // 1.5 gives 10 + 400 * 0.5 = 210. The vertical value is negated because screen y runs down and
  // world y up.
  translation_.x = x + BackWidth() * 0.5f * (scale_.x - 1);
  translation_.y = -(y + BackHeight() * 0.5f * (scale_.y - 1));
  RebuildWorldMatrix();
  for (auto& layer : layers_) layer->SetPosition(layer->GetX(), layer->GetY());
  if (stretch_) StretchToScreen(false);
}

void ScpSprite::SetDepth(float z) {
  for (auto& layer : layers_) layer->SetDepth(z);
}
// Overwrites whatever the script set for single layers with SetAlpha. Nothing is stored here, so a
// layer added later does not receive it.
void ScpSprite::SetTransparency(int32_t percent) {
  for (auto& layer : layers_) layer->SetTransparency(percent);
}
void ScpSprite::SetColor(int32_t r, int32_t g, int32_t b) {
  for (auto& layer : layers_) layer->SetColor(r, g, b);
}
void ScpSprite::SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) {
  for (auto& layer : layers_) layer->SetTextureFilter(minFilter, magFilter, address);
}
void ScpSprite::SetBlendMode(int32_t mode) {
  blendMode_ = mode;
  for (auto& layer : layers_) layer->SetBlendMode(mode);
}

void ScpSprite::Draw() {
  if (!loaded_ || !shown_) return;
  if (!action_.empty() && script_) {
    // Read before the reset, so step is the time since the last Draw, while elapsed runs on from
    // PlayAction.
    const float step = frameTimer_.Command(kTimerGetAppTime);
    frameTimer_.Command(kTimerReset);
    const float elapsed = pauseTimer_.Command(kTimerGetAppTime);
    // A call whose script unloaded or deleted this sprite returns false.
    if (!script_->CallAction(action_, step, elapsed)) return;
  }
  for (auto& layer : layers_) {
    // The next line overwrites the layer's matrix with the product, so it must be rebuilt each
    // frame. Otherwise a sprite offset of 10 would become 20 on the second frame.
    layer->RebuildWorldMatrix();
    layer->SetWorldMatrix(layer->GetWorldMatrix() * world_);
    layer->Draw();
  }
}

}  // namespace Vorn
