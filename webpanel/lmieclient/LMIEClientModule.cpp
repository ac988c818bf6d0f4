// The service-panel module behind PNLMIEClientGetModule.
#include <new>
#include <string>

#include "platform/pxcom/Runtime.h"
#include "webpanel/lmieclient/LMConfig.h"
#include "webpanel/lmieclient/LMPanelWnd.h"
#include "webpanel/lmieclient/LMSdkClient.h"
#include "webpanel/lmieclient/PNLMIEClient.h"

namespace {

// Implements the panel interface as one process-wide object that owns the panel window and joins
// it to the layout configuration and the SDK client. PNLMIEClientGetModule makes the object on
// first use, and the last Release deletes it. Init reads the layout and creates the window; before
// it has succeeded, calls that need the panel return false. Login goes straight to the SDK client,
// while Show asks that client for a page address and hands it to the panel.
class LMIEClientModule;
LMIEClientModule* g_module = nullptr;

class LMIEClientModule final : public IPNLMIEClient {
 public:
  LMIEClientModule() : comInitialised_(pxcom::coInitialize(true) >= 0) {}

  // The panel goes first because its destructor destroys the web control, which should happen
  // while COM is still initialised. coUninitialize is called only to balance a coInitialize that
  // succeeded.
  ~LMIEClientModule() override {
    delete panel_;
    DeleteLMSdkClient();
    if (comInitialised_) pxcom::coUninitialize();
  }

  int32_t Init(plat::WinId parent, int32_t mode, const char* configPath) override {
    // When the configuration cannot be read, an existing panel stays as it was; a failure after
    // this point leaves none.
    if (!GetLMConfig().Read(configPath ? configPath : "./LMConfig.dat")) return -1;
    mode_ = mode;
    delete panel_;
    panel_ = new (std::nothrow) LMPanelWnd;
    if (!panel_) return -3;
    // Mode 1 makes a child of the parent window; any other value makes a pop-up.
    const uint32_t style = mode == 1 ? plat::kWsChild : plat::kWsPopup;
    if (!panel_->CreatePanelEx(0, style, u"Lumette", GetLMConfig().mainWnd, parent, 0)) {
      // A panel that could not be made whole is not kept half made.
      delete panel_;
      panel_ = nullptr;
      return -3;
    }
    parent_ = parent;
    return 0;
  }

  int32_t Login(int32_t gameId, int32_t server, int32_t third, const char* userName, const char* text,
                LMLoginCallback callback) override {
    return GetLMSdkClient().Login(gameId, server, third, userName, text, callback);
  }

  bool Show(int32_t a, int32_t b, bool show) override {
    // Hiding needs no page, so the client is asked for an address only when showing.
    const std::string address = show ? GetLMSdkClient().PageAddress(a, b) : std::string();
    if (!panel_) return false;
    plat::WindowSystem& ws = plat::windows();
    // Inside the parent: a panel with an edge outside it is centred in it.
    const plat::Rect panel = ScreenRect(panel_->GetHandle());
    const plat::Rect parent = ScreenRect(parent_);
    // For example, a child panel of 396 by 385 that sticks out of an 800 by 600 parent moves to
    // 202, 107; the halves round down.
    if (panel.left < parent.left || panel.top < parent.top || panel.right > parent.right ||
        panel.bottom > parent.bottom)
      Move((parent.width() - panel.width()) / 2, (parent.height() - panel.height()) / 2);
    ws.showCursor(true);
    panel_->ShowPanel(show, address);
    return true;
  }

  bool IsVisible() override { return panel_ && panel_->IsVisible(); }

  bool EnableDrag(bool enabled, bool allowed) override {
    if (!panel_) return false;
    panel_->SetDrag(enabled, allowed);
    // Only the first flag is kept for IsDragEnabled. The panel itself starts a drag only when both
    // flags are true.
    dragEnabled_ = enabled;
    return true;
  }

  bool IsDragEnabled() override { return dragEnabled_; }

  bool Move(int32_t x, int32_t y) override {
    plat::WindowSystem& ws = plat::windows();
    if (!panel_ || !ws.isWindow(panel_->GetHandle())) return false;
    // The window system sets position and size together, so the present size is read and passed
    // back unchanged.
    const plat::Rect r = ws.windowRect(panel_->GetHandle());
    return ws.move(panel_->GetHandle(), x, y, r.width(), r.height());
  }

  bool GetPosition(int32_t* x, int32_t* y) override {
    if (!panel_) return false;
    // These are screen coordinates even for a child panel, whereas Move places a child within its
    // parent. Either pointer may be null.
    const plat::Rect r = ScreenRect(panel_->GetHandle());
    if (x) *x = r.left;
    if (y) *y = r.top;
    return true;
  }

  bool Resize(int32_t, int32_t) override { return false; }

  bool GetSize(int32_t* width, int32_t* height) override {
    if (!panel_) return false;
    const plat::Rect r = ScreenRect(panel_->GetHandle());
    if (width) *width = r.width();
    if (height) *height = r.height();
    return true;
  }

  int32_t GetMode() override { return mode_; }

  void Release() override {
    // The count starts at 0 and the getter does not raise it, so a holder calls AddRef before its
    // matching Release. Only the step from 1 to 0 deletes.
    if (--refCount_ == 0) {
      // Cleared before the object goes, so the next PNLMIEClientGetModule makes a new one.
      g_module = nullptr;
      delete this;
    }
  }

  int32_t AddRef() override { return ++refCount_; }
  int32_t GetRefCount() override { return refCount_; }

  LMPanelWnd* Panel() const { return panel_; }

 private:
  // A window's rectangle on the screen.
  static plat::Rect ScreenRect(plat::WinId win) {
    plat::WindowSystem& ws = plat::windows();
    plat::Rect r = ws.windowRect(win);
    // A child's rectangle is relative to its parent's client area. With that area's corner at 100,
    // 200 on the screen, a child at 12, 33 comes out at 112, 233; its size is unchanged.
    if (const plat::WinId parent = ws.parent(win)) {
      const plat::Point at = ws.clientToScreen(parent, plat::Point{r.left, r.top});
      r = plat::Rect{at.x, at.y, at.x + r.width(), at.y + r.height()};
    }
    return r;
  }

  int32_t refCount_ = 0;
  LMPanelWnd* panel_ = nullptr;
  plat::WinId parent_ = 0;
  bool dragEnabled_ = false;
  int32_t mode_ = 1;
  const bool comInitialised_;
};

}  // namespace

extern "C" IPNLMIEClient* PNLMIEClientGetModule() {
  // If the allocation fails, the caller gets null and the next call tries again.
  if (!g_module) g_module = new (std::nothrow) LMIEClientModule;
  return g_module;
}
