// The one drawable of the client: a textured quad showing one frame of a grid of equal
// frames or one rectangle of a texture, with position, scale and mirroring, rotation,
// skew, colour, transparency, depth, filtering and blend mode, and small built-in
// animations (frame playback, spin, zoom pulse, cycle of texture offsets). Sprites are
// registered with the scene manager, which owns them, and attached to at most one node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/scene/MatrixManager.h"
#include "platform/gfx/GfxTypes.h"

namespace Vorn {

class SceneNode;
struct TextureEntry;

class Sprite {
 public:
  Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  virtual bool UpdateGeometry();
  virtual void Unload();
  virtual ~Sprite();
  virtual bool LoadRect(const std::u16string& file, int32_t left, int32_t right, int32_t top, int32_t bottom,
                        bool colourKey, bool mipMaps);
  virtual bool LoadGrid(const std::u16string& file, uint32_t columns, uint32_t rows, bool colourKey);
  virtual Sprite* Clone();
  virtual void SetName(const std::u16string& name) { name_ = name; }
  virtual void SetScale(float xPercent, float yPercent);
  virtual void SetPosition(float x, float y);
  virtual float GetX() { return x_; }
  virtual float GetY() { return y_; }
  virtual void StretchToScreen(bool keepSquare);
  virtual void SetRotation(float radians);
  virtual void SetSkew(float d);
  virtual void SetDepth(float z) { quad_.SetDepth(z); }
  virtual int32_t GetTransparency() { return quad_.GetTransparency(); }
  virtual void SetTransparency(int32_t percent) { quad_.SetTransparency(percent); }
  virtual void SetColor(int32_t r, int32_t g, int32_t b) { quad_.SetColor(r, g, b); }
  virtual void SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address);
  virtual void SetBlendMode(int32_t mode) { blendMode_ = mode; }
  virtual void SetFrame(uint32_t n);
  virtual void PlayFrames(float seconds, uint32_t first, uint32_t last, int32_t loops, float pause);
  virtual void StopFrames();
  virtual bool IsPlaying() { return secondsPerFrame_ > 0; }
  virtual void StartSpin(float radiansPerSecond);
  virtual void StopSpin();
  virtual void StartZoomPulse(float lowPercent, float highPercent, float speed);
  virtual void StopZoomPulse();
  virtual void AddUVStep(float seconds, int32_t u, int32_t v);
  virtual void ClearUVSteps();
  virtual void SetUVOffset(int32_t u, int32_t v);
  virtual void Draw();

  // Accessors.
  const std::u16string& GetName() const { return name_; }
  const std::u16string& GetFile() const { return file_; }
  SceneNode* GetOwner() const { return owner_; }
  void SetOwner(SceneNode* node) { owner_ = node; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  uint32_t GetFrameWidth() const { return frameWidth_; }
  uint32_t GetFrameHeight() const { return frameHeight_; }
  uint32_t GetFrameCount() const { return frameCount_; }
  uint32_t GetCurrentFrame() const { return currentFrame_; }
  bool IsLoaded() const { return loaded_; }
  bool IsShown() const { return shown_; }
  void Show(bool shown) { shown_ = shown; }
  bool IsMirrored() const { return mirrored_; }
  int32_t GetBlendMode() const { return blendMode_; }
  uint32_t GetAddressMode() const { return address_; }
  float GetScaleX() const { return scale_.x; }
  float GetScaleY() const { return scale_.y; }
  float GetRotation() const { return rotation_; }
  float GetSpinSpeed() const { return spinSpeed_; }
  bool IsZoomPulsing() const { return zoomLow_ != 0; }
  // The texture offsets the sprite steps through, in order.
  std::vector<std::pair<int32_t, int32_t>> GetUVSteps() const {
    std::vector<std::pair<int32_t, int32_t>> steps;
    for (const UVStep& s : uvSteps_) steps.emplace_back(s.u, s.v);
    return steps;
  }
  const plat::gfx::Vec2& GetTranslation() const { return translation_; }
  const plat::gfx::Mat4& GetTextureMatrix() const { return texMatrix_; }
  const plat::gfx::Mat4& GetWorldMatrix() const { return world_; }
  void SetWorldMatrix(const plat::gfx::Mat4& m) { world_ = m; }
  void RebuildWorldMatrix();
  TextureEntry* GetTexture() const { return texture_; }
  CMatrix& GetQuad() { return quad_; }

 protected:
  // The device state and the quad draw of step 8 and 9 of drawing.
  void Submit();
  void UpdateSpin();

  // What drawing reads, kept together at the front of the sprite.
  bool loaded_ = false;
  bool shown_ = false;
  uint8_t mipMaps_ = 0;
  int32_t blendMode_ = 0;
  uint32_t texWidth_ = 0, texHeight_ = 0;
  uint32_t width_ = 0, height_ = 0;
  float secondsPerFrame_ = 0;
  float spinSpeed_ = 0;
  float zoomHigh_ = 0, zoomLow_ = 0, zoomSpeed_ = 0;
  float secondsPerStep_ = 0;
  uint32_t minFilter_ = 0, magFilter_ = 0, address_ = 1;
  TextureEntry* texture_ = nullptr;
  plat::gfx::Mat4 world_ = plat::gfx::Mat4::identity();
  plat::gfx::Mat4 texMatrix_{};
  CMatrix quad_;

  std::u16string file_;
  uint8_t kind_ = 0;
  int32_t left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  uint8_t colourKey_ = 0;
  uint32_t columns_ = 1, rows_ = 1;
  uint32_t frameCount_ = 1;
  uint32_t currentFrame_ = 0;
  uint32_t firstFrame_ = 1, lastFrame_ = 1;
  float pause_ = 0;
  int32_t loops_ = 0, loopsDone_ = 0;
  Timer frameTimer_, pauseTimer_, spinTimer_;
  Timer zoomTimer_;
  bool zoomGrowing_ = false;
  float zoomAnchorX_ = 0, zoomAnchorY_ = 0;
  struct UVStep {
    int32_t u, v;
  };
  std::vector<UVStep> uvSteps_;
  Timer stepTimer_;
  plat::gfx::Vec2 translation_{};
  plat::gfx::Vec2 scale_{1, 1};
  float rotation_ = 0;
  bool mirrored_ = false;
  bool stretch_ = false;
  bool keepSquare_ = false;
  uint32_t frameWidth_ = 0, frameHeight_ = 0;
  float x_ = 0, y_ = 0;
  std::u16string name_;
  SceneNode* owner_ = nullptr;
  bool mirrorAtFrame_ = false;  // mirror state when the current frame was set
};

// Pixels of `size` at `scale` (either sign), truncated and kept within 0..2^32-1: scales
// and sizes come from data.
uint32_t ScaledSize(float scale, uint32_t size);

// A new sprite of the kind the file name asks for; neither loaded nor registered.
Sprite* CreateSpriteForFile(const std::u16string& file);

}  // namespace Vorn
