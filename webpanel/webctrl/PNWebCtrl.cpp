// The web-control library's export: the version check and the making of a control.
#include "webpanel/webctrl/PNWebCtrl.h"

#include <cstdio>
#include <new>

#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"
#include "webpanel/webctrl/WebCtrlHost.h"

namespace {

// The library registers its container class as it is loaded.
__attribute__((constructor)) void RegisterAtLoad() {
  pnweb::RegisterContainerClass();
}

// Shows the box of a caller built against another major.minor; false then.
bool VersionAccepted(const PNWebCtrlVersion* want) {
  if (!want) return true;
  const PNWebCtrlVersion& own = kPNWebCtrlVersion;
  if (want->major == own.major && want->minor == own.minor) return true;
  char name[64];
  std::snprintf(name, sizeof name, "%s.dll", "PNWEBCTRL");
  const bool lower = own.major < want->major || (own.major == want->major && own.minor < want->minor);
  const char* format = lower ? "当前加载的 %s 版本是 %d.%d.%d.%d\n程序需要加载的 %s 版本是%d.%d.%d.%d\n"
                             : "当前加载的 %s版本是  %d.%d.%d.%d\n程序需要加载的 %s 版本是 %d.%d.%d.%d\n";
  char text[1024];  // cut at 1023 characters
  std::snprintf(text, sizeof text, format, name, own.major, own.minor, own.build, own.revision, name,
                want->major, want->minor, want->build, want->revision);
  plat::messageBox(0, plat::utf8ToUtf16(text), u"错误", plat::kMbOk);
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) IPNWebCtrl* PNCreateWebCtrl(const PNWebCtrlVersion* version,
                                                                              plat::WinId parent, int32_t x,
                                                                              int32_t y, int32_t width,
                                                                              int32_t height) {
  if (!VersionAccepted(version)) return nullptr;
  auto* host = new (std::nothrow) pnweb::WebCtrlHost;
  if (!host) return nullptr;
  if (!host->CreateContainer(parent, x, y, width, height)) {
    host->Destroy();
    return nullptr;
  }
  return host;
}
