// The headless web-page control.
#include "platform/ui/WebBrowser.h"

#include <mutex>

#include "platform/window/WindowSystem.h"

namespace plat::ui {

namespace {

// Sent to the control with the page's address (lParam: const std::u16string*).
constexpr uint32_t kMsgNavigate = kMsgUser + 0x68;

struct Navigations {
  std::mutex m;
  std::vector<std::u16string> pages;
};
// The list is built on first use, which C++ makes safe even when two threads arrive together.
Navigations& navigations() {
  static Navigations n;
  return n;
}

intptr_t webProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  if (code == kMsgNavigate) {
    const auto& url = *reinterpret_cast<const std::u16string*>(lParam);
    {
      // The lock ends before setText, so a handler run by the text change can call
      // webNavigations() without locking the same mutex twice.
      std::lock_guard<std::mutex> lock(navigations().m);
      navigations().pages.push_back(url);
    }
    windows().setText(win, url);
    // navigate() compares the answer with 1 to learn that the control took the page.
    return 1;
  }
  return windows().defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerWebBrowserClass() {
  WindowSystem& ws = windows();
  if (!ws.classExists(std::u16string(kWebBrowserClass)))
    ws.registerClass(WindowClass{std::u16string(kWebBrowserClass), 0, webProc, 0, true});
}

bool WebBrowser::navigate(std::u16string_view url) const {
  if (!windows().isWindow(handle())) return false;
  // The message carries a pointer to a string object, so the view is copied into one that lives
  // until send returns.
  const std::u16string page(url);
  return send(kMsgNavigate, 0, reinterpret_cast<intptr_t>(&page)) == 1;
}

// Returns a copy made under the lock, so the caller can walk it while pages are still being added.
std::vector<std::u16string> webNavigations() {
  std::lock_guard<std::mutex> lock(navigations().m);
  return navigations().pages;
}

void clearWebNavigations() {
  std::lock_guard<std::mutex> lock(navigations().m);
  navigations().pages.clear();
}

}  // namespace plat::ui
