// Small drawing helpers of the launcher's controls: an off-screen surface that is copied
// to its target when it goes (CMemDC), guards that set a font, background mode or text
// colour on a surface and restore the previous one (CSelFont, CSelBkMode,
// CSelTextColor), and a font object whose handle controls take (CMyFont). Text is placed
// by the flags of each drawing call, so no guard for a text alignment is needed.
#pragma once

#include "platform/canvas/Canvas.h"
#include "platform/ui/Controls.h"

// Drawing goes to a bitmap of the target's rectangle; the bitmap is copied onto the
// target when the object goes.
class CMemDC {
 public:
  CMemDC(plat::gfx::Canvas& target, const plat::gfx::Rect& rect)
      : target_(target),
        rect_(rect),
        bitmap_(plat::gfx::widthOf(rect), plat::gfx::heightOf(rect)),
        canvas_(bitmap_, plat::gfx::Point{-rect.left, -rect.top}, bitmap_.bounds()) {}
  ~CMemDC() { target_.blit(bitmap_, bitmap_.bounds(), plat::gfx::Point{rect_.left, rect_.top}); }
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;
  plat::gfx::Canvas& dc() { return canvas_; }

 private:
  plat::gfx::Canvas& target_;
  plat::gfx::Rect rect_;
  plat::gfx::Bitmap bitmap_;
  plat::gfx::Canvas canvas_;
};

class CSelect {
 public:
  explicit CSelect(plat::gfx::Canvas& dc) : dc_(dc) {}
  CSelect(const CSelect&) = delete;
  CSelect& operator=(const CSelect&) = delete;

 protected:
  plat::gfx::Canvas& dc_;
};

class CSelFont : public CSelect {
 public:
  CSelFont(plat::gfx::Canvas& dc, const plat::gfx::Font& f) : CSelect(dc), old_(dc.setFont(f)) {}
  ~CSelFont() { dc_.setFont(old_); }

 private:
  plat::gfx::Font old_;
};

class CSelBkMode : public CSelect {
 public:
  CSelBkMode(plat::gfx::Canvas& dc, plat::gfx::BkMode m) : CSelect(dc), old_(dc.setBkMode(m)) {}
  ~CSelBkMode() { dc_.setBkMode(old_); }

 private:
  plat::gfx::BkMode old_;
};

class CSelTextColor : public CSelect {
 public:
  CSelTextColor(plat::gfx::Canvas& dc, plat::gfx::Colour c) : CSelect(dc), old_(dc.setTextColour(c)) {}
  ~CSelTextColor() { dc_.setTextColour(old_); }

 private:
  plat::gfx::Colour old_;
};

class CMyFont {
 public:
  explicit CMyFont(plat::gfx::Font font = {}) : font_(std::move(font)) {}
  const plat::gfx::Font& font() const { return font_; }
  uintptr_t handle() const { return plat::ui::fontHandle(&font_); }

 private:
  plat::gfx::Font font_;
};
