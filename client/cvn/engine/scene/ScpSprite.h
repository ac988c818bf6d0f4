// Scripted sprites: an ".scp" file is a Lua script whose "OnInit" adds layers (sprites of
// any kind); while an action plays, the script function of that name runs once per drawn
// frame with the seconds since the previous frame and since the action started, moves,
// fades and shows the layers, and decides whether they are drawn in that frame. Scripts
// can also post named events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {

class Lua;

// Layers one scripted sprite may hold.
constexpr size_t kMaxScriptLayers = 4096;

class ScpSprite : public Sprite {
 public:
  ScpSprite();
  ~ScpSprite() override;

  void Unload() override;
  bool LoadGrid(const std::u16string& file, uint32_t columns, uint32_t rows, bool colourKey) override;
  void SetPosition(float x, float y) override;
  void SetDepth(float z) override;
  void SetTransparency(int32_t percent) override;
  void SetColor(int32_t r, int32_t g, int32_t b) override;
  void SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) override;
  void SetBlendMode(int32_t mode) override;
  void SetFrame(uint32_t) override {}
  void StopFrames() override;
  void Draw() override;

  // The operations behind the script functions; layer numbers are 1-based.
  virtual int32_t Add(const std::u16string& file, int32_t columns, int32_t rows, bool colourKey);
  virtual int32_t Add2(const std::u16string& file, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       bool colourKey);
  virtual bool MoveTo(int32_t layer, float x, float y);
  virtual bool SetAlpha(int32_t layer, int32_t transparency);
  virtual bool SetVisible(int32_t layer, bool shown);
  virtual int32_t Action(const std::u16string& event, const std::u16string& argument, bool immediate);
  virtual void RegisterScriptFunctions();
  virtual void PlayAction(const std::u16string& name);

  const std::vector<std::unique_ptr<Sprite>>& Layers() const { return layers_; }
  const std::string& CurrentAction() const { return action_; }
  Lua* Script() const { return script_.get(); }

 private:
  // A layer file relative to the script's folder unless it begins with a backslash.
  std::u16string LayerPath(const std::u16string& file) const;
  // Appends a layer of the kind the file asks for and loads it; the new layer number,
  // or 0 when the load failed (the layer stays) or no layer may be added.
  template <typename LoadLayer>
  int32_t AddLayer(const std::u16string& path, LoadLayer load);
  Sprite* Layer(int32_t number) const;

  std::unique_ptr<Lua> script_;
  std::vector<std::unique_ptr<Sprite>> layers_;
  std::string action_;  // empty: no action playing
  // Renewed at every unloading: code that ran a script checks it before going on, since
  // the script may have unloaded or deleted this sprite (through an event's listener).
  std::shared_ptr<char> life_;
  // frameTimer_ measures the step between drawn frames, pauseTimer_ the time since the
  // action started.
};

}  // namespace Vorn
