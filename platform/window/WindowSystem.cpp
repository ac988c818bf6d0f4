// The window model: classes, windows, the message queue and the default procedure.
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/keys/Keys.h"

namespace plat {

// Keeps a tree of windows and carries messages to their procedures. send() calls a procedure at
// once, while post() queues a message until peek() takes it and dispatch() delivers it. Key state
// and input-method text change when a message is taken, not when it is posted, so translate() has
// to follow a removing peek(). The map is ordered by ascending ids, so walking it visits windows
// in creation order, which sibling order and mouse hit-testing rely on. The queue, the async keys
// and the pending input-method texts share one mutex; the window data has no lock.
struct WindowSystem::Window {
  WinId id = 0;
  WinId parent = 0;
  const WindowClass* cls = nullptr;
  WndProc proc = nullptr;
  std::u16string title;
  uint32_t style = 0, exStyle = 0;
  bool menu = false;
  Rect outer;
  Rect restoreRect;  // outer rectangle before maximising
  uintptr_t userData = 0;
  bool invalid = true;
  bool destroying = false;
  int controlId = 0;
  std::shared_ptr<void> extra;
  ImeContext ime;
  std::optional<std::vector<Rect>> region;
};

WindowSystem::WindowSystem() = default;
WindowSystem::~WindowSystem() = default;

// Window procedure for windows served by a WindowHandler object. The user data holds the handler,
// taken from createData in the creation parameters when kMsgCreate arrives. Until then, or when
// createData is null, messages go to the default procedure. User data of such a window must not be
// used for anything else, since it is cast back to a handler.
intptr_t handlerProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  auto* handler = reinterpret_cast<WindowHandler*>(ws.userData(win));
  if (!handler && code == kMsgCreate && lParam) {
    handler = static_cast<WindowHandler*>(reinterpret_cast<const CreateParams*>(lParam)->createData);
    // Stored before the handler is called, so messages sent while it handles kMsgCreate reach it
    // as well.
    ws.setUserData(win, reinterpret_cast<uintptr_t>(handler));
  }
  if (!handler) return ws.defaultProc(win, code, wParam, lParam);
  return handler->handleMessage(win, code, wParam, lParam);
}

WindowSystem& windows() {
  // Never destroyed: the close-signal thread may still post to it while the program exits.
  static WindowSystem& ws = *new WindowSystem;
  return ws;
}

// ---- classes ------------------------------------------------------------------------

bool WindowSystem::registerClass(const WindowClass& cls) {
  if (cls.name.empty() || !cls.proc || classes_.count(cls.name)) return false;
  // Windows point at this map entry. A std::map keeps its entries in place when others are added
  // or erased, so those pointers stay valid.
  classes_.emplace(cls.name, cls);
  return true;
}

bool WindowSystem::unregisterClass(const std::u16string& name) {
  auto it = classes_.find(name);
  if (it == classes_.end()) return false;
  // The entry's address identifies the class here; erasing it while a window refers to it would
  // leave that window's cls dangling.
  for (const auto& [id, w] : windows_)
    if (w->cls == &it->second) return false;  // still in use
  classes_.erase(it);
  return true;
}

bool WindowSystem::classExists(const std::u16string& name) const {
  return classes_.count(name) != 0;
}

// ---- windows ------------------------------------------------------------------------

WindowSystem::Window* WindowSystem::find(WinId win) {
  // Ids start at 1, so 0 finds nothing. The loops that climb from parent to parent rely on this to
  // stop above a top-level window.
  auto it = windows_.find(win);
  return it == windows_.end() ? nullptr : it->second.get();
}

const WindowSystem::Window* WindowSystem::find(WinId win) const {
  auto it = windows_.find(win);
  return it == windows_.end() ? nullptr : it->second.get();
}

WinId WindowSystem::create(const CreateParams& p) {
  auto cls = classes_.find(p.className);
  if (cls == classes_.end()) return 0;
  if (p.parent && !find(p.parent)) return 0;
  auto w = std::make_unique<Window>();
  w->id = nextId_++;
  w->parent = p.parent;
  w->cls = &cls->second;
  w->proc = cls->second.proc;
  w->title = p.title;
  w->style = p.style;
  w->exStyle = p.exStyle;
  w->menu = p.menu;
  w->controlId = p.controlId;
  // A negative size counts as 0: x 10 with width -5 gives left 10 and right 10.
  w->outer = Rect{p.x, p.y, p.x + std::max(0, p.width), p.y + std::max(0, p.height)};
  w->restoreRect = w->outer;
  WinId id = w->id;
  // The window is in the map before kMsgCreate is sent, so its procedure can already use the id
  // with the other methods.
  windows_.emplace(id, std::move(w));
  if (!p.parent && !foreground_) foreground_ = id;
  // A window procedure may refuse its window.
  if (send(id, kMsgCreate, 0, reinterpret_cast<intptr_t>(&p)) == -1) {
    // A refused window also gets kMsgDestroy, so a procedure that returns -1 must cope with being
    // torn down half built.
    destroy(id);
    return 0;
  }
  changed(id);
  return id;
}

void WindowSystem::destroyTree(WinId win) {
  // The ids are collected first because the recursion erases entries from windows_, which would
  // break a loop over the map.
  std::vector<WinId> children;
  for (const auto& [id, w] : windows_)
    if (w->parent == win) children.push_back(id);
  for (WinId c : children) destroyTree(c);
  // Looked up after the children are gone, since their procedures may have destroyed this window
  // as well.
  Window* w = find(win);
  if (!w || w->destroying) return;
  // Makes a destroy() called from the kMsgDestroy handler return false instead of starting a
  // second teardown.
  w->destroying = true;
  send(win, kMsgDestroy, 0, 0);
  windows_.erase(win);
  if (presenter_) presenter_->windowDestroyed(win);
  // Clears the remaining references to the id. Messages still queued for the window stay there
  // until peek() drops them.
  if (foreground_ == win) foreground_ = 0;
  if (focus_ == win) focus_ = 0;
  if (capture_ == win) capture_ = 0;
  if (track_.win == win) track_ = Tracking{};
  std::erase_if(hotKeys_, [win](const HotKey& h) { return h.win == win; });
  std::erase_if(timers_, [win](const Timer& t) { return t.win == win; });
}

bool WindowSystem::destroy(WinId win) {
  Window* w = find(win);
  if (!w || w->destroying) return false;
  destroyTree(win);
  return true;
}

bool WindowSystem::isWindow(WinId win) const {
  return find(win) != nullptr;
}

WinId WindowSystem::parent(WinId win) const {
  const Window* w = find(win);
  return w ? w->parent : 0;
}

const WindowClass* WindowSystem::windowClass(WinId win) const {
  const Window* w = find(win);
  return w ? w->cls : nullptr;
}

std::u16string WindowSystem::title(WinId win) const {
  const Window* w = find(win);
  return w ? w->title : std::u16string();
}

void WindowSystem::setTitle(WinId win, std::u16string title) {
  if (Window* w = find(win)) {
    w->title = std::move(title);
    changed(win);
  }
}

uintptr_t WindowSystem::userData(WinId win) const {
  const Window* w = find(win);
  return w ? w->userData : 0;
}

void WindowSystem::setUserData(WinId win, uintptr_t data) {
  if (Window* w = find(win)) w->userData = data;
}

WndProc WindowSystem::proc(WinId win) const {
  const Window* w = find(win);
  return w ? w->proc : nullptr;
}

WndProc WindowSystem::setProc(WinId win, WndProc proc) {
  Window* w = find(win);
  // A null procedure is refused and the old one stays, so nullptr as the result means that nothing
  // was changed.
  if (!w || !proc) return nullptr;
  return std::exchange(w->proc, proc);
}

// Goes through the window procedure, so a window can handle its text itself; setTitle() writes the
// title directly.
bool WindowSystem::setText(WinId win, std::u16string_view text) {
  if (!find(win)) return false;
  // A view need not end in a null character, but the message carries a bare pointer. The copy
  // supplies the terminator and lives until send() returns.
  std::u16string terminated(text);
  return send(win, kMsgSetText, 0, reinterpret_cast<intptr_t>(terminated.c_str())) != 0;
}

std::u16string WindowSystem::text(WinId win) {
  if (!find(win)) return {};
  const intptr_t length = send(win, kMsgGetTextLength, 0, 0);
  if (length <= 0) return {};
  // Room for the terminator, which the size in wParam includes. The text "abc" has length 3, needs
  // a buffer of 4 and is cut back to 3 below.
  std::u16string buffer(size_t(length) + 1, u'\0');
  const intptr_t got = send(win, kMsgGetText, buffer.size(), reinterpret_cast<intptr_t>(buffer.data()));
  // The count comes from a window procedure, so it is held between 0 and the length announced
  // before.
  buffer.resize(size_t(std::clamp<intptr_t>(got, 0, length)));
  return buffer;
}

int WindowSystem::controlId(WinId win) const {
  const Window* w = find(win);
  return w ? w->controlId : 0;
}

// ---- the window tree ----------------------------------------------------------------

std::vector<WinId> WindowSystem::children(WinId win) const {
  std::vector<WinId> out;
  // Top-level windows have parent 0, so without the test of win a call with 0 would list them as
  // children. The result runs from the first created to the last.
  for (const auto& [id, w] : windows_)
    if (w->parent == win && win) out.push_back(id);
  return out;
}

WinId WindowSystem::firstChild(WinId win) const {
  for (const auto& [id, w] : windows_)
    if (w->parent == win && win) return id;
  return 0;
}

WinId WindowSystem::nextSibling(WinId win) const {
  const Window* me = find(win);
  if (!me) return 0;
  // Starts just past the window itself. For a top-level window the siblings are the other
  // top-level windows.
  for (auto it = windows_.upper_bound(win); it != windows_.end(); ++it)
    if (it->second->parent == me->parent) return it->first;
  return 0;
}

WinId WindowSystem::prevSibling(WinId win) const {
  const Window* me = find(win);
  if (!me) return 0;
  // A reverse iterator refers to the element before its base, so the search starts at the
  // predecessor: with siblings 1, 2 and 3, the search from 3 looks at 2 first.
  for (auto it = std::make_reverse_iterator(windows_.find(win)); it != windows_.rend(); ++it)
    if (it->second->parent == me->parent) return it->first;
  return 0;
}

// Looks at direct children only; when two share a control id, the one created first is returned.
WinId WindowSystem::childById(WinId parent, int id) const {
  for (const auto& [wid, w] : windows_)
    if (w->parent == parent && parent && w->controlId == id) return wid;
  return 0;
}

WinId WindowSystem::topLevel(WinId win) const {
  const Window* w = find(win);
  while (w && w->parent) w = find(w->parent);
  return w ? w->id : 0;
}

// A window counts as its own descendant. An ancestor of 0 gives false, as no window has that id.
bool WindowSystem::isSelfOrDescendant(WinId ancestor, WinId win) const {
  for (const Window* w = find(win); w; w = find(w->parent))
    if (w->id == ancestor) return true;
  return false;
}

bool WindowSystem::enable(WinId win, bool on) {
  Window* w = find(win);
  if (!w) return false;
  const bool wasDisabled = (w->style & kWsDisabled) != 0;
  // No change, no message: enabling an enabled window compares false with false and returns here.
  // The result tells whether the window was disabled before, not whether the call succeeded.
  if (wasDisabled == !on) return wasDisabled;
  if (on)
    w->style &= ~kWsDisabled;
  else
    w->style |= kWsDisabled;
  w->invalid = true;
  send(win, kMsgEnable, on ? 1 : 0, 0);
  return wasDisabled;
}

bool WindowSystem::isEnabled(WinId win) const {
  const Window* w = find(win);
  return w && !(w->style & kWsDisabled);
}

void WindowSystem::setExtra(WinId win, std::shared_ptr<void> data) {
  if (Window* w = find(win)) w->extra = std::move(data);
}

void* WindowSystem::extra(WinId win) const {
  const Window* w = find(win);
  return w ? w->extra.get() : nullptr;
}

// ---- styles and rectangles ----------------------------------------------------------

uint32_t WindowSystem::style(WinId win) const {
  const Window* w = find(win);
  return w ? w->style : 0;
}

void WindowSystem::setStyle(WinId win, uint32_t style) {
  if (Window* w = find(win)) {
    w->style = style;
    changed(win);
  }
}

namespace {

// Width of the frame on each side, and the height above the client area.
void frameOf(uint32_t style, bool menu, int& side, int& top) {
  side = 0;
  // The order decides: a sizing frame wins over the others. kWsCaption consists of the border and
  // dialog-frame bits together, so it must be compared as a whole, or a plain border would count
  // as a caption.
  if (style & kWsThickFrame)
    side = kSizingFrame;
  else if ((style & kWsCaption) == kWsCaption || (style & kWsDlgFrame))
    side = kDialogFrame;
  else if (style & kWsBorder)
    side = kBorder;
  // With kWsOverlappedWindow the side is 8 and the top 8 + 23 = 31; a menu makes the top 51.
  top = side;
  if ((style & kWsCaption) == kWsCaption) top += kCaptionHeight;
  if (menu) top += kMenuHeight;
}

}  // namespace

// Adds what clientRect() takes off. A 100 x 50 client with kWsOverlappedWindow and no menu becomes
// (-8, -31, 108, 58), which is 116 x 89; removing 16 and 39 gives 100 x 50 again.
Rect WindowSystem::adjustRect(Rect client, uint32_t style, bool menu) {
  int side = 0, top = 0;
  frameOf(style, menu, side, top);
  return Rect{client.left - side, client.top - top, client.right + side, client.bottom + side};
}

Rect WindowSystem::windowRect(WinId win) const {
  const Window* w = find(win);
  return w ? w->outer : Rect{};
}

Rect WindowSystem::clientRect(WinId win) const {
  const Window* w = find(win);
  if (!w) return Rect{};
  int side = 0, top = 0;
  frameOf(w->style, w->menu, side, top);
  // A window smaller than its own frame has an empty client area, not a negative one.
  return Rect{0, 0, std::max(0, w->outer.width() - 2 * side), std::max(0, w->outer.height() - top - side)};
}

Point WindowSystem::clientToScreen(WinId win, Point p) const {
  // A child's outer rectangle lies in its parent's client area, so each level adds its origin and
  // its frame. For a frameless child at (20, 10) in a kWsOverlappedWindow at (100, 100), the
  // child's (0, 0) becomes (128, 141). An unknown window leaves the point as it is.
  for (const Window* w = find(win); w; w = find(w->parent)) {
    int side = 0, top = 0;
    frameOf(w->style, w->menu, side, top);
    p.x += w->outer.left + side;
    p.y += w->outer.top + top;
  }
  return p;
}

Point WindowSystem::screenToClient(WinId win, Point p) const {
  const Point origin = clientToScreen(win, Point{});
  return Point{p.x - origin.x, p.y - origin.y};
}

bool WindowSystem::move(WinId win, int x, int y, int width, int height) {
  Window* w = find(win);
  if (!w) return false;
  Rect before = clientRect(win);
  w->outer = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
  changed(win);
  Rect after = clientRect(win);
  // Client rectangles start at (0, 0), so this compares sizes: a window that is only moved gets no
  // kMsgSize.
  if (!(before == after)) {
    w->invalid = true;
    // Resizing does not end the maximised state, so such a window is told kSizeMaximized.
    uint32_t kind = (w->style & kWsMaximize) ? kSizeMaximized : kSizeRestored;
    send(win, kMsgSize, kind, mouseLParam(after.width(), after.height()));
  }
  return true;
}

bool WindowSystem::setWindowRegion(WinId win, std::optional<std::vector<Rect>> region, bool redraw) {
  Window* w = find(win);
  if (!w) return false;
  // The rectangles are relative to the window's outer corner. No value means the full rectangle,
  // whereas an empty list is a shape without points, which mouseTarget() passes over for a child.
  w->region = std::move(region);
  if (redraw) w->invalid = true;
  changed(win);
  return true;
}

const std::vector<Rect>* WindowSystem::windowRegion(WinId win) const {
  const Window* w = find(win);
  // The pointer leads into the window's own data and is good until the region is replaced or the
  // window destroyed.
  return w && w->region ? &*w->region : nullptr;
}

int WindowSystem::screenWidth() const {
  return config().screenW;
}
int WindowSystem::screenHeight() const {
  return config().screenH;
}

// ---- showing ------------------------------------------------------------------------

bool WindowSystem::show(WinId win, int cmd) {
  bool wasVisible = showWindow(win, cmd);
  changed(win);
  return wasVisible;
}

bool WindowSystem::showWindow(WinId win, int cmd) {
  Window* w = find(win);
  if (!w) return false;
  bool wasVisible = (w->style & kWsVisible) != 0;
  switch (cmd) {
    case kSwHide:
      w->style &= ~kWsVisible;
      if (focus_ == win) focus_ = 0;
      return wasVisible;
    case kSwShowMaximized:
      w->style |= kWsVisible;
      if (!(w->style & kWsMaximize)) {
        // Saved only on the way into the maximised state; a repeated command would otherwise
        // replace the old rectangle with the full screen.
        w->restoreRect = w->outer;
        w->style |= kWsMaximize;
        w->style &= ~kWsMinimize;
        w->outer = Rect{0, 0, screenWidth(), screenHeight()};
        w->invalid = true;
        Rect c = clientRect(win);
        // Style and rectangle are set before this, so a handler that asks for them sees the
        // maximised window.
        send(win, kMsgSize, kSizeMaximized, mouseLParam(c.width(), c.height()));
      }
      if (!w->parent) setForeground(win);
      return wasVisible;
    case kSwShowMinimized:
      w->style |= kWsVisible | kWsMinimize;
      send(win, kMsgSize, kSizeMinimized, 0);
      return wasVisible;
    default: {
      w->style |= kWsVisible;
      // Other commands, such as kSwShow, just make the window visible and leave it maximised or
      // minimised.
      bool restore = cmd == kSwRestore || cmd == kSwShowNormal || cmd == kSwShowDefault;
      if (restore && (w->style & (kWsMaximize | kWsMinimize))) {
        bool wasMax = (w->style & kWsMaximize) != 0;
        w->style &= ~(kWsMaximize | kWsMinimize);
        // Minimising leaves the outer rectangle alone, so there is something to put back only
        // after maximising.
        if (wasMax) w->outer = w->restoreRect;
        w->invalid = true;
        Rect c = clientRect(win);
        send(win, kMsgSize, kSizeRestored, mouseLParam(c.width(), c.height()));
      }
      if (!w->parent && cmd != kSwShow) setForeground(win);
      return wasVisible;
    }
  }
}

bool WindowSystem::isVisible(WinId win) const {
  for (const Window* w = find(win); w; w = find(w->parent)) {
    if (!(w->style & kWsVisible)) return false;
    // Reached when this window and those below it on the path are visible, so a top-level window
    // here settles the answer.
    if (!w->parent) return true;
  }
  return false;
}

bool WindowSystem::isMaximized(WinId win) const {
  const Window* w = find(win);
  return w && (w->style & kWsMaximize);
}

void WindowSystem::update(WinId win) {
  Window* w = find(win);
  // The invalid mark is not cleared here. The default procedure does that for kMsgPaint; a
  // procedure that handles painting itself must call validate(), or the next update() paints
  // again.
  if (w && w->invalid && isVisible(win)) send(win, kMsgPaint, 0, 0);
}

void WindowSystem::invalidate(WinId win) {
  if (Window* w = find(win)) w->invalid = true;
}

void WindowSystem::validate(WinId win) {
  if (Window* w = find(win)) w->invalid = false;
}

bool WindowSystem::needsPaint(WinId win) const {
  const Window* w = find(win);
  return w && w->invalid;
}

bool WindowSystem::setForeground(WinId win) {
  // With 0 the focus is left as it was, so bringing the same window back finds its focused child
  // again. Focus changes made by this method send no focus messages.
  if (win && !find(win)) return false;
  foreground_ = win;
  // Activation keeps a focus that lies inside the window.
  if (win && !isSelfOrDescendant(win, focus_)) focus_ = win;
  return true;
}

WinId WindowSystem::setFocus(WinId win) {
  if (win && !find(win)) return focus_;
  const WinId previous = focus_;
  if (previous == win) return previous;
  // Set before the messages go out, so a handler that asks for the focus gets the new window.
  focus_ = win;
  if (previous) send(previous, kMsgKillFocus, win, 0);
  // The window may have handed the focus on while it was losing it.
  if (win && focus_ == win) send(win, kMsgSetFocus, previous, 0);
  return previous;
}

// ---- input routing and mouse tracking -----------------------------------------------

WinId WindowSystem::mouseTarget(WinId top, Point clientPoint, Point* local) {
  WinId target = 0;
  const Point screen = clientToScreen(top, clientPoint);
  // A capturing window takes the mouse wherever the point lies, and its children are not searched.
  if (capture_ && find(capture_)) {
    target = capture_;
  } else if (find(top)) {
    const Rect c = clientRect(top);
    // The right and bottom edges are outside: a client width of 800 accepts x from 0 to 799.
    if (clientPoint.x >= 0 && clientPoint.y >= 0 && clientPoint.x < c.width() && clientPoint.y < c.height()) {
      target = top;
      // Down the tree: the last-created child under the point lies on top.
      for (bool descended = true; descended;) {
        descended = false;
        const std::vector<WinId> kids = children(target);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
          // Looked up again for each id, because the hit test sent below can run code that
          // destroys windows from the list.
          const Window* k = find(*it);
          // Hidden and disabled children are passed over, so the point falls to a sibling beneath
          // or to the parent.
          if (!k || !(k->style & kWsVisible) || (k->style & kWsDisabled)) continue;
          const Point p = screenToClient(target, screen);
          if (p.x < k->outer.left || p.y < k->outer.top || p.x >= k->outer.right || p.y >= k->outer.bottom)
            continue;
          if (k->region) {
            // Outside its shape the point belongs to what lies beneath.
            const Point in{p.x - k->outer.left, p.y - k->outer.top};
            if (std::none_of(k->region->begin(), k->region->end(), [&](const Rect& r) {
                  return in.x >= r.left && in.y >= r.top && in.x < r.right && in.y < r.bottom;
                }))
              continue;
          }
          // The window itself has the last word: with kHtTransparent the search goes on to the
          // next child beneath.
          if (send(*it, kMsgNcHitTest, 0, mouseLParam(screen.x, screen.y)) == kHtTransparent) continue;
          target = *it;
          // The search repeats inside the chosen child and ends at a window where no child accepts
          // the point.
          descended = true;
          break;
        }
      }
    }
  }
  const Point at = target ? screenToClient(target, screen) : Point{};
  if (local) *local = at;
  if (track_.win && track_.win != target) {
    // Leaving ends the whole tracking request, including a hover notice still to come; the window
    // has to ask again.
    if (track_.leave) post(track_.win, kMsgMouseLeave, 0, 0);
    track_ = Tracking{};
  } else if (track_.win) {
    // Restarts the hover time whenever mouse input is routed to the tracked window. Button events
    // come through here as well as moves.
    track_.since = clock().millis();
    track_.at = at;
  }
  return target;
}

WinId WindowSystem::keyTarget(WinId top) const {
  // A focus in another window tree is ignored and the key goes to the top window itself.
  if (focus_ && isSelfOrDescendant(top, focus_)) return focus_;
  return top;
}

bool WindowSystem::trackMouse(WinId win, bool hover, bool leave, uint32_t hoverMs) {
  if (!find(win)) return false;
  // Asking for neither notice cancels tracking, but only if this window holds the request.
  if (!hover && !leave) {
    if (track_.win == win) track_ = Tracking{};
    return true;
  }
  if (track_.win != win) track_.at = Point{};
  // There is a single request for all windows, so a new one replaces that of another window
  // without a notice.
  track_.win = win;
  track_.hover = hover;
  track_.leave = leave;
  track_.hoverMs = hoverMs;
  track_.since = clock().millis();
  return true;
}

// ---- timers and waiting -------------------------------------------------------------

bool WindowSystem::setTimer(WinId win, uint32_t id, uint32_t ms) {
  if (!find(win)) return false;
  const uint32_t now = clock().millis();
  // A timer is identified by window and id together; setting it again changes its interval and
  // restarts it instead of adding a second one.
  for (Timer& t : timers_)
    if (t.win == win && t.id == id) {
      t.interval = ms;
      t.last = now;
      return true;
    }
  timers_.push_back(Timer{win, id, ms, now});
  return true;
}

bool WindowSystem::killTimer(WinId win, uint32_t id) {
  return std::erase_if(timers_, [&](const Timer& t) { return t.win == win && t.id == id; }) != 0;
}

bool WindowSystem::hasTimer(WinId win, uint32_t id) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.win == win && t.id == id; });
}

uint32_t WindowSystem::nextDueMs() const {
  const uint32_t now = clock().millis();
  uint32_t next = UINT32_MAX;
  auto consider = [&](uint32_t since, uint32_t interval) {
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms. With an interval of 100 and 30 ms elapsed, 70 remain. UINT32_MAX as the result
    // means that nothing is pending.
    const uint32_t elapsed = now - since;
    next = std::min(next, elapsed >= interval ? 0 : interval - elapsed);
  };
  for (const Timer& t : timers_) consider(t.last, t.interval);
  if (track_.win && track_.hover) consider(track_.since, track_.hoverMs);
  return next;
}

// A due hover notice or timer message, when nothing is queued.
bool WindowSystem::dueMessage(Msg& msg, bool remove) {
  const uint32_t now = clock().millis();
  if (track_.win && track_.hover && now - track_.since >= track_.hoverMs) {
    msg = Msg{track_.win, kMsgMouseHover, 0, mouseLParam(track_.at.x, track_.at.y), now};
    // Without removal the notice stays due and the next look finds it again.
    if (remove) track_.hover = false;  // one notice per request
    if (remove && !track_.leave) track_ = Tracking{};
    return true;
  }
  for (Timer& t : timers_) {
    if (now - t.last < t.interval) continue;
    msg = Msg{t.win, kMsgTimer, t.id, 0, now};
    // Counting restarts from now, so missed periods merge: a 10 ms timer looked at after 35 ms
    // gives one message, and the next is due 10 ms later.
    if (remove) t.last = now;
    return true;
  }
  return false;
}

void WindowSystem::waitMessage(uint32_t maxMs) {
  // Waits at least 1 ms even when something is due, and no longer than the next timer or hover
  // notice allows.
  const uint32_t wait = std::max<uint32_t>(1, std::min(maxMs, nextDueMs()));
  if (waitHook_) {
    waitHook_(wait);
    return;
  }
  std::unique_lock lk(queueMutex_);
  // Checked under the same lock that wait_for() gives up as it starts waiting, so a message posted
  // in between is not missed.
  if (!queue_.empty() || quitPending_) return;
  if (dynamic_cast<VirtualClock*>(&clock())) {
    // A virtual clock does its own waiting; the lock is released first so that other threads can
    // post meanwhile.
    lk.unlock();
    clock().sleepMs(wait);
    return;
  }
  // May also wake early or without a message, so the caller has to peek again.
  queued_.wait_for(lk, std::chrono::milliseconds(wait));
}

int WindowSystem::showCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  return cursorCount_;
}

// ---- hot keys -----------------------------------------------------------------------

bool WindowSystem::registerHotKey(WinId win, int id, uint32_t modifiers, uint32_t vk) {
  if (!hotKeysAvailable_ || !find(win)) return false;
  for (const HotKey& h : hotKeys_)
    if ((h.modifiers == modifiers && h.vk == vk) || (h.win == win && h.id == id)) return false;
  // Asked last, so a combination refused by the checks above is never grabbed.
  if (presenter_ && !presenter_->grabHotKey(modifiers, vk)) return false;
  hotKeys_.push_back(HotKey{win, id, modifiers, vk});
  return true;
}

bool WindowSystem::unregisterHotKey(WinId win, int id) {
  auto it = std::find_if(hotKeys_.begin(), hotKeys_.end(),
                         [&](const HotKey& h) { return h.win == win && h.id == id; });
  if (it == hotKeys_.end()) return false;
  // Must come before the erase, which ends the life of the entry it reads.
  if (presenter_) presenter_->releaseHotKey(it->modifiers, it->vk);
  hotKeys_.erase(it);
  return true;
}

std::pair<WinId, int> WindowSystem::hotKeyOwner(uint32_t modifiers, uint32_t vk) const {
  for (const HotKey& h : hotKeys_)
    if (h.modifiers == modifiers && h.vk == vk) return {h.win, h.id};
  return {0, 0};
}

// ---- message queue ------------------------------------------------------------------

void WindowSystem::post(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  Msg m{win, code, wParam, lParam, clock().millis()};
  {
    std::lock_guard lk(queueMutex_);
    queue_.push_back(m);
  }
  queued_.notify_all();
}

void WindowSystem::postFront(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  Msg m{win, code, wParam, lParam, clock().millis()};
  std::lock_guard lk(queueMutex_);
  queue_.push_front(m);
}

void WindowSystem::postQuit(int exitCode) {
  {
    std::lock_guard lk(queueMutex_);
    // Kept as a flag and not as a queue entry, so even messages posted after this call are
    // returned before the quit. A second call replaces the exit code.
    quitPending_ = true;
    quitCode_ = exitCode;
  }
  queued_.notify_all();
}

size_t WindowSystem::queued() const {
  std::lock_guard lk(queueMutex_);
  return queue_.size() + (quitPending_ ? 1 : 0);
}

void WindowSystem::clearQueue() {
  std::lock_guard lk(queueMutex_);
  queue_.clear();
  quitPending_ = false;
}

bool WindowSystem::peek(Msg& msg, bool remove) {
  // The order is posted messages, quit, due hover notice or timer, display events, idle hook. The
  // second round looks once more at what the hooks produced and then gives up, so the idle hook
  // runs at most once for each call.
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      std::unique_lock lk(queueMutex_);
      // Messages of windows destroyed since they were posted are dropped.
      while (!queue_.empty() && queue_.front().win && !find(queue_.front().win)) queue_.pop_front();
      if (!queue_.empty()) {
        msg = queue_.front();
        if (remove) {
          queue_.pop_front();
          // Released first because noteKeyTaken() locks the same mutex for composition text, and a
          // std::mutex cannot be locked twice by one thread.
          lk.unlock();
          noteKeyTaken(msg);
        }
        return true;
      }
      if (quitPending_) {
        msg = Msg{0, kMsgQuit, static_cast<uintptr_t>(quitCode_), 0, clock().millis()};
        if (remove) quitPending_ = false;
        return true;
      }
    }
    if (dueMessage(msg, remove)) return true;
    if (attempt > 0) break;
    // Events waiting on the display come first; the idle hook runs only when they brought
    // no message either.
    if (presenter_) {
      presenter_->pumpEvents();
      std::lock_guard lk(queueMutex_);
      // Goes straight to the second round, skipping the idle hook. The lock ends with this block,
      // so the idle hook runs unlocked and may post.
      if (!queue_.empty() || quitPending_) continue;
    }
    if (!idleHook_) break;
    idleHook_();
  }
  return false;
}

void WindowSystem::noteKeyTaken(const Msg& msg) {
  bool down = msg.code == kMsgKeyDown || msg.code == kMsgSysKeyDown;
  bool up = msg.code == kMsgKeyUp || msg.code == kMsgSysKeyUp;
  if (down || up) {
    uint32_t vk = msg.wParam & 0xFF;
    if (down) {
      // The toggle flips only when the key was up, so repeats do not disturb it. Successive states
      // are 0x81 when pressed, 0x81 on a repeat, 0x01 when released and 0x80 at the next press.
      if (!(keys_[vk] & 0x80)) keys_[vk] ^= 0x01;
      keys_[vk] |= 0x80;
    } else {
      keys_[vk] &= ~0x80;
    }
  }
  if (msg.code == kMsgImeComposition && (msg.lParam & (kImeCompositionString | kImeResultString))) {
    ImeText next{0, {}};
    {
      std::lock_guard lk(queueMutex_);
      // One entry goes with one composition message, in posting order. If none is queued, the
      // empty entry above clears the fields the message names.
      if (!pendingIme_.empty()) {
        next = std::move(pendingIme_.front());
        pendingIme_.pop_front();
      }
    }
    if (Window* w = find(msg.win)) {
      if (msg.lParam & kImeResultString) {
        // Copied and not moved, since a message with both flags set takes its composition from the
        // same entry just below.
        w->ime.result = next.flags & kImeResultString ? next.text : std::u16string();
        w->ime.composition.clear();  // the result replaces what was being composed
      }
      if (msg.lParam & kImeCompositionString)
        w->ime.composition = next.flags & kImeCompositionString ? std::move(next.text) : std::u16string();
    }
  }
  if (msg.code == kMsgImeEndComposition)
    if (Window* w = find(msg.win)) w->ime.composition.clear();
}

bool WindowSystem::translate(const Msg& msg) {
  if (msg.code != kMsgKeyDown && msg.code != kMsgSysKeyDown) return false;
  // Uses the state that peek() updated when it removed this very message. Ctrl counts for the
  // character only without Alt.
  bool ctrl = keyDown(kVkControl), alt = keyDown(kVkMenu);
  bool sys = msg.code == kMsgSysKeyDown;
  char16_t ch =
      vkToChar(static_cast<uint32_t>(msg.wParam), keyDown(kVkShift), keyToggled(kVkCapital), ctrl && !alt);
  if (!ch) return false;
  // The key-up may be queued already; at the front, the character is still handled before it.
  postFront(msg.win, sys ? kMsgSysChar : kMsgChar, ch, msg.lParam);
  return true;
}

intptr_t WindowSystem::dispatch(const Msg& msg) {
  // Messages without a window, such as kMsgQuit, have no procedure to go to; the message loop must
  // act on them itself.
  if (!msg.win) return 0;
  Window* w = find(msg.win);
  if (!w || !w->proc) return 0;
  return w->proc(msg.win, msg.code, msg.wParam, msg.lParam);
}

intptr_t WindowSystem::send(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // The call runs on the caller's stack and bypasses the queue, so key state and input-method
  // context do not change. A result of 0 can also mean that the window is unknown.
  Window* w = find(win);
  if (!w || !w->proc) return 0;
  return w->proc(win, code, wParam, lParam);
}

intptr_t WindowSystem::defaultProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgClose:
      destroy(win);
      return 0;
    // The close is posted and not sent, so the window is not destroyed while its key message is
    // still being handled.
    case kMsgSysKeyDown:
      // Alt+F4 asks the window to close.
      if (wParam == kVkF4 && (lParam & (1 << 29))) post(win, kMsgClose, 0, 0);
      if (wParam == kVkF10) ++systemMenuRequests_;  // F10 would open the system menu
      return 0;
    case kMsgImeComposition:
      // A committed result that nobody took becomes characters.
      if (lParam & kImeResultString) {
        if (Window* w = find(win)) {
          // Taken out of the context before posting, so the same result cannot turn into
          // characters twice.
          std::u16string text = std::move(w->ime.result);
          w->ime.result.clear();
          for (char16_t c : text) post(win, kMsgChar, c, 1);
        }
      }
      return 0;
    case kMsgNcActivate:
      return 1;
    case kMsgPaint:
      validate(win);
      return 0;
    case kMsgSetText:
      if (Window* w = find(win)) {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        // A null pointer clears the title.
        w->title = text ? std::u16string(text) : std::u16string();
        w->invalid = true;
        return 1;
      }
      return 0;
    case kMsgGetTextLength:
      if (const Window* w = find(win)) return intptr_t(w->title.size());
      return 0;
    case kMsgGetText: {
      const Window* w = find(win);
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!w || !buffer || wParam == 0) return 0;
      // The size in wParam includes the terminator: with the title "hello" and a size of 4, "hel"
      // and a null character are written and 3 is returned.
      const size_t n = std::min<size_t>(w->title.size(), wParam - 1);
      std::copy_n(w->title.data(), n, buffer);
      buffer[n] = u'\0';
      return intptr_t(n);
    }
    case kMsgNcHitTest:
      return kHtClient;
    case kMsgEraseBkgnd:
      return 1;
    default:
      return 0;
  }
}

// ---- key state and input method -----------------------------------------------------

void WindowSystem::setAsyncKey(uint32_t vk, bool down) {
  // Other threads may set keys, so the async state shares the queue's mutex. The mask keeps the
  // index inside the 256 entries.
  std::lock_guard lk(queueMutex_);
  asyncKeys_[vk & 0xFF] = down ? 1 : 0;
}

bool WindowSystem::asyncKeyDown(uint32_t vk) const {
  std::lock_guard lk(queueMutex_);
  return asyncKeys_[vk & 0xFF] != 0;
}

bool WindowSystem::keyDown(uint32_t vk) const {
  // Needs no lock, because this state changes only as messages are taken on the user-interface
  // thread.
  return (keys_[vk & 0xFF] & 0x80) != 0;
}
bool WindowSystem::keyToggled(uint32_t vk) const {
  return (keys_[vk & 0xFF] & 0x01) != 0;
}

void WindowSystem::queueImeText(intptr_t flags, std::u16string text) {
  std::lock_guard lk(queueMutex_);
  pendingIme_.push_back(ImeText{flags, std::move(text)});
}

void WindowSystem::setPresenter(WindowPresenter* presenter) {
  presenter_ = presenter;
  hotKeysAvailable_ = true;  // the presenter says per combination from now on
}

ImeContext& WindowSystem::imeContext(WinId win) {
  static ImeContext none;
  Window* w = find(win);
  if (!w) {
    // Unknown windows share one scratch context that is emptied on each such call, so anything
    // written to it is lost.
    none = ImeContext{};
    return none;
  }
  return w->ime;
}

void WindowSystem::setCompositionWindow(WinId win, Point pos) {
  Window* w = find(win);
  if (!w) return;
  w->ime.compositionPos = pos;
  w->ime.positionForced = true;
  if (imePlacement_) imePlacement_(win, w->ime);
  if (presenter_) presenter_->compositionWindowPlaced(win);
}

void WindowSystem::setCompositionFont(WinId win, const std::u16string& face, int height) {
  Window* w = find(win);
  if (!w) return;
  w->ime.fontFace = face;
  w->ime.fontHeight = height;
  if (imePlacement_) imePlacement_(win, w->ime);
  if (presenter_) presenter_->compositionWindowPlaced(win);
}

// ---- clipboard ----------------------------------------------------------------------

bool Clipboard::open() {
  if (open_) return false;
  open_ = true;
  return true;
}

void Clipboard::close() {
  open_ = false;
}

bool Clipboard::empty() {
  if (!open_) return false;
  hasText_ = false;
  text_.clear();
  return true;
}

bool Clipboard::setUnicodeText(std::u16string text) {
  if (!open_) return false;
  // The presenter is asked first; if it refuses, the text held here stays unchanged.
  if (WindowPresenter* p = owner_->presenter(); p && !p->setClipboardText(text)) return false;
  text_ = std::move(text);
  hasText_ = true;
  return true;
}

bool Clipboard::hasUnicodeText() const {
  // With a presenter its clipboard decides, since another program may have changed the contents;
  // the text held here is not consulted.
  if (WindowPresenter* p = owner_->presenter()) return p->clipboardText().has_value();
  return hasText_;
}

std::optional<std::u16string> Clipboard::unicodeText() const {
  if (!open_) return std::nullopt;
  if (WindowPresenter* p = owner_->presenter()) return p->clipboardText();
  if (!hasText_) return std::nullopt;
  return text_;
}

void WindowSystem::reset() {
  if (presenter_)
    for (const auto& [id, w] : windows_) presenter_->windowDestroyed(id);
  // Windows go without a kMsgDestroy, and before the classes they point to. Ids are not restarted,
  // so one kept from before the reset does not match a new window.
  windows_.clear();
  classes_.clear();
  hotKeys_.clear();
  foreground_ = focus_ = capture_ = 0;
  cursorCount_ = 0;
  cursorId_ = 0;
  cursorPos_ = Point{};
  buttonsSwapped_ = false;
  hotKeysAvailable_ = true;
  idleHook_ = nullptr;
  waitHook_ = nullptr;
  timers_.clear();
  track_ = Tracking{};
  imePlacement_ = nullptr;
  systemMenuRequests_ = 0;
  clipboard_ = Clipboard{*this};
  std::fill(std::begin(keys_), std::end(keys_), 0);
  // The lock covers the rest, which is the state that other threads can reach.
  std::lock_guard lk(queueMutex_);
  queue_.clear();
  quitPending_ = false;
  quitCode_ = 0;
  pendingIme_.clear();
  std::fill(std::begin(asyncKeys_), std::end(asyncKeys_), 0);
}

}  // namespace plat
