// The drawing surface: fills, lines, copies, gradients and Pango text on a bitmap.
#include "platform/canvas/Canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/Utf.h"

namespace plat::gfx {

// Draws on a bitmap that the canvas points to but does not own, so the bitmap must outlive it.
// Callers use local coordinates; the origin relates them to the bitmap, while the clip is kept in
// bitmap coordinates and both constructors cut it to the bitmap's bounds. The pixel loops write
// straight into rows after intersecting with that clip, which is what keeps them inside the
// memory. Text takes another path: Pango lays it out and Cairo paints it into the same pixels,
// under one process-wide mutex.
std::u16string stripMnemonics(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // A doubled ampersand stands for one real one and a single one is dropped, even at the end:
      // "A&&B&C" becomes "A&BC".
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

Canvas::Canvas(Bitmap& target) : target_(&target), clip_(target.bounds()) {}

// The clip is given in bitmap coordinates; unlike the rectangles passed to the drawing methods, it
// is not moved by the origin.
Canvas::Canvas(Bitmap& target, Point origin, Rect clip)
    : target_(&target), origin_(origin), clip_(intersect(clip, target.bounds())) {}

Rect Canvas::clipBox() const {
  // An empty clip is returned as the default Rect rather than moved by the origin.
  if (isEmpty(clip_)) return Rect{};
  return offset(clip_, -origin_.x, -origin_.y);
}

// Can only narrow the clip. The returned rectangle is the old clip in bitmap coordinates, not
// local ones.
Rect Canvas::intersectClip(const Rect& local) {
  Rect saved = clip_;
  clip_ = intersect(clip_, toBitmap(local));
  return saved;
}

// This and the next three setters return the previous value, so a caller can put it back
// afterwards.
Colour Canvas::setTextColour(Colour c) {
  return std::exchange(textColour_, c);
}
Colour Canvas::setBkColour(Colour c) {
  return std::exchange(bkColour_, c);
}
BkMode Canvas::setBkMode(BkMode m) {
  return std::exchange(bkMode_, m);
}
Font Canvas::setFont(const Font& f) {
  return std::exchange(font_, f);
}

void Canvas::fill(const Rect& r, Colour c) {
  const Rect b = intersect(toBitmap(r), clip_);
  if (isEmpty(b)) return;
  const uint32_t p = toPixel(c);
  for (int32_t y = b.top; y < b.bottom; ++y)
    std::fill(target_->row(y) + b.left, target_->row(y) + b.right, p);
}

// The edges lie inside r. Corners are filled twice, which does no harm with a solid colour but
// would with the inversion in xorFrame.
void Canvas::frame(const Rect& r, Colour c) {
  if (isEmpty(r)) return;
  fill(Rect{r.left, r.top, r.right, r.top + 1}, c);
  fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, c);
  fill(Rect{r.left, r.top, r.left + 1, r.bottom}, c);
  fill(Rect{r.right - 1, r.top, r.right, r.bottom}, c);
}

void Canvas::setPixel(int32_t x, int32_t y, Colour c) {
  const int32_t bx = x + origin_.x, by = y + origin_.y;
  if (contains(clip_, bx, by)) target_->set(bx, by, toPixel(c));
}

Colour Canvas::pixel(int32_t x, int32_t y) const {
  const int32_t bx = x + origin_.x, by = y + origin_.y;
  // Reading is limited by the bitmap, not by the clip. Outside the bitmap the result is 0, the
  // same as black.
  if (!contains(target_->bounds(), bx, by)) return 0;
  return fromPixel(target_->at(bx, by));
}

void Canvas::line(Point from, Point to, Colour c) {
  // Bresenham; a line far outside the clip still ends, since its length is bounded by
  // the distance between its ends.
  int32_t dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  int32_t sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  // err tracks the distance from the ideal line. From (0,0) to (3,1) it starts at 3 - 1 = 2, and
  // the pixels set are (0,0), (1,0), (2,1) and (3,1).
  int32_t err = dx + dy;
  Point p = from;
  for (;;) {
    setPixel(p.x, p.y, c);
    if (p.x == to.x && p.y == to.y) break;
    // Both tests use this one value taken before err changes; when both hold, the step is
    // diagonal.
    int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.y += sy;
    }
  }
}

namespace {

// Copies src's rectangle to dst (local coordinates of a canvas with that origin and clip
// on the target), leaving out the pixels of the key when one is given.
void copyInto(Bitmap& target, Point origin, const Rect& clip, const Bitmap& src, const Rect& srcRect,
              Point dst, std::optional<uint32_t> keyPixel) {
  // A source rectangle may reach outside its bitmap. If it starts at x = -2 and dst.x is 10, the
  // first real column lands at 12.
  const Rect s = intersect(srcRect, src.bounds());
  if (isEmpty(s)) return;
  // Where the source rectangle lands in the bitmap, moved by what was cut off its top-left.
  const Rect landing =
      offset(Rect{dst.x + (s.left - srcRect.left), dst.y + (s.top - srcRect.top),
                  dst.x + (s.left - srcRect.left) + widthOf(s), dst.y + (s.top - srcRect.top) + heightOf(s)},
             origin.x, origin.y);
  const Rect b = intersect(landing, clip);
  if (isEmpty(b)) return;
  for (int32_t y = b.top; y < b.bottom; ++y) {
    // Skips the source columns that the clip cut off on the left: a landing at -3 with the clip at
    // 0 starts 3 columns in.
    const uint32_t* from = src.row(s.top + (y - landing.top)) + s.left + (b.left - landing.left);
    uint32_t* to = target.row(y) + b.left;
    if (!keyPixel) {
      std::copy(from, from + widthOf(b), to);
      continue;
    }
    for (int32_t x = 0; x < widthOf(b); ++x)
      if ((from[x] & 0xFFFFFF) != *keyPixel) to[x] = from[x];
  }
}

}  // namespace

void Canvas::blit(const Bitmap& src, const Rect& srcRect, Point dst) {
  copyInto(*target_, origin_, clip_, src, srcRect, dst, std::nullopt);
}

void Canvas::blitKeyed(const Bitmap& src, const Rect& srcRect, Point dst, Colour key) {
  // The key arrives as a Colour, with red in the low byte, and must be turned into pixel order
  // before it is compared.
  copyInto(*target_, origin_, clip_, src, srcRect, dst, toPixel(key));
}

// Inverting twice restores the pixels, so a second call with the same rectangle, origin and clip
// removes the frame.
void Canvas::xorFrame(const Rect& r) {
  if (isEmpty(r)) return;
  const Rect box = toBitmap(r);
  auto invert = [&](int32_t x, int32_t y) {
    if (contains(clip_, x, y)) target_->row(y)[x] ^= 0xFFFFFF;
  };
  // Each pixel of the outline once, corners included.
  for (int32_t x = box.left; x < box.right; ++x) {
    invert(x, box.top);
    // In a rectangle one pixel high, top and bottom are the same row, and a second inversion would
    // undo the first.
    if (box.bottom - 1 > box.top) invert(x, box.bottom - 1);
  }
  for (int32_t y = box.top + 1; y < box.bottom - 1; ++y) {
    invert(box.left, y);
    if (box.right - 1 > box.left) invert(box.right - 1, y);
  }
}

void Canvas::stretch(const Bitmap& src, const Rect& srcRect, const Rect& dst) {
  const Rect s = intersect(srcRect, src.bounds());
  if (isEmpty(s) || isEmpty(dst)) return;
  const Rect whole = toBitmap(dst);
  const Rect b = intersect(whole, clip_);
  if (isEmpty(b)) return;
  // The scale comes from the full rectangles, not the cut ones, so clipping does not change which
  // source pixel is shown. 64 bits hold the products below.
  const int64_t dw = widthOf(dst), dh = heightOf(dst), sw = widthOf(srcRect), sh = heightOf(srcRect);
  for (int32_t y = b.top; y < b.bottom; ++y) {
    // The source pixel whose centre is nearest the destination pixel's centre.
    const int64_t sy = srcRect.top + ((2 * (y - whole.top) + 1) * sh) / (2 * dh);
    // Rows that fall outside the source bitmap leave the target as it was.
    if (sy < s.top || sy >= s.bottom) continue;
    const uint32_t* from = src.row(int32_t(sy));
    uint32_t* to = target_->row(y);
    for (int32_t x = b.left; x < b.right; ++x) {
      const int64_t sx = srcRect.left + ((2 * (x - whole.left) + 1) * sw) / (2 * dw);
      if (sx >= s.left && sx < s.right) to[x] = from[sx];
    }
  }
}

void Canvas::gradientH(const Rect& r, Colour from, Colour to) {
  const Rect whole = toBitmap(r);
  const Rect b = intersect(whole, clip_);
  if (isEmpty(b)) return;
  // Measured on the unclipped rectangle, so repainting a part gives the same colours as painting
  // the whole.
  const int32_t w = widthOf(whole);
  auto mix = [&](uint8_t a, uint8_t z, int32_t i) {
    // The first column is exactly the start colour and the last the end colour. From 0 to 255 over
    // 3 columns the middle is (255 + 1) / 2 = 128. A width of 1 would divide by zero, hence the
    // test.
    return uint8_t(w <= 1 ? a : (int32_t(a) * (w - 1 - i) + int32_t(z) * i + (w - 1) / 2) / (w - 1));
  };
  for (int32_t x = b.left; x < b.right; ++x) {
    const int32_t i = x - whole.left;
    const uint32_t p = toPixel(rgb(mix(redOf(from), redOf(to), i), mix(greenOf(from), greenOf(to), i),
                                   mix(blueOf(from), blueOf(to), i)));
    for (int32_t y = b.top; y < b.bottom; ++y) target_->row(y)[x] = p;
  }
}

// ---- text ---------------------------------------------------------------------------

namespace {

// Installed families for the face names of the programs: DejaVu for Latin text, with
// WenQuanYi Micro Hei for Chinese characters.
std::string familiesFor(const std::u16string& face) {
  // Names are matched exactly, including case; any other face gets the sans-serif family of the
  // last line.
  if (face == u"Courier New" || face == u"Courier" || face == u"Fixedsys")
    return "DejaVu Sans Mono,WenQuanYi Micro Hei Mono";
  if (face == u"Times New Roman") return "DejaVu Serif,WenQuanYi Micro Hei";
  return "DejaVu Sans,WenQuanYi Micro Hei";
}

// One font map for the process (Pango's default one is per thread), so that glyph caches
// are shared and stay reachable until the process ends. Pango's objects are not
// thread-safe: every use holds the mutex.
std::mutex pangoMutex;
PangoFontMap* fontMap() {
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

// A Pango layout of the text on a Cairo context, with the width rules of the flags.
PangoLayout* makeLayout(cairo_t* cr, const Font& font, std::u16string_view text, int32_t width,
                        uint32_t flags) {
  PangoContext* ctx = pango_font_map_create_context(fontMap());
  pango_cairo_update_context(cr, ctx);
  // Fixes the size of a point: at 96 dots per inch, 9 points are 12 pixels.
  pango_cairo_context_set_resolution(ctx, 96);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_layout_new(ctx);
  // The layout holds its own reference to the context, so this one can go. The layout itself is
  // released by the caller.
  g_object_unref(ctx);

  PangoFontDescription* desc = pango_font_description_new();
  const std::string families = familiesFor(font.face);
  pango_font_description_set_family(desc, families.c_str());
  pango_font_description_set_size(desc, std::clamp(font.pointSize, 1, 200) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  std::u16string shown = (flags & kTextNoPrefix) ? std::u16string(text) : stripMnemonics(text);
  const bool single = (flags & kTextSingleLine) != 0;
  // Pango would start a new line at these characters, so for a single line they become spaces.
  if (single)
    std::replace_if(
        shown.begin(), shown.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  const std::string utf8 = utf16ToUtf8(shown);
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  if (width > 0) {
    // Wrapping wins over an ellipsis, and the single-line flag rules wrapping out. If neither
    // applies, the layout has no width, which drawText tests later.
    if ((flags & kTextWordBreak) && !single) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if (flags & (kTextEndEllipsis | kTextWordEllipsis)) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  }
  return layout;
}

// A Cairo context for measuring only.
cairo_t* measuringContext() {
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  return cairo_create(surface);
}

}  // namespace

TextSize Canvas::measureText(std::u16string_view text, int32_t width, uint32_t flags) const {
  std::lock_guard lock(pangoMutex);
  cairo_t* cr = measuringContext();
  // The same layout code serves drawText, so equal width, flags and font give equal sizes.
  PangoLayout* layout = makeLayout(cr, font_, text, width, flags);
  TextSize size;
  pango_layout_get_pixel_size(layout, &size.width, &size.height);
  g_object_unref(layout);
  cairo_destroy(cr);
  return size;
}

int32_t Canvas::drawText(std::u16string_view text, const Rect& r, uint32_t flags) {
  const Rect area = intersect(intersect(toBitmap(r), clip_), target_->bounds());
  // Returns 0 here, not the text height. In opaque mode an empty area still goes through the
  // layout and returns the height.
  if (isEmpty(area) && bkMode_ == BkMode::Transparent) return 0;
  std::lock_guard lock(pangoMutex);
  Bitmap& bm = *target_;
  // Cairo draws directly into the bitmap's own pixels, so their vector must not be resized while
  // this surface exists.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bm.pixels().data()),
                                          CAIRO_FORMAT_RGB24, bm.width(), bm.height(), bm.width() * 4);
  cairo_t* cr = cairo_create(surface);
  const int32_t w = widthOf(r), h = heightOf(r);
  PangoLayout* layout = makeLayout(cr, font_, text, w, flags);
  int32_t tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  int32_t x = r.left, y = r.top;
  if (flags & kTextCenter)
    x = r.left + (w - tw) / 2;
  else if (flags & kTextRight)
    x = r.right - tw;
  // Vertical placement applies to single-line text only; other text starts at the top.
  if (flags & kTextSingleLine) {
    if (flags & kTextVCenter)
      y = r.top + (h - th) / 2;
    else if (flags & kTextBottom)
      y = r.bottom - th;
  }
  // The width is positive only if makeLayout set one for wrapping or an ellipsis. The x computed
  // above must then be dropped, or the text would be shifted twice.
  if (pango_layout_get_width(layout) > 0) {
    // With a layout width Pango aligns each line itself.
    x = r.left;
    pango_layout_set_alignment(layout, (flags & kTextCenter)  ? PANGO_ALIGN_CENTER
                                       : (flags & kTextRight) ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT);
    tw = std::min(tw, w);
  }
  // Comes before the glyphs, which would otherwise be painted over; fill applies the clip itself.
  if (bkMode_ == BkMode::Opaque) fill(Rect{x, y, x + tw, y + th}, bkColour_);
  if (!isEmpty(area)) {
    // Cairo knows nothing of clip_, so the same limit has to be set on its context.
    cairo_rectangle(cr, area.left, area.top, widthOf(area), heightOf(area));
    cairo_clip(cr);
    cairo_set_source_rgb(cr, redOf(textColour_) / 255.0, greenOf(textColour_) / 255.0,
                         blueOf(textColour_) / 255.0);
    cairo_move_to(cr, x + origin_.x, y + origin_.y);
    pango_cairo_show_layout(cr, layout);
    // Makes sure that Cairo's drawing has reached the memory before the loop below changes it
    // directly.
    cairo_surface_flush(surface);
    // Cairo may set the unused top byte; the bitmap keeps it zero.
    for (int32_t py = area.top; py < area.bottom; ++py)
      for (int32_t px = area.left; px < area.right; ++px) bm.row(py)[px] &= 0xFFFFFFu;
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  // Frees only the surface; the pixels still belong to the bitmap.
  cairo_surface_destroy(surface);
  return th;
}

}  // namespace plat::gfx
