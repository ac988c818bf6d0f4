// Reading the panel's configuration.
#include "webpanel/lmieclient/LMConfig.h"

#include <cstdio>

#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"

namespace {

constexpr size_t kValueChars = 1023;

plat::Rect RectOf(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Sizes far out of range wrap as the window system's 32-bit arithmetic would.
  return plat::Rect{x, y, int32_t(uint32_t(x) + uint32_t(w)), int32_t(uint32_t(y) + uint32_t(h))};
}

}  // namespace

bool LMConfig::Read(const char* path) {
  const std::u16string file = plat::fromCodePage(path ? path : "");
  auto value = [&](const char16_t* key) {
    return plat::toCodePage(plat::Profile::read(file, u"UI", key, u"", kValueChars + 1));
  };
  // Every text field fits its buffer: a value holds at most 1023 characters.
  char a[kValueChars + 1], b[kValueChars + 1];
  int32_t x = 0, y = 0, w = 0, h = 0;

  std::string v = value(u"LMMainWnd");
  if (v.empty()) return false;
  int n = std::sscanf(v.c_str(), "%d,%d,%d,%d,%1023s", &x, &y, &w, &h, a);
  if (n >= 4) mainWnd = RectOf(x, y, w, h);
  if (n != 5) return false;
  mainSkin = a;

  v = value(u"LMCloseBtn");
  if (v.empty()) return false;
  n = std::sscanf(v.c_str(), "%d,%d,%d,%d,%1023s ,%1023s", &x, &y, &w, &h, a, b);
  if (n >= 4) closeBtn = RectOf(x, y, w, h);
  if (n >= 5) closeCaption = a;
  if (n != 6) return false;
  closeSkin = b;

  v = value(u"LMWebCtrl");
  if (v.empty()) return false;
  n = std::sscanf(v.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
  if (n != 4) return false;
  webCtrl = RectOf(x, y, w, h);
  return true;
}

LMConfig& GetLMConfig() {
  static LMConfig config;
  return config;
}
