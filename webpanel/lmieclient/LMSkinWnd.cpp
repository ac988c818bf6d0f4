// The panel's window-class family.
#include "webpanel/lmieclient/LMSkinWnd.h"

#include <algorithm>
#include <vector>

#include "platform/canvas/Region.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Controls.h"

namespace {

using plat::WinId;
namespace gfx = plat::gfx;

// Subclasses windows so that their messages arrive at an object's virtual handlers, and draws and
// shapes those windows from bitmaps. SharedProc finds the object through the window's user data,
// OnMessage unpacks the message, and the base mouse and key handlers end by giving it to the
// previous procedure. The window handle is the shared state, so the window must exist before a
// button's skin is loaded or a shape is set. The button's mouse handlers pick a frame; the panel
// forwards some messages to its parent and runs OnCreate once its window is subclassed.
constexpr uint32_t kMsgActivate = 0x0006;
// The colour requests are consecutive numbers, and a handler's kind is the distance from the
// first: 0x0135 gives kind 3, and adding 3 back restores the message for forwarding.
constexpr uint32_t kMsgCtlColorFirst = 0x0132;
constexpr uint32_t kMsgCtlColorLast = 0x0138;

// The cast through int16_t keeps the sign of a point left of the client area, which a captured
// mouse can give: a low word of 0xFFFB reads as -5, not 65531.
int XOf(intptr_t lParam) {
  return int16_t(lParam & 0xFFFF);
}
int YOf(intptr_t lParam) {
  return int16_t((lParam >> 16) & 0xFFFF);
}
// Each half is cut to 16 bits before joining, so a negative x cannot spill into y: (-5, 3) becomes
// 0x0003FFFB, which XOf and YOf read back unchanged.
intptr_t PointLParam(int x, int y) {
  return intptr_t(uint16_t(x)) | (intptr_t(uint16_t(y)) << 16);
}

// The procedure of the "PNLMPANEL" class: the default one.
intptr_t PanelClassProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  return plat::windows().defaultProc(win, code, wParam, lParam);
}

}  // namespace

// ---- LMSkinWnd ----------------------------------------------------------------------

LMSkinWnd::~LMSkinWnd() {
  skin_.reset();
  // The window forgets this object before it goes, so its last messages reach nothing
  // half destroyed.
  Detach();
  if (hwnd_) plat::windows().destroy(hwnd_);
}

// The user data is cleared only while it still names this object, and the old procedure is put
// back only while SharedProc is in front, since doing so under a later subclass would cut that one
// out of the chain. If SharedProc stays, it finds no object and uses the default procedure.
void LMSkinWnd::Detach() {
  plat::WindowSystem& ws = plat::windows();
  if (!hwnd_ || !ws.isWindow(hwnd_)) return;
  if (ws.userData(hwnd_) == reinterpret_cast<uintptr_t>(this)) ws.setUserData(hwnd_, 0);
  if (prevProc_ && ws.proc(hwnd_) == &LMSkinWnd::SharedProc) ws.setProc(hwnd_, prevProc_);
}

bool LMSkinWnd::Create(uint32_t style, const std::u16string& cls, const std::u16string& title,
                       const plat::Rect& r, WinId parent, int id) {
  return Create(style, cls, title, r.left, r.top, r.width(), r.height(), parent, id);
}

bool LMSkinWnd::Create(uint32_t style, const std::u16string& cls, const std::u16string& title, int x, int y,
                       int width, int height, WinId parent, int id) {
  return CreateEx(0, style, cls, title, x, y, width, height, parent, id);
}

bool LMSkinWnd::CreateEx(uint32_t exStyle, uint32_t style, const std::u16string& cls,
                         const std::u16string& title, const plat::Rect& r, WinId parent, int id) {
  return CreateEx(exStyle, style, cls, title, r.left, r.top, r.width(), r.height(), parent, id);
}

bool LMSkinWnd::CreateEx(uint32_t exStyle, uint32_t style, const std::u16string& cls,
                         const std::u16string& title, int x, int y, int width, int height, WinId parent,
                         int id) {
  plat::WindowSystem& ws = plat::windows();
  // A pop-up is a top-level window that its parent owns: the window tree holds it at the
  // top, the object keeps the owner.
  const bool popup = (style & plat::kWsPopup) && !(style & plat::kWsChild);
  if (parent && !ws.isWindow(parent)) return false;
  plat::CreateParams p;
  p.exStyle = exStyle;
  p.className = cls;
  p.title = title;
  p.style = style;
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  p.parent = popup ? 0 : parent;
  p.controlId = id;
  const WinId win = ws.create(p);
  if (!win) return false;
  hwnd_ = win;
  parent_ = parent;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  id_ = id;
  // The object goes in before the procedure because SharedProc looks it up there. Messages sent
  // while the window was still being created went to the class's own procedure, so the handlers do
  // not see them.
  ws.setUserData(win, reinterpret_cast<uintptr_t>(this));
  prevProc_ = ws.setProc(win, &LMSkinWnd::SharedProc);
  return true;
}

// A handler cannot answer a message with the number kPassOn itself, as that is read as "not mine".
// The object is used again after that answer, so a handler that deletes its object must return
// something else.
intptr_t LMSkinWnd::SharedProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  plat::WindowSystem& ws = plat::windows();
  auto* self = reinterpret_cast<LMSkinWnd*>(ws.userData(win));
  if (!self) return ws.defaultProc(win, code, wParam, lParam);
  const intptr_t result = self->OnMessage(code, wParam, lParam);
  if (result != kPassOn) return result;
  return self->PassOn(code, wParam, lParam);
}

intptr_t LMSkinWnd::PassOn(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  if (prevProc_) return prevProc_(hwnd_, code, wParam, lParam);
  return plat::windows().defaultProc(hwnd_, code, wParam, lParam);
}

bool LMSkinWnd::SetText(const std::u16string& text) {
  return plat::windows().setText(hwnd_, text);
}

int LMSkinWnd::GetText(char16_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  return int(
      plat::windows().send(hwnd_, plat::kMsgGetText, uintptr_t(size), reinterpret_cast<intptr_t>(buffer)));
}

void LMSkinWnd::Show(bool show) {
  plat::windows().show(hwnd_, show ? plat::kSwShow : plat::kSwHide);
}

void LMSkinWnd::Enable(bool enable) {
  plat::windows().enable(hwnd_, enable);
}

bool LMSkinWnd::IsVisible() {
  return plat::windows().isVisible(hwnd_);
}

void LMSkinWnd::SetFont(uintptr_t font, bool redraw) {
  plat::windows().send(hwnd_, plat::kMsgSetFont, font, redraw ? 1 : 0);
}

void LMSkinWnd::SetFocus() {
  plat::windows().setFocus(hwnd_);
}

// The old skin goes before the file is read, so a path that cannot be read leaves the window
// without a skin rather than with the earlier one.
bool LMSkinWnd::LoadSkin(const std::string& path) {
  skin_.reset();
  shaped_ = false;
  skinLoaded_ = false;
  std::optional<gfx::Bitmap> bitmap = gfx::readBmpFile(plat::fromCodePage(path));
  if (!bitmap) return false;
  skin_ = std::make_unique<gfx::Bitmap>(std::move(*bitmap));
  skinLoaded_ = true;
  return true;
}

void LMSkinWnd::SetSkin(std::unique_ptr<gfx::Bitmap> bitmap) {
  skin_ = std::move(bitmap);
  shaped_ = false;
  skinLoaded_ = skin_ != nullptr;
}

void LMSkinWnd::SetShaped(bool shaped) {
  shaped_ = shaped;
  if (!shaped) return;
  if (!skinLoaded_ || !skin_) {
    shaped_ = false;
    return;
  }
  // The region is computed at this call from the present skin, key colour and client size. The
  // setters for skin and colour do not recompute it, so they belong before SetShaped(true).
  ApplyShape();
}

void LMSkinWnd::ApplyShape() {
  plat::WindowSystem& ws = plat::windows();
  const plat::Rect outer = ws.windowRect(hwnd_);
  const plat::Rect client = ws.clientRect(hwnd_);
  // Where the client area lies in the window.
  plat::Point origin = ws.clientToScreen(hwnd_, plat::Point{});
  plat::Point corner{outer.left, outer.top};
  // A child's window rectangle is in its parent's client coordinates while origin is in screen
  // ones, so the corner is converted before subtracting. A frameless child at (100, 100) then gets
  // the offset (0, 0).
  if (const WinId parent = ws.parent(hwnd_)) corner = ws.clientToScreen(parent, corner);
  const int ox = origin.x - corner.x, oy = origin.y - corner.y;
  // The frame around the client area (nothing for a frameless window), then the skin's
  // opaque runs over the client area.
  std::vector<gfx::Rect> rects =
      gfx::subtractNested(gfx::Rect{0, 0, outer.width(), outer.height()},
                          gfx::Rect{ox, oy, ox + client.width(), oy + client.height()});
  // The runs are moved by the client offset because a window region is measured from the window's
  // own corner. Where the client area is larger than the skin there are no runs, so that part is
  // cut away too.
  const std::vector<gfx::Rect> runs =
      gfx::colourKeyRuns(*skin_, transparent_, client.width(), client.height(), gfx::Point{ox, oy});
  rects.insert(rects.end(), runs.begin(), runs.end());
  std::vector<plat::Rect> region;
  region.reserve(rects.size());
  for (const gfx::Rect& r : rects) region.push_back(plat::Rect{r.left, r.top, r.right, r.bottom});
  ws.setWindowRegion(hwnd_, std::move(region), true);
}

// The void handlers call the previous procedure themselves through PassOn, so their cases return
// 0; returning kPassOn there would make SharedProc run that procedure a second time. An override
// that leaves out the base call keeps the message from the previous procedure.
intptr_t LMSkinWnd::OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  const uint32_t keys = uint32_t(wParam);
  switch (code) {
    case kMsgActivate:
      OnActivate(uint32_t(wParam & 0xFFFF), WinId(lParam), ((wParam >> 16) & 0xFFFF) != 0);
      return 0;
    case plat::kMsgEraseBkgnd:
      return OnEraseBackground(reinterpret_cast<gfx::Canvas*>(wParam));
    case plat::kMsgChar:
      OnChar(uint32_t(wParam), uint32_t(lParam & 0xFFFF), lParam);
      return 0;
    case plat::kMsgMouseMove:
      OnMouseMove(keys, XOf(lParam), YOf(lParam));
      return 0;
    case plat::kMsgLButtonDown:
      OnLButtonDown(keys, XOf(lParam), YOf(lParam));
      return 0;
    case plat::kMsgLButtonUp:
      OnLButtonUp(keys, XOf(lParam), YOf(lParam));
      return 0;
    case plat::kMsgRButtonDown:
      OnRButtonDown(keys, XOf(lParam), YOf(lParam));
      return 0;
    case plat::kMsgMouseHover:
      OnMouseHover(keys, XOf(lParam), YOf(lParam));
      return 0;
    case plat::kMsgMouseLeave:
      OnMouseLeave(keys, XOf(lParam), YOf(lParam));
      return 0;
    default:
      if (code >= kMsgCtlColorFirst && code <= kMsgCtlColorLast)
        return OnCtlColor(reinterpret_cast<gfx::Canvas*>(wParam), WinId(lParam),
                          int(code - kMsgCtlColorFirst));
      return kPassOn;
  }
}

intptr_t LMSkinWnd::OnEraseBackground(gfx::Canvas* dc) {
  if (!skin_ || !dc) return PassOn(plat::kMsgEraseBkgnd, reinterpret_cast<uintptr_t>(dc), 0);
  const plat::Rect client = plat::windows().clientRect(hwnd_);
  // A skin larger than the client area must not paint past it. The canvas belongs to the caller,
  // so its clip is put back afterwards.
  const gfx::Rect saved = dc->intersectClip(gfx::Rect{0, 0, client.width(), client.height()});
  dc->blit(*skin_, skin_->bounds(), gfx::Point{0, 0});
  dc->restoreClip(saved);
  return 1;
}

intptr_t LMSkinWnd::OnCtlColor(gfx::Canvas* dc, WinId control, int kind) {
  return PassOn(kMsgCtlColorFirst + uint32_t(kind), reinterpret_cast<uintptr_t>(dc), intptr_t(control));
}

void LMSkinWnd::OnRButtonDown(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgRButtonDown, keys, PointLParam(x, y));
}
void LMSkinWnd::OnMouseMove(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgMouseMove, keys, PointLParam(x, y));
}
void LMSkinWnd::OnMouseHover(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgMouseHover, keys, PointLParam(x, y));
}
void LMSkinWnd::OnMouseLeave(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgMouseLeave, keys, PointLParam(x, y));
}
void LMSkinWnd::OnLButtonDown(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgLButtonDown, keys, PointLParam(x, y));
}
void LMSkinWnd::OnLButtonUp(uint32_t keys, int x, int y) {
  PassOn(plat::kMsgLButtonUp, keys, PointLParam(x, y));
}
void LMSkinWnd::OnChar(uint32_t code, uint32_t, intptr_t lParam) {
  PassOn(plat::kMsgChar, code, lParam);
}
void LMSkinWnd::OnActivate(uint32_t state, WinId other, bool minimised) {
  PassOn(kMsgActivate, uintptr_t(state) | (uintptr_t(minimised ? 1 : 0) << 16), intptr_t(other));
}

// ---- LMSkinButton -------------------------------------------------------------------

LMSkinButton::~LMSkinButton() = default;

bool LMSkinButton::CreateButton(const std::u16string& caption, const plat::Rect& r, WinId parent, int id) {
  return CreateButton(caption, r.left, r.top, r.width(), r.height(), parent, id);
}

bool LMSkinButton::CreateButton(const std::u16string& caption, int x, int y, int width, int height,
                                WinId parent, int id) {
  // The button class has to be registered before a window of it can be created.
  plat::ui::registerControlClasses();
  return CreateEx(0, plat::kWsChild | plat::kWsVisible | plat::ui::kBsPushButton,
                  std::u16string(plat::ui::kButtonClass), caption, x, y, width, height, parent, id);
}

bool LMSkinButton::LoadSkin(const std::string& path) {
  if (!LMSkinWnd::LoadSkin(path)) return false;
  plat::WindowSystem& ws = plat::windows();
  // The button type is a number within the style bits, not a flag, so the old type is masked out
  // before owner-draw is put in. This needs the window, so CreateButton comes first; after a
  // failed load the button keeps its standard look.
  ws.setStyle(hwnd_, (ws.style(hwnd_) & ~plat::ui::kBsTypeMask) | plat::ui::kBsOwnerDraw);
  const plat::Rect r = ws.windowRect(hwnd_);
  // The corner stays and the size comes from the strip, whatever CreateButton was given: an 80 x
  // 20 strip makes a 20 x 20 button.
  ws.move(hwnd_, r.left, r.top, skin_->width() / 4, skin_->height());
  return true;
}

void LMSkinButton::SetState(int state) {
  // Repainting only on a change keeps repeated mouse messages from redrawing the same frame.
  if (state_ == state) return;
  state_ = state;
  plat::windows().invalidate(hwnd_);
}

intptr_t LMSkinButton::OnEraseBackground(gfx::Canvas* dc) {
  if (!skin_ || !dc) return LMSkinWnd::OnEraseBackground(dc);
  // The enabled flag is looked at here, when drawing, and the state is written directly because
  // SetState would ask for another repaint in the middle of this one.
  if (!plat::windows().isEnabled(hwnd_)) state_ = kDisabled;
  const int32_t frame = skin_->width() / 4;
  // The state's number is the frame's place in the strip: with frames 20 wide, kPressed (2) takes
  // the columns from 40 up to 60.
  const gfx::Rect source{state_ * frame, 0, state_ * frame + frame, skin_->height()};
  dc->blitKeyed(*skin_, source, gfx::Point{0, 0}, transparent_);
  return 1;
}

void LMSkinButton::OnMouseMove(uint32_t keys, int x, int y) {
  // Hover and leave messages come only on request, and a request is used up once answered, so each
  // move asks again.
  plat::windows().trackMouse(hwnd_, true, true, 50);
  LMSkinWnd::OnMouseMove(keys, x, y);
}

void LMSkinButton::OnMouseHover(uint32_t keys, int x, int y) {
  // A hover during a press must not lift the button, so kPressed stays until the release or until
  // the mouse leaves.
  if (state_ != kHot && state_ != kPressed) SetState(kHot);
  LMSkinWnd::OnMouseHover(keys, x, y);
}

void LMSkinButton::OnMouseLeave(uint32_t keys, int x, int y) {
  if (state_ != kDisabled && state_ != kNormal) SetState(kNormal);
  LMSkinWnd::OnMouseLeave(keys, x, y);
}

void LMSkinButton::OnLButtonDown(uint32_t keys, int x, int y) {
  if (state_ != kDisabled && state_ != kPressed) SetState(kPressed);
  LMSkinWnd::OnLButtonDown(keys, x, y);
}

void LMSkinButton::OnLButtonUp(uint32_t keys, int x, int y) {
  if (state_ == kPressed) SetState(kHot);
  LMSkinWnd::OnLButtonUp(keys, x, y);
}

// ---- LMSkinPanel --------------------------------------------------------------------

LMSkinPanel::~LMSkinPanel() = default;

intptr_t LMSkinPanel::OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // By the window system's convention the upper half of wParam carries a notification code, which
  // is 0 for a button click; commands with another code go the ordinary way. The target is
  // parent_, which a pop-up has too, although the window tree shows it at the top.
  if (code == plat::kMsgCommand && wParam <= 0xFFFF) {
    plat::windows().post(parent_, code, wParam, lParam);
    return 0;
  }
  return LMSkinWnd::OnMessage(code, wParam, lParam);
}

intptr_t LMSkinPanel::OnCtlColor(gfx::Canvas* dc, WinId control, int kind) {
  // Sent rather than posted, because the asker needs the parent's answer as this call's result.
  return plat::windows().send(parent_, kMsgCtlColorFirst + uint32_t(kind), reinterpret_cast<uintptr_t>(dc),
                              intptr_t(control));
}

void LMSkinPanel::OnChar(uint32_t code, uint32_t repeat, intptr_t lParam) {
  // 13 is the carriage return of the Enter key. It is posted, and the panel's previous procedure
  // does not get it.
  if (code == 13) {
    plat::windows().post(parent_, plat::kMsgChar, code, lParam);
    return;
  }
  LMSkinWnd::OnChar(code, repeat, lParam);
}

bool LMSkinPanel::CreatePanel(uint32_t style, const std::u16string& title, int x, int y, int width,
                              int height, WinId parent) {
  return CreatePanelEx(0, style, title, x, y, width, height, parent);
}

bool LMSkinPanel::CreatePanel(uint32_t style, const std::u16string& title, const plat::Rect& r,
                              WinId parent) {
  return CreatePanel(style, title, r.left, r.top, r.width(), r.height(), parent);
}

bool LMSkinPanel::CreatePanelEx(uint32_t exStyle, uint32_t style, const std::u16string& title,
                                const plat::Rect& r, WinId parent, int) {
  return CreatePanelEx(exStyle, style, title, r.left, r.top, r.width(), r.height(), parent);
}

bool LMSkinPanel::CreatePanelEx(uint32_t exStyle, uint32_t style, const std::u16string& title, int x, int y,
                                int width, int height, WinId parent) {
  plat::WindowSystem& ws = plat::windows();
  if (!ws.classExists(kPanelClass)) {
    plat::WindowClass cls;
    cls.name = kPanelClass;
    cls.style = plat::kCsHRedraw | plat::kCsVRedraw;
    cls.proc = PanelClassProc;
    cls.arrowCursor = true;
    if (!ws.registerClass(cls)) return false;
  }
  if (!CreateEx(exStyle, style, kPanelClass, title, x, y, width, height, parent, 0)) return false;
  // OnCreate runs only now because it may need the handle and the subclassing, for instance to
  // create child windows. When it answers below 0 the window still exists, and it goes when the
  // object is deleted.
  return OnCreate() >= 0;
}
