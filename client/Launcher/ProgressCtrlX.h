// The launcher's progress bar: a control that answers the progress-bar messages itself
// and paints off-screen a background, a bar filled with a gradient, and an optional
// text made from a format with the percentage, drawn in one colour over the bar and in
// another beside it.
#pragma once

#include <cstdint>
#include <string>

#include "client/Launcher/DrawHelpers.h"
#include "platform/ui/Controls.h"

// Fills rectangles with a left-to-right gradient between two colours (one colour when
// they are equal).
class CGradient {
 public:
  void SetGradientColors(plat::gfx::Colour start, plat::gfx::Colour end) {
    start_ = start;
    end_ = end;
  }
  plat::gfx::Colour GradientStart() const { return start_; }
  plat::gfx::Colour GradientEnd() const { return end_; }
  // Fills `part` with the colours of a gradient that spans `whole`.
  void DrawGradient(plat::gfx::Canvas& dc, const plat::gfx::Rect& whole, const plat::gfx::Rect& part) const;

 protected:
  plat::gfx::Colour start_ = 0, end_ = 0;
};

// What the bar shows and how it draws it.
class CProgress : public CGradient {
 public:
  CProgress();

  int32_t lower = 0, upper = 100, pos = 0, step = 10;
  plat::gfx::Colour background;
  plat::gfx::Colour textOverBar, textOverBackground;
  std::u16string textFormat;  // "%d" takes the percentage, "%%" a percent sign; empty: no text
  uint32_t barStyle = 0;

  // The position clamped to the range, and its percentage of the range.
  int32_t ClampedPos() const;
  int32_t Percent() const;
  // The text made from the format (empty without one).
  std::u16string FormattedText() const;
  // Paints background, bar and text into the rectangle.
  void Draw(plat::gfx::Canvas& dc, const plat::gfx::Rect& r, const plat::gfx::Font& font) const;
};

class CProgressCtrlX : public plat::ui::ProgressBar, public CProgress {
 protected:
  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

 private:
  intptr_t PackedRange() const;
  intptr_t SetPosition(int64_t newPos);

  CMyFont defaultFont_{plat::gfx::Font{u"MS Shell Dlg", 8, true}};
  uintptr_t font_ = 0;
};
