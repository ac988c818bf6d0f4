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

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

using WinId = uint32_t;  // 0 = no window

// Message codes (values as the programs expect them).
enum MsgCode : uint32_t {
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgSetCursor = 0x0020,
  kMsgNcActivate = 0x0086,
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
  kMsgHotKey = 0x0312,
};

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
// lParam flag of kMsgImeComposition when a result string is ready.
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
};

// Input-method state of a window: the committed result and where the composition
// window and its font were placed. A forced position puts the composition window at
// that client point whatever the input method would choose.
struct ImeContext {
  std::u16string result;
  Point compositionPos;
  bool positionForced = false;
  std::u16string fontFace;
  int fontHeight = 0;
};

// The clipboard in the Unicode text format. Open fails while it is open already; the
// other operations need it open.
class Clipboard {
 public:
  bool open();
  void close();
  bool isOpen() const { return open_; }
  bool empty();  // clears the contents
  bool setUnicodeText(std::u16string text);
  bool hasUnicodeText() const { return hasText_; }
  std::optional<std::u16string> unicodeText() const;

 private:
  bool open_ = false;
  bool hasText_ = false;
  std::u16string text_;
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

  // Windows. create() returns 0 for an unknown class or parent. destroy() sends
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

  // Activation and focus.
  WinId foreground() const { return foreground_; }
  bool setForeground(WinId win);  // 0 hands the foreground to another program
  WinId focus() const { return focus_; }
  void setFocus(WinId win) { focus_ = win; }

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

  // Input method: the committed text queued for the next kMsgImeComposition with a
  // result, and the context of a window.
  void queueImeResult(std::u16string text);
  ImeContext& imeContext(WinId win);
  // Places a window's composition window at a client point (forced) and sets its font
  // (face, pixel height as the font request gives it). The backend that shows a real
  // input method is told through the placement listener; headless only keeps them.
  void setCompositionWindow(WinId win, Point pos);
  void setCompositionFont(WinId win, const std::u16string& face, int height);
  using ImePlacementListener = std::function<void(WinId, const ImeContext&)>;
  void setImePlacementListener(ImePlacementListener listener) { imePlacement_ = std::move(listener); }

  Clipboard& clipboard() { return clipboard_; }

  // Forgets every window, class, message, hot key, key state and the clipboard (tests).
  void reset();

 private:
  struct Window;
  Window* find(WinId win);
  const Window* find(WinId win) const;
  void noteKeyTaken(const Msg& msg);
  void destroyTree(WinId win);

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
  int systemMenuRequests_ = 0;
  Clipboard clipboard_;

  mutable std::mutex queueMutex_;
  std::deque<Msg> queue_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  std::deque<std::u16string> pendingIme_;
  ImePlacementListener imePlacement_;
  uint8_t asyncKeys_[256] = {};
  uint8_t keys_[256] = {};  // bit 0x80 down, bit 0x01 toggled
};

// The window system of the process.
WindowSystem& windows();

}  // namespace plat
