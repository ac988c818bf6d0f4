// Fuzz target: pictures from the package or a patch (BMP, PNG, DDS, JPG, TGA). The input
// is the file; it is described, loaded as a texture with the whole mip chain in its own
// format, and loaded into a 32 x 32 surface with the magenta colour key as cursors are.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/gfx/ImageLoader.h"
#include "platform/gfx/testing/GfxTestKit.h"

using namespace plat::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Device> dev = testing::makeDevice(64, 64);
  const std::span<const uint8_t> file(data, size);
  ImageInfo info;
  if (imageInfo(file, info) != kOk) return 0;
  std::unique_ptr<Texture> tex;
  loadTexture(*dev, file, kDefault, kDefault, kDefault, 0, Fmt::Unknown, Pool::Managed, kDefault, kDefault,
              kColourKeyMagenta, &info, tex);
  tex.reset();
  std::unique_ptr<Surface> cursor;
  if (dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, cursor) == kOk)
    loadSurface(*cursor, file, kFilterNone, kColourKeyMagenta);
  return 0;
}
