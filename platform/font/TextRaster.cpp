// Layout shared by every raster: measuring lines, tabs and word breaks, and drawing.
#include "platform/font/TextRaster.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/core/Config.h"

namespace plat::font {

namespace {
// Lays out and draws text on top of the per-character metrics and glyph drawing that a concrete
// raster supplies. measure splits text into lines and sizes them with textWidth, while draw walks
// a single line with the same tab rule, so the two agree on positions when tabs are expanded. A
// box raster with fixed metrics is included for tests. The two sizes here are shared by the whole
// program and decide which raster makeDefault creates.
std::atomic<int32_t> boxW{0}, boxH{0};

// These ranges also take in kana, Hangul syllables and full-width forms, so a line may break
// beside any of them.
bool isIdeograph(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}
}  // namespace

int32_t TextRaster::dpiY() const {
  return config().dpiY;
}

int32_t TextRaster::textWidth(std::u16string_view text, bool expandTabs) const {
  // At least 1, because the tab step is a divisor and the average width can be 0.
  const int32_t tab = std::max(1, averageWidth() * 8);
  int32_t x = 0;
  for (char16_t c : text) {
    if (c == u'\t' && expandTabs)
      x = (x / tab + 1) * tab;
    else if (c != u'\r')
      x += advance(c);
  }
  return x;
}

// Text is cut at line feeds first, then each paragraph is broken if asked. Empty text still counts
// as one line, and a final line feed adds an empty one.
Rect TextRaster::measure(std::u16string_view text, Rect in, bool wordBreak, bool, bool expandTabs) const {
  const int32_t limit = in.right - in.left;
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(u'\n', start);
    std::u16string_view para =
        text.substr(start, lf == std::u16string_view::npos ? std::u16string_view::npos : lf - start);
    // Drops the carriage return of a CR LF pair.
    if (!para.empty() && para.back() == u'\r') para.remove_suffix(1);
    if (!wordBreak) {
      lines.push_back(para);
    } else {
      // Greedy breaking: units are runs of blanks, single ideographs and runs of other
      // characters (words); a unit that does not fit starts a new line, blanks that end a
      // line do not count, and a word wider than the rectangle stays whole.
      size_t lineStart = 0, i = 0;
      // Prevents an empty line before the first word. It stays true after a break, since the new
      // line already starts with a word.
      bool hasContent = false;
      while (i < para.size()) {
        size_t j = i + 1;
        if (isBlank(para[i])) {
          while (j < para.size() && isBlank(para[j])) ++j;
        } else if (!isIdeograph(para[i])) {
          while (j < para.size() && !isBlank(para[j]) && !isIdeograph(para[j])) ++j;
        }
        if (!isBlank(para[i])) {
          // The width runs from the line's start to the end of this unit, blanks between included.
          // With 10-pixel characters and a limit of 75, "aaa bbb" takes 70 and fits; adding " ccc"
          // makes 110, so the line ends and "ccc" starts the next.
          if (hasContent && textWidth(para.substr(lineStart, j - lineStart), expandTabs) > limit) {
            lines.push_back(para.substr(lineStart, i - lineStart));
            lineStart = i;
          }
          hasContent = true;
        }
        i = j;
      }
      lines.push_back(para.substr(std::min(lineStart, para.size())));
    }
    if (lf == std::u16string_view::npos) break;
    start = lf + 1;
  }
  int32_t width = 0;
  for (std::u16string_view line : lines) {
    while (wordBreak && !line.empty() && isBlank(line.back())) line.remove_suffix(1);
    width = std::max(width, textWidth(line, expandTabs));
  }
  Rect out = in;
  out.right = in.left + width;
  out.bottom = in.top + cellHeight() * int32_t(lines.size());
  return out;
}

void TextRaster::fillRect(ImageView32& view, Rect r, uint32_t argb) const {
  // Clamping keeps writes inside the picture; a rectangle outside it, or an inverted one, leaves
  // the loops empty.
  const int32_t l = std::max(0, r.left), t = std::max(0, r.top);
  const int32_t rr = std::min(view.width, r.right), b = std::min(view.height, r.bottom);
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < rr; ++x) view.pixels[size_t(y) * size_t(view.pitch) + size_t(x)] = argb;
}

void TextRaster::draw(ImageView32& view, int32_t x, int32_t y, std::u16string_view text, uint32_t fg) const {
  const int32_t tab = std::max(1, averageWidth() * 8);
  int32_t pen = 0;
  for (char16_t c : text) {
    if (c == u'\t') {
      // Stops are counted from the start of the text, not from the picture's edge: with a tab of
      // 80, pen 10 moves to 80 and pen 80 to 160.
      pen = (pen / tab + 1) * tab;
      continue;
    }
    // Line feeds do not move down, so callers must draw each line separately.
    if (c == u'\r' || c == u'\n') continue;
    drawGlyph(view, x + pen, y, c, fg);
    pen += advance(c);
  }
}

namespace {
class BoxFont final : public TextRaster {
 public:
  BoxFont(int32_t w, int32_t h) : w_(w), h_(h) {}
  // Any request is accepted and only recorded; the cell size comes from the constructor.
  bool select(const FontRequest& request) override {
    request_ = request;
    return true;
  }
  int32_t cellHeight() const override { return h_; }
  int32_t advance(char16_t ch) const override { return ch < 0x20 ? 0 : w_; }
  int32_t averageWidth() const override { return w_; }

 protected:
  void drawGlyph(ImageView32& view, int32_t x, int32_t y, char16_t ch, uint32_t fg) const override {
    // The ideographic and no-break spaces draw nothing either, yet still advance by a full cell.
    if (ch <= 0x20 || ch == 0x3000 || ch == 0xA0) return;
    fillRect(view, Rect{x, y, x + w_, y + h_}, fg);
  }

 private:
  int32_t w_, h_;
};
}  // namespace

std::unique_ptr<TextRaster> makeBoxFont(int32_t cellWidth, int32_t cellHeight) {
  return std::make_unique<BoxFont>(cellWidth, cellHeight);
}

// Affects only rasters that makeDefault creates afterwards; existing ones keep their font.
void useBoxFont(int32_t cellWidth, int32_t cellHeight) {
  boxW = cellWidth;
  boxH = cellHeight;
}

std::unique_ptr<TextRaster> makeDefault() {
  if (boxW > 0 && boxH > 0) return makeBoxFont(boxW, boxH);
  return makeFreeType();
}

}  // namespace plat::font
