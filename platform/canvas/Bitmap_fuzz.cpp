// Fuzz target: BMP files of arbitrary bytes (the launcher's pictures and skin files) go
// through the reader; a picture it accepts is drawn stretched and copied, so wrong sizes
// would show as reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/canvas/Canvas.h"

using namespace plat::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto bmp = readBmp(std::span<const uint8_t>(data, size), &error);
  if (!bmp) return 0;
  Bitmap target(16, 16);
  Canvas c(target);
  c.stretch(*bmp, bmp->bounds(), Rect{1, 1, 15, 15});
  c.blit(*bmp, bmp->bounds(), Point{-3, -3});
  return 0;
}
