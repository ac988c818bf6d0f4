// Animated sprites: an ".xac" file (XML) describes layers (sprites of any kind) and named
// animations; every frame of an animation is a list of operations on the layers (move,
// scale, rotate, colour, blend, pick a cell, shift the texture, draw). Scene nodes start
// the animations by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/Sprite.h"

class TiXmlDocument;
class TiXmlElement;

namespace Vorn {

class ACSprite : public Sprite {
 public:
  struct Layer {
    std::unique_ptr<Sprite> sprite;
    float x = 0, y = 0;
  };
  struct Animation {
    std::u16string name;
    float secondsPerFrame = 0;
    int32_t firstFrame = 0, lastFrame = 0;  // 1-based, numbered over all animations
  };
  // One operation of a frame; which numbers it uses depends on its kind (the first
  // letter of its element).
  struct Operation {
    char kind = 0;
    int32_t layer = 0;
    float f[2] = {0, 0};          // M, Z: both; R, O: the first
    int32_t n[2] = {0, 0};        // T: both; G: the first
    uint8_t b[4] = {0, 0, 0, 0};  // C: a, r, g, b; B: the first
  };
  using Frame = std::vector<Operation>;

  ACSprite();
  ~ACSprite() override;

  void Unload() override;
  // Loads the ".xac" file; the other arguments are ignored. True when it defined at
  // least one frame.
  bool LoadGrid(const std::u16string& file, uint32_t columns, uint32_t rows, bool colourKey) override;
  void SetScale(float xPercent, float yPercent) override;
  void SetPosition(float x, float y) override;
  void SetDepth(float z) override;
  int32_t GetTransparency() override { return transparency_; }
  void SetTransparency(int32_t percent) override;
  void SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) override;
  void SetBlendMode(int32_t mode) override;
  void SetFrame(uint32_t n) override;
  void Draw() override;

  virtual void DrawLayer(int32_t index);
  virtual bool LoadFile(const std::u16string& file, int32_t left, int32_t right, int32_t top, int32_t bottom,
                        bool colourKey);
  virtual void PlayAnimation(const std::u16string& name, int32_t loops);

  const std::vector<Layer>& Layers() const { return layers_; }
  const std::vector<Frame>& Frames() const { return frames_; }
  const Animation* FindAnimation(const std::u16string& name) const;

 private:
  bool AddLayer(const TiXmlElement& element, const std::u16string& context);
  void AddAnimation(const TiXmlElement& element, const std::u16string& context);
  void Apply(const Operation& op);

  int32_t transparency_ = 0;
  std::vector<Layer> layers_;
  std::vector<Frame> frames_;
  std::unique_ptr<TiXmlDocument> document_;
  std::map<std::u16string, Animation> animations_;
};

}  // namespace Vorn
