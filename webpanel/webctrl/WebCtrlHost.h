// The web control's host object: the container window (class "WebContainer"), the
// browser site in it, the shown flag and the caller's value. Its second interface, the
// message handler, answers the container window's messages. The class is served by the
// window system's handler procedure, which reaches the host through the window's user
// data: a class registered by one loaded copy of this library outlives that copy
// safely, and each container runs the code of the copy that made it.
#pragma once

#include <cstdint>

#include "platform/window/WindowSystem.h"
#include "webpanel/webctrl/PNWebCtrl.h"
#include "webpanel/webctrl/WebBrowserSite.h"

namespace pnweb {

inline constexpr char16_t kContainerClass[] = u"WebContainer";

// Registers "WebContainer" unless it is registered; false when that fails.
bool RegisterContainerClass();

class WebCtrlHost final : public IPNWebCtrl, public plat::WindowHandler {
 public:
  WebCtrlHost() = default;

  // Creates the container window; false (nothing left behind) when the window, the site
  // or the browser cannot be made.
  bool CreateContainer(plat::WinId parent, int32_t x, int32_t y, int32_t width, int32_t height);

  void Destroy() override;
  void Show() override;
  void Hide() override;
  bool IsShown() override { return shown_; }
  void Move(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Navigate(const char* address) override;
  void GoBack() override;
  void GoForward() override;
  void Stop() override;
  void Refresh() override;
  bool IsBusy() override;
  bool GetSilent() override;
  void SetSilent(bool on) override;
  bool GetOffline() override;
  void SetOffline(bool on) override;
  IPNWebCtrl* SetUserData(uint32_t value) override;
  uint32_t GetUserData() override { return userData_; }
  void SetEventSink(IPNWebCtrlEvents* sink) override;
  plat::web::Engine* GetBrowser() override { return browser_; }
  IPNWebDocument* GetDocumentOf(PNWebPage page) override;
  IPNWebDocument* GetDocument() override;

  // The container's messages: create, close, destroy and size are handled (the
  // procedure answers 0); the rest go to the default procedure.
  intptr_t handleMessage(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  bool HandleMessage(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);

  plat::WinId Container() const { return container_; }
  WebBrowserSite* Site() const { return site_; }

 private:
  ~WebCtrlHost() = default;

  plat::WinId container_ = 0;
  WebBrowserSite* site_ = nullptr;
  plat::web::Engine* browser_ = nullptr;
  bool shown_ = false;
  uint32_t userData_ = 0;
};

}  // namespace pnweb
