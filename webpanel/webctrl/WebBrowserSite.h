// The browser site of a web control: it owns the page engine inside the container
// window, turns the engine's events into calls of the caller's event sink (with the
// browser's rules for dispatch identifiers and argument counts), and binds the keyboard
// of each completed page's window so that the page sees its accelerator keys first.
// It is reference-counted; the host holds the first reference.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/pxcom/Types.h"
#include "platform/web/WebEngine.h"
#include "platform/window/WindowSystem.h"
#include "webpanel/webctrl/PNWebCtrl.h"

namespace pnweb {

class WebBrowserSite {
 public:
  WebBrowserSite(plat::WinId container, IPNWebCtrl* host);
  WebBrowserSite(const WebBrowserSite&) = delete;
  WebBrowserSite& operator=(const WebBrowserSite&) = delete;

  uint32_t AddRef();
  // The last release tears the browser down and deletes the site.
  uint32_t Release();

  // Makes the engine in the container, connects its events and activates it with the
  // site rectangle. False when no engine can be made.
  bool CreateBrowser();
  // Gives the page window its procedure back, closes and disconnects the engine.
  void TearDown();

  plat::web::Engine* Browser() const { return browser_.get(); }
  void SetSink(IPNWebCtrlEvents* sink) { sink_ = sink; }
  IPNWebCtrlEvents* Sink() const { return sink_; }
  // The in-place rectangle, given to the engine as its position and clip.
  void SetRect(plat::Rect r);
  plat::Rect GetRect() const { return rect_; }

  // The event sink's dispatch: S_OK for the browser's events (passed on when their
  // argument count is right), DISP_E_MEMBERNOTFOUND for unknown identifiers.
  pxcom::HResult Invoke(const plat::web::Event& e, bool* cancel);
  // Names are not known: DISP_E_UNKNOWNNAME, and -1 for each.
  pxcom::HResult GetIDsOfNames(uint32_t count, int32_t* ids);
  // The page's user-interface handler: no context menu; the host information unchanged.
  pxcom::HResult ShowContextMenu() { return pxcom::hr::ok; }
  pxcom::HResult GetHostInfo() { return pxcom::hr::ok; }

  // The window whose keyboard is bound now (0: none).
  plat::WinId BoundWindow() const { return docWindow_; }

 private:
  ~WebBrowserSite();
  void BindKeyboard();
  void Unbind();
  static intptr_t KeyboardProc(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);

  std::atomic<uint32_t> refs_{0};
  plat::WinId container_;
  IPNWebCtrl* host_;
  std::unique_ptr<plat::web::Engine> browser_;
  plat::Rect rect_;
  IPNWebCtrlEvents* sink_ = nullptr;
  bool connected_ = false;
  plat::WinId docWindow_ = 0;
  plat::WndProc prevProc_ = nullptr;
};

}  // namespace pnweb
