// The mouse cursor sprite: reads the skin's cursor definitions from "Mouse.XML", keeps
// every cursor image as a 32 x 32 surface and plays the selected cursor's images by
// switching the device cursor's image and hot spot. It draws no quad.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/CursorSwitch.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "platform/gfx/Resources.h"

class TiXmlElement;

namespace Vorn {

struct CursorRecord {
  std::u16string name;
  float secondsPerFrame = 0;  // 0 or less: the first image only
  float pause = 0;            // seconds the first image is held after each loop
  int32_t loops = 0;          // 0 = endless
  int32_t firstFrame = 0;     // 1-based positions in the image list
  int32_t lastFrame = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
};

class MSprite : public Sprite, public CursorSwitch {
 public:
  MSprite() = default;
  ~MSprite() override;

  void Unload() override;
  void SetScale(float, float) override {}
  void SetTextureFilter(uint32_t, uint32_t, uint32_t) override {}
  void SetFrame(uint32_t frame) override;
  void Draw() override;

  virtual bool Load();
  // Makes the named cursor the current one and starts its animation; a name the file
  // does not define keeps the current cursor.
  void SelectCursor(const std::u16string& name) override;

  size_t ImageCount() const { return images_.size(); }
  uint32_t CurrentFrame() const { return currentFrame_; }
  const CursorRecord* FindCursor(const std::u16string& name) const;

 private:
  bool ReadCursors(const TiXmlElement* root, const std::u16string& skin);

  int32_t hotX_ = 0;
  int32_t hotY_ = 0;
  std::vector<std::unique_ptr<plat::gfx::Surface>> images_;
  std::map<std::u16string, CursorRecord> cursors_;
};

}  // namespace Vorn
