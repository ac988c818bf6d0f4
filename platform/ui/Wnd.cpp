// Window objects and subclassing.
#include "platform/ui/Wnd.h"

#include <unordered_map>

#include "platform/ui/Paint.h"

namespace plat::ui {

namespace {

// Subclassed windows and their objects (user-interface thread only).
std::unordered_map<WinId, Wnd*>& subclasses() {
  static std::unordered_map<WinId, Wnd*> map;
  return map;
}

}  // namespace

Wnd::~Wnd() {
  // prev_ is set only while the object subclasses a window; an object that was merely attached
  // leaves the window as it is.
  if (!prev_) return;
  subclasses().erase(win_);
  // The old procedure goes back only while thunk is still the one installed. Another procedure
  // placed in front later would otherwise be cut out.
  if (windows().isWindow(win_) && windows().proc(win_) == &Wnd::thunk) windows().setProc(win_, prev_);
}

bool Wnd::subclass(WinId win) {
  if (!windows().isWindow(win) || subclasses().count(win) || prev_) return false;
  win_ = win;
  // The map entry goes in before the procedure is swapped, so thunk can find the object from its
  // first message. onSubclassed() comes last, when defaultProc can already reach the old
  // procedure.
  subclasses()[win] = this;
  prev_ = windows().setProc(win, &Wnd::thunk);
  onSubclassed();
  return true;
}

intptr_t Wnd::thunk(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  auto it = subclasses().find(win);
  // The entry can be gone while thunk is still called, when the object was destroyed with another
  // procedure in front.
  if (it == subclasses().end()) return windows().defaultProc(win, code, wParam, lParam);
  Wnd* self = it->second;
  // The object handles kMsgDestroy while win_ and prev_ are still set. They are cleared
  // afterwards, so a handler must not delete the object during that message.
  const intptr_t result = self->windowProc(code, wParam, lParam);
  if (code == kMsgDestroy) {
    // The window goes; the object stays and forgets it.
    subclasses().erase(win);
    self->prev_ = nullptr;
    self->win_ = 0;
  }
  return result;
}

intptr_t Wnd::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  return defaultProc(code, wParam, lParam);
}

intptr_t Wnd::defaultProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  if (prev_) return prev_(win_, code, wParam, lParam);
  return windows().defaultProc(win_, code, wParam, lParam);
}

intptr_t Wnd::send(uint32_t code, uintptr_t wParam, intptr_t lParam) const {
  return windows().send(win_, code, wParam, lParam);
}
int Wnd::id() const {
  return windows().controlId(win_);
}
WinId Wnd::parent() const {
  return windows().parent(win_);
}
bool Wnd::setText(std::u16string_view text) const {
  return windows().setText(win_, text);
}
std::u16string Wnd::text() const {
  return windows().text(win_);
}
bool Wnd::enable(bool on) const {
  return windows().enable(win_, on);
}
bool Wnd::isEnabled() const {
  return windows().isEnabled(win_);
}
void Wnd::show(bool on) const {
  windows().show(win_, on ? kSwShow : kSwHide);
  // The parent has to repaint the area that a hidden window uncovers.
  if (WinId p = parent()) {
    const Rect r = windowRect();
    const gfx::Rect part{r.left, r.top, r.right, r.bottom};
    ui::invalidate(p, &part);
  }
}
bool Wnd::isVisible() const {
  return windows().isVisible(win_);
}
uint32_t Wnd::style() const {
  return windows().style(win_);
}
void Wnd::setFocus() const {
  windows().setFocus(win_);
}
void Wnd::invalidate(const gfx::Rect* part) const {
  ui::invalidate(win_, part);
}
Rect Wnd::windowRect() const {
  return windows().windowRect(win_);
}
Rect Wnd::clientRect() const {
  return windows().clientRect(win_);
}
void Wnd::move(int x, int y, int width, int height) const {
  // The old rectangle must be read before the move. A window 20 wide moved from x 10 to x 50 marks
  // 10 to 30 in the parent.
  const Rect before = windowRect();
  windows().move(win_, x, y, width, height);
  if (WinId p = parent()) {
    const gfx::Rect part{before.left, before.top, before.right, before.bottom};
    ui::invalidate(p, &part);
  }
  invalidate();
}

}  // namespace plat::ui
