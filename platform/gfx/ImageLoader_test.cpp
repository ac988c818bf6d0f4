// Tests of the picture loaders: size, padding and scaling rules, colour key, formats,
// DDS levels and block formats, PNG round trips, and refusal of malformed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/fs/PathMap.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/testing/GfxTestKit.h"

namespace plat::gfx {
namespace {

using testing::makeBmp;
using testing::makeDds;
using testing::makeDevice;

// Opaque pixels that differ from one another, so a swapped or shifted pixel shows up. From index 5
// on the product spills past 24 bits, but the extra bits land in the alpha byte, which is already
// 0xFF: 5 * 0x3F1D07 = 0x13B9123 gives 0xFF3B9123. Index 0 is opaque black, which still differs
// from transparent padding.
std::vector<uint32_t> pattern(uint32_t w, uint32_t h) {
  std::vector<uint32_t> p(size_t(w) * h);
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000 | (i * 0x3F1D07);
  return p;
}

// Encodes w * h ARGB values as a PNG by way of a scratch surface. The single copy needs argb to
// hold exactly w * h values and the surface's rows to lie back to back, with a pitch of w * 4
// bytes. The surface is unlocked before the encoder reads it.
std::vector<uint8_t> pngOf(Device& dev, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  std::unique_ptr<Surface> s;
  dev.createOffscreenPlainSurface(w, h, Fmt::A8R8G8B8, Pool::Scratch, s);
  LockedRect lr;
  s->lock(lr);
  std::memcpy(lr.bits, argb.data(), argb.size() * 4);
  s->unlock();
  return encodePng(*s);
}

// Without a filter the picture keeps its size and sits at the top-left, and each side grows to the
// next power of two: 3 becomes 4 and 5 becomes 8. The sizes are unequal so that swapped width and
// height would fail.
TEST(ImageLoader, NoFilterPadsToPowerOfTwoWithTransparentBlack) {
  auto dev = makeDevice(4, 4);
  auto px = pattern(3, 5);
  auto bmp = makeBmp(3, 5, px);
  std::unique_ptr<Texture> tex;
  ImageInfo info;
  ASSERT_EQ(loadTexture(*dev, bmp, 0, 0, 1, 0, Fmt::A8R8G8B8, Pool::Managed, kFilterNone, kFilterNone, 0,
                        &info, tex),
            kOk);
  EXPECT_EQ(tex->width(), 4u);
  EXPECT_EQ(tex->height(), 8u);
  EXPECT_EQ(tex->levels(), 1u);
  EXPECT_EQ(info.width, 3u);  // the file, not the texture
  EXPECT_EQ(info.height, 5u);
  EXPECT_EQ(info.fileType, FileType::Bmp);
  EXPECT_EQ(info.format, Fmt::R8G8B8);
  const Surface& s = *tex->level(0);
  // Source rows are 3 pixels wide while texture rows are 4, hence y * 3 + x. Column 3 and rows 5
  // to 7 are padding and must read as 0, alpha included.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(s.pixel(x, y), x < 3 && y < 5 ? px[y * 3 + x] : 0u) << x << "," << y;
}

// Nine levels are requested but a 4x4 texture has just three, so the chain must stop at 1x1.
TEST(ImageLoader, DefaultFiltersScaleAndBuildTheMipChain) {
  auto dev = makeDevice(4, 4);
  // A uniform white picture stays white under an averaging filter, so the check does not depend on
  // which filter kDefault selects.
  std::vector<uint32_t> white(3 * 3, 0xFFFFFFFF);
  auto bmp = makeBmp(3, 3, white);
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(
      loadTexture(*dev, bmp, 0, 0, 9, 0, Fmt::Unknown, Pool::Managed, kDefault, kDefault, 0, nullptr, tex),
      kOk);
  EXPECT_EQ(tex->format(), Fmt::X8R8G8B8);  // 24-bit picture: its own format widened
  EXPECT_EQ(tex->levels(), 3u);             // 4x4, 2x2, 1x1
  for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(tex->level(l)->pixel(0, 0), 0xFFFFFFFFu) << l;
  EXPECT_EQ(tex->level(0)->pixel(3, 3), 0xFFFFFFFFu);  // scaled, not padded
}

// The key is compared with the full 8-bit colour before the conversion to the texture's format.
// 0xFFFE00FF is one step away from magenta: in A4R4G4B4 and A1R5G5B5 it turns into 0xFFFF00FF by
// truncation and yet must stay opaque.
TEST(ImageLoader, ColourKeyMakesMagentaTransparentAndFormatsTruncate) {
  auto dev = makeDevice(4, 4);
  std::vector<uint32_t> px = {0xFFFF00FF, 0xFF8899AA, 0xFFFE00FF, 0xFFFFFFFF};
  auto bmp = makeBmp(2, 2, px);
  // A key of 0 switches keying off, so magenta survives in the second case. The 5-bit values
  // follow from truncation and bit replication: 0x88 >> 3 = 17, and 17 << 3 | 17 >> 2 = 0x8C. In 4
  // bits, 0x88, 0x99 and 0xAA come back unchanged.
  struct Case {
    Fmt fmt;
    uint32_t key;
    uint32_t expect[4];
  } cases[] = {
      {Fmt::A8R8G8B8, kColourKeyMagenta, {0, 0xFF8899AA, 0xFFFE00FF, 0xFFFFFFFF}},
      {Fmt::A8R8G8B8, 0, {0xFFFF00FF, 0xFF8899AA, 0xFFFE00FF, 0xFFFFFFFF}},
      {Fmt::A4R4G4B4, kColourKeyMagenta, {0, 0xFF8899AA, 0xFFFF00FF, 0xFFFFFFFF}},
      {Fmt::A1R5G5B5, kColourKeyMagenta, {0, 0xFF8C9CAD, 0xFFFF00FF, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Texture> tex;
    ASSERT_EQ(loadTexture(*dev, bmp, 0, 0, 1, 0, c.fmt, Pool::Managed, kFilterNone, kFilterNone, c.key,
                          nullptr, tex),
              kOk);
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(tex->level(0)->pixel(i % 2, i / 2), c.expect[i]) << uint32_t(c.fmt) << " texel " << i;
  }
}

// The four pixels have different alphas, so a loader that dropped alpha or multiplied it into the
// colours would fail on 0x80FF0000.
TEST(ImageLoader, PngRoundTripKeepsAlphaAndSurfacesLoadIntoPlace) {
  auto dev = makeDevice(4, 4);
  std::vector<uint32_t> px = {0x00000000, 0x80FF0000, 0xFF00FF00, 0x40FF00FF};
  auto png = pngOf(*dev, 2, 2, px);
  ASSERT_FALSE(png.empty());
  ImageInfo info;
  ASSERT_EQ(imageInfo(png, info), kOk);
  EXPECT_EQ(info.fileType, FileType::Png);
  EXPECT_EQ(info.format, Fmt::A8R8G8B8);
  // A 32x32 cursor surface: no scaling, the picture at the top-left, key applied.
  std::unique_ptr<Surface> cursor;
  ASSERT_EQ(dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, cursor), kOk);
  // The key carries alpha 0x40 and matches the pixel with that same alpha, which must then read as
  // 0. The picture covers 2x2 of the 32x32 surface, so the far corner checks that nothing was
  // stretched.
  ASSERT_EQ(loadSurface(*cursor, png, kFilterNone, 0x40FF00FF), kOk);
  EXPECT_EQ(cursor->pixel(1, 0), 0x80FF0000u);
  EXPECT_EQ(cursor->pixel(0, 1), 0xFF00FF00u);
  EXPECT_EQ(cursor->pixel(1, 1), 0u);
  EXPECT_EQ(cursor->pixel(31, 31), 0u);
}

// Follows a screenshot from a 16-bit back buffer through an ARGB copy to a PNG file and back into
// a texture. Pure red survives the 5-bit channel exactly, because 255 >> 3 = 31 expands to 255
// again.
TEST(ImageLoader, CopySurfaceAndSavePngForScreenshots) {
  auto dev = makeDevice(3, 2, Fmt::R5G6B5);
  dev->clear(0, nullptr, kClearTarget, 0xFFFF0000, 1.f, 0);
  Surface* bb = nullptr;
  dev->getBackBuffer(0, 0, bb);
  std::unique_ptr<Surface> shot;
  ASSERT_EQ(dev->createOffscreenPlainSurface(3, 2, Fmt::A8R8G8B8, Pool::Default, shot), kOk);
  ASSERT_EQ(copySurface(*shot, *bb, kFilterNone), kOk);
  EXPECT_EQ(shot->pixel(2, 1), 0xFFFF0000u);
  // The upper-case extension must work for both saving and loading. The file has a fixed name in
  // the shared temporary folder and is removed further down, once the texture has been loaded.
  auto host = std::filesystem::temp_directory_path() / "cvn_gfx_shot.PNG";
  std::u16string path = PathMap::fromHost(host);  // the program's own path style
  ASSERT_EQ(savePng(*shot, path), kOk);
  EXPECT_TRUE(std::filesystem::exists(host));
  std::unique_ptr<Texture> back;
  ImageInfo info;
  ASSERT_EQ(loadTextureFromFile(*dev, path, kDefaultNonPow2, kDefaultNonPow2, 1, 0, Fmt::Unknown,
                                Pool::Managed, kFilterNone, kFilterNone, 0, &info, back),
            kOk);
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(back->level(0)->pixel(1, 1), 0xFFFF0000u);
  std::filesystem::remove(host);
  std::u16string missing = PathMap::fromHost("/nonexistent-folder/x.png");
  // A folder that does not exist gives two different codes: kFail when writing, kNotAvailable when
  // reading.
  EXPECT_EQ(savePng(*shot, missing), kFail);
  EXPECT_EQ(savePng(*shot, std::string("/nonexistent-folder/x.png")), kFail);  // host path form
  EXPECT_EQ(loadTextureFromFile(*dev, missing, 0, 0, 1, 0, Fmt::Unknown, Pool::Managed, kFilterNone,
                                kFilterNone, 0, nullptr, back),
            kNotAvailable);
}

// Loading with Fmt::Unknown must keep the block data as it is, which the byte comparison checks,
// while naming another format decodes the blocks and converts the texels.
TEST(ImageLoader, DdsBlockFormatsDecodeAndKeepTheirBytes) {
  auto dev = makeDevice(4, 4);
  // DXT1: colour 0 red, colour 1 blue, indices 0,1,2,3 in the first row, 0 elsewhere.
  std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  std::unique_ptr<Texture> tex;
  ImageInfo info;
  auto file = makeDds(4, 4, Fmt::Dxt1, 1, dxt1);
  ASSERT_EQ(loadTexture(*dev, file, 0, 0, 1, 0, Fmt::Unknown, Pool::Managed, kFilterNone, kFilterNone, 0,
                        &info, tex),
            kOk);
  EXPECT_EQ(info.fileType, FileType::Dds);
  EXPECT_EQ(tex->format(), Fmt::Dxt1);
  EXPECT_EQ(std::memcmp(tex->level(0)->bits(), dxt1.data(), 8), 0);
  // 0xF800 is greater than 0x001F as a number, so the block is in four-colour mode. Index byte
  // 0xE4 is 11 10 01 00 in binary and is read from the low bits: texels 0 to 3 take colours 0, 1,
  // 2 and 3.
  EXPECT_EQ(tex->level(0)->pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(tex->level(0)->pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(tex->level(0)->pixel(2, 0), 0xFFAA0055u);  // 2/3 red + 1/3 blue
  EXPECT_EQ(tex->level(0)->pixel(0, 3), 0xFFFF0000u);

  // DXT5 with alpha end points 255 and 0 (eight-step ramp) and DXT3 explicit alpha.
  std::vector<uint8_t> dxt5 = {
      0xFF, 0x00, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,  // alpha indices 0, 1, 2, 1, ...
      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(loadTexture(*dev, makeDds(4, 4, Fmt::Dxt5, 1, dxt5), 0, 0, 1, 0, Fmt::A4R4G4B4, Pool::Managed,
                        kFilterNone, kFilterNone, 0, nullptr, tex),
            kOk);
  EXPECT_EQ(tex->format(), Fmt::A4R4G4B4);
  EXPECT_EQ(tex->level(0)->pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(tex->level(0)->pixel(1, 0) >> 24, 0u);
  EXPECT_EQ(tex->level(0)->pixel(2, 0) >> 24, 0xDDu);  // 6/7 of 255 (0xDB) truncated to 4 bits
  // An all-zero colour half is a valid black block, so the two alpha values are all that this case
  // varies.
  std::vector<uint8_t> dxt3(16, 0);
  dxt3[0] = 0xF0;  // texel 0 alpha 0, texel 1 alpha 15
  ASSERT_EQ(loadTexture(*dev, makeDds(4, 4, Fmt::Dxt3, 1, dxt3), 0, 0, 1, 0, Fmt::Unknown, Pool::Managed,
                        kFilterNone, kFilterNone, 0, nullptr, tex),
            kOk);
  EXPECT_EQ(tex->level(0)->pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(tex->level(0)->pixel(1, 0) >> 24, 0xFFu);
}

// Each level has its own value, so a level filtered down from level 0 would read 0xFF111111 and
// fail. The file's own smaller levels have to be used even though a mip filter is passed.
TEST(ImageLoader, DdsMipLevelsComeFromTheFile) {
  auto dev = makeDevice(4, 4);
  // A4R4G4B4 4x4, 2x2, 1x1 with distinct values per level.
  std::vector<uint8_t> data;
  for (uint16_t v : {uint16_t(0xF111), uint16_t(0xF222), uint16_t(0xF333)}) {
    // Texel counts of the three levels: 4 * 4, 2 * 2 and 1. Each texel is stored low byte first.
    size_t n = v == 0xF111 ? 16 : v == 0xF222 ? 4 : 1;
    for (size_t i = 0; i < n; ++i) data.push_back(uint8_t(v)), data.push_back(uint8_t(v >> 8));
  }
  std::unique_ptr<Texture> tex;
  ImageInfo info;
  ASSERT_EQ(loadTexture(*dev, makeDds(4, 4, Fmt::A4R4G4B4, 3, data), 0, 0, 9, 0, Fmt::Unknown, Pool::Managed,
                        kDefault, kDefault, 0, &info, tex),
            kOk);
  EXPECT_EQ(info.mipLevels, 3u);
  ASSERT_EQ(tex->levels(), 3u);
  EXPECT_EQ(tex->level(1)->pixel(0, 0), 0xFF222222u);
  EXPECT_EQ(tex->level(2)->pixel(0, 0), 0xFF333333u);
}

// Each entry goes through both the texture and the surface loader. Both must return kInvalidData,
// and the texture pointer must stay null.
TEST(ImageLoader, MalformedAndUnsupportedFilesAreRefused) {
  auto dev = makeDevice(4, 4);
  auto bmp = makeBmp(4, 4, pattern(4, 4));
  auto png = pngOf(*dev, 8, 8, pattern(8, 8));
  // A 64x64 DXT1 level is 16 by 16 blocks of 8 bytes, 2048 in all, so this file is complete. The
  // DDS cases cut from it fail because of the cut and not because of their content.
  std::vector<uint8_t> dxtData(8 * 16 * 16, 0x55);
  auto dds = makeDds(64, 64, Fmt::Dxt1, 1, dxtData);  // claims 2048 bytes, holds far fewer... below
  // One entry is patched after the table by its index, 10. An entry inserted before it shifts that
  // index and would leave the wrong file patched.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
      {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 24)},
      {"truncated bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60)},
      {"bmp header only", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20)},
      {"dds header only", std::vector<uint8_t>(dds.begin(), dds.begin() + 128)},
      {"dds short header", std::vector<uint8_t>(dds.begin(), dds.begin() + 100)},
      {"dds truncated level", std::vector<uint8_t>(dds.begin(), dds.end() - 1)},
      {"dds huge", makeDds(1u << 30, 1u << 30, Fmt::Dxt1, 1, {})},
      {"dds unknown format", makeDds(4, 4, Fmt::L8, 1, std::vector<uint8_t>(16))},
      {"stx not restored",
       [&] {
         // A well-formed file whose signature alone has been overwritten, so the refusal has to
         // come from the first bytes.
         auto v = makeDds(4, 4, Fmt::Dxt1, 1, std::vector<uint8_t>(8));
         std::memcpy(v.data(), "STX00", 5);
         return v;
       }()},
      {"garbage", std::vector<uint8_t>(300, 0xA7)},
      {"truncated tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"png claiming 5000 x 5000",
       [&] {
         // 0x1388 is 5000. The pixel data still belongs to the 8x8 picture, so the claimed size is
         // far larger than what the file can supply.
         auto v = png;  // IHDR width and height, big-endian, at offsets 16 and 20
         v[16] = v[20] = 0, v[17] = v[21] = 0, v[18] = v[22] = 0x13, v[19] = v[23] = 0x88;
         return v;
       }()},
  };
  // "dds unknown format" uses a mask set the reader does not know.
  cases[10].bytes[80] = 0x40, cases[10].bytes[88] = 8, cases[10].bytes[92] = 0xE0;
  for (const Case& c : cases) {
    std::unique_ptr<Texture> tex;
    ImageInfo info;
    int32_t r = loadTexture(*dev, c.bytes, 0, 0, 1, 0, Fmt::A4R4G4B4, Pool::Managed, kFilterNone, kFilterNone,
                            kColourKeyMagenta, &info, tex);
    EXPECT_EQ(r, kInvalidData) << c.name;
    EXPECT_FALSE(tex) << c.name;
    std::unique_ptr<Surface> s;
    dev->createOffscreenPlainSurface(32, 32, Fmt::A8R8G8B8, Pool::Scratch, s);
    EXPECT_EQ(loadSurface(*s, c.bytes, kFilterNone, 0), kInvalidData) << c.name;
  }
  // The complete files are fine.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  // This picture is 2x1 at 32 bits and needs 8 bytes of pixels, which it has. The truncated case
  // above has the same data but claims two rows and so needs 16.
  ImageInfo tgaInfo;
  ASSERT_EQ(imageInfo(tga, tgaInfo), kOk);
  EXPECT_EQ(tgaInfo.fileType, FileType::Tga);
  std::unique_ptr<Texture> tex;
  EXPECT_EQ(loadTexture(*dev, tga, 0, 0, 1, 0, Fmt::Unknown, Pool::Managed, kFilterNone, kFilterNone, 0,
                        nullptr, tex),
            kOk);
  // The very file that was cut for the DDS cases loads when whole, which shows that the cuts
  // caused the refusals.
  EXPECT_EQ(loadTexture(*dev, dds, 0, 0, 1, 0, Fmt::Unknown, Pool::Managed, kFilterNone, kFilterNone, 0,
                        nullptr, tex),
            kOk);
}

// Packet byte 0x82 has the top bit set: a run of 2 + 1 = 3 pixels sharing one colour. Packet byte
// 0x02 announces three plain pixels. Colours are stored blue, green, red, alpha, so the last pixel
// 1, 2, 3, 255 reads as 0xFF030201.
TEST(ImageLoader, RunLengthTgaMustCoverThePicture) {
  auto dev = makeDevice(8, 8, Fmt::X8R8G8B8);
  // 3 x 2, 32 bits, top row first: a run of three red pixels, then three plain pixels.
  const std::vector<uint8_t> header = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x28};
  std::vector<uint8_t> tga = header;
  for (uint8_t b : {0x82, 0, 0, 255, 255, 0x02, 255, 0, 0, 255, 0, 255, 0, 255, 1, 2, 3, 255})
    tga.push_back(b);
  // Succeeds when both the header reader and the surface loader accept the bytes. The surface is
  // returned either way, so callers look at the flag first.
  auto load = [&](const std::vector<uint8_t>& bytes) {
    std::unique_ptr<Surface> s;
    dev->createOffscreenPlainSurface(3, 2, Fmt::A8R8G8B8, Pool::Scratch, s);
    ImageInfo info;
    return std::make_pair(imageInfo(bytes, info) == kOk && loadSurface(*s, bytes, kFilterNone, 0) == kOk,
                          std::move(s));
  };
  auto [ok, s] = load(tga);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s->pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(s->pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(s->pixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(s->pixel(2, 1), 0xFF030201u);
  // Every cut, the header alone included, is refused.
  for (size_t n = 0; n < tga.size(); ++n) {
    EXPECT_FALSE(load(std::vector<uint8_t>(tga.begin(), tga.begin() + static_cast<long>(n))).first) << n;
  }
  // A last plain packet may announce more pixels than the picture needs: only those are read.
  std::vector<uint8_t> longer = tga;
  // Offset 18 + 5 is the second packet's byte. 0x05 announces six pixels where three remain in the
  // picture and three are stored.
  longer[18 + 5] = 0x05;
  EXPECT_TRUE(load(longer).first);
  // The header of a 3854 x 3855 picture with nothing behind it.
  std::vector<uint8_t> huge = header;
  huge[12] = 0x0E, huge[13] = 0x0F, huge[14] = 0x0F, huge[15] = 0x0F, huge[16] = 24;
  EXPECT_FALSE(load(huge).first);
  for (uint8_t type : {9, 11}) {  // colour-mapped and grey pictures are walked the same way
    std::vector<uint8_t> cut = huge;
    cut[2] = type, cut[16] = 8;
    EXPECT_FALSE(load(cut).first) << int(type);
  }
}

}  // namespace
}  // namespace plat::gfx
