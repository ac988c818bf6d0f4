// The glyph font: each character is rasterised once in the language table's font, turned
// into a white glyph with a one-pixel dark outline, and packed into 256 x 256 texture
// pages registered with the texture manager. Labels and edit boxes draw a character as
// the cell's rectangle of its page, and measure text here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/font/TextRaster.h"

namespace Vorn {

struct TextureEntry;

// Where a character lies: its pixel rectangle in the page, and the page texture's name.
struct GlyphCell {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::u16string page;
};

struct MeasureRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class xFont {
 public:
  static xFont& GetInstance();

  xFont();
  virtual ~xFont();
  xFont(const xFont&) = delete;
  xFont& operator=(const xFont&) = delete;

  virtual bool SetupFont(const std::u16string& face, int32_t points);
  virtual bool MeasureText(const std::u16string& text, MeasureRect* rect, bool noClip, bool wordBreak);
  virtual GlyphCell GetGlyph(char16_t ch);
  // The cached cell of a character, rasterised on first use; null when the character
  // cannot be placed. A cell never moves or goes while the font lives, so callers that
  // look up every character of a text keep the pointer instead of copying the cell.
  const GlyphCell* FindGlyph(char16_t ch) {
    // The cached case stays inline: line breaking asks this for every character.
    const std::unique_ptr<const GlyphCell*[]>& block = index_[ch >> 8];
    if (block && block[ch & 0xFF]) return block[ch & 0xFF];
    return CacheGlyph(ch);
  }

  // The face and height the font was set up with (the input method's composition font).
  const plat::font::FontRequest& Description() const { return description_; }
  size_t PageCount() const { return pages_.size(); }
  size_t CachedCount() const { return cache_.size(); }

 private:
  struct GlyphPage {
    int32_t x = 0, y = 0;
    int32_t rowHeight = 0;
    bool open = true;
    std::u16string name;
    TextureEntry* texture = nullptr;
  };

  // Rasterises and caches a character not cached yet; null when it cannot be placed.
  const GlyphCell* CacheGlyph(char16_t ch);

  std::unique_ptr<plat::font::TextRaster> font_;
  std::vector<uint32_t> pixels_;  // the 256 x 256 drawing surface, top-down
  std::map<char16_t, GlyphCell> cache_;
  // The cache indexed by character: 256 blocks of 256, each made when a character of it
  // is first cached (a lookup is two loads instead of a tree walk).
  std::array<std::unique_ptr<const GlyphCell*[]>, 256> index_;
  std::vector<GlyphPage> pages_;
  plat::font::FontRequest description_;
};

}  // namespace Vorn
