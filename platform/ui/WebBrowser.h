// The web-page control of the drawn dialogs (class "WebBrowser"). A program sends it to
// a page with navigate(). This build has no page engine: the control is the headless
// engine, which shows nothing and records each page it was sent to, as its window text
// (so a dialog's dump names it) and in a process-wide list that tests read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Wnd.h"

namespace plat::ui {

inline constexpr std::u16string_view kWebBrowserClass = u"WebBrowser";

// Registers the class once (later calls do nothing).
void registerWebBrowserClass();

class WebBrowser : public Wnd {
 public:
  // Sends the control to the page. False when the control does not exist.
  bool navigate(std::u16string_view url) const;
};

// Every page a web-page control was sent to, in order.
std::vector<std::u16string> webNavigations();
void clearWebNavigations();

}  // namespace plat::ui
