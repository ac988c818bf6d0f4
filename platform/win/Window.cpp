// The window model: classes, windows, the message queue and the default procedure.
#include "platform/win/Window.h"

#include <algorithm>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/keys/Keys.h"

namespace plat {

// All that is kept for one window. The map windows_ owns it; code outside this file's methods
// refers to it by id, and find() turns the id into a pointer that is good only until the window is
// destroyed.
struct WindowSystem::Window {
  WinId id = 0;
  WinId parent = 0;
  // Points into classes_, which is why a class cannot be unregistered while a window uses it.
  const WindowClass* cls = nullptr;
  // Starts as the class's procedure; setProc() can replace it for this window alone.
  WndProc proc = nullptr;
  std::u16string title;
  uint32_t style = 0, exStyle = 0;
  bool menu = false;
  Rect outer;
  Rect restoreRect;  // outer rectangle before maximising
  uintptr_t userData = 0;
  // True from the start, so the first update() of a visible window paints it.
  bool invalid = true;
  // Set while the destroy message is being handled, to stop a second destruction from inside it.
  bool destroying = false;
  ImeContext ime;
};

WindowSystem::WindowSystem() = default;
WindowSystem::~WindowSystem() = default;

WindowSystem& windows() {
  // The one instance, built on first use and shared by all callers.
  static WindowSystem ws;
  return ws;
}

// ---- classes ------------------------------------------------------------------------

bool WindowSystem::registerClass(const WindowClass& cls) {
  // A name that is taken is refused, not replaced, because existing windows may point at the
  // registered entry.
  if (cls.name.empty() || !cls.proc || classes_.count(cls.name)) return false;
  classes_.emplace(cls.name, cls);
  return true;
}

bool WindowSystem::unregisterClass(const std::u16string& name) {
  auto it = classes_.find(name);
  if (it == classes_.end()) return false;
  // Compares addresses: w->cls holds the address of the map entry itself.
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
  auto it = windows_.find(win);
  return it == windows_.end() ? nullptr : it->second.get();
}

const WindowSystem::Window* WindowSystem::find(WinId win) const {
  auto it = windows_.find(win);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Returns 0 for an unknown class or a parent that does not exist. No message is sent to the new
// window, so its procedure does not run here.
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
  // Negative sizes count as zero: x 10 with width -5 gives left 10 and right 10.
  w->outer = Rect{p.x, p.y, p.x + std::max(0, p.width), p.y + std::max(0, p.height)};
  w->restoreRect = w->outer;
  WinId id = w->id;
  windows_.emplace(id, std::move(w));
  // The first top-level window becomes the foreground one when there is none, but gets no focus by
  // this.
  if (!p.parent && !foreground_) foreground_ = id;
  return id;
}

// Works from the leaves up, so children receive their destroy message before their parent does.
void WindowSystem::destroyTree(WinId win) {
  // The ids are copied first, because the recursion erases from windows_ and would upset a loop
  // over it.
  std::vector<WinId> children;
  for (const auto& [id, w] : windows_)
    if (w->parent == win) children.push_back(id);
  for (WinId c : children) destroyTree(c);
  // Looked up only after the children are gone, as their procedures may have destroyed this window
  // as well.
  Window* w = find(win);
  if (!w || w->destroying) return;
  w->destroying = true;
  // Sent while the window is still in the map, so its procedure can still read its title or user
  // data.
  send(win, kMsgDestroy, 0, 0);
  windows_.erase(win);
  // Nothing may go on naming the dead window. Messages still queued for it are left alone here;
  // peek() drops them.
  if (foreground_ == win) foreground_ = 0;
  if (focus_ == win) focus_ = 0;
  if (capture_ == win) capture_ = 0;
  std::erase_if(hotKeys_, [win](const HotKey& h) { return h.win == win; });
}

bool WindowSystem::destroy(WinId win) {
  Window* w = find(win);
  // False also when the window is already being destroyed, so a procedure that calls destroy() on
  // itself from its destroy message does not recurse.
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
  if (Window* w = find(win)) w->title = std::move(title);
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
  if (!w || !proc) return nullptr;
  // Hands back the former procedure so that the new one can pass messages on to it. Null means
  // that nothing was changed.
  return std::exchange(w->proc, proc);
}

// ---- styles and rectangles ----------------------------------------------------------

uint32_t WindowSystem::style(WinId win) const {
  const Window* w = find(win);
  return w ? w->style : 0;
}

void WindowSystem::setStyle(WinId win, uint32_t style) {
  if (Window* w = find(win)) w->style = style;
}

namespace {

// Width of the frame on each side, and the height above the client area.
void frameOf(uint32_t style, bool menu, int& side, int& top) {
  // The kinds of frame exclude each other, the sizing frame first. The caption is tested as a
  // whole mask, so a style with only some of its bits gets no caption height. The top holds the
  // frame's side plus caption and menu.
  side = 0;
  if (style & kWsThickFrame)
    side = kSizingFrame;
  else if ((style & kWsCaption) == kWsCaption || (style & kWsDlgFrame))
    side = kDialogFrame;
  else if (style & kWsBorder)
    side = kBorder;
  top = side;
  if ((style & kWsCaption) == kWsCaption) top += kCaptionHeight;
  if (menu) top += kMenuHeight;
}

}  // namespace

// The counterpart of clientRect(): with side s and top t, a client area of 100 by 50 gives an
// outer size of 100 + 2s by 50 + t + s, from which clientRect() takes the same amounts off again.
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
  // Starts at 0,0 in the window's own coordinates. A window smaller than its frame has an empty
  // client area, not a negative one.
  return Rect{0, 0, std::max(0, w->outer.width() - 2 * side), std::max(0, w->outer.height() - top - side)};
}

bool WindowSystem::move(WinId win, int x, int y, int width, int height) {
  Window* w = find(win);
  if (!w) return false;
  // Taken before outer changes. Both client rectangles start at 0,0, so comparing them compares
  // sizes only: a pure change of position neither invalidates nor sends a size message.
  Rect before = clientRect(win);
  w->outer = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
  Rect after = clientRect(win);
  if (!(before == after)) {
    w->invalid = true;
    uint32_t kind = (w->style & kWsMaximize) ? kSizeMaximized : kSizeRestored;
    send(win, kMsgSize, kind, mouseLParam(after.width(), after.height()));
  }
  return true;
}

int WindowSystem::screenWidth() const {
  return config().screenW;
}
int WindowSystem::screenHeight() const {
  return config().screenH;
}

// ---- showing ------------------------------------------------------------------------

bool WindowSystem::show(WinId win, int cmd) {
  Window* w = find(win);
  if (!w) return false;
  // The result tells whether the window was visible before, not whether the call worked; an
  // unknown window also gives false.
  bool wasVisible = (w->style & kWsVisible) != 0;
  switch (cmd) {
    case kSwHide:
      w->style &= ~kWsVisible;
      // A hidden window loses the focus but stays the foreground window.
      if (focus_ == win) focus_ = 0;
      return wasVisible;
    case kSwShowMaximized:
      w->style |= kWsVisible;
      // Skipped when already maximised; otherwise restoreRect would be overwritten with the
      // full-screen rectangle and the old size lost.
      if (!(w->style & kWsMaximize)) {
        w->restoreRect = w->outer;
        w->style |= kWsMaximize;
        w->style &= ~kWsMinimize;
        w->outer = Rect{0, 0, screenWidth(), screenHeight()};
        w->invalid = true;
        Rect c = clientRect(win);
        send(win, kMsgSize, kSizeMaximized, mouseLParam(c.width(), c.height()));
      }
      if (!w->parent) setForeground(win);
      return wasVisible;
    case kSwShowMinimized:
      // outer and the maximised bit stay as they are, so a later restore knows whether it has to
      // bring back restoreRect.
      w->style |= kWsVisible | kWsMinimize;
      send(win, kMsgSize, kSizeMinimized, 0);
      return wasVisible;
    default: {
      w->style |= kWsVisible;
      // Other commands, kSwShow among them, only make the window visible and leave a maximised or
      // minimised state alone.
      bool restore = cmd == kSwRestore || cmd == kSwShowNormal || cmd == kSwShowDefault;
      if (restore && (w->style & (kWsMaximize | kWsMinimize))) {
        bool wasMax = (w->style & kWsMaximize) != 0;
        w->style &= ~(kWsMaximize | kWsMinimize);
        // Only maximising changed outer; a window that was just minimised still has its old
        // rectangle.
        if (wasMax) w->outer = w->restoreRect;
        w->invalid = true;
        Rect c = clientRect(win);
        send(win, kMsgSize, kSizeRestored, mouseLParam(c.width(), c.height()));
      }
      // kSwShow does not bring a window to the foreground. Child windows never get there through
      // show().
      if (!w->parent && cmd != kSwShow) setForeground(win);
      return wasVisible;
    }
  }
}

bool WindowSystem::isVisible(WinId win) const {
  // A window counts as visible only if it and each of its ancestors have the visible bit. Reaching
  // a window without a parent ends the walk with true; an id that is not found ends it with false.
  for (const Window* w = find(win); w; w = find(w->parent)) {
    if (!(w->style & kWsVisible)) return false;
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
  // Calls the procedure directly, not through the queue. The flag is not cleared here: the
  // procedure does that with validate(), as defaultProc() does, or the next update() paints again.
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
  // 0 is allowed and means no foreground window; the focus then stays where it was. Any other
  // window takes the focus along with the foreground.
  if (win && !find(win)) return false;
  foreground_ = win;
  if (win) focus_ = win;
  return true;
}

int WindowSystem::showCursor(bool show) {
  // A counter, not a switch: after two calls with false it takes two with true to get back to the
  // same value.
  cursorCount_ += show ? 1 : -1;
  return cursorCount_;
}

// ---- hot keys -----------------------------------------------------------------------

bool WindowSystem::registerHotKey(WinId win, int id, uint32_t modifiers, uint32_t vk) {
  if (!hotKeysAvailable_ || !find(win)) return false;
  // Refused if any window holds the same key combination, or if this window already uses the id
  // for another one.
  for (const HotKey& h : hotKeys_)
    if ((h.modifiers == modifiers && h.vk == vk) || (h.win == win && h.id == id)) return false;
  hotKeys_.push_back(HotKey{win, id, modifiers, vk});
  return true;
}

bool WindowSystem::unregisterHotKey(WinId win, int id) {
  return std::erase_if(hotKeys_, [&](const HotKey& h) { return h.win == win && h.id == id; }) != 0;
}

std::pair<WinId, int> WindowSystem::hotKeyOwner(uint32_t modifiers, uint32_t vk) const {
  for (const HotKey& h : hotKeys_)
    if (h.modifiers == modifiers && h.vk == vk) return {h.win, h.id};
  // Callers should test the window, since 0 can also be the id of a registered hot key.
  return {0, 0};
}

// ---- message queue ------------------------------------------------------------------

void WindowSystem::post(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // The window is not checked here; peek() drops messages whose window no longer exists. The time
  // is that of posting, not of reading.
  Msg m{win, code, wParam, lParam, clock().millis()};
  std::lock_guard lk(queueMutex_);
  queue_.push_back(m);
}

void WindowSystem::postFront(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  Msg m{win, code, wParam, lParam, clock().millis()};
  std::lock_guard lk(queueMutex_);
  queue_.push_front(m);
}

void WindowSystem::postQuit(int exitCode) {
  std::lock_guard lk(queueMutex_);
  // Kept as a flag beside the queue, so peek() delivers the quit message only once the posted
  // messages are used up. A second call just replaces the exit code.
  quitPending_ = true;
  quitCode_ = exitCode;
}

size_t WindowSystem::queued() const {
  std::lock_guard lk(queueMutex_);
  // A pending quit counts as one message, because peek() will deliver it as one.
  return queue_.size() + (quitPending_ ? 1 : 0);
}

void WindowSystem::clearQueue() {
  std::lock_guard lk(queueMutex_);
  queue_.clear();
  quitPending_ = false;
}

bool WindowSystem::peek(Msg& msg, bool remove) {
  // At most two looks: if the first finds nothing, the idle hook gets one chance to bring in
  // messages, and the second look picks them up. Without a hook, or after the second look, the
  // answer is false.
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      // Held only within this block, so that the idle hook runs unlocked and can post messages
      // itself.
      std::unique_lock lk(queueMutex_);
      // Messages of windows destroyed since they were posted are dropped.
      while (!queue_.empty() && queue_.front().win && !find(queue_.front().win)) queue_.pop_front();
      if (!queue_.empty()) {
        msg = queue_.front();
        if (remove) {
          queue_.pop_front();
          // noteKeyTaken() may lock the same mutex, so it has to be released first. Key state
          // changes only when a message is removed, not when it is merely looked at.
          lk.unlock();
          noteKeyTaken(msg);
        }
        return true;
      }
      if (quitPending_) {
        msg = Msg{0, kMsgQuit, static_cast<uintptr_t>(quitCode_), 0, clock().millis()};
        // Looking without removing leaves the quit in place for the next call.
        if (remove) quitPending_ = false;
        return true;
      }
    }
    if (attempt == 0 && idleHook_)
      idleHook_();
    else
      break;
  }
  return false;
}

void WindowSystem::noteKeyTaken(const Msg& msg) {
  bool down = msg.code == kMsgKeyDown || msg.code == kMsgSysKeyDown;
  bool up = msg.code == kMsgKeyUp || msg.code == kMsgSysKeyUp;
  if (down || up) {
    uint32_t vk = msg.wParam & 0xFF;
    if (down) {
      // Bit 0x80 means down, bit 0x01 is the toggle. From 0x00, a press gives 0x81, release 0x01,
      // the next press 0x80 and release 0x00. Repeated down messages of a held key find 0x80 set
      // and do not flip the toggle.
      if (!(keys_[vk] & 0x80)) keys_[vk] ^= 0x01;
      keys_[vk] |= 0x80;
    } else {
      keys_[vk] &= ~0x80;
    }
  }
  // Each result message takes the oldest text from queueImeResult(), so texts must be queued in
  // the order of their messages and before these are read. If none is waiting, the window's result
  // becomes empty.
  if (msg.code == kMsgImeComposition && (msg.lParam & kImeResultString)) {
    std::u16string text;
    {
      std::lock_guard lk(queueMutex_);
      if (!pendingIme_.empty()) {
        text = std::move(pendingIme_.front());
        pendingIme_.pop_front();
      }
    }
    if (Window* w = find(msg.win)) w->ime.result = std::move(text);
  }
}

bool WindowSystem::translate(const Msg& msg) {
  if (msg.code != kMsgKeyDown && msg.code != kMsgSysKeyDown) return false;
  // Uses the state as of the messages taken so far, so the character fits the modifiers that were
  // down at that point in the queue.
  bool ctrl = keyDown(kVkControl), alt = keyDown(kVkMenu);
  bool sys = msg.code == kMsgSysKeyDown;
  char16_t ch =
      vkToChar(static_cast<uint32_t>(msg.wParam), keyDown(kVkShift), keyToggled(kVkCapital), ctrl && !alt);
  if (!ch) return false;
  // Put at the front so that the character is read before keys already waiting: with the B key
  // queued behind A, the order is A down, A's character, B down.
  postFront(msg.win, sys ? kMsgSysChar : kMsgChar, ch, msg.lParam);
  return true;
}

intptr_t WindowSystem::dispatch(const Msg& msg) {
  // Messages without a window, such as the quit message, have no procedure to go to.
  if (!msg.win) return 0;
  Window* w = find(msg.win);
  if (!w || !w->proc) return 0;
  return w->proc(msg.win, msg.code, msg.wParam, msg.lParam);
}

intptr_t WindowSystem::send(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // Runs the procedure at once within the caller, past the queue, and returns its result; post()
  // is the way to have it happen later.
  Window* w = find(win);
  if (!w || !w->proc) return 0;
  return w->proc(win, code, wParam, lParam);
}

intptr_t WindowSystem::defaultProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgClose:
      destroy(win);
      return 0;
    case kMsgSysKeyDown:
      // Alt+F4 asks the window to close.
      if (wParam == kVkF4 && (lParam & (1 << 29))) post(win, kMsgClose, 0, 0);
      if (wParam == kVkF10) ++systemMenuRequests_;  // F10 would open the system menu
      return 0;
    case kMsgImeComposition:
      // A committed result that nobody took becomes characters.
      if (lParam & kImeResultString) {
        if (Window* w = find(win)) {
          // Moved out and cleared so that the same text is not turned into characters twice. Each
          // UTF-16 unit is a message of its own, with a repeat count of 1; a surrogate pair
          // arrives as two.
          std::u16string text = std::move(w->ime.result);
          w->ime.result.clear();
          for (char16_t c : text) post(win, kMsgChar, c, 1);
        }
      }
      return 0;
    case kMsgNcActivate:
      return 1;
    case kMsgPaint:
      // Nothing is drawn, but the window must become valid or each update() would send the paint
      // message again.
      validate(win);
      return 0;
    default:
      return 0;
  }
}

// ---- key state and input method -----------------------------------------------------

void WindowSystem::setAsyncKey(uint32_t vk, bool down) {
  std::lock_guard lk(queueMutex_);
  // Separate from keys_: this is the state as last set here, while keyDown() follows the key
  // messages that peek() has removed. The two can differ while key messages are still waiting.
  asyncKeys_[vk & 0xFF] = down ? 1 : 0;
}

bool WindowSystem::asyncKeyDown(uint32_t vk) const {
  std::lock_guard lk(queueMutex_);
  return asyncKeys_[vk & 0xFF] != 0;
}

bool WindowSystem::keyDown(uint32_t vk) const {
  return (keys_[vk & 0xFF] & 0x80) != 0;
}
bool WindowSystem::keyToggled(uint32_t vk) const {
  return (keys_[vk & 0xFF] & 0x01) != 0;
}

void WindowSystem::queueImeResult(std::u16string text) {
  std::lock_guard lk(queueMutex_);
  // Only stores the text; it reaches a window when peek() removes a composition message with the
  // result flag.
  pendingIme_.push_back(std::move(text));
}

ImeContext& WindowSystem::imeContext(WinId win) {
  // Stands in for an unknown window, so the caller always gets a usable reference. It is cleared
  // on each such call, so nothing written to it carries over to the next.
  static ImeContext none;
  Window* w = find(win);
  if (!w) {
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
  // The hook gets the context after the change, so it sees the new position along with the font
  // set earlier.
  if (imePlacement_) imePlacement_(win, w->ime);
}

void WindowSystem::setCompositionFont(WinId win, const std::u16string& face, int height) {
  Window* w = find(win);
  if (!w) return;
  w->ime.fontFace = face;
  w->ime.fontHeight = height;
  if (imePlacement_) imePlacement_(win, w->ime);
}

// ---- clipboard ----------------------------------------------------------------------

bool Clipboard::open() {
  // Only one opener at a time: a second open() fails until close(). Reading, writing and emptying
  // all require it to be open.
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
  text_ = std::move(text);
  hasText_ = true;
  return true;
}

std::optional<std::u16string> Clipboard::unicodeText() const {
  // Nothing means closed or without text; a text that was set but is empty comes back as an empty
  // string.
  if (!open_ || !hasText_) return std::nullopt;
  return text_;
}

void WindowSystem::reset() {
  // Windows go before classes because they point into them. Their procedures are not called, so no
  // destroy message is sent. nextId_ is left running, so an old id does not come to name a new
  // window.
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
  imePlacement_ = nullptr;
  systemMenuRequests_ = 0;
  clipboard_ = Clipboard{};
  std::fill(std::begin(keys_), std::end(keys_), 0);
  // Covers the fields below, which the queue, key and input-method functions change under the same
  // lock.
  std::lock_guard lk(queueMutex_);
  queue_.clear();
  quitPending_ = false;
  quitCode_ = 0;
  pendingIme_.clear();
  std::fill(std::begin(asyncKeys_), std::end(asyncKeys_), 0);
}

}  // namespace plat
