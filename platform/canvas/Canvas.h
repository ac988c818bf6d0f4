// A drawing surface on a bitmap, in the manner of a device context: an origin (where
// local (0, 0) lies in the bitmap), a clip rectangle, and the current font, text colour,
// background colour and background mode. Drawing never leaves the clip rectangle or the
// bitmap. Text is laid out and drawn by Pango on Cairo (no display needed); the face
// names of the programs ("MS Shell Dlg") are mapped to installed fonts, with a fallback
// for Chinese characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas/Bitmap.h"

namespace plat::gfx {

// Text layout flags (values as the programs pass them).
inline constexpr uint32_t kTextLeft = 0x0;
inline constexpr uint32_t kTextCenter = 0x1;
inline constexpr uint32_t kTextRight = 0x2;
inline constexpr uint32_t kTextVCenter = 0x4;
inline constexpr uint32_t kTextBottom = 0x8;
inline constexpr uint32_t kTextWordBreak = 0x10;
inline constexpr uint32_t kTextSingleLine = 0x20;
inline constexpr uint32_t kTextNoPrefix = 0x800;  // '&' is an ordinary character
inline constexpr uint32_t kTextEndEllipsis = 0x8000;
inline constexpr uint32_t kTextWordEllipsis = 0x40000;

struct Font {
  std::u16string face = u"MS Shell Dlg";
  int32_t pointSize = 8;
  bool bold = false;
  bool operator==(const Font&) const = default;
};

enum class BkMode { Transparent = 1, Opaque = 2 };

struct TextSize {
  int32_t width = 0, height = 0;
};

// The text a label shows for a text with '&' mnemonics: "&&" is one '&', a single '&'
// disappears.
std::u16string stripMnemonics(std::u16string_view text);

class Canvas {
 public:
  // The whole bitmap, origin at its top-left corner.
  explicit Canvas(Bitmap& target);
  // Local (0, 0) at `origin` of the bitmap; drawing is clipped to `clip` (bitmap
  // coordinates) and the bitmap.
  Canvas(Bitmap& target, Point origin, Rect clip);

  Bitmap& target() { return *target_; }
  Point origin() const { return origin_; }
  // The clip rectangle in local coordinates.
  Rect clipBox() const;
  // Narrows the clip to a local rectangle; returns the previous clip (bitmap coordinates)
  // for restoreClip.
  Rect intersectClip(const Rect& local);
  void restoreClip(const Rect& saved) { clip_ = saved; }

  // The current drawing state; every setter returns the previous value.
  Colour textColour() const { return textColour_; }
  Colour setTextColour(Colour c);
  Colour bkColour() const { return bkColour_; }
  Colour setBkColour(Colour c);
  BkMode bkMode() const { return bkMode_; }
  BkMode setBkMode(BkMode m);
  const Font& font() const { return font_; }
  Font setFont(const Font& f);

  void fill(const Rect& r, Colour c);
  void frame(const Rect& r, Colour c);        // a one-pixel outline inside r
  void line(Point from, Point to, Colour c);  // both ends included
  void setPixel(int32_t x, int32_t y, Colour c);
  Colour pixel(int32_t x, int32_t y) const;  // black outside the bitmap
  // Copies src's rectangle to (x, y).
  void blit(const Bitmap& src, const Rect& srcRect, Point dst);
  // Copies src's rectangle to (x, y) except the pixels of the key colour, which leave
  // what lies beneath.
  void blitKeyed(const Bitmap& src, const Rect& srcRect, Point dst, Colour key);
  // Inverts the one-pixel outline of r (a white pen in exclusive-or mode): drawing the
  // same outline twice leaves the picture as it was.
  void xorFrame(const Rect& r);
  // Copies src's rectangle stretched to dst (nearest pixel, plain copy).
  void stretch(const Bitmap& src, const Rect& srcRect, const Rect& dst);
  // Fills r from left to right with colours going from `from` to `to`.
  void gradientH(const Rect& r, Colour from, Colour to);

  // Text in the current font and text colour; with the opaque mode the text's box is
  // filled with the background colour first. Returns the height of the drawn text.
  int32_t drawText(std::u16string_view text, const Rect& r, uint32_t flags);
  // The size the text needs in the current font (lines broken at `width` with
  // kTextWordBreak).
  TextSize measureText(std::u16string_view text, int32_t width, uint32_t flags) const;

 private:
  Rect toBitmap(const Rect& local) const { return offset(local, origin_.x, origin_.y); }

  Bitmap* target_;
  Point origin_;
  Rect clip_;  // bitmap coordinates, inside the bitmap
  Colour textColour_ = 0;
  Colour bkColour_ = rgb(255, 255, 255);
  BkMode bkMode_ = BkMode::Opaque;
  Font font_;
};

}  // namespace plat::gfx
