// The label and its text layout.
#include "client/cvn/engine/gui/GUILabel.h"

#include <algorithm>
#include <cmath>

#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

// The glyph of a line feed: no texture and nothing drawn, two pixels wide and as high as
// the character before it.
class LineFeedSprite : public Sprite {
 public:
  // Scaled size and frame size are set together, so the sprite reports two pixels without a
  // texture to measure.
  explicit LineFeedSprite(uint32_t height) {
    width_ = frameWidth_ = 2;
    height_ = frameHeight_ = height;
  }
};

// Only these characters build a word that wraps as a whole. Punctuation, blanks and letters
// outside ASCII end the word, so a line may break at them.
bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Start and length count characters of the text after its tags are gone, which makes them glyph
// indices as well.
struct ColourRange {
  size_t start = 0, length = 0;
  std::vector<std::u16string> parts;
};

// Takes every complete "[c,r,g,b]inner[/c]" out of the text, recording where each inner
// text now stands and its colour text split at ",".
std::vector<ColourRange> TakeColourTags(std::u16string& text) {
  std::vector<ColourRange> ranges;
  size_t from = 0;
  for (;;) {
    const size_t open = text.find(u"[c,", from);
    if (open == std::u16string::npos) break;
    const size_t close = text.find(u']', open + 3);
    if (close == std::u16string::npos) break;  // nothing after it can be a tag
    const size_t end = text.find(u"[/c]", close + 1);
    if (end == std::u16string::npos) {
      // An opening tag without its end stays in the text as typed, and the search goes on behind
      // it.
      from = close + 1;
      continue;
    }
    ColourRange r;
    SplitString(r.parts, std::u16string_view(text).substr(open + 3, close - open - 3), u",", 0);
    std::u16string inner = text.substr(close + 1, end - close - 1);
    r.start = open;
    r.length = inner.size();
    // For "a[c,0,0,255]b[/c]" open is 1 and end is 13, so 16 characters give way to "b" and the
    // range is start 1, length 1. Going on behind the inner text means that a tag nested in it is
    // kept as plain characters.
    text.replace(open, end + 4 - open, inner);
    from = open + inner.size();
    ranges.push_back(std::move(r));
  }
  return ranges;
}

}  // namespace

GUILabel::GUILabel() {
  visible_ = true;
}

GUILabel::~GUILabel() = default;

void GUILabel::SetWidth(uint32_t w) {
  // The new width has to be stored first, because Layout wraps and aligns by it.
  SceneNode::SetWidth(w);
  Layout();
}

void GUILabel::SetHeight(uint32_t h) {
  SceneNode::SetHeight(h);
  Layout();
}

void GUILabel::SetPosition(float x, float y, int32_t anchor) {
  GUIBase::SetPosition(x, y, anchor);
  // Glyph offsets are relative to the label, so a move needs no new layout, only new screen
  // positions and a new clip.
  PlaceGlyphs();
}

void GUILabel::SetPositionExpr(std::string x, std::string y, int32_t anchor) {
  GUIBase::SetPositionExpr(std::move(x), std::move(y), anchor);
  PlaceGlyphs();
}

void GUILabel::PlaceGlyph(Glyph& g) {
  if (g.sprite) g.sprite->SetPosition(screenX_ + g.x, screenY_ + g.y);
}

// The size is taken from the unscaled frame, so repeated calls do not build up: a frame 14 high at
// 200 percent is 28 high however often this runs. Offsets stay as they are until the next Layout.
void GUILabel::ScaleGlyph(Glyph& g, float xPercent, float yPercent) {
  g.scaleX = xPercent, g.scaleY = yPercent;
  g.width = ScaledSize(xPercent / 100.f, g.frameWidth);
  g.height = ScaledSize(yPercent / 100.f, g.frameHeight);
  if (g.sprite) g.sprite->SetScale(xPercent, yPercent);
}

void GUILabel::ShowGlyph(Glyph& g, bool shown) {
  g.shown = shown;
  if (g.sprite) g.sprite->Show(shown);
}

void GUILabel::ColourGlyph(Glyph& glyph, int32_t r, int32_t g, int32_t b) {
  glyph.red = r, glyph.green = g, glyph.blue = b;
  if (glyph.sprite) glyph.sprite->SetColor(r, g, b);
}

// The setters pass over glyphs without a sprite, so a new sprite has to catch up with them here:
// colour, scale and visibility come from the glyph's record, transparency and depth from the
// label.
Sprite& GUILabel::MakeSprite(Glyph& g) {
  if (g.character == u'\n') {
    g.sprite = std::make_unique<LineFeedSprite>(g.frameHeight);
  } else {
    g.sprite = std::make_unique<Sprite>();
    if (g.cell)
      g.sprite->LoadRect(g.cell->page, g.cell->left, g.cell->right, g.cell->top, g.cell->bottom, true, false);
    else
      g.sprite->LoadRect(u"", 0, 0, 0, 0, true, false);
  }
  Sprite& s = *g.sprite;
  s.SetColor(g.red, g.green, g.blue);
  s.SetTransparency(transparency_);
  if (glyphDepthSet_) s.SetDepth(glyphDepth_);
  if (g.scaleX != 100 || g.scaleY != 100) s.SetScale(g.scaleX, g.scaleY);
  s.Show(g.shown);
  PlaceGlyph(g);
  return s;
}

// The glyph owns the sprite, so the pointer is good only until the glyphs are cleared, as SetText
// does for a changed text.
Sprite* GUILabel::GlyphSprite(size_t index) {
  if (index >= glyphs_.size()) return nullptr;
  Glyph& g = glyphs_[index];
  return g.sprite ? g.sprite.get() : &MakeSprite(g);
}

void GUILabel::PlaceGlyphs() {
  for (Glyph& g : glyphs_) PlaceGlyph(g);
  if (underlineSprite_) underlineSprite_->SetPosition(screenX_, screenY_ + float(height_) - 3);
  // Last, because the clip compares the new screen positions and may shorten the underline just
  // placed.
  ApplyClip();
}

void GUILabel::SetScale(float xPercent, float yPercent) {
  SceneNode::SetScale(xPercent, yPercent);
  for (Glyph& g : glyphs_) ScaleGlyph(g, xPercent, yPercent);
}

// Overwrites the colour of every glyph, including those coloured by tags or by SetGlyphColor.
void GUILabel::SetColor(int32_t r, int32_t g, int32_t b) {
  red_ = r, green_ = g, blue_ = b;
  for (Glyph& glyph : glyphs_) ColourGlyph(glyph, r, g, b);
  if (underlineSprite_) underlineSprite_->SetColor(r, g, b);
  SceneNode::SetColor(r, g, b);
}

void GUILabel::SetTransparency(int32_t percent) {
  transparency_ = percent;
  for (Glyph& g : glyphs_)
    if (g.sprite) g.sprite->SetTransparency(percent);
  if (underlineSprite_) underlineSprite_->SetTransparency(percent);
  SceneNode::SetTransparency(percent);
}

void GUILabel::SetDepth(float z) {
  if (depthLocked_) return;
  glyphDepthSet_ = true, glyphDepth_ = z;
  for (Glyph& g : glyphs_)
    if (g.sprite) g.sprite->SetDepth(z);
  SceneNode::SetDepth(z);
}

void GUILabel::Draw() {
  if (!visible_) return;
  DrawNode();
  // Hidden glyphs draw nothing, so they need no sprite.
  for (Glyph& g : glyphs_)
    if (g.shown) (g.sprite ? *g.sprite : MakeSprite(g)).Draw();
  if (underlineSprite_) underlineSprite_->Draw();
}

// Flags and size are in place before the text, so the layout done by SetText already uses them.
// The stored text has lost its tags, so the copy does not get their colours. The caller owns the
// copy.
GUIBase* GUILabel::Clone(const std::u16string& name) {
  auto* copy = new GUILabel();
  copy->SetName(name);
  copy->autoSize_ = autoSize_;
  copy->multiLine_ = multiLine_;
  copy->SceneNode::SetWidth(width_);
  copy->SceneNode::SetHeight(height_);
  copy->SetText(text_);
  copy->SetPosition(x_, y_, kAnchorTopLeft);
  return copy;
}

// Destroys the sprites along with the records. The depth is forgotten too, so sprites of the next
// text keep their own until SetDepth is called again.
void GUILabel::ClearGlyphs() {
  glyphs_.clear();
  glyphDepthSet_ = false;
}

void GUILabel::SetAutoSize(bool on) {
  autoSize_ = on;
  Layout();
}

void GUILabel::SetCentered(bool on) {
  centred_ = on;
  // Layout computes every offset from zero, so switching an alignment on or off leaves nothing
  // behind from the one before.
  Layout();
}

void GUILabel::SetRightAligned(bool on) {
  rightAligned_ = on;
  Layout();
}

void GUILabel::SetMultiLine(bool on) {
  multiLine_ = on;
  Layout();
}

void GUILabel::SetUnderline(bool on) {
  underline_ = on;
  if (on && !underlineSprite_) {
    underlineSprite_ = std::make_unique<Sprite>();
    underlineSprite_->LoadRect(u"", 0, 1, 0, 1, false, false);
    underlineSprite_->Show(true);
  }
  // Switching off an underline that was never on creates no sprite.
  if (!underlineSprite_) return;
  underlineSprite_->Show(on);
  underlineSprite_->SetColor(red_, green_, blue_);
  underlineSprite_->SetTransparency(transparency_);
  // The sprite is one pixel wide, so a width of 80 needs 8000 percent.
  underlineSprite_->SetScale(float(width_) * 100.f, 100.f);
  underlineSprite_->SetPosition(screenX_, screenY_ + float(height_) - 3);
}

void GUILabel::SetGlyphColor(int32_t first, int32_t end, int32_t r, int32_t g, int32_t b) {
  // The bounds are compared in 64 bits and cut to the glyphs there are: 1 to 99 on three glyphs
  // colours the indices 1 and 2. An empty or reversed range does nothing.
  const int64_t last = std::min<int64_t>(end, int64_t(glyphs_.size()));
  for (int64_t i = std::max(first, 0); i < last; ++i) ColourGlyph(glyphs_[size_t(i)], r, g, b);
}

void GUILabel::SetTextInt(int32_t value) {
  SetText(IntToWString(value));
}

void GUILabel::SetTextA(const std::string& text) {
  SetText(AnsiToWide(text));
}

void GUILabel::SetClipRange(int32_t left, int32_t right) {
  clipLeft_ = left, clipRight_ = right;
}

void GUILabel::SetColorTags(bool on) {
  colourTags_ = on;
}

void GUILabel::SetText(const std::u16string& input) {
  // The stored text has its tags removed and its line feeds converted, so an input with a complete
  // tag differs from it and is built again even when it is repeated.
  if (input == text_) return;
  std::u16string text = input;
  // Done before the tags are taken out, so that a line feed counts as one character in the colour
  // ranges.
  ReplaceString(text, u"\\n", u"\n", 0);
  ClearGlyphs();
  std::vector<ColourRange> ranges;
  if (colourTags_ && text.find(u"[c,") != std::u16string::npos) ranges = TakeColourTags(text);
  text_ = std::move(text);

  xFont& font = xFont::GetInstance();
  // One glyph is made per UTF-16 unit, which keeps text positions, glyph indices and colour ranges
  // equal.
  glyphs_.reserve(text_.size());
  for (char16_t c : text_) {
    Glyph& g = glyphs_.emplace_back();
    g.character = c;
    if (c == u'\n') {
      // A line feed is two pixels wide and as high as the character before it.
      g.frameWidth = 2;
      g.frameHeight = glyphs_.size() < 2 ? 0 : glyphs_[glyphs_.size() - 2].height;
    } else if ((g.cell = font.FindGlyph(c))) {
      g.frameWidth = uint32_t(g.cell->right - g.cell->left);
      g.frameHeight = uint32_t(g.cell->bottom - g.cell->top);
    }
    g.width = g.frameWidth, g.height = g.frameHeight;
  }
  // The label's colour goes on first, because it covers all glyphs and would wipe out the ranges
  // that follow.
  SetColor(red_, green_, blue_);
  for (const ColourRange& r : ranges) {
    // A tag without exactly three values is still removed from the text but colours nothing.
    if (r.parts.size() != 3) continue;
    SetGlyphColor(int32_t(r.start), int32_t(r.start + r.length), plat::wtoi(r.parts[0]),
                  plat::wtoi(r.parts[1]), plat::wtoi(r.parts[2]));
  }
  SetTransparency(transparency_);
  Layout();
}

void GUILabel::Layout() {
  // Without text the size is left alone, so an auto-sized label keeps its extent when it is
  // emptied.
  if (text_.empty() || glyphs_.empty()) return;
  const float width = float(width_), height = float(height_);
  float x = 0, y = 0, widest = 0;
  ptrdiff_t wordStart = -1;  // first glyph of the open word, -1 when none is open
  bool wordWrapped = false;  // the current word was moved by a break already
  for (size_t i = 0; i < glyphs_.size(); ++i) {
    Glyph& g = glyphs_[i];
    float gw = float(g.width), gh = float(g.height);
    if (IsAsciiAlnum(g.character)) {
      // A word that was moved once is not opened again. If it is longer than a whole line, it then
      // breaks at the edge character by character.
      if (wordStart < 0 && !wordWrapped) wordStart = ptrdiff_t(i);
    } else {
      wordStart = -1;
      wordWrapped = false;
    }
    bool shown = true;
    if (multiLine_) {
      if (x + gw > width || g.character == u'\n') {
        // The line advances by the height of the glyph that causes the break, and a line feed
        // carries the height of the character before it for this.
        y += gh;
        // A blank at the break shrinks to no width, so the next line starts at 0: with width 40,
        // the blank of "abcd efgh" would span 32 to 42 and is squeezed.
        if (g.character == u' ') {
          ScaleGlyph(g, 0, 100);
          gw = float(g.width);
        }
        x = 0;
        // Brings the open word down from its first glyph. With width 100, the last b of "aaaa
        // bbbbbbbb" would end at 106, so the seven before it move to 0 through 48 and it follows
        // at 56.
        if (wordStart >= 0) {
          for (size_t j = size_t(wordStart); j < i; ++j) {
            Glyph& m = glyphs_[j];
            m.x = x, m.y = y;
            PlaceGlyph(m);
            x += float(m.width) - 2;
            if (!autoSize_) ShowGlyph(m, !(y + gh > height));
          }
          wordStart = -1;
          wordWrapped = true;
        }
        if (!autoSize_) shown = !(y + gh > height);
      } else if (!autoSize_) {
        shown = !(y + gh > height);
      }
    } else if (!autoSize_) {
      // A single line is cut at the right edge only, and its height is not tested.
      shown = !(x + gw > width);
    }
    ShowGlyph(g, shown);
    g.x = x, g.y = y;
    PlaceGlyph(g);
    // Neighbouring cells overlap by two pixels, so a glyph 10 wide advances 8. The lower limit
    // keeps a line feed or a squeezed blank at the line's start from pushing the pen below 0.
    x = std::max(0.f, x + gw - 2);
    // Hidden glyphs do not count, so alignment works with the text that can be seen.
    if (shown && x > widest) widest = std::round(x);
  }
  const float textHeight = float(glyphs_.back().height) + y;
  if (autoSize_) {
    // Each growth lays the text out again, alignment included.
    const bool taller = float(height_) < textHeight, wider = float(width_) < widest;
    if (taller) SetHeight(uint32_t(textHeight));
    // SetHeight has run a whole layout of its own, which may have widened the label already, so
    // the width is tested again.
    if (wider && float(width_) < widest) SetWidth(uint32_t(widest));
    // The nested layout has aligned the glyphs. Going on would shift them a second time by
    // measures from before the growth.
    if (taller || wider) return;
  }
  float dx = 0, dy = 0;
  if (centred_) {
    // With a widest line of 32 and a height of 28 in a label of 100 by 60, the whole block moves
    // by 34 and 16.
    dx = (float(width_) - widest) / 2, dy = (float(height_) - textHeight) / 2;
  } else if (rightAligned_) {
    dx = float(width_) - widest;
    // The measured width is two short of the last glyph's edge. For four glyphs in 100 pixels the
    // shift is 66, so the last one spans 90 to 100.
    if (dx > 2) dx -= 2;
  }
  if (dx != 0 || dy != 0) {
    for (Glyph& g : glyphs_) {
      g.x += dx, g.y += dy;
      PlaceGlyph(g);
    }
  }
}

void GUILabel::ApplyClip() {
  // With either bound at 0 or below there is no window, and the visibility chosen by Layout
  // stands.
  if (clipLeft_ <= 0 || clipRight_ <= 0) return;
  float runStart = -1, runEnd = -1;
  for (Glyph& g : glyphs_) {
    const float sx = screenX_ + g.x;
    if (sx < float(clipLeft_)) {
      ShowGlyph(g, false);
    } else if (sx > float(clipRight_)) {
      ShowGlyph(g, false);
      // The first glyph past the right bound marks the end of the underline. In a label at 100
      // with a window from 108 to 140, the glyph at offset 48 is the first outside, and the line
      // runs from 8 to 48.
      if (runEnd == -1) runEnd = g.x;
    } else {
      ShowGlyph(g, true);
      if (runStart == -1) runStart = g.x;
    }
  }
  // No glyph passed the right bound, so the line runs to the label's own width.
  if (runEnd == -1) runEnd = float(width_);
  if (underlineSprite_) {
    underlineSprite_->SetScale((runEnd - runStart) * 100.f, 100.f);
    underlineSprite_->SetPosition(screenX_ + runStart, screenY_ + float(height_) - 3);
  }
}

}  // namespace Vorn
