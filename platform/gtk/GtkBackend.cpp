// The GTK 3 backend: windows, frames, input, input method, clipboard, dialogs, cursor and
// X11 hot-key grabs, and its registration as "gtk".
#include "platform/gtk/GtkBackend.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Utf.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/joy/Joystick.h"
#include "platform/keys/Keys.h"
#include "platform/shell/Shell.h"
#include "platform/window/InputInjector.h"

// After the layer's own headers: X11's macros (None, Always, Status) would change them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace plat {

// Modifier bits of a hot-key registration.
constexpr uint32_t kModAlt = 0x1, kModControl = 0x2, kModShift = 0x4, kModWin = 0x8;

// The GTK side of one top-level window. Its address is the data pointer of the signal handlers, so
// it lives behind a unique_ptr and stays put while the map changes; windowDestroyed disconnects
// the handlers before freeing it.
struct GtkBackend::Shown {
  GtkBackend* owner = nullptr;
  WinId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkIMContext* im = nullptr;
  cairo_surface_t* frame = nullptr;  // the last presented frame, kept for exposures
  GdkCursor* cursor = nullptr;       // the device cursor; nullptr: the default pointer
  InputInjector input;

  // What was last applied to GTK, so that changes of the model are applied once and
  // GTK's echo of them is not taken for the user's doing.
  int width = -1, height = -1;
  // INT_MIN matches no real position, so the first windowChanged of a window that is not maximised
  // moves it.
  int x = INT_MIN, y = INT_MIN;
  bool visible = false, maximized = false, decorated = true, resizable = true;
  std::u16string title;

  // Input method: a composition is under way; commits while a key is being filtered.
  bool preedit = false;
  bool inFilter = false;
  bool endPending = false;  // the composition ended during the filter; its result may follow
  std::u16string filtered;
  std::set<uint32_t> keysDown;  // scan codes whose press reached the model
  Point mouse{INT_MIN, INT_MIN};
};

namespace {

void logLine(const char* text) {
  std::fprintf(stderr, "platform: %s\n", text);
}

std::string utf8(std::u16string_view s) {
  return utf16ToUtf8(s);
}

// Paints the kept frame over the drawing area, stretched when the sizes differ (as a
// presented back buffer fills the client area), black when there is none yet.
void drawFrame(cairo_t* cr, cairo_surface_t* frame, int width, int height) {
  // SOURCE replaces what is on the surface instead of blending over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (!frame) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return;
  }
  int fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
  if (fw != width || fh != height) {
    // Scaling comes before the source is set, so the frame is placed in the scaled space: a 640 x
    // 480 frame in a 1280 x 960 area is drawn at twice its size.
    cairo_scale(cr, double(width) / fw, double(height) / fh);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  } else {
    cairo_set_source_surface(cr, frame, 0, 0);
  }
  cairo_paint(cr);
}

// ---- window and input signals --------------------------------------------------------

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  s->input.close();  // the window procedure decides; the default one destroys
  // TRUE keeps GTK from destroying the window itself. It goes away only when the model reports it
  // destroyed, through windowDestroyed.
  return TRUE;
}

gboolean onDraw(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  drawFrame(cr, s->frame, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
  return TRUE;
}

void onSizeAllocate(GtkWidget*, GdkRectangle* a, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  // An allocation equal to the recorded size is the echo of windowChanged's own resize. Passing it
  // on would tell the model about a change it made itself.
  if (!gtk_widget_get_mapped(s->window) || (a->width == s->width && a->height == s->height)) return;
  if (s->maximized) return;  // the model sizes maximised windows itself
  // The user sized the window: the procedure sees the proposed rectangle, may change it,
  // and the model applies what it leaves.
  WindowSystem& ws = windows();
  Rect outer = ws.windowRect(s->id);
  // GTK reports the client size but the model's procedure expects the outer rectangle, so the
  // frame belonging to the window's style is added. The top-left corner stays where it is and the
  // bottom-right one moves.
  Rect adj = WindowSystem::adjustRect(Rect{0, 0, a->width, a->height}, ws.style(s->id), false);
  // Recorded before the model is told: if it accepts the size, windowChanged finds nothing to do,
  // and if the procedure alters it, the difference is applied to GTK.
  s->width = a->width;
  s->height = a->height;
  s->input.sizing(kSzBottomRight,
                  Rect{outer.left, outer.top, outer.left + adj.width(), outer.top + adj.height()});
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  if (!(e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) return FALSE;
  bool max = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  // Equal states mean that windowChanged asked for this change. It sets the flag before calling
  // GTK, so only the user's own maximising or restoring gets past here.
  if (max == s->maximized) return FALSE;
  s->maximized = max;
  if (max)
    s->input.maximize();
  else
    s->input.restore();
  return FALSE;
}

gboolean onFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  if (e->in) {
    gtk_im_context_focus_in(s->im);
    s->input.setForeground(true);
  } else {
    gtk_im_context_focus_out(s->im);
    // When focus moves between two windows of the program, the other may already be the foreground
    // one. Clearing it then would take the foreground from the wrong window.
    if (windows().foreground() == s->id) s->input.setForeground(false);
  }
  return FALSE;
}

// Hardware key codes of X11 and of Wayland under GDK are the Linux input-event codes + 8.
uint32_t scanOf(const GdkEventKey* e) {
  // Codes below 8 would wrap around in the subtraction, so they give 0, which onKey treats as no
  // scan code. As an example, key code 38 becomes input-event code 30, the A key.
  return e->hardware_keycode >= 8 ? scanFromEvdev(e->hardware_keycode - 8u) : 0;
}

// A press goes to the input method first. What it commits meanwhile is gathered in filtered by
// onCommit, and only then is it decided whether the window gets a key, a text or both. TRUE keeps
// GTK from acting on the key as well.
gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  uint32_t scan = scanOf(e);
  bool press = e->type == GDK_KEY_PRESS;
  if (!press) {
    gtk_im_context_filter_keypress(s->im, e);
    // A release is passed on only when its press was. A key the input method swallowed would
    // otherwise reach the model as a release without a press.
    if (scan && s->keysDown.erase(scan)) s->input.key(scan, false);
    return TRUE;
  }
  // Read before filtering, because the filter can start or end a composition through the preedit
  // signals while it runs.
  bool wasComposing = s->preedit;
  s->inFilter = true;
  s->filtered.clear();
  bool taken = gtk_im_context_filter_keypress(s->im, e);
  s->inFilter = false;
  std::u16string text = std::move(s->filtered);
  // A moved-from string has no guaranteed content, so it is emptied explicitly for the next key.
  s->filtered.clear();
  if (s->endPending) {
    // The key ended a composition and committed its text: result first, then the end.
    s->endPending = false;
    if (!text.empty()) s->input.imeResult(std::exchange(text, {}));
    s->input.imeEnd();
    return TRUE;
  }
  // Counts a key that started a composition as well as one that arrived during it.
  bool composing = wasComposing || s->preedit;
  // A key the input method left alone, or one it only echoed as the character the key
  // itself makes, reaches the window as a key (the model's translation makes its
  // character). Keys that belong to a composition stay with the input method, and text it
  // made of them comes as its result.
  bool plain = !taken;
  if (taken && !composing && !text.empty()) {
    WindowSystem& ws = windows();
    // Asks the model which character the key makes with the present Shift, Caps Lock and Control.
    // If the input method merely echoed it, as "a" for the A key, the key is sent and the text
    // dropped; sending both would enter the letter twice. A differing text, such as an accented
    // letter, stays a commit.
    char16_t own = vkToChar(scanToVk(scan), ws.asyncKeyDown(kVkShift), ws.keyToggled(kVkCapital),
                            ws.asyncKeyDown(kVkControl));
    if (own && text == std::u16string(1, own)) {
      plain = true;
      text.clear();
    }
  }
  // Without a scan code there is no key to send, but a text the input method made is still
  // committed below. A held key repeats its press, while the set holds it once.
  if (plain && scan) {
    s->keysDown.insert(scan);
    s->input.key(scan, true);
  }
  if (!text.empty()) s->input.imeCommit(std::move(text));
  return TRUE;
}

void onCommit(GtkIMContext*, const char* str, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  std::u16string text = utf8ToUtf16(str);
  // Committed text takes one of three ways: into the running composition as its result, into
  // filtered while onKey is waiting for the filter, or straight to the window when it comes from
  // outside a key press.
  if (s->preedit)
    s->input.imeResult(std::move(text));
  else if (s->inFilter)
    s->filtered += text;
  else
    s->input.imeCommit(std::move(text));
}

void onPreeditStart(GtkIMContext*, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  // A composition may already have been opened by onPreeditChanged, and the model must see only
  // one start.
  if (s->preedit) return;
  s->preedit = true;
  s->input.imeStart();
}

void onPreeditChanged(GtkIMContext* im, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  gchar* str = nullptr;
  gtk_im_context_get_preedit_string(im, &str, nullptr, nullptr);
  std::u16string text = utf8ToUtf16(str ? str : "");
  g_free(str);
  // Text can change without a start signal before it, so the composition is opened here. An empty
  // text without a composition is ignored, or a mere reset would open one.
  if (!s->preedit) {
    if (text.empty()) return;
    s->preedit = true;
    s->input.imeStart();
  }
  s->input.imeCompose(std::move(text));
}

void onPreeditEnd(GtkIMContext*, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  if (!s->preedit) return;
  s->preedit = false;
  // During the filter the commit may still follow the end signal, so the end is held back and
  // onKey sends the result first. With preedit already false, onCommit puts that late text into
  // filtered.
  if (s->inFilter)
    s->endPending = true;
  else
    s->input.imeEnd();
}

void moveMouse(GtkBackend::Shown* s, double fx, double fy) {
  // Rounds down rather than towards zero: -0.5 becomes -1, which is outside the area, where a
  // plain cast would make it pixel 0.
  int x = int(std::floor(fx)), y = int(std::floor(fy));
  // Motion within one pixel is dropped, and onButton can call this before each press without
  // sending needless moves.
  if (x == s->mouse.x && y == s->mouse.y) return;
  s->mouse = Point{x, y};
  s->input.mouseMove(x, y);
}

gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  moveMouse(static_cast<GtkBackend::Shown*>(data), e->x, e->y);
  return TRUE;
}

gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  // Double clicks are made by the model from the timing of single presses.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  Button b;
  switch (e->button) {
    case 1:
      b = Button::Left;
      break;
    case 2:
      b = Button::Middle;
      break;
    case 3:
      b = Button::Right;
      break;
    default:
      return FALSE;
  }
  // The position goes first, so the model handles the press where it happened even if no motion
  // event came before it.
  moveMouse(s, e->x, e->y);
  s->input.button(b, e->type == GDK_BUTTON_PRESS);
  return TRUE;
}

gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  // Only whole vertical steps become wheel turns; other directions are consumed without effect.
  if (e->direction == GDK_SCROLL_UP) s->input.wheel(1);
  if (e->direction == GDK_SCROLL_DOWN) s->input.wheel(-1);
  return TRUE;
}

gboolean onEnter(GtkWidget*, GdkEventCrossing*, gpointer data) {
  static_cast<GtkBackend::Shown*>(data)->input.setCursorHit(kHtClient);
  return FALSE;
}

// The area has a GdkWindow only from this point on. The input method gets it now, and a cursor
// chosen earlier by setDeviceCursor is applied.
void onRealize(GtkWidget* area, gpointer data) {
  auto* s = static_cast<GtkBackend::Shown*>(data);
  GdkWindow* gw = gtk_widget_get_window(area);
  gtk_im_context_set_client_window(s->im, gw);
  gdk_window_set_cursor(gw, s->cursor);
}

// ---- message boxes -------------------------------------------------------------------

struct BoxButtons {
  std::vector<std::pair<const char*, int>> buttons;
  int closed;  // the answer when the dialog is closed without a button
};

// The low four bits choose the button set. The order of the buttons is part of the result, because
// showMessageBox picks the default button by its index.
BoxButtons boxButtons(uint32_t flags) {
  switch (flags & 0xF) {
    case kMbOkCancel:
      return {{{"OK", kIdOk}, {"Cancel", kIdCancel}}, kIdCancel};
    case kMbAbortRetryIgnore:
      return {{{"Abort", kIdAbort}, {"Retry", kIdRetry}, {"Ignore", kIdIgnore}}, kIdAbort};
    case kMbYesNoCancel:
      return {{{"Yes", kIdYes}, {"No", kIdNo}, {"Cancel", kIdCancel}}, kIdCancel};
    case kMbYesNo:
      return {{{"Yes", kIdYes}, {"No", kIdNo}}, kIdNo};
    case kMbRetryCancel:
      return {{{"Retry", kIdRetry}, {"Cancel", kIdCancel}}, kIdCancel};
    default:
      return {{{"OK", kIdOk}}, kIdOk};
  }
}

GtkMessageType boxType(uint32_t flags) {
  switch (flags & 0xF0) {
    case kMbIconError:
      return GTK_MESSAGE_ERROR;
    case kMbIconQuestion:
      return GTK_MESSAGE_QUESTION;
    case kMbIconWarning:
      return GTK_MESSAGE_WARNING;
    case kMbIconInformation:
      return GTK_MESSAGE_INFO;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

// ---- hot keys ------------------------------------------------------------------------

KeySym keysymOfVk(uint32_t vk) {
  // Function keys are consecutive in both numberings, so the distance from F1 carries over;
  // letters and digits work the same way. A key outside these ranges gives 0, and grabHotKey then
  // refuses it.
  if (vk >= kVkF1 && vk < kVkF1 + 24) return XK_F1 + (vk - kVkF1);
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk == 0x20) return XK_space;
  return 0;
}

// Takes Mod1 as Alt and Mod4 as the Windows key, as is usual on X11.
unsigned xModifiers(uint32_t mods) {
  return ((mods & kModAlt) ? Mod1Mask : 0) | ((mods & kModControl) ? ControlMask : 0) |
         ((mods & kModShift) ? ShiftMask : 0) | ((mods & kModWin) ? Mod4Mask : 0);
}

// Caps Lock and Num Lock do not change a hot key.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

// The successful grabs and the event filter that serves them. The filter receives this object as
// its data, so it must be removed before the object goes, which stop() does.
struct GtkBackend::HotKeys {
  struct Grab {
    uint32_t mods, vk;
    unsigned keycode, xmods;
  };
  std::vector<Grab> grabs;
  bool filtering = false;

  static GdkFilterReturn filter(GdkXEvent* xev, GdkEvent*, gpointer data) {
    auto* self = static_cast<HotKeys*>(data);
    // The native event is an XEvent only under X11. That holds because the filter is installed
    // solely by grabHotKey, which returns early on other displays.
    auto* e = static_cast<XEvent*>(xev);
    if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // Keeps the four modifiers that count and drops lock and mouse-button bits, so one stored
    // entry matches the events of all its lock variants.
    unsigned state = e->xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (const Grab& g : self->grabs) {
      if (g.keycode != e->xkey.keycode || g.xmods != state) continue;
      if (e->type == KeyPress) {
        auto [win, id] = windows().hotKeyOwner(g.mods, g.vk);
        // The owner is looked up at each press, and without one nothing is posted. The message
        // carries the key in the high word and the modifiers in the low word: Control+F5 gives
        // 0x740002.
        if (win)
          windows().post(win, kMsgHotKey, static_cast<uintptr_t>(id),
                         static_cast<intptr_t>(g.vk) << 16 | static_cast<intptr_t>(g.mods));
      }
      // The release is removed along with the press, so a hot key does not also arrive as ordinary
      // typing.
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }
};

// ---- the backend ---------------------------------------------------------------------

GtkBackend::GtkBackend() : hotKeys_(std::make_unique<HotKeys>()) {}

GtkBackend::~GtkBackend() {
  stop();
}

bool GtkBackend::start(std::string& error) {
  if (started_) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland) {
    error = "there is no display to show windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // The program's number and text formats stay those of the C locale.
  gtk_disable_setlocale();
  // Unlike gtk_init, this call returns on failure instead of ending the program, so the caller
  // gets the error text.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = std::string("cannot open the display \"") + (hasX11 ? x11 : wayland) + "\"";
    return false;
  }
  x11_ = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  uiThread_ = std::this_thread::get_id();
  // Set before the presenter is registered, because ensureShown refuses to create windows while
  // this is false.
  started_ = true;
  windows().setPresenter(this);
  if (auto sticks = joy::makeSdlControllers())
    joy::hub().setSource(std::move(sticks));
  else
    logLine("SDL2 cannot reach the joysticks; only attached virtual pads are seen");
  return true;
}

// Undoes start(). The presenter is detached first so that the model asks for no new windows, then
// the grabs and the filter go, then the windows. A second call does nothing.
void GtkBackend::stop() {
  if (!started_) return;
  // Another presenter may have been set in the meantime, and that one is left in place.
  if (windows().presenter() == this) windows().setPresenter(nullptr);
  joy::hub().setSource(nullptr);
  if (x11_ && !hotKeys_->grabs.empty()) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (const auto& g : hotKeys_->grabs)
      for (unsigned extra : kLockVariants)
        XUngrabKey(dpy, int(g.keycode), g.xmods | extra, DefaultRootWindow(dpy));
    hotKeys_->grabs.clear();
  }
  if (hotKeys_->filtering) {
    gdk_window_remove_filter(nullptr, &HotKeys::filter, hotKeys_.get());
    hotKeys_->filtering = false;
  }
  while (!shown_.empty()) windowDestroyed(shown_.begin()->first);
  // Lets GTK finish the destruction of the windows. It has to run before started_ is cleared, as
  // pumpEvents does nothing afterwards.
  pumpEvents();
  gdk_display_flush(gdk_display_get_default());
  started_ = false;
}

std::unique_ptr<audio::AudioDevice> GtkBackend::makeAudio() {
  return audio::makeSdl();
}

std::optional<int> GtkBackend::showMessageBox(const MessageBoxRecord& box) {
  // GTK belongs to the user-interface thread: boxes of other threads get their default
  // answer (and are logged) as without a display.
  if (!started_ || std::this_thread::get_id() != uiThread_) return std::nullopt;
  GtkWindow* parent = nullptr;
  if (Shown* s = shown(box.owner)) parent = GTK_WINDOW(s->window);
  std::string text = utf8(box.text);
  // The text goes in through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, boxType(box.flags), GTK_BUTTONS_NONE,
                                             "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), utf8(box.caption).c_str());
  BoxButtons b = boxButtons(box.flags);
  for (const auto& [label, id] : b.buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label, id);
  // The flags name the default button by position. A box may have fewer buttons than that, for
  // example a third default with only Yes and No, and then no default is set.
  size_t def = (box.flags & kMbDefButton3) ? 2 : (box.flags & kMbDefButton2) ? 1 : 0;
  if (def < b.buttons.size()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), b.buttons[def].second);
  int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  pumpEvents();
  // GTK reports closing without a button as a negative response, while the buttons answer with
  // their own positive ids.
  return answer > 0 ? answer : b.closed;
}

GtkBackend::Shown* GtkBackend::shown(WinId win) {
  auto it = shown_.find(win);
  return it == shown_.end() ? nullptr : it->second.get();
}

// Creates the GTK window on first use and returns the existing one afterwards. Nothing appears
// yet: windowChanged shows the window once the model calls it visible. A null return means there
// is nothing to draw on, and callers must check for it.
GtkBackend::Shown* GtkBackend::ensureShown(WinId win) {
  if (Shown* s = shown(win)) return s;
  WindowSystem& ws = windows();
  if (!started_ || !ws.isWindow(win) || ws.parent(win) != 0)
    return nullptr;  // child windows draw in their top-level
  auto owned = std::make_unique<Shown>();
  Shown* s = owned.get();
  s->owner = this;
  s->id = win;
  s->input.setTarget(win);
  s->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  s->area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(s->window), s->area);
  gtk_widget_add_events(s->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_widget_add_events(
      s->window, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  s->im = gtk_im_multicontext_new();
  // The input method hands over the text being composed through the preedit signals, instead of
  // showing it in a window of its own.
  gtk_im_context_set_use_preedit(s->im, TRUE);
  // Each handler gets the same pointer as its data, and windowDestroyed disconnects them by it. A
  // signal on another object would need its own disconnect there.
  g_signal_connect(s->window, "delete-event", G_CALLBACK(onDelete), s);
  g_signal_connect(s->window, "key-press-event", G_CALLBACK(onKey), s);
  g_signal_connect(s->window, "key-release-event", G_CALLBACK(onKey), s);
  g_signal_connect(s->window, "focus-in-event", G_CALLBACK(onFocus), s);
  g_signal_connect(s->window, "focus-out-event", G_CALLBACK(onFocus), s);
  g_signal_connect(s->window, "window-state-event", G_CALLBACK(onWindowState), s);
  g_signal_connect(s->area, "draw", G_CALLBACK(onDraw), s);
  g_signal_connect(s->area, "size-allocate", G_CALLBACK(onSizeAllocate), s);
  g_signal_connect(s->area, "motion-notify-event", G_CALLBACK(onMotion), s);
  g_signal_connect(s->area, "button-press-event", G_CALLBACK(onButton), s);
  g_signal_connect(s->area, "button-release-event", G_CALLBACK(onButton), s);
  g_signal_connect(s->area, "scroll-event", G_CALLBACK(onScroll), s);
  g_signal_connect(s->area, "enter-notify-event", G_CALLBACK(onEnter), s);
  g_signal_connect(s->area, "realize", G_CALLBACK(onRealize), s);
  g_signal_connect(s->im, "commit", G_CALLBACK(onCommit), s);
  g_signal_connect(s->im, "preedit-start", G_CALLBACK(onPreeditStart), s);
  g_signal_connect(s->im, "preedit-changed", G_CALLBACK(onPreeditChanged), s);
  g_signal_connect(s->im, "preedit-end", G_CALLBACK(onPreeditEnd), s);
  shown_.emplace(win, std::move(owned));
  return s;
}

// Brings GTK in line with the model by comparing each property with what was last applied. The new
// value is recorded before the GTK call, so handlers that run as a consequence find it unchanged
// and do not report it back.
void GtkBackend::windowChanged(WinId win) {
  Shown* s = ensureShown(win);
  if (!s) return;
  WindowSystem& ws = windows();
  GtkWindow* w = GTK_WINDOW(s->window);
  std::u16string title = ws.title(win);
  if (title != s->title) {
    s->title = title;
    gtk_window_set_title(w, utf8(title).c_str());
  }
  uint32_t style = ws.style(win);
  // The caption style consists of two bits, and one of them alone means only a border, so both
  // must be set.
  bool decorated = (style & kWsCaption) == kWsCaption;
  if (decorated != s->decorated) {
    s->decorated = decorated;
    gtk_window_set_decorated(w, decorated);
  }
  bool maximized = ws.isMaximized(win);
  if (maximized != s->maximized) {
    s->maximized = maximized;
    if (maximized)
      gtk_window_maximize(w);
    else
      gtk_window_unmaximize(w);
  }
  Rect outer = ws.windowRect(win), client = ws.clientRect(win);
  bool resizable = style & kWsThickFrame;
  // While maximised, the window manager decides the size. The recorded size is left alone, so
  // after restoring, a differing model size is applied here.
  if (!maximized &&
      (client.width() != s->width || client.height() != s->height || resizable != s->resizable)) {
    s->width = client.width();
    s->height = client.height();
    s->resizable = resizable;
    // GTK does not accept a size of zero, so it is given at least 1, while the recorded size stays
    // the model's to keep the comparison exact.
    int w0 = std::max(1, s->width), h0 = std::max(1, s->height);
    // A fixed window is as large as its drawing area asks; a sizeable one starts there.
    gtk_window_set_resizable(w, resizable);
    if (resizable)
      gtk_widget_set_size_request(s->area, 1, 1);
    else
      gtk_widget_set_size_request(s->area, w0, h0);
    // The default size serves a window that has not been shown yet, and the resize one that is
    // already on screen.
    gtk_window_set_default_size(w, w0, h0);
    gtk_window_resize(w, w0, h0);
  }
  if (!maximized && (outer.left != s->x || outer.top != s->y)) {
    s->x = outer.left;
    s->y = outer.top;
    gtk_window_move(w, s->x, s->y);
  }
  // Visibility comes last, so a new window appears with its title, size and position already in
  // place.
  bool visible = ws.isVisible(win);
  if (visible != s->visible) {
    s->visible = visible;
    if (visible)
      gtk_widget_show_all(s->window);
    else
      gtk_widget_hide(s->window);
  }
}

void GtkBackend::windowDestroyed(WinId win) {
  auto it = shown_.find(win);
  if (it == shown_.end()) return;
  Shown* s = it->second.get();
  // The order matters. The input method lets go of the GdkWindow while it still exists, and the
  // handlers are disconnected before the widgets are destroyed, because destruction can emit
  // signals that would use this object. Erasing the entry frees it last.
  gtk_im_context_set_client_window(s->im, nullptr);
  g_signal_handlers_disconnect_by_data(s->im, s);
  g_signal_handlers_disconnect_by_data(s->area, s);
  g_signal_handlers_disconnect_by_data(s->window, s);
  g_object_unref(s->im);
  gtk_widget_destroy(s->window);
  if (s->frame) cairo_surface_destroy(s->frame);
  if (s->cursor) g_object_unref(s->cursor);
  shown_.erase(it);
}

void GtkBackend::compositionWindowPlaced(WinId win) {
  Shown* s = shown(win);
  if (!s) return;
  const ImeContext& c = windows().imeContext(win);
  // Describes the caret as one pixel wide, so that the input method can place its candidate list
  // beside it; 16 stands in when no font height is known.
  GdkRectangle r{c.compositionPos.x, c.compositionPos.y, 1, c.fontHeight > 0 ? c.fontHeight : 16};
  gtk_im_context_set_cursor_location(s->im, &r);
}

void GtkBackend::presentFrame(WinId window, const gfx::Image& frame) {
  Shown* s = ensureShown(window);
  if (!s || frame.width == 0 || frame.height == 0) return;
  int w = int(frame.width), h = int(frame.height);
  // The surface is reused while the size stays the same and replaced only when the back buffer
  // changes size.
  if (!s->frame || cairo_image_surface_get_width(s->frame) != w ||
      cairo_image_surface_get_height(s->frame) != h) {
    if (s->frame) cairo_surface_destroy(s->frame);
    s->frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  // The frame's pixels are 0xAARRGGBB words, the layout of cairo's 24-bit surface.
  cairo_surface_flush(s->frame);
  // Direct writes to a cairo surface must lie between a flush and a mark_dirty, otherwise cairo
  // may go on using what it had cached.
  auto* dst = cairo_image_surface_get_data(s->frame);
  int stride = cairo_image_surface_get_stride(s->frame);
  // With no padding at the row ends the frame is copied in one go; otherwise each row is placed by
  // the stride.
  if (stride == w * 4) {
    std::memcpy(dst, frame.pixels.data(), size_t(w) * h * 4);
  } else {
    for (int y = 0; y < h; ++y)
      std::memcpy(dst + size_t(y) * stride, &frame.pixels[size_t(y) * w], size_t(w) * 4);
  }
  cairo_surface_mark_dirty(s->frame);
  paint(*s);
}

// Draws at once instead of queueing a redraw, so a presented frame does not wait for the event
// loop. The final flush sends it to the display, and only frames really drawn are counted.
void GtkBackend::paint(Shown& s) {
  if (!gtk_widget_get_mapped(s.area)) return;  // shown when it is mapped (the draw signal)
  GdkWindow* gw = gtk_widget_get_window(s.area);
  int w = gtk_widget_get_allocated_width(s.area), h = gtk_widget_get_allocated_height(s.area);
  cairo_rectangle_int_t all{0, 0, w, h};
  cairo_region_t* region = cairo_region_create_rectangle(&all);
  GdkDrawingContext* dc = gdk_window_begin_draw_frame(gw, region);
  drawFrame(gdk_drawing_context_get_cairo_context(dc), s.frame, w, h);
  gdk_window_end_draw_frame(gw, dc);
  cairo_region_destroy(region);
  gdk_display_flush(gdk_window_get_display(gw));
  ++framesPainted_;
}

void GtkBackend::setDeviceCursor(WinId window, const gfx::CursorState& cursor) {
  Shown* s = ensureShown(window);
  if (!s) return;
  GdkCursor* made = nullptr;
  const gfx::Image& img = cursor.image;
  if (cursor.visible && img.width > 0 && img.height > 0) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(img.width), int(img.height));
    auto* dst = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);
    for (uint32_t y = 0; y < img.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(dst + size_t(y) * stride);
      for (uint32_t x = 0; x < img.width; ++x) {
        // cairo wants premultiplied alpha.
        uint32_t p = img.at(x, y), a = p >> 24;
        // Scales a channel by alpha, rounded to nearest: 255 at alpha 128 becomes 128. Without
        // this, half-transparent edges would come out too bright.
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        row[x] = a << 24 | mul(p >> 16 & 0xFF) << 16 | mul(p >> 8 & 0xFF) << 8 | mul(p & 0xFF);
      }
    }
    cairo_surface_mark_dirty(surf);
    made = gdk_cursor_new_from_surface(gdk_display_get_default(), surf, cursor.hotX, cursor.hotY);
    cairo_surface_destroy(surf);
  }
  if (s->cursor) g_object_unref(s->cursor);
  // Null, from a hidden cursor or an empty image, selects the default pointer. Before the area is
  // realised the cursor is only stored, and onRealize applies it.
  s->cursor = made;
  if (GdkWindow* gw = gtk_widget_get_window(s->area)) gdk_window_set_cursor(gw, s->cursor);
}

bool GtkBackend::grabHotKey(uint32_t modifiers, uint32_t vk) {
  if (!x11_) {
    logLine("system-wide hot keys need an X11 display; this display gives none");
    return false;
  }
  GdkDisplay* display = gdk_display_get_default();
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  KeySym sym = keysymOfVk(vk);
  // A key that the current keyboard layout lacks has no key code and cannot be grabbed.
  KeyCode code = sym ? XKeysymToKeycode(dpy, sym) : 0;
  if (!code) return false;
  unsigned xmods = xModifiers(modifiers);
  Window root = DefaultRootWindow(dpy);
  // X reports a refused grab later, as an error event whose default handler ends the program. The
  // trap catches it, and XSync waits until all answers are in before the trap is read.
  gdk_x11_display_error_trap_push(display);
  for (unsigned extra : kLockVariants)
    XGrabKey(dpy, code, xmods | extra, root, False, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
  if (gdk_x11_display_error_trap_pop(display)) {
    // Some of the four lock variants may have been granted before one was refused. All are
    // released, so a hot key is held entirely or not at all.
    for (unsigned extra : kLockVariants) XUngrabKey(dpy, code, xmods | extra, root);
    logLine("a system-wide hot key is held by another program");
    return false;
  }
  hotKeys_->grabs.push_back(HotKeys::Grab{modifiers, vk, code, xmods});
  if (!hotKeys_->filtering) {
    // A null window makes the filter see the events of all windows, which is needed because
    // grabbed keys are reported on the root window. It is installed once, stays when single keys
    // are released, and is removed by stop().
    gdk_window_add_filter(nullptr, &HotKeys::filter, hotKeys_.get());
    hotKeys_->filtering = true;
  }
  return true;
}

void GtkBackend::releaseHotKey(uint32_t modifiers, uint32_t vk) {
  auto& grabs = hotKeys_->grabs;
  for (auto it = grabs.begin(); it != grabs.end(); ++it) {
    if (it->mods != modifiers || it->vk != vk) continue;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (unsigned extra : kLockVariants)
      XUngrabKey(dpy, int(it->keycode), it->xmods | extra, DefaultRootWindow(dpy));
    // Erasing invalidates the iterator, so the function returns at once; only the first matching
    // entry is released.
    grabs.erase(it);
    return;
  }
}

bool GtkBackend::setClipboardText(const std::u16string& text) {
  if (!started_) return false;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8(text).c_str(), -1);
  return true;
}

std::optional<std::u16string> GtkBackend::clipboardText() {
  if (!started_) return std::nullopt;
  // Waiting for the clipboard runs the GTK main loop, so other handlers can be called before this
  // returns. Null means that no text was available, which is kept apart from an empty text.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return std::nullopt;
  std::u16string out = utf8ToUtf16(text);
  g_free(text);
  return out;
}

// Handles events that are already waiting and does not block for new ones. Window handlers run
// from here and call into the window model.
void GtkBackend::pumpEvents() {
  if (!started_) return;
  // Bounded, so a flood of display events cannot starve the program's own frame.
  for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

unsigned long GtkBackend::nativeWindow(WinId win) const {
  auto it = shown_.find(win);
  // The window id exists only under X11 and once the window is realised; in other cases the answer
  // is 0.
  if (!x11_ || it == shown_.end()) return 0;
  GdkWindow* gw = gtk_widget_get_window(it->second->window);
  return gw ? GDK_WINDOW_XID(gw) : 0;
}

namespace {
// Above headless: a program with a display shows its windows there.
const BackendRegistration kGtk("gtk", 50, [] { return std::make_unique<GtkBackend>(); });
}  // namespace

}  // namespace plat
