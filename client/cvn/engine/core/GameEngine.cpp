// The engine root: construction, the game window, input installation, the main loop and
// the window procedure.
#include "client/cvn/engine/core/GameEngine.h"

#include <string_view>
#include <type_traits>

#include "client/cvn/engine/core/FrameCallbacks.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/fs/PathMap.h"
#include "platform/keys/Keys.h"
#include "stubs/crash/Crash.h"
#include "webpanel/lmieclient/PNLMIEClient.h"

namespace Vorn {

namespace {

constexpr char16_t kWindowClassName[] = u"QuorvashGame";
constexpr int kHotKeyId = 1;
constexpr int32_t kInitialMinTrackWidth = 914;
constexpr int32_t kInitialMinTrackHeight = 685;
constexpr int32_t kPanelGameId = 577;
constexpr uint32_t kFrameMs = 16;  // about 60 frames a second

// Process-wide state of the engine and its window procedure.
struct EngineState {
  std::function<bool()> closeHandler;
  // Set by InstallInput and flipped by the hot key case; the window system is not asked.
  bool windowVisible = false;
  bool maximised = false;
  // A client-area minimum at first; CreateGameWindow overwrites it with an outer window size,
  // which the kMsgSizing case needs.
  int32_t minTrackWidth = kInitialMinTrackWidth;
  int32_t minTrackHeight = kInitialMinTrackHeight;
  bool keyboardInstalled = false;
  GameEngine* engine = nullptr;      // bound by CreateGameWindow
  GameEngine* hookEngine = nullptr;  // bound by the first call of the post-render hook
  std::string crashReportTitle;
  // Null until CreateGameWindow fetches it, and null again once a failed Init or Login has
  // released it.
  IPNLMIEClient* servicePanel = nullptr;
  CJoy* joystick = nullptr;
};

EngineState& State() {
  static EngineState state;
  return state;
}

// Login's outcome is taken from its return value in LoginHelperPanel, so the callback ignores what
// it is told.
int32_t PanelLoginCallback(int32_t, const char*) {
  return 0;
}

// The input method messages count as keyboard messages too, so WindowProc holds them back and
// forwards them together with the keys.
bool IsKeyboardMessage(uint32_t msg) {
  switch (msg) {
    case plat::kMsgKeyDown:
    case plat::kMsgKeyUp:
    case plat::kMsgChar:
    case plat::kMsgSysKeyDown:
    case plat::kMsgSysKeyUp:
    case plat::kMsgSysChar:
    case plat::kMsgImeStartComposition:
    case plat::kMsgImeEndComposition:
    case plat::kMsgImeComposition:
      return true;
    default:
      return false;
  }
}

// The device reset that follows a change of the window's size.
void ResetForNewSize() {
  // Calling an empty std::function throws std::bad_function_call, hence the test here and at the
  // other seam calls.
  if (GetEngineSeams().resetDevice) GetEngineSeams().resetDevice();
}

}  // namespace

EngineSeams& GetEngineSeams() {
  static EngineSeams seams;
  return seams;
}

namespace {

// Every seam with its name. A seam added to EngineSeams without a line here fails the
// size check below.
template <class Seams, class Visit>
void VisitSeams(Seams& s, Visit&& visit) {
  // Seams deduces to a const type for MissingSeams and a mutable one for FillEmptySeams, so a
  // single list serves both reading and filling.
  visit("createRenderSingletons", s.createRenderSingletons);
  visit("createOverlay", s.createOverlay);
  visit("destroyOverlay", s.destroyOverlay);
  visit("initInput", s.initInput);
  visit("createControllers", s.createControllers);
  visit("addController", s.addController);
  visit("createSound", s.createSound);
  visit("deleteSound", s.deleteSound);
  visit("overlayWndProc", s.overlayWndProc);
  visit("keyboardMessage", s.keyboardMessage);
  visit("mouseMessage", s.mouseMessage);
  visit("resetDevice", s.resetDevice);
  visit("displaySize", s.displaySize);
  visit("toggleScreenMode", s.toggleScreenMode);
  visit("showDeviceCursor", s.showDeviceCursor);
  visit("overlayDeviceLost", s.overlayDeviceLost);
  visit("overlayDeviceReset", s.overlayDeviceReset);
  visit("overlayRender", s.overlayRender);
  visit("updateInput", s.updateInput);
  visit("renderFrame", s.renderFrame);
  visit("setPostRenderHook", s.setPostRenderHook);
}
constexpr size_t kSeamCount = 21;
// Relies on all std::function types having the same size, so that 21 slots fill EngineSeams
// exactly. The assertion sees the size and not the list, so raise the count and add the visit line
// together.
static_assert(sizeof(EngineSeams) == kSeamCount * sizeof(std::function<void()>),
              "a seam was added to EngineSeams: list it in VisitSeams");

}  // namespace

// Returns the names in VisitSeams order; an empty result is what lets InstallInput go ahead.
std::vector<std::string> MissingSeams(const EngineSeams& seams) {
  std::vector<std::string> missing;
  VisitSeams(seams, [&](const char* name, const auto& slot) {
    if (!slot) missing.emplace_back(name);
  });
  return missing;
}

namespace testing {
void ResetEngineProcessState() {
  // The service panel and joystick pointers are dropped without a release or delete. The seams
  // live in their own static and keep their values.
  State() = EngineState{};
}

void FillEmptySeams(EngineSeams& seams) {
  VisitSeams(seams, [](const char* name, auto& slot) {
    using Slot = std::remove_reference_t<decltype(slot)>;
    // A seam that a test has connected beforehand is kept.
    if (slot) return;
    // Success for the installation steps, "pass the message on" for the message hooks,
    // and "no device yet" for the display size.
    const bool answer = std::string_view(name) != "displaySize";
    // The generic lambda fits every seam signature, and the slot's result type picks the answer. A
    // filled overlayWndProc has to answer non-zero, because WindowProc ends at a 0 from it.
    slot = Slot([answer](auto&&...) {
      using Result = typename Slot::result_type;
      if constexpr (std::is_same_v<Result, bool>)
        return answer;
      else if constexpr (!std::is_void_v<Result>)
        return Result{1};
    });
  });
}
}  // namespace testing

// ---- construction and destruction ---------------------------------------------------

GameEngine::GameEngine(const std::u16string& versionText) {
  EngineState& st = State();
  // The state outlives each engine, so a handler or visibility left by an earlier one is cleared.
  // A close handler must therefore be set after construction.
  st.closeHandler = nullptr;
  st.windowVisible = false;

  HtmlLog& log = GetHtmlLog();
  log.Notice(u"Working Dir.  工作目录：%s", GetProgramDir().c_str());
  log.Notice(u"Default LNG.  默认语言：%s ", GetUserLanguageAbbrev().c_str());

  LoadLanguageFromSettings();
  log.Notice(u"<p>Default LNG.  当前语言文件：%s", GetLanguageTable().GetFileName().c_str());

  skinFolder_ = u"\\UI\\" + ReadSetting(Setting::kSkin) + u"\\";
  std::u16string skinVersion =
      ReadIniString(u"UI", u"client_version", u"0", 256, GetProgramDir() + skinFolder_ + u"config.ini");
  // The versions are compared as exact text: with versionText "1.20", a skin that states "1.2" is
  // replaced by the default one. The version of the default skin is not checked in turn.
  if (skinVersion != versionText) skinFolder_ = u"\\UI\\Default\\";

  EngineSeams& seams = GetEngineSeams();
  if (seams.createRenderSingletons) seams.createRenderSingletons();

  plat::setCurrentFolder(GetProgramDir() + u"\\");

  if (seams.createOverlay) seams.createOverlay();

  // OnEvent passes these two events on to the overlay, which has been created by now.
  GetEventManager().Register(u"LostDevice", this);
  GetEventManager().Register(u"ResetDevice", this);
}

GameEngine::~GameEngine() {
  RecordProfileSample("GameEngine::~GameEngine()", 0);
  plat::windows().unregisterClass(kWindowClassName);
  DeleteSound();
  if (GetEngineSeams().destroyOverlay) GetEngineSeams().destroyOverlay();
  EngineState& st = State();
  // Another engine may have bound itself in the meantime, so a pointer is cleared only if it still
  // means this one.
  if (st.engine == this) st.engine = nullptr;
  if (st.hookEngine == this) st.hookEngine = nullptr;
}

// ---- the game window ----------------------------------------------------------------

bool GameEngine::CreateGameWindow(int32_t width, int32_t height, const std::u16string& title,
                                  int32_t iconId) {
  // One window per engine: a second call changes nothing and reports failure.
  if (window_) return false;
  EngineState& st = State();
  plat::WindowSystem& ws = plat::windows();

  // Width and height are client sizes here. In the first call of a process 800 x 600 becomes 914 x
  // 685, while 1024 x 768 stays as it is.
  if (static_cast<uint32_t>(width) < static_cast<uint32_t>(st.minTrackWidth)) width = st.minTrackWidth;
  if (static_cast<uint32_t>(height) < static_cast<uint32_t>(st.minTrackHeight)) height = st.minTrackHeight;

  st.crashReportTitle = WideToNarrow(title) + " Crash Report";
  std::u16string email = ReadSetting(u"Options", u"SupportEmail", NarrowToWide(cvn::kSupportEmail));
  Crash::Install(CrashReportFiles, WideToNarrow(email).c_str(), st.crashReportTitle.c_str());

  windowClass_ = plat::WindowClass{};
  windowClass_.name = kWindowClassName;
  windowClass_.style = plat::kCsClassDC | plat::kCsDblClks;
  windowClass_.proc = WindowProc;
  windowClass_.iconId = iconId;

  // Must precede PostRenderHook, which copies this pointer into hookEngine while that is still
  // null. The call also renders the overlay once, if its seam is connected.
  st.engine = this;
  PostRenderHook(0);
  ws.registerClass(windowClass_);

  // Grows the rectangle by the window frame so that the client area gets the requested size. With
  // a frame of 16 by 39 pixels, 1024 x 768 gives an outer size of 1040 x 807.
  plat::Rect outer =
      plat::WindowSystem::adjustRect(plat::Rect{0, 0, width, height}, plat::kWsOverlappedWindow, false);
  plat::CreateParams p;
  p.className = kWindowClassName;
  p.title = title;
  p.style = plat::kWsOverlappedWindow;
  p.width = outer.width();
  p.height = outer.height();
  window_ = ws.create(p);

  // From here on the minimum is the outer size just created, so the user cannot drag the window
  // smaller than it started, even if that was well above 914 x 685.
  st.minTrackWidth = outer.width();
  st.minTrackHeight = outer.height();

  plat::Rect client = ws.clientRect(window_);
  clientWidth_ = client.width();
  clientHeight_ = client.height();

  // A refused hot key does not make the creation fail; the result is just recorded.
  hotKeyRegistered_ = ws.registerHotKey(window_, kHotKeyId, 0, plat::kVkF2);

  st.servicePanel = PNLMIEClientGetModule();
  // Clipping keeps the parent's painting off its child windows. The style is in place before the
  // panel's Init receives the window.
  uint32_t style = ws.style(window_);
  if (!(style & plat::kWsClipChildren)) ws.setStyle(window_, style | plat::kWsClipChildren);
  // Init reports success as 0. Without a working panel the result is false, yet the window, its
  // class and the hot key stay, and another call stops at the window_ check.
  if (st.servicePanel && st.servicePanel->Init(window_, 1, nullptr) == 0) return true;
  if (st.servicePanel) st.servicePanel->Release();
  st.servicePanel = nullptr;
  return false;
}

// Call after CreateGameWindow, since initInput and the show step use its window. Each false return
// comes before the window is shown.
bool GameEngine::InstallInput() {
  EngineSeams& seams = GetEngineSeams();
  EngineState& st = State();
  // All the empty seams are logged before the single error box, so one start reveals the whole
  // list.
  if (std::vector<std::string> missing = MissingSeams(seams); !missing.empty()) {
    for (const std::string& name : missing)
      GetHtmlLog().Error(u"<li>Engine seam not connected: %s", NarrowToWide(name).c_str());
    ShowErrorBox(GetLanguageTable().GetText(u"DInput_Err_Msg"),
                 GetLanguageTable().GetText(u"DInput_Err_Ttl"));
    return false;
  }
  if (seams.initInput && !seams.initInput(window_)) return false;
  if (seams.createControllers) seams.createControllers();
  // Set before the controllers are added, so WindowProc already forwards keyboard messages that
  // arrive while that happens.
  st.keyboardInstalled = true;
  auto add = [&](const char16_t* name) { return !seams.addController || seams.addController(name); };
  // Keyboard and mouse are required, whereas a failed joystick does not end the installation.
  if (!add(u"Keyboard")) return false;
  if (!add(u"Mouse")) return false;
  if (!add(u"Joy")) {
    // The input service deleted the joystick; from now on there is none.
    SetJoy(nullptr);
  }
  if (seams.createSound) seams.createSound();

  if (ReadSettingInt(Setting::kFullScreenClient) != 0) {
    if (seams.toggleScreenMode) seams.toggleScreenMode(true);
  } else {
    plat::windows().show(window_, plat::kSwShowDefault);
  }
  // The hot key case relies on this: if it stayed false, the first F2 would show the window again
  // instead of hiding it.
  st.windowVisible = true;
  plat::windows().update(window_);

  if (seams.setPostRenderHook) seams.setPostRenderHook(PostRenderHook);
  return true;
}

// ---- the main loop ------------------------------------------------------------------

void GameEngine::Run() {
  plat::WindowSystem& ws = plat::windows();
  EngineSeams& seams = GetEngineSeams();
  // Frames are paced to kFrameMs: between them the loop answers messages and otherwise
  // sleeps until the next frame is due, so an idle screen does not keep a core busy. A
  // virtual clock (tests) moves with the frames themselves and is not waited for.
  const bool paced = dynamic_cast<plat::VirtualClock*>(&plat::clock()) == nullptr;
  // One frame back, so that the first pass is due at once. The unsigned arithmetic may wrap: at
  // clock 5 this is 4294967285, and 5 minus that gives 16 again.
  uint32_t lastFrame = plat::clock().millis() - kFrameMs;
  plat::Msg msg;
  for (;;) {
    // Messages go first: each one handled leads back to this peek, so a frame starts only when
    // none is waiting.
    if (ws.peek(msg, true)) {
      if (msg.code == plat::kMsgQuit) break;
      ws.translate(msg);
      ws.dispatch(msg);
      continue;
    }
    if (paced) {
      const uint32_t since = plat::clock().millis() - lastFrame;
      if (since < kFrameMs) {
        // With 10 ms gone this asks for the remaining 6. Afterwards both checks run again, so an
        // early wake neither misses a message nor draws a frame too soon.
        ws.waitMessage(kFrameMs - since);
        continue;
      }
      // Counted from now and not from the time the frame was due, so a frame that took 50 ms is
      // not followed by a burst to catch up.
      lastFrame = plat::clock().millis();
    }
    // The order decides when queued events arrive: those queued by input or pulses are delivered
    // in this same pass, those queued by a frame callback or the rendering in the next one.
    if (seams.updateInput) seams.updateInput();
    GetPulseManager().TickAll();
    GetEventManager().DispatchQueued();
    GetFrameCallbacks().CallAll();
    if (seams.renderFrame) seams.renderFrame();
  }
  ws.unregisterHotKey(window_, kHotKeyId);
  // The peek has taken the quit message that ended the loop; this posts another for any message
  // loop further out.
  ws.postQuit(0);
}

// ---- services -----------------------------------------------------------------------

void GameEngine::SetCloseHandler(std::function<bool()> handler) {
  // The handler vetoes kMsgClose by returning false; an empty one lets the window close unasked.
  State().closeHandler = std::move(handler);
}

bool GameEngine::WindowVisible() {
  return State().windowVisible;
}

IPNLMIEClient* GameEngine::ServicePanel() {
  return State().servicePanel;
}

void GameEngine::ShowHelperPanel() {
  if (IPNLMIEClient* panel = State().servicePanel) panel->Show(1, 0, true);
}

void GameEngine::LoginHelperPanel(int32_t area, const std::string& accountName, const std::string& text) {
  EngineState& st = State();
  if (!st.servicePanel) return;
  if (st.servicePanel->Login(kPanelGameId, area, 0, accountName.c_str(), text.c_str(), PanelLoginCallback) !=
      0) {
    // A failed login gives up the panel altogether: ServicePanel then returns null, and
    // ShowHelperPanel and further logins do nothing.
    st.servicePanel->Release();
    st.servicePanel = nullptr;
    return;
  }
  st.servicePanel->EnableDrag(true, true);
}

int32_t GameEngine::OnEvent(const std::u16string& name, const std::u16string&) {
  EngineSeams& seams = GetEngineSeams();
  if (name == u"LostDevice") {
    if (seams.overlayDeviceLost) seams.overlayDeviceLost();
  } else if (name == u"ResetDevice") {
    if (seams.overlayDeviceReset) seams.overlayDeviceReset();
  }
  // 0 is kEventContinue, so later listeners of the device events receive them as well.
  return 0;
}

int GameEngine::CrashReportFiles(void* report) {
  // Closed first, so the report does not pick up the log file while it is still being written.
  GetHtmlLog().Close();
  Crash::AddFile(report, "log.htm", "Log File");
  Crash::AddFile(report, "setting.ini", "Setting INI File");
  return 1;
}

void GameEngine::PostRenderHook(int) {
  EngineState& st = State();
  // Bound once and kept until that engine's destructor clears it; a window created by another
  // engine changes st.engine alone.
  if (!st.hookEngine) st.hookEngine = st.engine;
  if (GetEngineSeams().overlayRender) GetEngineSeams().overlayRender();
}

void GameEngine::SetJoy(CJoy* joystick) {
  // Just stores the pointer: a joystick set earlier is not deleted.
  State().joystick = joystick;
}

CJoy* GameEngine::GetJoy() {
  return State().joystick;
}

void GameEngine::DeleteSound() {
  if (GetEngineSeams().deleteSound) GetEngineSeams().deleteSound();
}

// ---- the window procedure -----------------------------------------------------------

intptr_t GameEngine::WindowProc(plat::WinId win, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  EngineSeams& seams = GetEngineSeams();
  EngineState& st = State();
  plat::WindowSystem& ws = plat::windows();
  // The overlay sees every message first and takes it by answering 0; none of the cases below then
  // run.
  if (seams.overlayWndProc && seams.overlayWndProc(win, msg, wParam, lParam) == 0) return 0;

  if (IsKeyboardMessage(msg)) {
    // Until InstallInput has set up the keyboard, these messages are dropped without even the
    // default handling.
    if (!st.keyboardInstalled) return 0;
    if (seams.keyboardMessage && !seams.keyboardMessage(win, msg, wParam, lParam)) return 0;
    return DefaultPath(win, msg, wParam, lParam);
  }

  switch (msg) {
    case plat::kMsgDestroy:
      // Makes Run's peek return kMsgQuit, which ends the main loop.
      ws.postQuit(0);
      return 0;
    case plat::kMsgSize:
      // The flag limits the reset to real changes between the two states. Sizes from dragging
      // arrive as restored with the flag clear and wait for kMsgExitSizeMove; minimising matches
      // neither branch and leaves the flag alone.
      if (wParam == plat::kSizeMaximized && !st.maximised) {
        st.maximised = true;
        ResetForNewSize();
      } else if (wParam == plat::kSizeRestored && st.maximised) {
        st.maximised = false;
        ResetForNewSize();
      }
      return DefaultPath(win, msg, wParam, lParam);
    case plat::kMsgPaint:
      // Run draws the frames, so nothing is painted here. The area must still be marked valid, or
      // Windows would keep sending paint messages and Run, which puts messages first, would not
      // reach a frame.
      ws.validate(win);
      return 0;
    case plat::kMsgClose:
      if (st.closeHandler && !st.closeHandler()) return 0;
      return DefaultPath(win, msg, wParam, lParam);
    case plat::kMsgSetCursor:
      // The low word of lParam is the hit-test code. Over the client area the window cursor gives
      // way to the device's, and 1 stops further processing.
      if ((static_cast<uint32_t>(lParam) & 0xFFFF) == plat::kHtClient) {
        ws.setCursor(0);
        if (seams.showDeviceCursor) seams.showDeviceCursor(true);
        return 1;
      }
      if (seams.showDeviceCursor) seams.showDeviceCursor(false);
      [[fallthrough]];
    case plat::kMsgNcActivate:
      // Queued, so the listeners run from Run's pump and not inside the window procedure. Moving
      // the cursor off the client area posts this as well, through the fallthrough.
      GetEventManager().Post(u"UnActivate", u"", false);
      return DefaultPath(win, msg, wParam, lParam);
    case plat::kMsgSizing: {
      auto* r = reinterpret_cast<plat::Rect*>(lParam);
      if (!r) return 0;
      // The rectangle is edited in place, and the edge being dragged moves while the opposite one
      // stays. With a minimum of 930, dragging the left edge to 100 with right at 900 puts left at
      // -30.
      if (r->right - r->left <= st.minTrackWidth) {
        if (wParam == plat::kSzLeft || wParam == plat::kSzTopLeft || wParam == plat::kSzBottomLeft)
          r->left = r->right - st.minTrackWidth;
        else if (wParam == plat::kSzRight || wParam == plat::kSzTopRight || wParam == plat::kSzBottomRight)
          r->right = r->left + st.minTrackWidth;
      }
      // Checked separately from the width, so that a dragged corner can be corrected in both
      // directions.
      if (r->bottom - r->top <= st.minTrackHeight) {
        if (wParam == plat::kSzTop || wParam == plat::kSzTopLeft || wParam == plat::kSzTopRight)
          r->top = r->bottom - st.minTrackHeight;
        else if (wParam == plat::kSzBottom || wParam == plat::kSzBottomLeft || wParam == plat::kSzBottomRight)
          r->bottom = r->top + st.minTrackHeight;
      }
      return 0;
    }
    case plat::kMsgExitSizeMove: {
      int32_t w = 0, h = 0;
      // A plain move leaves the client area equal to the display size and causes no reset. A false
      // answer means there is no device yet to reset.
      if (seams.displaySize && seams.displaySize(w, h)) {
        plat::Rect c = ws.clientRect(win);
        if (c.width() != w || c.height() != h) ResetForNewSize();
      }
      return DefaultPath(win, msg, wParam, lParam);
    }
    case plat::kMsgHotKey: {
      // The high word of lParam holds the virtual key and the low word the modifiers: 0x00710000
      // gives 0x71, which is F2.
      uint32_t vk = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
      if (wParam != kHotKeyId || vk != plat::kVkF2) return 0;
      if (st.windowVisible) {
        ws.show(win, plat::kSwHide);
        // Explains the hidden window the first time; the setting is written before the box opens,
        // so later hides skip it.
        if (ReadSettingInt(Setting::kLastF2) == 0) {
          WriteSetting(Setting::kLastF2.section, Setting::kLastF2.key, u"1");
          ShowErrorBox(GetLanguageTable().GetText(u"SYSTEM_FST_BOS"), u"System");
        }
      } else {
        ws.show(win, plat::kSwShow);
      }
      st.windowVisible = !st.windowVisible;
      return 0;
    }
    default:
      return DefaultPath(win, msg, wParam, lParam);
  }
}

intptr_t GameEngine::DefaultPath(plat::WinId win, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  EngineSeams& seams = GetEngineSeams();
  // Relies on the mouse message codes being contiguous. The seam consumes a message by returning
  // false.
  if (msg >= plat::kMsgMouseMove && msg <= plat::kMsgMouseWheel) {
    if (seams.mouseMessage && !seams.mouseMessage(win, msg, wParam, lParam)) return 0;
  }
  // The default handling of F10 would activate the window menu. The keyboardMessage seam has
  // already been offered the key, as WindowProc calls it before coming here.
  if ((msg == plat::kMsgSysKeyDown || msg == plat::kMsgSysKeyUp) && wParam == plat::kVkF10) return 0;
  return plat::windows().defaultProc(win, msg, wParam, lParam);
}

}  // namespace Vorn
