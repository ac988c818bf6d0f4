// Fuzz target: picture files of arbitrary bytes (web pictures and package textures) go
// through the header reader, the texture loader in the two formats the game asks for,
// and the surface loader of cursor images; nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/gfx/ImageLoader.h"

using namespace plat::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Device> dev = [] {
    PresentParams pp;
    pp.windowed = true;
    pp.backBufferWidth = pp.backBufferHeight = 8;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    std::unique_ptr<Device> d;
    System::create(kSdkVersion)->createDevice(0, 1, kHardwareVertexProcessing, pp, d);
    return d;
  }();
  std::span<const uint8_t> file(data, size);
  ImageInfo info;
  imageInfo(file, info);
  std::unique_ptr<Texture> tex;
  loadTexture(*dev, file, 0, 0, 1, 0, Fmt::A4R4G4B4, Pool::Managed, kFilterNone, kFilterNone,
              kColourKeyMagenta, &info, tex);
  loadTexture(*dev, file, 0, 0, 9, 0, Fmt::Unknown, Pool::Managed, kDefault, kDefault, 0, &info, tex);
  std::unique_ptr<Surface> cursor;
  dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, cursor);
  loadSurface(*cursor, file, kFilterNone, kColourKeyMagenta);
  return 0;
}
