// Shared pieces of the standard controls' procedures (not for use outside the layer):
// per-window state, notifying the parent, colour requests and common drawing.
#pragma once

#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Paint.h"

namespace plat::ui::kit {

// The state every control keeps: its font and whether it has the focus.
struct ControlState {
  virtual ~ControlState() = default;
  const gfx::Font* font = nullptr;
  bool focus = false;
};

// The control's state of type T, made on first use; it lives as long as the window.
template <class T>
T& stateOf(WinId win) {
  if (auto* s = static_cast<ControlState*>(windows().extra(win))) return *static_cast<T*>(s);
  auto fresh = std::make_shared<T>();
  T& ref = *fresh;
  windows().setExtra(win, std::shared_ptr<ControlState>(fresh));
  return ref;
}

// What every control does alike: keeps its font (kMsgSetFont, kMsgGetFont) and focus
// flag, repaints when its text, focus or enabled state changes, and erases nothing
// beside its painting (it paints its whole area). True when the message was one of them.
bool commonMessage(WinId win, ControlState& s, uint32_t code, uintptr_t wParam, intptr_t lParam,
                   intptr_t& result);

// Registers a control class.
void registerControl(std::u16string_view name, WndProc proc);

// The start of a control's painting: its canvas with its font and a transparent text
// background, the colours its parent chose (kMsgCtlColor... `colourMessage`), its area
// erased with the parent's brush (or `fallback`), and grey text when it is disabled.
struct ControlPaint {
  gfx::Canvas canvas;
  gfx::Rect rect;
  Brush brush;
};
ControlPaint beginControlPaint(WinId win, uint32_t colourMessage, gfx::Colour fallback);

// kMsgCommand with the control's id and the code to its parent.
void notifyParent(WinId win, uint32_t code);

// Asks the parent for the control's colours (kMsgCtlColor...); the parent may set the
// text colour and background mode on the canvas. Returns the brush to erase with.
Brush askColours(WinId win, uint32_t message, gfx::Canvas& c);
// Fills the rectangle with the brush (nothing for the hollow brush; `fallback` for 0).
void eraseWith(gfx::Canvas& c, const gfx::Rect& r, Brush b, gfx::Colour fallback);

// A sunken one-pixel border, a raised button edge, a check mark.
void sunkenBorder(gfx::Canvas& c, const gfx::Rect& r);
void raisedEdge(gfx::Canvas& c, const gfx::Rect& r, bool pressed);
void checkMark(gfx::Canvas& c, const gfx::Rect& box, gfx::Colour colour);
void dropArrow(gfx::Canvas& c, const gfx::Rect& r, gfx::Colour colour);

// Height of one row of text in the control's font.
int32_t rowHeight(const gfx::Font& font);

inline gfx::Rect toGfx(const Rect& r) {
  return gfx::Rect{r.left, r.top, r.right, r.bottom};
}
inline int32_t xOf(intptr_t lParam) {
  return int16_t(lParam & 0xFFFF);
}
inline int32_t yOf(intptr_t lParam) {
  return int16_t((lParam >> 16) & 0xFFFF);
}

}  // namespace plat::ui::kit
