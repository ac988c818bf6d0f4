// The launcher's progress bar.
#include "client/Launcher/ProgressCtrlX.h"

#include <algorithm>

#include "platform/ui/Paint.h"

using namespace plat;

// Answers the progress-bar messages and paints the control from the values they leave behind.
// windowProc stores range, position, step, colours and text format and invalidates the window; the
// paint message then has Draw render into an off-screen canvas. Draw lays down the background, the
// bar's share of the gradient and the text in two clipped passes. The stored position may lie
// outside the range, so bar width and percentage both go through ClampedPos.
void CGradient::DrawGradient(gfx::Canvas& dc, const gfx::Rect& whole, const gfx::Rect& part) const {
  if (start_ == end_) {
    dc.fill(part, start_);
    return;
  }
  // The gradient spans the whole rectangle and is merely clipped to the part, so a half-full bar
  // ends in the middle colour and the colours stay put as it grows.
  const gfx::Rect saved = dc.intersectClip(part);
  dc.gradientH(whole, start_, end_);
  dc.restoreClip(saved);
}

CProgress::CProgress()
    : background(ui::sysColour(ui::SysColour::ButtonFace)),
      textOverBar(ui::sysColour(ui::SysColour::CaptionText)),
      textOverBackground(ui::sysColour(ui::SysColour::ButtonText)) {
  start_ = end_ = ui::sysColour(ui::SysColour::ActiveCaption);
}

int32_t CProgress::ClampedPos() const {
  // std::clamp needs ordered bounds; the max supplies them, so a reversed range 10..5 yields 10.
  return std::clamp(pos, lower, std::max(lower, upper));
}

int32_t CProgress::Percent() const {
  if (upper <= lower) return 0;
  // Division truncates: position 2 in 0..3 gives 66.
  return int32_t(int64_t(ClampedPos() - lower) * 100 / (int64_t(upper) - lower));
}

// Only "%d" and "%%" are understood; any other '%' stays as it is, so that no format
// can ask for values that are not there.
std::u16string CProgress::FormattedText() const {
  std::u16string out;
  const std::string number = std::to_string(Percent());
  for (size_t i = 0; i < textFormat.size(); ++i) {
    // At 50 percent, "%d%%" becomes "50%". A '%' that ends the format has no partner and is copied
    // below.
    if (textFormat[i] == u'%' && i + 1 < textFormat.size()) {
      if (textFormat[i + 1] == u'd') {
        out.append(number.begin(), number.end());
        ++i;
        continue;
      }
      if (textFormat[i + 1] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
    }
    out.push_back(textFormat[i]);
  }
  return out;
}

void CProgress::Draw(gfx::Canvas& dc, const gfx::Rect& r, const gfx::Font& font) const {
  dc.fill(r, background);
  gfx::Rect bar = r;
  bar.right = r.left;
  // An empty or reversed range keeps the bar at zero width and avoids dividing by zero. Position
  // 50 in 0..200 over 300 pixels gives a bar of 75.
  if (upper > lower)
    bar.right = r.left + int32_t(int64_t(ClampedPos() - lower) * gfx::widthOf(r) / (int64_t(upper) - lower));
  if (!gfx::isEmpty(bar)) DrawGradient(dc, r, bar);
  const std::u16string text = FormattedText();
  if (text.empty()) return;
  CSelFont selFont(dc, font);
  CSelBkMode selMode(dc, gfx::BkMode::Transparent);
  const uint32_t flags = gfx::kTextCenter | gfx::kTextVCenter | gfx::kTextSingleLine | gfx::kTextNoPrefix;
  // Over the bar in one colour, beside it in the other.
  gfx::Rect saved = dc.intersectClip(bar);
  {
    CSelTextColor colour(dc, textOverBar);
    // Both passes lay the text out in the full rectangle, so the letters coincide and one that
    // crosses the bar's edge changes colour there.
    dc.drawText(text, r, flags);
  }
  dc.restoreClip(saved);
  // The first clip must be restored before this one, or the two disjoint areas would intersect to
  // nothing.
  saved = dc.intersectClip(gfx::Rect{bar.right, r.top, r.right, r.bottom});
  {
    CSelTextColor colour(dc, textOverBackground);
    dc.drawText(text, r, flags);
  }
  dc.restoreClip(saved);
}

intptr_t CProgressCtrlX::PackedRange() const {
  // Lower limit in the low 16 bits, upper in the next 16: 0..100 packs to 0x640000. Higher bits of
  // larger limits are dropped.
  return intptr_t(lower & 0xFFFF) | (intptr_t(upper & 0xFFFF) << 16);
}

intptr_t CProgressCtrlX::SetPosition(int64_t newPos) {
  const int32_t old = pos;
  // Callers add in 64 bits, so a sum beyond int32_t is limited here instead of overflowing.
  pos = int32_t(std::clamp<int64_t>(newPos, INT32_MIN, INT32_MAX));
  invalidate();
  return old;
}

intptr_t CProgressCtrlX::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case ui::kPbmSetRange: {
      const intptr_t previous = PackedRange();
      lower = uint16_t(lParam & 0xFFFF);
      upper = uint16_t((lParam >> 16) & 0xFFFF);
      invalidate();
      return previous;
    }
    case ui::kPbmSetRange32: {
      const intptr_t previous = PackedRange();
      lower = int32_t(intptr_t(wParam));
      upper = int32_t(lParam);
      invalidate();
      return previous;
    }
    case ui::kPbmGetRange:
      return wParam ? lower : upper;
    case ui::kPbmSetPos:
      return SetPosition(int32_t(intptr_t(wParam)));
    case ui::kPbmGetPos:
      return pos;
    case ui::kPbmDeltaPos:
      return SetPosition(int64_t(pos) + int32_t(intptr_t(wParam)));
    case ui::kPbmSetStep: {
      const int32_t old = step;
      step = int32_t(intptr_t(wParam));
      invalidate();
      return old;
    }
    case ui::kPbmStepIt: {
      // In 0..100 with step 10, 95 goes to 105 and wraps to 5, while 90 goes to 100 and stays
      // there.
      int64_t next = int64_t(pos) + step;
      if (upper > lower && next > upper) next = lower + (next - upper);  // starts again at the beginning
      return SetPosition(next);
    }
    case ui::kPbmSetBarColor:
      // From the second colour to the first, or the second alone when the first is zero.
      SetGradientColors(gfx::Colour(lParam), wParam ? gfx::Colour(wParam) : gfx::Colour(lParam));
      invalidate();
      return ui::kClrDefault;
    case ui::kPbmSetBkColor:
      background = gfx::Colour(lParam);
      invalidate();
      return ui::kClrDefault;
    case kMsgSetText:
      if (const auto* text = reinterpret_cast<const char16_t*>(lParam))
        textFormat = text;
      else
        textFormat.clear();
      invalidate();
      return 1;
    case kMsgGetTextLength:
      return intptr_t(FormattedText().size());
    case kMsgGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::u16string text = FormattedText();
      // wParam counts the terminator too: with room for 4, "100%" is cut to "100".
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = 0;
      return intptr_t(n);
    }
    case kMsgSetFont:
      // Only the pointer value is kept, so the sender's font must stay alive while it is set; zero
      // selects the default font at painting.
      font_ = wParam;
      if (lParam) invalidate();
      return 0;
    case kMsgGetFont:
      return intptr_t(font_);
    case kMsgEraseBkgnd:
      // Claims the erase as done, because Draw fills the background itself.
      return 1;
    case kMsgPaint: {
      gfx::Canvas target = ui::beginPaint(handle());
      const Rect c = clientRect();
      const gfx::Rect r{0, 0, c.width(), c.height()};
      const auto* font = reinterpret_cast<const gfx::Font*>(font_);
      {
        CMemDC mem(target, r);
        Draw(mem.dc(), r, font ? *font : defaultFont_.font());
      }
      windows().validate(handle());
      return 0;
    }
  }
  return defaultProc(code, wParam, lParam);
}
