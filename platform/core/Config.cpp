// Process-wide configuration, read from the environment on first use.
#include "platform/core/Config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/Utf.h"

namespace plat {
namespace {

// Starts from the defaults of Config and overrides only what the environment sets usably; the
// result lives in one static object that callers may modify.
Config fromEnvironment() {
  Config c;
  if (const char* v = std::getenv("CVN_PLATFORM")) {
    if (std::strcmp(v, "gtk") == 0 || std::strcmp(v, "x11") == 0) c.backend = Config::Backend::Gtk;
  }
  // Must follow the backend choice, which decides the default. Any value but "0" turns virtual
  // time on.
  if (const char* v = std::getenv("CVN_VIRTUAL_TIME"))
    c.virtualTime = std::strcmp(v, "0") != 0;
  else
    c.virtualTime = c.backend == Config::Backend::Headless;
  if (const char* v = std::getenv("CVN_ANSI_CP")) {
    int cp = std::atoi(v);
    if (cp > 0) c.ansiCodePage = cp;
  }
  if (const char* v = std::getenv("CVN_LANG")) c.langAbbrev = utf8ToUtf16(v);
  if (const char* v = std::getenv("CVN_SCREEN")) {
    int w = 0, h = 0;
    // Both numbers must parse and be positive: "800" alone keeps 1280 by 1024.
    if (std::sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      c.screenW = w;
      c.screenH = h;
    }
  }
  if (const char* v = std::getenv("CVN_DATA_DIR")) c.userDataDir = v;
  return c;
}

Config& instance() {
  static Config c = fromEnvironment();
  return c;
}

}  // namespace

Config& config() {
  return instance();
}

void resetConfig() {
  // Assigns into the same object, so references from config() stay valid.
  instance() = fromEnvironment();
}

}  // namespace plat
