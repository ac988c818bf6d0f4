// The browser site: engine, events and keyboard binding.
#include "webpanel/webctrl/WebBrowserSite.h"

#include <map>
#include <string>

#include "platform/text/CodePage.h"

namespace pnweb {

namespace {

namespace web = plat::web;

// Windows whose keyboard a site of this library bound.
std::map<plat::WinId, WebBrowserSite*>& boundSites() {
  // The map is the only route from a window to its site, since KeyboardProc is static and gets
  // just the window. It is built on first use and holds plain pointers, so an entry has to be
  // erased before its site goes away; Unbind and the destroy branch of KeyboardProc do that.
  static std::map<plat::WinId, WebBrowserSite*> sites;
  return sites;
}

// The browser notices that need nothing done.
bool isQuietNotice(int32_t id) {
  // Invoke asks this only for identifiers it does not dispatch itself: 104 is accepted silently,
  // while 103 gives false here.
  switch (id) {
    case 100:
    case 101:
    case 102:
    case 104:
    case 105:
    case 106:
    case 108:
    case 112:
    case 113:
    case 251:
      return true;
    default:
      return false;
  }
}

std::string addressOf(const web::Event& e) {
  // Gives an empty string when the second argument is absent or is not text, so the sink receives
  // "" and not a null pointer.
  if (e.args.size() < 2) return {};
  if (const auto* text = std::get_if<std::u16string>(&e.args[1])) return plat::toCodePage(*text);
  return {};
}

web::PageRef pageOf(const web::Event& e) {
  if (!e.args.empty())
    if (const auto* page = std::get_if<web::PageRef>(&e.args[0])) return *page;
  return {};
}

}  // namespace

WebBrowserSite::WebBrowserSite(plat::WinId container, IPNWebCtrl* host)
    : container_(container), host_(host) {}

WebBrowserSite::~WebBrowserSite() {
  TearDown();
}

// The count starts at 0, so the creator has to call this before any Release.
uint32_t WebBrowserSite::AddRef() {
  return ++refs_;
}

uint32_t WebBrowserSite::Release() {
  // The result is kept in a local because the member no longer exists after the delete.
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

bool WebBrowserSite::CreateBrowser() {
  browser_ = web::makeEngine();
  if (!browser_) return false;
  // The rectangle is in container coordinates, so it starts at 0,0 and takes only the size of the
  // client area.
  rect_ = plat::Rect{0, 0, plat::windows().clientRect(container_).width(),
                     plat::windows().clientRect(container_).height()};
  if (!browser_->create(container_, rect_)) {
    // Dropping the engine makes Browser() return null, which is how the host learns of the
    // failure.
    browser_.reset();
    return false;
  }
  // The handler captures this, so it must be disconnected before the site dies; connected_ records
  // that there is something to disconnect.
  browser_->setEventHandler([this](const web::Event& e, bool* cancel) { Invoke(e, cancel); });
  connected_ = true;
  // In-place activation: placed at the site rectangle, shown.
  browser_->setRect(rect_, rect_);
  browser_->show(true);
  docWindow_ = 0;
  return true;
}

void WebBrowserSite::TearDown() {
  // The page window gets its procedure back while the engine still exists. A second call, as from
  // the destructor after the host's own call, finds no bound window and no engine and does
  // nothing.
  Unbind();
  if (!browser_) return;
  // Disconnected before destroy, so that no event raised while closing reaches a site being torn
  // down.
  if (connected_) browser_->setEventHandler(nullptr);
  connected_ = false;
  browser_->destroy();
  browser_.reset();
}

void WebBrowserSite::SetRect(plat::Rect r) {
  rect_ = r;
  if (browser_) browser_->setRect(r, r);
}

pxcom::HResult WebBrowserSite::Invoke(const web::Event& e, bool* cancel) {
  size_t expected = 0;
  switch (e.dispatchId) {
    case web::kEventBeforeNavigate:
      expected = 7;
      break;
    case web::kEventNavigateComplete:
    case web::kEventDocumentComplete:
      expected = 2;
      break;
    case web::kEventNavigateError:
      expected = 5;
      break;
    default:
      return isQuietNotice(e.dispatchId) ? pxcom::hr::ok : pxcom::hr::dispMemberNotFound;
  }
  // The exact count also makes the fixed indexes below valid: args[3] is read only for the error
  // event, which has 5 arguments. An event with another count is accepted but neither passed on
  // nor used for binding.
  if (e.args.size() != expected) return pxcom::hr::ok;
  // Done before the sink test, so the keyboard is bound even when no caller listens.
  if (e.dispatchId == web::kEventDocumentComplete) BindKeyboard();
  if (!sink_) return pxcom::hr::ok;
  const std::string address = addressOf(e);
  const web::PageRef page = pageOf(e);
  try {
    switch (e.dispatchId) {
      case web::kEventBeforeNavigate:
        sink_->OnBeforeNavigate(host_, page, address.c_str());
        break;
      case web::kEventNavigateComplete:
        sink_->OnNavigateComplete(host_, page, address.c_str());
        break;
      case web::kEventDocumentComplete:
        sink_->OnDocumentComplete(host_, page, address.c_str());
        break;
      case web::kEventNavigateError: {
        const int32_t* status = std::get_if<int32_t>(&e.args[3]);
        // The sink works on a local copy, so if it throws, the engine's flag keeps its value. A
        // status that is not an int32_t is passed as 0.
        bool flag = cancel && *cancel;
        sink_->OnNavigateError(host_, page, address.c_str(), status ? *status : 0, &flag);
        if (cancel) *cancel = flag;
        break;
      }
    }
  } catch (...) {
    // What the caller's sink throws stays on this side.
  }
  return pxcom::hr::ok;
}

pxcom::HResult WebBrowserSite::GetIDsOfNames(uint32_t count, int32_t* ids) {
  // A null ids is allowed and leaves only the error result.
  for (uint32_t i = 0; ids && i < count; ++i) ids[i] = -1;
  return pxcom::hr::dispUnknownName;
}

void WebBrowserSite::BindKeyboard() {
  if (!browser_) return;
  const plat::WinId win = browser_->documentWindow();
  // Binding the same window twice would store KeyboardProc as its own predecessor, and it would
  // then call itself without end.
  if (win == docWindow_) return;
  Unbind();
  plat::WindowSystem& ws = plat::windows();
  // A window bound by another site is refused for the same reason. As Unbind has already run, a
  // refusal leaves this site with no bound window.
  if (!win || !ws.isWindow(win) || boundSites().count(win)) return;
  prevProc_ = ws.setProc(win, &WebBrowserSite::KeyboardProc);
  docWindow_ = win;
  boundSites()[win] = this;
}

void WebBrowserSite::Unbind() {
  if (!docWindow_) return;
  plat::WindowSystem& ws = plat::windows();
  // The old procedure is restored only while ours is still the current one; otherwise a procedure
  // installed later by someone else would be cut off.
  if (ws.isWindow(docWindow_) && ws.proc(docWindow_) == &WebBrowserSite::KeyboardProc)
    ws.setProc(docWindow_, prevProc_);
  boundSites().erase(docWindow_);
  docWindow_ = 0;
  prevProc_ = nullptr;
}

intptr_t WebBrowserSite::KeyboardProc(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  auto it = boundSites().find(win);
  if (it == boundSites().end()) return plat::windows().defaultProc(win, code, wParam, lParam);
  WebBrowserSite* site = it->second;
  // Read before the destroy branch clears the field, so that the page's own procedure still gets
  // the destroy message.
  plat::WndProc prev = site->prevProc_;
  // Keyboard messages go to the page's accelerators first.
  if (code >= plat::kMsgKeyDown && code <= 0x108 && site->browser_ &&
      site->browser_->translateAccelerator(plat::Msg{win, code, wParam, lParam, 0}))
    return 1;
  if (code == plat::kMsgDestroy) {
    // The entry goes while the window is dying, so a later window with the same identifier is not
    // taken for this one.
    boundSites().erase(win);
    site->docWindow_ = 0;
    site->prevProc_ = nullptr;
  }
  return prev ? prev(win, code, wParam, lParam) : plat::windows().defaultProc(win, code, wParam, lParam);
}

}  // namespace pnweb
