// Tests of the program folder builder: the picture list, the drawn pictures, and a folder
// whose copied files and package are what the engine reads.
#include "tools/mkdata/Installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/canvas/Bitmap.h"
#include "platform/fs/PathMap.h"
#include "platform/gfx/ImageLoader.h"

namespace {

TEST(Pictures, TheListReadsEachLineAndNamesTheLineThatDoesNot) {
  std::vector<mkdata::PictureRecipe> pictures;
  std::string error;
  ASSERT_TRUE(
      mkdata::ParsePictureList("# comment\n\\a\\b.dds 4 2 ff0000 0000ff 80ffffff\n\n"
                               "\\c.spt 300 10 000000 ffffff 000000 128 # sheet\n",
                               pictures, error));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].name, "\\a\\b.dds");
  EXPECT_EQ(pictures[0].top, 0xFFFF0000u);
  EXPECT_EQ(pictures[0].frame, 0x80FFFFFFu);
  EXPECT_EQ(pictures[1].tile, 128u);
  pictures.clear();
  ASSERT_TRUE(
      mkdata::ParsePictureList("\\s.stx 64 64 000000 000000 000000 stars=40 edges=none\n"
                               "\\b.bmp 1 8 000000 ffffff 808080 edges=tb\n",
                               pictures, error))
      << error;
  EXPECT_EQ(pictures[0].stars, 40u);
  EXPECT_EQ(pictures[0].edges, mkdata::PictureRecipe::Edges::kNone);
  EXPECT_EQ(pictures[1].edges, mkdata::PictureRecipe::Edges::kTopBottom);
  for (const char* bad :
       {"\\a.gif 4 4 000000 000000 000000", "a.dds 4 4 000000 000000 000000",
        "\\a.dds 0 4 000000 000000 000000", "\\a.dds 4 4 00000 000000 000000", "\\a.dds 4 4 000000 000000",
        "\\a.dds 4 4 000000 000000 000000 edges=left", "\\a.dds 4 4 000000 000000 000000 stars=x",
        "\\a.dds 8 8 000000 000000 000000 stars=5", "\\a.dds 8 8 000000 000000 000000 canvas=12",
        "\\a.dds 8 8 000000 000000 000000 canvas=4"}) {
    pictures.clear();
    EXPECT_FALSE(mkdata::ParsePictureList(std::string("\n") + bad, pictures, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(Pictures, AGradientRunsFromTopToBottomInsideItsFrame) {
  mkdata::PictureRecipe pic{"\\p.dds", 3, 3, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 256};
  mkdata::ByteBuffer dds = mkdata::DrawPicture(pic);
  ASSERT_EQ(dds.size(), 128u + 9 * 4);  // DDS header and 3 x 3 A8R8G8B8 pixels
  auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, dds.data() + 128 + (y * 3 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(1, 1), 0xFF00007Fu);  // half way down
}

// Stars lie inside the frame, the same ones on every run; a bar keeps its frame on its top
// and bottom rows only; a bitmap is stored bottom-up in 24 bits.
TEST(Pictures, StarsEdgesAndBitmaps) {
  mkdata::PictureRecipe sky{"\\sky.dds", 32, 32, 0xFF000000u, 0xFF000000u, 0xFF0000FFu, 256};
  sky.stars = 20;
  const mkdata::ByteBuffer dds = mkdata::DrawPicture(sky);
  EXPECT_EQ(dds, mkdata::DrawPicture(sky));
  int lit = 0;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      uint32_t v;
      std::memcpy(&v, dds.data() + 128 + (y * 32 + x) * 4, 4);
      const bool edge = x == 0 || y == 0 || x == 31 || y == 31;
      if (edge) {
        EXPECT_EQ(v, 0xFF0000FFu) << x << "," << y;
      }
      if (!edge && v != 0xFF000000u) ++lit;
    }
  }
  EXPECT_GE(lit, 15);  // a few stars may fall on one another

  // A picture on a canvas: the file is the canvas, the picture in its top-left corner.
  mkdata::PictureRecipe small{"\\small.dds", 4, 2, 0xFF102030u, 0xFF102030u, 0xFFFFFFFFu, 256};
  small.canvas = 8;
  const mkdata::ByteBuffer square = mkdata::DrawPicture(small);
  ASSERT_EQ(square.size(), 128u + 8 * 8 * 4);
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, square.data() + 128 + (y * 8 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(at(3, 1), 0xFFFFFFFFu);  // the picture's frame
  EXPECT_EQ(at(4, 0), 0u);           // transparent beside it
  EXPECT_EQ(at(0, 2), 0u);           // and below it

  mkdata::PictureRecipe bar{"\\bar.bmp", 1, 3, 0xFF102030u, 0xFF102030u, 0xFFFFFFFFu, 256};
  bar.edges = mkdata::PictureRecipe::Edges::kTopBottom;
  const mkdata::ByteBuffer bmp = mkdata::DrawPicture(bar);
  ASSERT_EQ(bmp.size(), 54u + 3 * 4);  // headers, three rows of one pixel padded to 4 bytes
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[28], 24);
  // Bottom-up, blue-green-red: the bottom frame row, the bar's colour, the top frame row.
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 57), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 58, bmp.begin() + 61),
            (std::vector<uint8_t>{0x30, 0x20, 0x10}));
}

// The update site: the list names each file of the variant with its digest, and each file
// lies beside it as a patch archive; without a variant the list is empty.
TEST(Installation, TheUpdateSiteListsAndServesTheVariantsFiles) {
  namespace fs = std::filesystem;
  std::string templ = (fs::temp_directory_path() / "cvnsite.XXXXXX").string();
  fs::path root = ::mkdtemp(templ.data());
  fs::create_directories(root / "data/variants/v/UI/Default");
  std::ofstream(root / "data/variants/v/UI/Default/A b.xml", std::ios::binary) << "<UI/>";
  std::string error;
  ASSERT_TRUE(mkdata::BuildUpdateSite((root / "data").string(), "v", (root / "www").string(), error))
      << error;

  auto member = [](const fs::path& zip, const std::u16string& name) {
    Vorn::Zip archive(plat::PathMap::fromHost(zip));
    Vorn::ByteBuffer bytes;
    EXPECT_TRUE(archive.load() && archive.ReadMember(name, bytes)) << zip;
    return bytes;
  };
  const Vorn::ByteBuffer list = member(root / "www/kto2/gamefiles/update.lst", u"update.lst");
  ASSERT_EQ(list.size(), sizeof(Vorn::PatchEntry));
  Vorn::PatchEntry record;
  std::memcpy(&record, list.data(), sizeof record);
  EXPECT_EQ(record.Name(), "\\UI\\Default\\A b.xml");
  EXPECT_EQ(record.deleted, 0);
  const auto sha1 = mkdata::Sha1({'<', 'U', 'I', '/', '>'});
  EXPECT_EQ(0, std::memcmp(record.sha1, sha1.data(), 20));
  const Vorn::ByteBuffer content = member(root / "www/kto2/gamefiles/UI/Default/A b.xml", u"A b.xml");
  EXPECT_EQ(std::string(content.begin(), content.end()), "<UI/>");

  ASSERT_TRUE(mkdata::BuildUpdateSite((root / "data").string(), "", (root / "empty").string(), error))
      << error;
  EXPECT_TRUE(member(root / "empty/kto2/gamefiles/update.lst", u"update.lst").empty());
  EXPECT_FALSE(mkdata::BuildUpdateSite((root / "data").string(), "none", (root / "x").string(), error));
  EXPECT_NE(error.find("no variant none"), std::string::npos) << error;
  fs::remove_all(root);
}

// PNG and BMP pictures are the real formats, read as such by the platform's loader.
TEST(Pictures, PngAndBmpNamesGetFilesOfTheirKind) {
  const struct {
    const char* name;
    plat::gfx::FileType type;
  } cases[] = {{"\\p.png", plat::gfx::FileType::Png}, {"\\p.bmp", plat::gfx::FileType::Bmp}};
  for (const auto& c : cases) {
    mkdata::PictureRecipe pic{c.name, 5, 3, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 256};
    const mkdata::ByteBuffer bytes = mkdata::DrawPicture(pic);
    plat::gfx::ImageInfo info;
    ASSERT_EQ(plat::gfx::imageInfo(bytes, info), 0) << c.name;
    EXPECT_EQ(info.fileType, c.type) << c.name;
    EXPECT_EQ(info.width, 5u) << c.name;
    EXPECT_EQ(info.height, 3u) << c.name;
  }
}

TEST(Installation, TheFolderGetsTheCopiedFilesAndAPackageTheEngineReads) {
  namespace fs = std::filesystem;
  std::string templ = (fs::temp_directory_path() / "cvndata.XXXXXX").string();
  fs::path root = ::mkdtemp(templ.data());
  auto write = [&](const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  };
  write(root / "data/install/setting.ini", "[Video]\r\nFullScreen=0\r\n");
  write(root / "data/install/Lng/ENG.ini", "[lng]\r\nA=B\r\n");
  write(root / "data/package/UI/Default/Update.xml", "<UI/>");
  write(root / "data/pictures.txt", "\\Pic\\x.stx 8 8 000000 ffffff 000000\n");
  std::string error;
  ASSERT_TRUE(mkdata::BuildInstallation((root / "data").string(), (root / "out").string(),
                                        {{"\\Pic\\extra.txt", {'h', 'i'}}}, error))
      << error;
  EXPECT_TRUE(fs::exists(root / "out/setting.ini"));
  EXPECT_TRUE(fs::exists(root / "out/Lng/ENG.ini"));
  // The service panel's skins, drawn: the window's corners cut out in the transparent
  // colour, the close button four frames wide.
  std::optional<plat::gfx::Bitmap> skin =
      plat::gfx::readBmpFile(plat::PathMap::fromHost(root / "out/LM/LMMainWnd.bmp"));
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->width(), 396);
  EXPECT_EQ(skin->height(), 385);
  EXPECT_EQ(skin->at(0, 0), 0xFF00FFu);
  EXPECT_NE(skin->at(200, 10), 0xFF00FFu);
  std::optional<plat::gfx::Bitmap> close =
      plat::gfx::readBmpFile(plat::PathMap::fromHost(root / "out/LM/LMCloseBtn.bmp"));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->width(), 80);
  EXPECT_EQ(close->height(), 20);

  Vorn::zPak pak;
  ASSERT_TRUE(pak.Open(plat::PathMap::fromHost(root / "out/cvn")));
  EXPECT_EQ(pak.ListFiles(),
            (std::vector<std::string>{"\\Pic\\extra.txt", "\\Pic\\x.stx", "\\UI\\Default\\Update.xml"}));
  Vorn::ByteBuffer bytes;
  ASSERT_TRUE(pak.GetFileAsStream("\\UI\\Default\\Update.xml", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<UI/>");
  pak.Close();

  // The panel's copy of a web-control library, when one is named.
  write(root / "lib.so", "library bytes");
  ASSERT_TRUE(mkdata::BuildInstallation((root / "data").string(), (root / "out3").string(), {}, error,
                                        (root / "lib.so").string()))
      << error;
  std::ifstream copied(root / "out3/PNWebCtrlPNLM.so", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "library bytes");
  EXPECT_FALSE(mkdata::BuildInstallation((root / "data").string(), (root / "out4").string(), {}, error,
                                         (root / "none.so").string()));
  EXPECT_NE(error.find("none.so"), std::string::npos);

  // A name given twice (a drawn picture and a file of the same name) is refused.
  write(root / "data/package/Pic/x.stx", "file");
  EXPECT_FALSE(mkdata::BuildInstallation((root / "data").string(), (root / "out2").string(), {}, error));
  EXPECT_NE(error.find("\\Pic\\x.stx"), std::string::npos);
  fs::remove_all(root);
}

}  // namespace
