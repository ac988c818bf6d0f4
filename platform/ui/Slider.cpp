// The slider class (horizontal, with tick marks below the thumb).
#include <algorithm>

#include "platform/keys/Keys.h"
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

// Implements a horizontal slider that maps between positions and pixels on a track with a margin
// at both ends. Mouse and keyboard input goes through moveTo(), which clamps and repaints, and
// tell() then reports to the parent with kMsgHScroll. Positions set by message move the thumb
// without a report. A drag spans several messages: button down sets the dragging flag and the
// capture, moves follow the pointer, and button up ends both.
constexpr int32_t kThumbHalf = 5, kMargin = 8, kThumbHeight = 18;

struct SliderState : ControlState {
  int32_t lo = 0, hi = 100, pos = 0;
  int32_t ticFreq = 1, page = 20;
  bool dragging = false;
};

int32_t trackLeft() {
  return kMargin;
}
// The last pixel column of the track, so a width of 217 gives 208. In a very narrow window it
// falls back to the left end, which makes the span zero rather than negative.
int32_t trackRight(WinId win) {
  return std::max(kMargin, windows().clientRect(win).width() - kMargin - 1);
}

// Gives the thumb's centre column. In a 217 pixel window with range 0 to 100, position 25 lies at
// 8 + 25 * 200 / 100 = 58.
int32_t xOfPos(WinId win, const SliderState& s, int32_t pos) {
  if (s.hi <= s.lo) return trackLeft();
  return trackLeft() + int32_t(int64_t(pos - s.lo) * (trackRight(win) - trackLeft()) / (s.hi - s.lo));
}

int32_t posOfX(WinId win, const SliderState& s, int32_t x) {
  const int32_t span = trackRight(win) - trackLeft();
  if (span <= 0 || s.hi <= s.lo) return s.lo;
  // Doubling both sides and adding the span rounds to the nearest position. With span 200 and
  // range 0 to 100, x = 11 is 1.5 positions along and gives (600 + 200) / 400 = 2.
  const int64_t v = s.lo + (int64_t(x - trackLeft()) * (s.hi - s.lo) * 2 + span) / (2 * span);
  return int32_t(std::clamp<int64_t>(v, s.lo, s.hi));
}

// Moves the thumb; true when the position changed.
bool moveTo(WinId win, SliderState& s, int32_t pos) {
  pos = std::clamp(pos, s.lo, std::max(s.lo, s.hi));
  if (pos == s.pos) return false;
  s.pos = pos;
  invalidate(win);
  return true;
}

void tell(WinId win, const SliderState& s, uint32_t scrollCode) {
  WindowSystem& ws = windows();
  // The position travels as its low 16 bits above the scroll code, so -1 arrives as 0xFFFF. A
  // slider without a parent reports nothing.
  if (WinId parent = ws.parent(win))
    ws.send(parent, kMsgHScroll, scrollCode | (uintptr_t(uint16_t(s.pos)) << 16), intptr_t(win));
}

// A user's step: move, report the step and the end of the action.
void userStep(WinId win, SliderState& s, int32_t pos, uint32_t scrollCode) {
  // The result is ignored on purpose of reporting: the parent hears of a step even when the thumb
  // was already at the end.
  moveTo(win, s, pos);
  tell(win, s, scrollCode);
  tell(win, s, kTbEndTrack);
}

void paintSlider(WinId win, SliderState& s) {
  WindowSystem& ws = windows();
  ControlPaint p = beginControlPaint(win, kMsgCtlColorStatic, sysColour(SysColour::ButtonFace));
  gfx::Canvas& c = p.canvas;
  const gfx::Rect& r = p.rect;
  const int32_t thumbBottom = std::min(r.bottom, kThumbHeight);
  const int32_t cy = thumbBottom / 2;
  c.fill(gfx::Rect{trackLeft(), cy - 2, trackRight(win) + 1, cy + 2}, gfx::rgb(231, 234, 234));
  c.frame(gfx::Rect{trackLeft(), cy - 2, trackRight(win) + 1, cy + 2}, sysColour(SysColour::ButtonShadow));
  // A frequency of zero or less draws no ticks; the loop would not end with it. The 64-bit counter
  // can pass hi without wrapping.
  if (s.ticFreq > 0 && s.hi > s.lo)
    for (int64_t v = s.lo; v <= s.hi; v += s.ticFreq) {
      const int32_t x = xOfPos(win, s, int32_t(v));
      c.fill(gfx::Rect{x, thumbBottom + 2, x + 1, thumbBottom + 5}, sysColour(SysColour::ButtonText));
    }
  const int32_t x = xOfPos(win, s, s.pos);
  // Right edges are exclusive, so this is 11 columns, the same ones that the button-down test
  // accepts.
  const gfx::Rect thumb{x - kThumbHalf, 1, x + kThumbHalf + 1, thumbBottom};
  const bool enabled = ws.isEnabled(win);
  c.fill(thumb, !enabled     ? sysColour(SysColour::ButtonFace)
                : s.dragging ? gfx::rgb(204, 204, 204)
                             : sysColour(SysColour::Highlight));
  c.frame(thumb, s.focus ? sysColour(SysColour::WindowText) : sysColour(SysColour::ButtonShadow));
}

intptr_t sliderProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  SliderState& s = stateOf<SliderState>(win);
  switch (code) {
    case kMsgGetDlgCode:
      return kDlgWantArrows;
    case kTbmGetPos:
      return s.pos;
    case kTbmGetRangeMin:
      return s.lo;
    case kTbmGetRangeMax:
      return s.hi;
    case kTbmSetPos:
      moveTo(win, s, int32_t(lParam));
      return 0;
    case kTbmSetRange:
      // Both limits are signed 16-bit values, and hi is raised to lo if it is smaller. The page
      // becomes a fifth of the range, 20 for 0 to 100, so a page size of one's own must be set
      // after the range.
      s.lo = int16_t(lParam & 0xFFFF);
      s.hi = std::max<int32_t>(s.lo, int16_t((lParam >> 16) & 0xFFFF));
      s.page = std::max(1, (s.hi - s.lo) / 5);
      s.pos = std::clamp(s.pos, s.lo, s.hi);
      if (wParam) invalidate(win);
      return 0;
    case kTbmSetTicFreq:
      s.ticFreq = int32_t(wParam);
      invalidate(win);
      return 0;
    case kTbmSetPageSize: {
      const int32_t old = s.page;
      s.page = std::max<int32_t>(1, int32_t(lParam));
      return old;
    }
    case kMsgLButtonDown: {
      ws.setFocus(win);
      const int32_t x = xOf(lParam), thumbX = xOfPos(win, s, s.pos);
      if (x >= thumbX - kThumbHalf && x <= thumbX + kThumbHalf) {
        s.dragging = true;
        // With the capture, moves and the button release reach the slider even when the pointer
        // leaves it.
        ws.setCapture(win);
        invalidate(win);
      } else {
        userStep(win, s, s.pos + (x < thumbX ? -s.page : s.page), x < thumbX ? kTbPageUp : kTbPageDown);
      }
      return 0;
    }
    case kMsgMouseMove:
      if (s.dragging && moveTo(win, s, posOfX(win, s, xOf(lParam)))) tell(win, s, kTbThumbTrack);
      return 0;
    case kMsgLButtonUp:
      // A click beside the thumb was already reported in full by userStep(), so its release has
      // nothing to add.
      if (!s.dragging) return 0;
      s.dragging = false;
      if (ws.capture() == win) ws.releaseCapture();
      moveTo(win, s, posOfX(win, s, xOf(lParam)));
      // Needed even if the thumb did not move, because its colour changes when the drag ends.
      invalidate(win);
      tell(win, s, kTbThumbPosition);
      tell(win, s, kTbEndTrack);
      return 0;
    case kMsgKeyDown:
      switch (wParam) {
        case kVkLeft:
        case kVkUp:
          userStep(win, s, s.pos - 1, kTbLineUp);
          return 0;
        case kVkRight:
        case kVkDown:
          userStep(win, s, s.pos + 1, kTbLineDown);
          return 0;
        case kVkPrior:
          userStep(win, s, s.pos - s.page, kTbPageUp);
          return 0;
        case kVkNext:
          userStep(win, s, s.pos + s.page, kTbPageDown);
          return 0;
        case kVkHome:
          userStep(win, s, s.lo, kTbTop);
          return 0;
        case kVkEnd:
          userStep(win, s, s.hi, kTbBottom);
          return 0;
      }
      break;
    case kMsgPaint:
      paintSlider(win, s);
      return 0;
  }
  intptr_t result = 0;
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerSliderClass() {
  registerControl(kSliderClass, sliderProc);
}

// Where a slider draws a position, in its client coordinates (what a user would click).
int32_t sliderXOf(WinId win, int32_t pos) {
  // Expects a window of the slider class, since its state is read as SliderState.
  return xOfPos(win, stateOf<SliderState>(win), pos);
}

}  // namespace plat::ui
