// Loading pictures into textures and surfaces, and saving surfaces as PNG. Files are
// BMP, PNG, JPG, TGA (decoded by stb) or DDS (our own reader); GIF and anything else
// is refused with kInvalidData. Rules:
//  - width or height 0 (or kDefault): the file's size rounded up to a power of two;
//    kDefaultNonPow2: the file's size as it is;
//  - filter kFilterNone places the picture at the top-left and pads with transparent
//    black (cropping what does not fit); other filters scale it to the texture size;
//  - levels 0 or kDefault: the whole mip chain; lower levels come from the file (DDS)
//    when it has them at the right size, else they are averaged 2 x 2 from the level above;
//  - a non-zero colour key replaces every source pixel equal to it (as A8R8G8B8) with 0;
//  - format Unknown keeps the file's own format (24-bit and grey pictures become
//    X8R8G8B8, grey with alpha A8R8G8B8); narrower formats truncate each channel;
//  - ImageInfo describes the file, not the texture;
//  - pictures larger than 4096 x 4096 are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"

namespace plat::gfx {

enum class FileType : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

struct ImageInfo {
  uint32_t width = 0, height = 0, depth = 0, mipLevels = 0;
  Fmt format = Fmt::Unknown;
  uint32_t resourceType = 0;  // 3: texture
  FileType fileType = FileType::Bmp;
};

constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
constexpr uint32_t kFilterNone = 1, kFilterPoint = 2, kFilterLinear = 3, kFilterTriangle = 4, kFilterBox = 5;
constexpr uint32_t kColourKeyMagenta = 0xFFFF00FFu;

int32_t imageInfo(std::span<const uint8_t> file, ImageInfo& out);

int32_t loadTexture(Device& dev, std::span<const uint8_t> file, uint32_t width, uint32_t height,
                    uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                    uint32_t mipFilter, uint32_t colourKey, ImageInfo* info, std::unique_ptr<Texture>& out);
// The same from a file: a path of the program's own (Windows style) or a host path.
int32_t loadTextureFromFile(Device& dev, const std::string& hostPath, uint32_t width, uint32_t height,
                            uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                            uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                            std::unique_ptr<Texture>& out);
int32_t loadTextureFromFile(Device& dev, std::u16string_view path, uint32_t width, uint32_t height,
                            uint32_t levels, uint32_t usage, Fmt format, Pool pool, uint32_t filter,
                            uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                            std::unique_ptr<Texture>& out);

// Loads a picture into an existing surface (whole surface, whole picture).
int32_t loadSurface(Surface& dst, std::span<const uint8_t> file, uint32_t filter, uint32_t colourKey,
                    ImageInfo* info = nullptr);
// Copies one surface into another, converting the format and, unless kFilterNone, the size.
int32_t copySurface(Surface& dst, const Surface& src, uint32_t filter, uint32_t colourKey = 0);

// PNG bytes of a surface or a picture (empty when it cannot be encoded), and saving them
// to a file.
std::vector<uint8_t> encodePng(const Surface& s);
std::vector<uint8_t> encodePng(const Image& image, bool alpha);
int32_t savePng(const Surface& s, std::u16string_view path);
// A picture (ARGB, alpha ignored) as PNG at a host path.
int32_t savePng(const Image& image, const std::string& hostPath);
int32_t savePng(const Surface& s, const std::string& hostPath);

}  // namespace plat::gfx
