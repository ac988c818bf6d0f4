// Rasterising characters into glyph pages.
#include "client/cvn/engine/scene/xFont.h"

#include <algorithm>
#include <cmath>

#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

using namespace plat::gfx;

namespace {
constexpr int32_t kPage = 256;
// In the page's A4R4G4B4 format this is a fully opaque dark grey: alpha 15, and 3 of 15 in each
// colour.
constexpr uint16_t kOutline = 0xF333;

// Rounds to the nearest integer, with halves away from zero; c must not be zero. 9 points at 96
// dpi give 9 * 96 / 72 = 12 pixels.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  return int32_t(std::lround(double(a) * double(b) / double(c)));
}
}  // namespace

xFont& xFont::GetInstance() {
  static xFont font;
  return font;
}

xFont::xFont() {
  // The texture manager is made first, so that it is destroyed after the font, whose
  // pages give their textures back to it.
  GetTextureManager();
  LanguageTable& lng = GetLanguageTable();
  if (!SetupFont(lng.GetFontName(), lng.GetFontSize()))
    ShowErrorBox(lng.GetText(u"CreaFontErrMsg"), lng.GetText(u"CreaFontErrTtl"));
}

xFont::~xFont() {
  // The pages go with the font: their texture entries are given back.
  for (GlyphPage& p : pages_)
    if (p.texture) GetTextureManager().Release(p.name);
  font_.reset();
}

// Cells and pages made earlier are kept, so a new face or size affects only characters that are
// not cached yet.
bool xFont::SetupFont(const std::u16string& face, int32_t points) {
  auto raster = plat::font::makeDefault();
  if (!raster) return false;
  const int32_t pixelHeight = MulDiv(points, raster->dpiY(), 72);
  description_ = {};
  description_.height = -pixelHeight;
  // A face name of 32 characters or more leaves the description's face empty, while the request
  // below still carries the full name.
  if (face.size() < 32) description_.face = face;
  plat::font::FontRequest request{face, -pixelHeight, 400};
  // The old font is dropped before the new one is selected. If selection fails there is no font:
  // MeasureText then leaves the rectangle unchanged and CacheGlyph returns null.
  font_.reset();
  if (!raster->select(request)) return false;
  font_ = std::move(raster);
  pixels_.assign(size_t(kPage) * kPage, 0);
  return true;
}

bool xFont::MeasureText(const std::u16string& text, MeasureRect* rect, bool noClip, bool wordBreak) {
  if (!rect) return false;
  if (!font_) return true;
  plat::font::Rect r{rect->left, rect->top, rect->right, rect->bottom};
  r = font_->measure(text, r, wordBreak, noClip, true);
  // The two extra pixels leave room for the outline, one on each side, since CacheGlyph draws the
  // character at (1, 1).
  rect->left = r.left, rect->top = r.top, rect->right = r.right + 2, rect->bottom = r.bottom + 2;
  return true;
}

// A character that cannot be placed gives a default cell, which callers recognise by its empty
// page name.
GlyphCell xFont::GetGlyph(char16_t ch) {
  const GlyphCell* cell = FindGlyph(ch);
  return cell ? *cell : GlyphCell{};
}

const GlyphCell* xFont::CacheGlyph(char16_t ch) {
  if (!font_) return nullptr;
  MeasureRect m;
  MeasureText(std::u16string(1, ch), &m, true, false);
  const int32_t w = m.right, h = m.bottom;
  // A cell larger than a page cannot be placed anywhere.
  if (w <= 0 || h <= 0 || w > kPage || h > kPage) return nullptr;

  plat::font::ImageView32 view{pixels_.data(), kPage, kPage, kPage};
  // Only the w x h corner is cleared. Pixels of earlier, larger glyphs may remain outside it, so
  // the loops below must stay inside the cell.
  font_->fillRect(view, {0, 0, w, h}, 0xFF000000u);
  font_->draw(view, 1, 1, std::u16string_view(&ch, 1), 0xFFFFFFFFu);

  GlyphPage* page = nullptr;
  for (GlyphPage& p : pages_) {
    if (!p.open || p.rowHeight != h) continue;
    // The next cell must fit beside the last: bounded by the cell height, and never past
    // the right edge for a cell wider than high.
    if (p.x + std::max(w, h) > kPage) p.x = 0, p.y += p.rowHeight;
    // Reached after a possible wrap. With 18 x 18 cells, 14 rows end at 252 and a fifteenth would
    // end at 270, so the page closes for good.
    if (p.y + p.rowHeight > kPage) {
      p.open = false;
      continue;
    }
    page = &p;
    break;
  }
  if (!page) {
    Device* dev = GetDisplayState().device.get();
    std::unique_ptr<Texture> tex;
    if (!dev || failed(dev->createTexture(kPage, kPage, 1, 0, Fmt::A4R4G4B4, Pool::Managed, tex)))
      return nullptr;
    const std::u16string name = u"\\MemoryTexture\\font\\" + IntToWString(int(pages_.size()));
    const Texture* made = tex.get();
    TextureEntry* entry = GetTextureManager().AddTexture(name, std::move(tex));
    // A name already registered by another font object is not ours to write into.
    if (!entry || entry->texture.get() != made) return nullptr;
    entry->info.width = entry->info.height = kPage;
    // The first cell's height becomes the row height of the whole page, and only cells of exactly
    // that height join it.
    pages_.push_back(GlyphPage{0, 0, h, true, name, entry});
    page = &pages_.back();
  }

  LockedRect lr;
  if (failed(page->texture->texture->lock(0, lr, nullptr, kLockNoSysLock))) return nullptr;
  auto texel = [&](int32_t col, int32_t row) -> uint16_t& {
    return *reinterpret_cast<uint16_t*>(lr.bits + std::ptrdiff_t(page->y + row) * lr.pitch +
                                        std::ptrdiff_t(page->x + col) * 2);
  };
  auto intensity = [&](int32_t col, int32_t row) {
    return (pixels_[size_t(row) * kPage + size_t(col)] >> 4) & 0xF;
  };
  // An outline texel may be written before or after its own position is visited, so the clearing
  // branch must leave kOutline alone.
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) {
      const uint32_t i = intensity(col, row);
      if (i != 0) {
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nc = col + dx, nr = row + dy;
            if ((dx || dy) && nc >= 0 && nr >= 0 && nc < w && nr < h && intensity(nc, nr) == 0)
              texel(nc, nr) = kOutline;
          }
        // Intensity goes into alpha over full white: 8 gives 0x8FFF and 15 gives 0xFFFF.
        texel(col, row) = uint16_t(i * 0x1000 + 0x0FFF);
      } else if (texel(col, row) != kOutline) {
        texel(col, row) = 0;
      }
    }
  page->texture->texture->unlock(0);

  // Map nodes do not move when others are inserted, so the pointer put into index_ stays valid as
  // the cache grows.
  const GlyphCell& cell =
      cache_.emplace(ch, GlyphCell{page->x, page->y, page->x + w, page->y + h, page->name}).first->second;
  page->x += w;
  std::unique_ptr<const GlyphCell*[]>& block = index_[ch >> 8];
  if (!block) block = std::make_unique<const GlyphCell*[]>(256);  // value-initialised: all null
  block[ch & 0xFF] = &cell;
  return &cell;
}

}  // namespace Vorn
