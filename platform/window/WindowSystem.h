// The window model of the platform layer: window classes, windows with their styles
// and rectangles, the message queue of the user-interface thread (post, peek with
// removal, translate, dispatch, quit), the default window procedure, activation and
// foreground, mouse capture, cursor display, system-wide hot keys, the key state and
// the input-method context. Its meaning follows the desktop window system the
// programs were written for; the names are this layer's own.
//
// Windows, classes and procedures belong to the user-interface thread. Only post(),
// postQuit() and the async key state may be used from other threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using WinId = uint32_t;  // 0 = no window

// Message codes (values as the programs expect them).
enum MsgCode : uint32_t {
  kMsgCreate = 0x0001,
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,
  kMsgSetFocus = 0x0007,   // wParam: the window that lost the focus
  kMsgKillFocus = 0x0008,  // wParam: the window that gets the focus
  kMsgEnable = 0x000A,     // wParam: 1 enabled, 0 disabled
  kMsgSetText = 0x000C,    // lParam: const char16_t*, terminated; returns 1 when set
  kMsgGetText = 0x000D,  // wParam: room in units incl. the terminator, lParam: char16_t*; returns the length
  kMsgGetTextLength = 0x000E,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgEraseBkgnd = 0x0014,  // wParam: the drawing surface; returns non-zero when erased
  kMsgSetCursor = 0x0020,
  kMsgDrawItem = 0x002B,  // wParam: control id, lParam: const DrawItem*
  kMsgSetFont = 0x0030,   // wParam: font handle, lParam: 1 to repaint
  kMsgGetFont = 0x0031,
  kMsgNotify = 0x004E,
  kMsgNcHitTest = 0x0084,  // lParam: screen point; returns a HitTest code
  kMsgNcActivate = 0x0086,
  kMsgGetDlgCode = 0x0087,  // returns DlgCode bits: which keys the control wants itself
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgSysChar = 0x0106,
  kMsgImeStartComposition = 0x010D,
  kMsgImeEndComposition = 0x010E,
  kMsgImeComposition = 0x010F,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgLButtonDblClk = 0x0203,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgRButtonDblClk = 0x0206,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMButtonDblClk = 0x0209,
  kMsgMouseWheel = 0x020A,
  kMsgSizing = 0x0214,
  kMsgExitSizeMove = 0x0232,
  kMsgInitDialog = 0x0110,  // wParam: the control to get the focus; returns 1 to give it
  kMsgCommand = 0x0111,     // wParam: id | code << 16, lParam: the control
  kMsgTimer = 0x0113,       // wParam: timer id
  kMsgHScroll = 0x0114,     // wParam: code | position << 16, lParam: the control
  kMsgVScroll = 0x0115,
  kMsgCtlColorEdit = 0x0133,  // wParam: drawing surface, lParam: control; returns a brush
  kMsgCtlColorListBox = 0x0134,
  kMsgCtlColorBtn = 0x0135,
  kMsgCtlColorDlg = 0x0136,
  kMsgCtlColorStatic = 0x0138,
  kMsgMouseHover = 0x02A1,
  kMsgMouseLeave = 0x02A3,
  kMsgHotKey = 0x0312,
  kMsgUser = 0x0400,  // the first code of a window class's own messages
};

// What kMsgGetDlgCode answers: the keys a control handles itself.
inline constexpr uint32_t kDlgWantArrows = 0x0001;
inline constexpr uint32_t kDlgWantTab = 0x0002;
inline constexpr uint32_t kDlgWantAllKeys = 0x0004;
inline constexpr uint32_t kDlgHasSetSel = 0x0008;
inline constexpr uint32_t kDlgDefPushButton = 0x0010;
inline constexpr uint32_t kDlgUndefPushButton = 0x0020;
inline constexpr uint32_t kDlgRadioButton = 0x0040;
inline constexpr uint32_t kDlgWantChars = 0x0080;
inline constexpr uint32_t kDlgStatic = 0x0100;
inline constexpr uint32_t kDlgButton = 0x2000;

// The item a kMsgDrawItem asks to draw.
struct DrawItem {
  uint32_t controlType = 0;  // 4: button
  uint32_t controlId = 0;
  uint32_t itemId = 0;
  uint32_t action = 0;  // 1: draw all
  uint32_t state = 0;   // DrawItemState bits
  uint32_t window = 0;
  void* surface = nullptr;  // the drawing surface (plat::gfx::Canvas)
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline constexpr uint32_t kOdsSelected = 0x0001;
inline constexpr uint32_t kOdsDisabled = 0x0004;
inline constexpr uint32_t kOdsChecked = 0x0008;
inline constexpr uint32_t kOdsFocus = 0x0010;
inline constexpr uint32_t kOdsDefault = 0x0020;

// wParam of kMsgSize.
enum SizeKind : uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };
// wParam of kMsgSizing: the edge being dragged.
enum SizingEdge : uint32_t {
  kSzLeft = 1,
  kSzRight = 2,
  kSzTop = 3,
  kSzTopLeft = 4,
  kSzTopRight = 5,
  kSzBottom = 6,
  kSzBottomLeft = 7,
  kSzBottomRight = 8
};
// Hit-test codes in the low word of kMsgSetCursor's lParam.
enum HitTest : uint32_t { kHtNowhere = 0, kHtClient = 1, kHtCaption = 2, kHtBorder = 18 };
// kMsgNcHitTest's answer for a point that belongs to the window beneath.
constexpr intptr_t kHtTransparent = -1;
// lParam flags of kMsgImeComposition: the composition string changed; a result string is
// ready.
constexpr intptr_t kImeCompositionString = 0x8;
constexpr intptr_t kImeResultString = 0x800;

// Window style bits.
enum WinStyleBits : uint32_t {
  kWsPopup = 0x80000000u,
  kWsChild = 0x40000000u,
  kWsMinimize = 0x20000000u,
  kWsVisible = 0x10000000u,
  kWsDisabled = 0x08000000u,
  kWsClipSiblings = 0x04000000u,
  kWsClipChildren = 0x02000000u,
  kWsMaximize = 0x01000000u,
  kWsCaption = 0x00C00000u,
  kWsBorder = 0x00800000u,
  kWsDlgFrame = 0x00400000u,
  kWsSysMenu = 0x00080000u,
  kWsThickFrame = 0x00040000u,
  kWsMinimizeBox = 0x00020000u,
  kWsMaximizeBox = 0x00010000u,
  kWsGroup = 0x00020000u,    // child windows: the first control of a group
  kWsTabStop = 0x00010000u,  // child windows: reached with the Tab key
  kWsVScroll = 0x00200000u,
  kWsHScroll = 0x00100000u,
  kWsOverlappedWindow = 0x00CF0000u,
};
// Class style bits.
enum ClassStyleBits : uint32_t { kCsVRedraw = 0x1, kCsHRedraw = 0x2, kCsDblClks = 0x8, kCsClassDC = 0x40 };

// Show commands.
enum ShowCmd : int {
  kSwHide = 0,
  kSwShowNormal = 1,
  kSwShowMinimized = 2,
  kSwShowMaximized = 3,
  kSwShow = 5,
  kSwRestore = 9,
  kSwShowDefault = 10
};

// Fixed frame metrics of the model (pixels).
constexpr int kSizingFrame = 8;  // each side of a resizable frame
constexpr int kDialogFrame = 3;  // each side of a fixed caption frame
constexpr int kBorder = 1;       // each side of a plain border
constexpr int kCaptionHeight = 23;
constexpr int kMenuHeight = 20;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Msg {
  WinId win = 0;
  uint32_t code = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t timeMs = 0;
};

using WndProc = intptr_t (*)(WinId, uint32_t, uintptr_t, intptr_t);

struct WindowClass {
  std::u16string name;
  uint32_t style = 0;  // ClassStyleBits
  WndProc proc = nullptr;
  int iconId = 0;  // 0: no icon
  bool arrowCursor = false;
};

struct CreateParams {
  uint32_t exStyle = 0;
  std::u16string className;
  std::u16string title;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle; child windows: in the parent's client area
  WinId parent = 0;                         // 0: the desktop
  bool menu = false;
  int controlId = 0;           // child windows: the id their parent knows them by
  void* createData = nullptr;  // handed to the procedure with kMsgCreate (the handler of handlerProc)
};

// A window served by an object: the procedure handlerProc gives every message of its
// window to the WindowHandler named by CreateParams::createData (kept in the window's
// user data). A library that may be loaded twice, or unloaded, registers its classes
// with handlerProc, so that no class keeps a procedure of a library that went, and each
// window runs the code of the copy that made it.
class WindowHandler {
 public:
  virtual intptr_t handleMessage(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) = 0;

 protected:
  ~WindowHandler() = default;
};
intptr_t handlerProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);

// Input-method state of a window: the text being composed, the committed result, and
// where the composition window and its font were placed (client coordinates). A forced
// position puts the composition window at that client point whatever the input method
// would choose.
struct ImeContext {
  std::u16string composition;  // of the last composition message; empty after the end
  std::u16string result;       // of the last result message
  Point compositionPos;
  bool positionForced = false;
  std::u16string fontFace;
  int fontHeight = 0;
};

class WindowSystem;

// The clipboard in the Unicode text format: the display's clipboard when a presenter shows
// the windows, else the model's own. Open fails while it is open already; the other
// operations need it open.
class Clipboard {
 public:
  explicit Clipboard(const WindowSystem& owner) : owner_(&owner) {}
  bool open();
  void close();
  bool isOpen() const { return open_; }
  bool empty();  // clears the contents
  bool setUnicodeText(std::u16string text);
  bool hasUnicodeText() const;
  std::optional<std::u16string> unicodeText() const;

 private:
  const WindowSystem* owner_;
  bool open_ = false;
  bool hasText_ = false;
  std::u16string text_;
};

// What shows the windows of the model on a display (a backend's presenter). The model
// tells it about every change of a window and asks it for what only a display has: the
// system-wide key grab, the shared clipboard, the events waiting on the display.
class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  // A window was created, shown, hidden, moved, sized, retitled or restyled.
  virtual void windowChanged(WinId win) = 0;
  virtual void windowDestroyed(WinId win) = 0;
  // The window's composition window was placed (imeContext(win) holds where).
  virtual void compositionWindowPlaced(WinId win) = 0;
  // A system-wide key combination; false when the display cannot grab it.
  virtual bool grabHotKey(uint32_t modifiers, uint32_t vk) = 0;
  virtual void releaseHotKey(uint32_t modifiers, uint32_t vk) = 0;
  // The display's clipboard in Unicode text.
  virtual bool setClipboardText(const std::u16string& text) = 0;
  virtual std::optional<std::u16string> clipboardText() = 0;
  // Turns the events waiting on the display into messages; peek() calls it whenever the
  // queue is empty, before the idle hook.
  virtual void pumpEvents() = 0;
};

class WindowSystem {
 public:
  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // Classes. register fails when the name is taken or no procedure is given.
  bool registerClass(const WindowClass& cls);
  bool unregisterClass(const std::u16string& name);
  bool classExists(const std::u16string& name) const;

  // Windows. create() sends kMsgCreate (lParam: the CreateParams) and returns 0 for an
  // unknown class or parent, or when the procedure answers -1. destroy() sends
  // kMsgDestroy to the window (children first) and forgets it.
  WinId create(const CreateParams& p);
  bool destroy(WinId win);
  bool isWindow(WinId win) const;
  WinId parent(WinId win) const;
  const WindowClass* windowClass(WinId win) const;
  std::u16string title(WinId win) const;
  void setTitle(WinId win, std::u16string title);
  uintptr_t userData(WinId win) const;
  void setUserData(WinId win, uintptr_t data);
  WndProc proc(WinId win) const;
  WndProc setProc(WinId win, WndProc proc);  // returns the previous procedure

  // Styles and rectangles. Outer rectangles are in screen coordinates for top-level
  // windows and in the parent's client coordinates for child windows.
  uint32_t style(WinId win) const;
  void setStyle(WinId win, uint32_t style);
  Rect windowRect(WinId win) const;
  Rect clientRect(WinId win) const;  // (0, 0, client width, client height)
  static Rect adjustRect(Rect client, uint32_t style, bool menu);
  // Moves and resizes; sends kMsgSize (restored) when the size changed.
  bool move(WinId win, int x, int y, int width, int height);
  // The window's shape: rectangles in window coordinates (the outer rectangle's top-left
  // at (0, 0)); the mouse reaches the window only inside them. Nothing: the whole window.
  // Redraw marks the window for painting.
  bool setWindowRegion(WinId win, std::optional<std::vector<Rect>> region, bool redraw);
  const std::vector<Rect>* windowRegion(WinId win) const;

  // Showing. kSwShowMaximized fills the screen and sends kMsgSize(kSizeMaximized);
  // kSwRestore and the normal show commands of a maximised window restore its old
  // rectangle and send kMsgSize(kSizeRestored). Returns whether it was visible before.
  bool show(WinId win, int cmd);
  bool isVisible(WinId win) const;  // own visible bit and every ancestor's
  bool isMaximized(WinId win) const;
  void update(WinId win);  // sends kMsgPaint when the window has an invalid area
  void invalidate(WinId win);
  void validate(WinId win);
  bool needsPaint(WinId win) const;

  // Text through the window's procedure (kMsgSetText, kMsgGetTextLength and
  // kMsgGetText), so that a window class that keeps or formats its own text answers.
  bool setText(WinId win, std::u16string_view text);
  std::u16string text(WinId win);
  int controlId(WinId win) const;

  // The window tree. Children are kept in creation order; later ones lie on top.
  std::vector<WinId> children(WinId win) const;
  WinId firstChild(WinId win) const;
  WinId nextSibling(WinId win) const;
  WinId prevSibling(WinId win) const;
  WinId childById(WinId parent, int id) const;
  WinId topLevel(WinId win) const;
  bool isSelfOrDescendant(WinId ancestor, WinId win) const;

  // Enabling: enable() changes the disabled bit, sends kMsgEnable and marks the window
  // for painting; it returns whether the window was disabled before.
  bool enable(WinId win, bool on);
  bool isEnabled(WinId win) const;

  // Client coordinates of a window and the screen.
  Point clientToScreen(WinId win, Point p) const;
  Point screenToClient(WinId win, Point p) const;

  // Data of the window's class that lives exactly as long as the window.
  void setExtra(WinId win, std::shared_ptr<void> data);
  void* extra(WinId win) const;

  // Activation and focus.
  WinId foreground() const { return foreground_; }
  bool setForeground(WinId win);  // 0 hands the foreground to another program
  WinId focus() const { return focus_; }
  // Sends kMsgKillFocus to the window losing the focus and kMsgSetFocus to the one
  // getting it (hidden windows can take it too); returns the previous focus.
  WinId setFocus(WinId win);

  // Input routing for backends and the test driver. mouseTarget: the window that gets
  // a mouse message at a point of a top-level window's client area (the capturing
  // window, else the top-most visible, enabled child there that does not answer
  // kHtTransparent), with the point in that window's client coordinates; 0 when the
  // point lies outside. It also ends mouse tracking of a window the pointer left.
  // keyTarget: the focus when it lies in that top-level window, else the window itself.
  WinId mouseTarget(WinId top, Point clientPoint, Point* local);
  WinId keyTarget(WinId top) const;
  // Asks for kMsgMouseLeave when the pointer leaves the window and for one
  // kMsgMouseHover when it rests on it for hoverMs; until either has been sent.
  bool trackMouse(WinId win, bool hover, bool leave, uint32_t hoverMs);
  WinId trackedWindow() const { return track_.win; }

  // Timers: kMsgTimer comes when the queue holds nothing else and the interval has
  // passed since the timer was set or last delivered. Setting an existing id restarts it.
  bool setTimer(WinId win, uint32_t id, uint32_t ms);
  bool killTimer(WinId win, uint32_t id);
  bool hasTimer(WinId win, uint32_t id) const;

  // Waits until a message is posted, a timer or a hover notice is due, or maxMs passed.
  // With the virtual clock the wait moves the clock instead. A backend with events of
  // its own installs a hook that waits for those too.
  void waitMessage(uint32_t maxMs);
  void setWaitHook(std::function<void(uint32_t maxMs)> hook) { waitHook_ = std::move(hook); }
  // Milliseconds until the next timer or hover notice is due (UINT32_MAX: none).
  uint32_t nextDueMs() const;

  // Mouse capture and the cursor.
  void setCapture(WinId win) { capture_ = win; }
  void releaseCapture() { capture_ = 0; }
  WinId capture() const { return capture_; }
  int showCursor(bool show);  // display counter after the change; the cursor shows at >= 0
  int cursorCount() const { return cursorCount_; }
  void setCursor(int cursorId) { cursorId_ = cursorId; }  // 0: no cursor image
  int cursor() const { return cursorId_; }
  Point cursorPos() const { return cursorPos_; }
  void setCursorPos(Point p) { cursorPos_ = p; }
  bool buttonsSwapped() const { return buttonsSwapped_; }
  void setButtonsSwapped(bool s) { buttonsSwapped_ = s; }
  int screenWidth() const;
  int screenHeight() const;

  // System-wide hot keys. Registration fails when the backend cannot grab keys or the
  // combination is registered already.
  bool registerHotKey(WinId win, int id, uint32_t modifiers, uint32_t vk);
  bool unregisterHotKey(WinId win, int id);
  // The window and id registered for a combination (window 0 when none).
  std::pair<WinId, int> hotKeyOwner(uint32_t modifiers, uint32_t vk) const;
  void setHotKeysAvailable(bool available) { hotKeysAvailable_ = available; }

  // Message queue of the user-interface thread.
  void post(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  void postFront(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  void postQuit(int exitCode);
  // Takes (remove) or looks at the next message. When the queue is empty the idle hook
  // runs once and the queue is looked at again; a pending quit comes after every
  // posted message. Messages of windows that no longer exist are dropped.
  bool peek(Msg& msg, bool remove);
  size_t queued() const;
  // Discards every posted message and a pending quit.
  void clearQueue();
  // Turns key-down messages into kMsgChar (kMsgSysChar with Alt) placed at the front.
  bool translate(const Msg& msg);
  intptr_t dispatch(const Msg& msg);
  intptr_t send(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  intptr_t defaultProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  void setIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
  // How often the default procedure was asked to open the system menu (F10).
  int systemMenuRequests() const { return systemMenuRequests_; }

  // Key state: the async state follows the keys as they are pressed (any thread), the
  // synchronous state follows the key messages as they are taken from the queue.
  void setAsyncKey(uint32_t vk, bool down);
  bool asyncKeyDown(uint32_t vk) const;
  bool keyDown(uint32_t vk) const;
  bool keyToggled(uint32_t vk) const;

  // Input method: the texts for the next kMsgImeComposition messages in the order they
  // were posted (the flags say which: kImeCompositionString and/or kImeResultString), and
  // the context of a window. The context takes them when the message is taken from the
  // queue; the end of a composition clears its composition string.
  void queueImeText(intptr_t flags, std::u16string text);
  void queueImeResult(std::u16string text) { queueImeText(kImeResultString, std::move(text)); }
  ImeContext& imeContext(WinId win);
  // Places a window's composition window at a client point (forced) and sets its font
  // (face, pixel height as the font request gives it). A presenter moves the input
  // method's own window there; the placement listener (tests) hears of each change.
  void setCompositionWindow(WinId win, Point pos);
  void setCompositionFont(WinId win, const std::u16string& face, int height);
  using ImePlacementListener = std::function<void(WinId, const ImeContext&)>;
  void setImePlacementListener(ImePlacementListener listener) { imePlacement_ = std::move(listener); }

  Clipboard& clipboard() { return clipboard_; }

  // The presenter of a backend that shows the windows (nullptr: none, as headless).
  void setPresenter(WindowPresenter* presenter);
  WindowPresenter* presenter() const { return presenter_; }

  // Forgets every window, class, message, hot key, key state and the clipboard (tests).
  void reset();

 private:
  struct Window;
  Window* find(WinId win);
  const Window* find(WinId win) const;
  void noteKeyTaken(const Msg& msg);
  void destroyTree(WinId win);
  bool showWindow(WinId win, int cmd);
  void changed(WinId win) {
    if (presenter_) presenter_->windowChanged(win);
  }

  std::map<std::u16string, WindowClass> classes_;
  std::map<WinId, std::unique_ptr<Window>> windows_;
  WinId nextId_ = 1;
  WinId foreground_ = 0, focus_ = 0, capture_ = 0;
  int cursorCount_ = 0;
  int cursorId_ = 0;
  Point cursorPos_;
  bool buttonsSwapped_ = false;
  bool hotKeysAvailable_ = true;
  struct HotKey {
    WinId win;
    int id;
    uint32_t modifiers, vk;
  };
  std::vector<HotKey> hotKeys_;
  std::function<void()> idleHook_;
  std::function<void(uint32_t)> waitHook_;
  int systemMenuRequests_ = 0;
  struct Timer {
    WinId win;
    uint32_t id, interval, last;
  };
  std::vector<Timer> timers_;
  struct Tracking {
    WinId win = 0;
    bool hover = false, leave = false;
    uint32_t hoverMs = 0, since = 0;
    Point at;
  } track_;
  bool dueMessage(Msg& msg, bool remove);
  Clipboard clipboard_{*this};

  mutable std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<Msg> queue_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  struct ImeText {
    intptr_t flags;
    std::u16string text;
  };
  std::deque<ImeText> pendingIme_;
  WindowPresenter* presenter_ = nullptr;
  ImePlacementListener imePlacement_;
  uint8_t asyncKeys_[256] = {};
  uint8_t keys_[256] = {};  // bit 0x80 down, bit 0x01 toggled
};

// The window system of the process.
WindowSystem& windows();

}  // namespace plat
