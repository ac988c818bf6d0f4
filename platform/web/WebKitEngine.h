// The WebKitGTK page engine (built with CVN_WITH_WEBKIT).
#pragma once

#include <memory>

#include "platform/web/WebEngine.h"

namespace plat::web {

// A new engine when the GTK backend runs (it has the display), else null.
std::unique_ptr<Engine> makeWebKitEngine();

}  // namespace plat::web
