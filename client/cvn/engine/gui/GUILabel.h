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
struct GlyphCell;

class GUILabel : public GUIBase {
 public:
  // One character. Its sprite is made when the glyph is first drawn (or asked for through
  // GlyphSprite): a label may hold many characters that never show, such as the rows of
  // a long list out of view. Until then the record keeps what the sprite would hold.
  struct Glyph {
    float x = 0, y = 0;  // relative to the label
    char16_t character = 0;
    std::unique_ptr<Sprite> sprite;
    const GlyphCell* cell = nullptr;  // the font's cell; null for a line feed or an unplaceable character
    uint32_t frameWidth = 0, frameHeight = 0;
    float scaleX = 100, scaleY = 100;  // percent
    uint32_t width = 0, height = 0;    // the frame scaled, as the sprite reports it
    bool shown = true;
    int32_t red = 255, green = 255, blue = 255;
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
  // The sprite of glyph `index`, made now when it has not been drawn yet; null out of range.
  Sprite* GlyphSprite(size_t index);
  Sprite* UnderlineSprite() const { return underlineSprite_.get(); }
  bool GetColorTags() const { return colourTags_; }

 private:
  void PlaceGlyphs();
  void PlaceGlyph(Glyph& g);
  Sprite& MakeSprite(Glyph& g);
  static void ScaleGlyph(Glyph& g, float xPercent, float yPercent);
  static void ShowGlyph(Glyph& g, bool shown);
  static void ColourGlyph(Glyph& glyph, int32_t r, int32_t g, int32_t b);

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
  // The depth given to the glyphs since their text was set; new glyphs keep the sprite's own.
  bool glyphDepthSet_ = false;
  float glyphDepth_ = 0;
  std::vector<Glyph> glyphs_;
};

}  // namespace Vorn
