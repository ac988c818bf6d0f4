// The label: a text shown as one sprite per character, cut from the glyph font's
// pages. It lays the characters out itself: on one line or word-wrapped at its width
// and at line feeds, optionally growing to fit, centred or right-aligned as a block,
// clipped to a horizontal window, underlined, and coloured per range by inline tags
// "[c,r,g,b]text[/c]". Unlike other controls a label starts visible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/gui/GUIBase.h"

namespace Vorn {

class Sprite;

class GUILabel : public GUIBase {
 public:
  struct Glyph {
    float x = 0, y = 0;  // relative to the label
    char16_t character = 0;
    std::unique_ptr<Sprite> sprite;
  };

  GUILabel();
  ~GUILabel() override;

  void SetWidth(uint32_t w) override;
  void SetHeight(uint32_t h) override;
  void SetPosition(float x, float y, int32_t anchor) override;
  void SetPositionExpr(std::string x, std::string y, int32_t anchor) override;
  void SetScale(float xPercent, float yPercent) override;
  void SetColor(int32_t r, int32_t g, int32_t b) override;
  void SetTransparency(int32_t percent) override;
  void SetDepth(float z) override;
  void Draw() override;
  GUIBase* Clone(const std::u16string& name) override;

  virtual void Layout();
  virtual void ApplyClip();
  virtual void ClearGlyphs();
  virtual bool GetAutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool on);
  virtual bool GetCentered() const { return centred_; }
  virtual void SetCentered(bool on);
  virtual bool GetRightAligned() const { return rightAligned_; }
  virtual void SetRightAligned(bool on);
  virtual bool GetMultiLine() const { return multiLine_; }
  virtual void SetMultiLine(bool on);
  virtual bool GetUnderline() const { return underline_; }
  virtual void SetUnderline(bool on);
  // Colours the glyphs first <= index < end (end limited to the glyph count).
  virtual void SetGlyphColor(int32_t first, int32_t end, int32_t r, int32_t g, int32_t b);
  virtual std::u16string GetText() const { return text_; }
  virtual void SetTextInt(int32_t value);
  virtual void SetTextA(const std::string& text);  // ANSI code page
  // Rebuilds the glyphs unless the text equals the stored one; "\n" written as the two
  // characters backslash and n is a line feed; colour tags are taken out of the text.
  virtual void SetText(const std::u16string& text);
  // The visible window in screen x; both must be positive to clip. Takes effect at the
  // next placement of the label.
  virtual void SetClipRange(int32_t left, int32_t right);
  virtual void SetColorTags(bool on);

  const std::vector<Glyph>& Glyphs() const { return glyphs_; }
  Sprite* UnderlineSprite() const { return underlineSprite_.get(); }
  bool GetColorTags() const { return colourTags_; }

 private:
  void PlaceGlyphs();
  void PlaceGlyph(Glyph& g);

  std::u16string text_;
  bool autoSize_ = false;
  bool multiLine_ = false;
  bool centred_ = false;
  bool rightAligned_ = false;
  int32_t red_ = 255, green_ = 255, blue_ = 255;
  int32_t transparency_ = 0;
  int32_t clipLeft_ = 0, clipRight_ = 0;
  bool underline_ = false;
  std::unique_ptr<Sprite> underlineSprite_;
  bool colourTags_ = true;
  std::vector<Glyph> glyphs_;
};

}  // namespace Vorn
