// The progress bar class.
#include <algorithm>

#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

// Implements the progress bar as a window procedure over per-window state. Messages change the
// range, position, step or colours and invalidate the window where the picture is affected; the
// bar is drawn later, on kMsgPaint. Messages not handled here go to commonMessage() and then to
// the default procedure.
struct ProgressState : ControlState {
  int32_t lo = 0, hi = 100, pos = 0, step = 10;
  intptr_t bar = kClrDefault, background = kClrDefault;
};

// Returns the old position, which is the answer to the message. The upper bound is never below lo,
// as std::clamp needs, so a reversed range pins the position to lo.
intptr_t setPos(WinId win, ProgressState& s, int64_t pos) {
  const int32_t old = s.pos;
  s.pos = int32_t(std::clamp<int64_t>(pos, s.lo, std::max(s.lo, s.hi)));
  if (s.pos != old) invalidate(win);
  return old;
}

void paintProgress(WinId win, ProgressState& s) {
  gfx::Canvas c = beginPaint(win);
  const gfx::Rect r = toGfx(windows().clientRect(win));
  c.fill(r, s.background == kClrDefault ? sysColour(SysColour::ButtonFace) : gfx::Colour(s.background));
  c.frame(r, gfx::rgb(188, 188, 188));
  // An empty or reversed range shows just background and frame, and must not reach the division
  // below.
  if (s.hi <= s.lo) return;
  const gfx::Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  // The product is taken in 64 bits and the quotient cut down: position 33 of 0 to 100 in 198
  // pixels fills 65.
  const int32_t w = int32_t(int64_t(s.pos - s.lo) * gfx::widthOf(inner) / (s.hi - s.lo));
  c.fill(gfx::Rect{inner.left, inner.top, inner.left + w, inner.bottom},
         s.bar == kClrDefault ? gfx::rgb(6, 176, 37) : gfx::Colour(s.bar));
}

intptr_t progressProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  ProgressState& s = stateOf<ProgressState>(win);
  switch (code) {
    case kPbmSetRange:
    case kPbmSetRange32: {
      // Packs the old limits into 16 bits each, before they are overwritten: 0 and 100 give 100 <<
      // 16.
      const intptr_t previous = (s.lo & 0xFFFF) | (intptr_t(s.hi & 0xFFFF) << 16);
      if (code == kPbmSetRange) {
        s.lo = uint16_t(lParam & 0xFFFF);
        s.hi = uint16_t((lParam >> 16) & 0xFFFF);
      } else {
        s.lo = int32_t(intptr_t(wParam));
        s.hi = int32_t(lParam);
      }
      s.pos = std::clamp(s.pos, s.lo, std::max(s.lo, s.hi));
      invalidate(win);
      return previous;
    }
    case kPbmGetRange:
      return wParam ? s.lo : s.hi;
    case kPbmSetPos:
      return setPos(win, s, int32_t(intptr_t(wParam)));
    case kPbmGetPos:
      return s.pos;
    case kPbmDeltaPos:
      return setPos(win, s, int64_t(s.pos) + int32_t(intptr_t(wParam)));
    case kPbmSetStep: {
      const int32_t old = s.step;
      s.step = int32_t(intptr_t(wParam));
      return old;
    }
    case kPbmStepIt: {
      // Stepping past the end starts again from the beginning.
      int64_t next = int64_t(s.pos) + s.step;
      // With range 0 to 100, a step of 10 from 95 reaches 105 and lands on 5.
      if (next > s.hi) next = s.lo + (next - s.hi);
      return setPos(win, s, next);
    }
    case kPbmSetBarColor:
      s.bar = lParam;
      invalidate(win);
      return kClrDefault;
    case kPbmSetBkColor:
      s.background = lParam;
      invalidate(win);
      return kClrDefault;
    case kMsgPaint:
      paintProgress(win, s);
      return 0;
  }
  intptr_t result = 0;
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerProgressClass() {
  registerControl(kProgressClass, progressProc);
}

}  // namespace plat::ui
