// Text rasterising as the glyph font expects it of the system: a font chosen by face name
// and character height, GDI-like metrics (one cell height for every line, whole-pixel
// advances, tab stops every eight average character widths, word break at blanks and
// between ideographs), measuring in the manner of a calculate-only DrawText, and drawing
// white-on-black text into a 32-bit picture. Two kinds: FreeType with fontconfig (a face
// map turns the face names of the data into installed fonts), and a box font for tests
// whose every visible glyph is a solid box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat::font {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A 32-bit picture to draw into: pitch in pixels, rows top to bottom.
struct ImageView32 {
  uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0, pitch = 0;
};

struct FontRequest {
  std::u16string face;
  int32_t height = 0;  // negative: the character (em) height in pixels; positive: the cell height
  int32_t weight = 400;
};

class TextRaster {
 public:
  virtual ~TextRaster() = default;

  // Makes the font current; false when no font can be made.
  virtual bool select(const FontRequest& request) = 0;
  FontRequest described() const { return request_; }
  // Vertical pixels per logical inch of the screen.
  int32_t dpiY() const;

  // The rectangle the text needs, from in's top-left corner: lines end at line feeds and,
  // with wordBreak, where the next word would pass in's right edge (a word wider than the
  // rectangle stays whole). Blanks that end a broken line do not count.
  Rect measure(std::u16string_view text, Rect in, bool wordBreak, bool noClip, bool expandTabs) const;
  void fillRect(ImageView32& view, Rect r, uint32_t argb) const;
  // Draws one line of text with its cell's top-left corner at (x, y); only the glyphs'
  // pixels are written (in fg), clipped to the picture.
  void draw(ImageView32& view, int32_t x, int32_t y, std::u16string_view text, uint32_t fg) const;

  // Metrics of the current font.
  virtual int32_t cellHeight() const = 0;
  virtual int32_t advance(char16_t ch) const = 0;
  virtual int32_t averageWidth() const = 0;

 protected:
  // Draws one glyph; (x, y) is the top-left corner of its cell.
  virtual void drawGlyph(ImageView32& view, int32_t x, int32_t y, char16_t ch, uint32_t fg) const = 0;
  int32_t textWidth(std::u16string_view text, bool expandTabs) const;

  FontRequest request_;
};

// FreeType through fontconfig. Null when FreeType cannot be initialised.
std::unique_ptr<TextRaster> makeFreeType();
// Every glyph a solid cellWidth x cellHeight box; blanks and control characters are empty.
std::unique_ptr<TextRaster> makeBoxFont(int32_t cellWidth, int32_t cellHeight);

// The raster the program uses: the box font while a test asked for one, else FreeType.
std::unique_ptr<TextRaster> makeDefault();
// Tests: makeDefault gives a box font of this cell size (0, 0 goes back to FreeType).
void useBoxFont(int32_t cellWidth, int32_t cellHeight);

// The installed font file and face index a face name maps to, for a character set:
// Latin faces to DejaVu, Chinese faces to WenQuanYi Micro Hei. Empty when none is found.
struct FaceFile {
  std::string path;
  int32_t index = 0;
  bool bold = false;
  int32_t fixedEm = 0;  // a raster face of one size: its em height in pixels
};
FaceFile mapFace(std::u16string_view face, bool forChinese);

}  // namespace plat::font
