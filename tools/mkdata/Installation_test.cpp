// Tests of the program folder builder: the picture list, the drawn pictures, and a folder
// whose copied files and package are what the engine reads.
#include "tools/mkdata/Installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/cvn/engine/package/zPak.h"
#include "platform/canvas/Bitmap.h"
#include "platform/fs/PathMap.h"

namespace {

TEST(Pictures, TheListReadsEachLineAndNamesTheLineThatDoesNot) {
  std::vector<mkdata::PictureSpec> pictures;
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
  for (const char* bad :
       {"\\a.png 4 4 000000 000000 000000", "a.dds 4 4 000000 000000 000000",
        "\\a.dds 0 4 000000 000000 000000", "\\a.dds 4 4 00000 000000 000000", "\\a.dds 4 4 000000 000000"}) {
    pictures.clear();
    EXPECT_FALSE(mkdata::ParsePictureList(std::string("\n") + bad, pictures, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(Pictures, AGradientRunsFromTopToBottomInsideItsFrame) {
  mkdata::PictureSpec spec{"\\p.dds", 3, 3, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 256};
  mkdata::ByteBuffer dds = mkdata::DrawPicture(spec);
  ASSERT_EQ(dds.size(), 128u + 9 * 4);  // DDS header and 3 x 3 A8R8G8B8 pixels
  auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, dds.data() + 128 + (y * 3 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(1, 1), 0xFF00007Fu);  // half way down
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
