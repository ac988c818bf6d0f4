// The FreeType raster: faces found through fontconfig by the face map, hinted monochrome
// glyphs (intensity 0 or full), whole-pixel advances, and a Chinese fallback face for
// characters the chosen face lacks (as the system's font linking does).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/font/TextRaster.h"

namespace plat::font {

namespace {

// Turns a requested face name into an installed font file and draws its glyphs with FreeType.
// select resolves names through mapFace, which picks a table row and lets findFile ask fontconfig
// for the path; it then opens the faces, sets their size and derives the line metrics. Measuring
// and drawing both pick a face through faceFor, so a character's width and pixels come from the
// same font. A successful select must come before metrics or drawing, because it fills the state
// they read.
struct FaceEntry {
  const char16_t* name;
  const char* family;  // fontconfig family
  bool bold;
  int32_t fixedEm;
};

// Face names of the data and their installed stand-ins.
const FaceEntry kFaceMap[] = {
    {u"System", "DejaVu Sans", true, 14},  // a 16-pixel raster font of one size
    {u"Arial", "DejaVu Sans", false, 0},
    {u"Tahoma", "DejaVu Sans", false, 0},
    {u"Verdana", "DejaVu Sans", false, 0},
    {u"MS Sans Serif", "DejaVu Sans", false, 0},
    {u"Times New Roman", "DejaVu Serif", false, 0},
    {u"Courier New", "DejaVu Sans Mono", false, 0},
    {u"宋体", "WenQuanYi Micro Hei", false, 0},
    {u"SimSun", "WenQuanYi Micro Hei", false, 0},
    {u"新宋体", "WenQuanYi Micro Hei", false, 0},
    {u"NSimSun", "WenQuanYi Micro Hei", false, 0},
    {u"黑体", "WenQuanYi Micro Hei", false, 0},
    {u"SimHei", "WenQuanYi Micro Hei", false, 0},
    {u"微软雅黑", "WenQuanYi Micro Hei", false, 0},
    {u"Microsoft YaHei", "WenQuanYi Micro Hei", false, 0},
};

// Looks the family up with a configuration of its own, released again at once, so the
// lookup leaves nothing behind; results are kept per family and weight.
std::string findFile(const char* family, bool bold, int32_t& index) {
  // Held across the whole lookup, so two threads asking for the same font do not both load the
  // configuration.
  static std::mutex mutex;
  static std::map<std::pair<std::string, bool>, std::pair<std::string, int32_t>> found;
  std::lock_guard<std::mutex> lock(mutex);
  const auto key = std::make_pair(std::string(family), bold);
  if (auto it = found.find(key); it != found.end()) {
    index = it->second.second;
    return it->second.first;
  }
  // Loading the configuration and the font list is slow, which is why results are kept. A failure
  // here returns an empty path without storing it, so a later call tries again.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must run before FcFontMatch, which expects a completed pattern. The match
  // is the closest installed font, not necessarily the family asked for.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  std::string path;
  int idx = 0;
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied into path before that pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &idx);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  found[key] = {path, idx};
  index = idx;
  return path;
}

class FreeTypeRaster final : public TextRaster {
 public:
  explicit FreeTypeRaster(FT_Library lib) : lib_(lib) {}
  ~FreeTypeRaster() override {
    // Faces belong to the library and must go first, while it is still alive.
    closeFaces();
    FT_Done_FreeType(lib_);
  }

  bool select(const FontRequest& request) override {
    // Both names are resolved before closeFaces, so an empty main path returns false with the
    // earlier font still open.
    const FaceFile main = mapFace(request.face, false);
    const FaceFile cjk = mapFace(u"SimSun", true);
    if (main.path.empty()) return false;
    closeFaces();
    if (FT_New_Face(lib_, main.path.c_str(), main.index, &face_)) return false;
    // A fallback from the same file would add no glyphs. If it cannot be opened, the main face
    // serves alone.
    if (!cjk.path.empty() && cjk.path != main.path)
      FT_New_Face(lib_, cjk.path.c_str(), cjk.index, &fallback_);
    int32_t em = request.height < 0 ? -request.height : 0;
    // A raster face ignores the requested height: "System" gets an em of 14 whatever size is asked
    // for.
    if (main.fixedEm) em = main.fixedEm;
    if (em == 0) {
      // A positive height asks for the cell height: scale the em to fit it.
      const double cellPerEm = double(face_->ascender - face_->descender) / double(face_->units_per_EM);
      // With ascender 1900, descender -500 and 2048 units per em, the ratio is about 1.17, so a
      // cell height of 16 gives 13.65, rounded to an em of 14. Height 0 is treated as 16.
      em = std::max(1, int32_t(std::lround(double(request.height > 0 ? request.height : 16) / cellPerEm)));
    }
    em_ = em;
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(em));
    if (fallback_) FT_Set_Pixel_Sizes(fallback_, 0, FT_UInt(em));
    // FreeType metrics are in 64ths of a pixel; adding 32 before the shift rounds to the nearest
    // pixel, so 870 (13.6 pixels) becomes 14.
    ascent_ = int32_t((face_->size->metrics.ascender + 32) >> 6);
    const int32_t descent = int32_t((-face_->size->metrics.descender + 32) >> 6);
    cell_ = ascent_ + descent;
    // Cached widths belong to the previous font and size, so they go before advance measures the
    // x.
    advances_.clear();
    average_ = advance(u'x');
    request_ = request;
    return true;
  }

  int32_t cellHeight() const override { return cell_; }
  int32_t averageWidth() const override { return average_; }
  int32_t advance(char16_t ch) const override {
    if (ch < 0x20) return 0;
    auto it = advances_.find(ch);
    if (it != advances_.end()) return it->second;
    int32_t adv = 0;
    if (FT_Face f = faceFor(ch); f && !FT_Load_Char(f, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO))
      adv = int32_t((f->glyph->advance.x + 32) >> 6);
    // A glyph that fails to load is remembered with width 0 and not tried again.
    advances_.emplace(ch, adv);
    return adv;
  }

 protected:
  void drawGlyph(ImageView32& view, int32_t x, int32_t y, char16_t ch, uint32_t fg) const override {
    FT_Face f = faceFor(ch);
    if (!f || FT_Load_Char(f, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return;
    const FT_Bitmap& bm = f->glyph->bitmap;
    // y + ascent_ is the baseline and bitmap_top counts upwards from it: with ascent 13 and top 9,
    // the first row lands at y + 4.
    const int32_t ox = x + f->glyph->bitmap_left, oy = y + ascent_ - f->glyph->bitmap_top;
    for (uint32_t row = 0; row < bm.rows; ++row) {
      const int32_t py = oy + int32_t(row);
      if (py < 0 || py >= view.height) continue;
      const uint8_t* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
      for (uint32_t col = 0; col < bm.width; ++col) {
        const int32_t px = ox + int32_t(col);
        if (px < 0 || px >= view.width) continue;
        // Monochrome rows pack eight pixels per byte, leftmost in the highest bit: column 10 is
        // byte 1, shifted right by 5. Other bitmaps are cut at half intensity.
        const bool on =
            bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1 : src[col] >= 128;
        if (on) view.pixels[size_t(py) * size_t(view.pitch) + size_t(px)] = fg;
      }
    }
  }

 private:
  // The main face wins when it has the character. If neither face has it, the main face is
  // returned and supplies its missing-glyph shape.
  FT_Face faceFor(char16_t ch) const {
    if (face_ && FT_Get_Char_Index(face_, ch)) return face_;
    if (fallback_ && FT_Get_Char_Index(fallback_, ch)) return fallback_;
    return face_;
  }
  void closeFaces() {
    if (face_) FT_Done_Face(face_);
    if (fallback_) FT_Done_Face(fallback_);
    face_ = fallback_ = nullptr;
  }

  FT_Library lib_;
  FT_Face face_ = nullptr, fallback_ = nullptr;
  int32_t em_ = 0, ascent_ = 0, cell_ = 0, average_ = 0;
  // Filled by the const advance, so even measuring changes the object, and threads sharing one
  // raster need a lock.
  mutable std::unordered_map<char16_t, int32_t> advances_;
};

}  // namespace

// Names are compared exactly, including case. An unlisted name keeps the default family, which
// forChinese selects; a listed name overrides it.
FaceFile mapFace(std::u16string_view face, bool forChinese) {
  const char* family = forChinese ? "WenQuanYi Micro Hei" : "DejaVu Sans";
  bool bold = false;
  int32_t fixedEm = 0;
  for (const FaceEntry& e : kFaceMap)
    if (face == e.name) {
      family = e.family, bold = e.bold, fixedEm = e.fixedEm;
      break;
    }
  FaceFile out;
  out.path = findFile(family, bold, out.index);
  out.bold = bold;
  out.fixedEm = fixedEm;
  return out;
}

std::unique_ptr<TextRaster> makeFreeType() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return nullptr;
  // The raster takes over the library and releases it in its destructor.
  return std::make_unique<FreeTypeRaster>(lib);
}

}  // namespace plat::font
