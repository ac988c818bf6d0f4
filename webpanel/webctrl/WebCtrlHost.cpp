// The web control's host object and its container window.
#include "webpanel/webctrl/WebCtrlHost.h"

#include <new>

#include "platform/text/CodePage.h"
#include "webpanel/webctrl/WebDocument.h"

namespace pnweb {

bool RegisterContainerClass() {
  plat::WindowSystem& ws = plat::windows();
  // A class that already exists counts as success, so each further container reuses it.
  if (ws.classExists(kContainerClass)) return true;
  plat::WindowClass cls;
  cls.name = kContainerClass;
  cls.proc = plat::handlerProc;
  cls.arrowCursor = true;
  return ws.registerClass(cls);
}

bool WebCtrlHost::CreateContainer(plat::WinId parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!RegisterContainerClass()) return false;
  plat::CreateParams p;
  p.className = kContainerClass;
  p.title = u"WebContainer";
  p.style = plat::kWsChild;
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  p.parent = parent;
  // The host has two bases, and the address of the WindowHandler part can differ from that of the
  // host. The cast passes the address of the part that receives the messages.
  p.createData = static_cast<plat::WindowHandler*>(this);
  container_ = plat::windows().create(p);
  // The create message has already run inside create() and filled site_ and browser_. Its handler
  // answers 0 even when the engine fails, so the failure shows only here.
  if (container_ && site_ && browser_) return true;
  // Destroying the window sends the destroy message, which tears down and releases a site that was
  // made without a browser.
  if (container_) plat::windows().destroy(container_);
  container_ = 0;
  return false;
}

intptr_t WebCtrlHost::handleMessage(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // Handled messages answer 0, which for the create message lets window creation go on.
  if (HandleMessage(win, code, wParam, lParam)) return 0;
  return plat::windows().defaultProc(win, code, wParam, lParam);
}

bool WebCtrlHost::HandleMessage(plat::WinId win, uint32_t code, uintptr_t, intptr_t lParam) {
  switch (code) {
    case plat::kMsgCreate: {
      // Set here because create() has not returned yet.
      container_ = win;
      site_ = new (std::nothrow) WebBrowserSite(win, this);
      if (!site_) return true;
      // This is the host's own reference, given back in the destroy message.
      site_->AddRef();
      if (site_->CreateBrowser()) browser_ = site_->Browser();
      return true;
    }
    case plat::kMsgClose:
      // Swallowed, so that a close request does not reach the default procedure and destroy the
      // container.
      return true;
    case plat::kMsgDestroy:
      // browser_ only borrows the engine that the site owns, so it is cleared before TearDown
      // frees it.
      browser_ = nullptr;
      if (site_) {
        site_->TearDown();
        site_->Release();
        site_ = nullptr;
      }
      // Cuts the window's link to the host, which Destroy deletes right after the window is gone.
      plat::windows().setUserData(win, 0);
      container_ = 0;
      return true;
    case plat::kMsgSize:
      // The low 16 bits are the width and the next 16 the height: 0x01E00280 gives 640 by 480.
      if (site_) site_->SetRect(plat::Rect{0, 0, int32_t(lParam & 0xFFFF), int32_t((lParam >> 16) & 0xFFFF)});
      return true;
    default:
      return false;
  }
}

void WebCtrlHost::Destroy() {
  // The window goes first because its destroy message still runs on this object. If the window has
  // already been destroyed, container_ is 0 and only the delete remains. The host must come from
  // new, and the caller's pointer is dead afterwards.
  if (container_) plat::windows().destroy(container_);
  delete this;
}

void WebCtrlHost::Show() {
  // The flag starts false, so the first Show acts and repeated calls do nothing.
  if (shown_) return;
  shown_ = true;
  if (browser_) browser_->show(true);
  if (container_) plat::windows().show(container_, plat::kSwShow);
}

void WebCtrlHost::Hide() {
  if (!shown_) return;
  shown_ = false;
  if (browser_) browser_->show(false);
  if (container_) plat::windows().show(container_, plat::kSwHide);
}

void WebCtrlHost::Move(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!site_) return;
  plat::windows().move(container_, x, y, width, height);
  plat::windows().invalidate(container_);
  // The site's rectangle is relative to the container, so x and y drop out: Move(10, 20, 300, 200)
  // gives the engine 0, 0, 300, 200.
  site_->SetRect(plat::Rect{0, 0, width, height});
}

void WebCtrlHost::Navigate(const char* address) {
  // A null or empty address is ignored and leaves the current page as it is.
  if (!address || !*address || !browser_) return;
  browser_->navigate(plat::fromCodePage(address));
}

void WebCtrlHost::GoBack() {
  if (browser_) browser_->goBack();
}
void WebCtrlHost::GoForward() {
  if (browser_) browser_->goForward();
}
void WebCtrlHost::Stop() {
  if (browser_) browser_->stop();
}
void WebCtrlHost::Refresh() {
  if (browser_) browser_->refresh();
}
bool WebCtrlHost::IsBusy() {
  // Without an engine the queries answer false and the commands do nothing, so calls after the
  // window's destruction are harmless.
  return browser_ && browser_->busy();
}
bool WebCtrlHost::GetSilent() {
  return browser_ && browser_->silent();
}
void WebCtrlHost::SetSilent(bool on) {
  if (browser_) browser_->setSilent(on);
}
bool WebCtrlHost::GetOffline() {
  return browser_ && browser_->offline();
}
void WebCtrlHost::SetOffline(bool on) {
  if (browser_) browser_->setOffline(on);
}

IPNWebCtrl* WebCtrlHost::SetUserData(uint32_t value) {
  userData_ = value;
  // Returns the control itself, not the previous value.
  return this;
}

void WebCtrlHost::SetEventSink(IPNWebCtrlEvents* sink) {
  // The sink is stored in the site alone, so one set before CreateContainer or after the window's
  // destruction is dropped.
  if (site_) site_->SetSink(sink);
}

IPNWebDocument* WebCtrlHost::GetDocumentOf(PNWebPage page) {
  if (!browser_) return nullptr;
  std::unique_ptr<plat::web::Document> doc = browser_->document(page);
  if (!doc) return nullptr;
  // The new object owns the engine's document, and the caller ends it with Release. Null means no
  // engine, no such document or no memory.
  return new (std::nothrow) WebDocument(this, std::move(doc));
}

IPNWebDocument* WebCtrlHost::GetDocument() {
  return GetDocumentOf(PNWebPage{0});
}

}  // namespace pnweb
