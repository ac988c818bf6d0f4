// Tiled sprite sheets: tiling of a 600 x 300 picture, shared tile textures, malformed
// files, moving and colouring the sheet.
#include "client/cvn/engine/scene/SSprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "tools/mkdata/SpriteFiles.h"

namespace Vorn {
namespace {

// Every pixel is opaque red, so a drawn pixel of another colour is either background or padding.
// The count is widened before multiplying to avoid 32-bit overflow.
std::vector<uint8_t> RedSheet(uint32_t w, uint32_t h, uint32_t tile) {
  return mkdata::MakeSpt(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFF0000u), tile, tile);
}

TEST(SpriteSheet, A600By300PictureIn256PixelTiles) {
  TempProgramDir prog;
  // The device is larger than the picture, which leaves room to see what lies beyond its right and
  // bottom edges.
  testing::SceneDevice dev(640, 320);
  testing::MemoryFiles files;
  files.add("\\Map\\Galaxy\\bigback.spt", RedSheet(600, 300, 256));
  SceneManager& sm = GetSceneManager();
  Sprite* sheet = sm.CreateSSprite(u"bg", u"\\Map\\Galaxy\\bigback.spt");
  auto* ss = dynamic_cast<SSprite*>(sheet);
  ASSERT_NE(ss, nullptr);
  ASSERT_TRUE(ss->IsLoaded());
  EXPECT_EQ(ss->GetWidth(), 600u);
  EXPECT_EQ(ss->GetHeight(), 300u);
  // 600 pixels need three columns of 256 and 300 pixels need two rows.
  ASSERT_EQ(ss->Tiles().size(), 6u);
  // Column by column, top to bottom: (1,1) (1,2) (2,1) (2,2) (3,1) (3,2).
  EXPECT_EQ(ss->Tiles()[0]->GetFile(), u"\\Map\\Galaxy\\bigback1A1.stx");
  EXPECT_EQ(ss->Tiles()[5]->GetFile(), u"\\Map\\Galaxy\\bigback3A2.stx");
  EXPECT_EQ(ss->Tiles()[4]->GetFrameWidth(), 128u) << "256 div 88 = 2 columns";
  EXPECT_EQ(ss->Tiles()[4]->GetFrameHeight(), 256u);
  // The second row has 300 - 256 = 44 pixels of picture, and 256 / 5 is cut to 51.
  EXPECT_EQ(ss->Tiles()[1]->GetFrameHeight(), 51u) << "256 div 44 = 5 rows";
  EXPECT_EQ(ss->Tiles()[5]->GetFrameWidth(), 128u);

  SceneNode* n = sm.GetRoot().CreateChild(u"n");
  n->AttachSprite(sheet);
  sm.RenderFrame();
  EXPECT_EQ(dev.pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(dev.pixel(599, 299), 0xFF0000u);
  EXPECT_EQ(dev.pixel(300, 150), 0xFF0000u);
  // The third column starts at 512 and shows 128 pixels, so it reaches x 639 although the picture
  // ends at 599.
  EXPECT_EQ(dev.pixel(610, 10), 0u) << "the padding of the partial column is transparent";
  // In the same way the second row covers y 256 to 306, while the picture ends at 299.
  EXPECT_EQ(dev.pixel(10, 303), 0u);

  n->SetPosition(10, 0, 0);  // moving the sheet moves every tile
  ss->SetTransparency(50);
  sm.RenderFrame();
  // The sheet now starts at x 10, so this pixel is bare background.
  EXPECT_EQ(dev.pixel(5, 5), 0u);
  EXPECT_EQ(dev.pixel(12, 5) >> 16, 0x7Fu) << "half transparent over black";
  EXPECT_EQ(dev.pixel(609, 299) >> 16, 0x7Fu);
  for (auto& t : ss->Tiles()) EXPECT_EQ(t->GetTransparency(), 50);
  sm.GetRoot().RemoveAllChildren();
  // Removing the node released the sheet along with its tile textures, so `sheet` and `ss` must
  // not be used from here on.
  EXPECT_EQ(GetTextureManager().Find(u"\\Map\\Galaxy\\bigback1A1.stx"), nullptr);
}

TEST(SpriteSheet, TwoSheetsOfOneFileShareTheirTileTextures) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  testing::MemoryFiles files;
  // A 20 x 10 picture in tiles of 8 has three columns and two rows, so the names checked below are
  // the first and the last tile.
  files.add("s.spt", RedSheet(20, 10, 8));
  SSprite a, b;
  ASSERT_TRUE(a.LoadGrid(u"s.spt", 1, 1, false));
  ASSERT_TRUE(b.LoadGrid(u"s.spt", 1, 1, false));
  ASSERT_EQ(a.Tiles().size(), 6u);
  for (const char16_t* name : {u"s1A1.stx", u"s3A2.stx"}) {
    ASSERT_NE(GetTextureManager().Find(name), nullptr);
    // Textures are found by tile name, so the second sheet adds a reference to the existing
    // texture instead of creating another.
    EXPECT_EQ(GetTextureManager().Find(name)->references, 2);
  }
  b.Unload();
  // Unloading one sheet must not take the texture from the other, which still draws with it.
  EXPECT_EQ(GetTextureManager().Find(u"s1A1.stx")->references, 1);
}

TEST(SpriteSheet, MalformedFilesAreRefusedWithoutReadingPastTheEnd) {
  TempProgramDir prog;
  testing::SceneDevice dev(64, 64);
  const std::vector<uint8_t> good = RedSheet(8, 8, 4);  // 2 x 2 tiles
  // Each case edits a fresh copy of the valid sheet, so a result can be traced to that one change.
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  // Writes one header or length field in place. Offsets 4 and 8 are the tile height and width, 12
  // and 16 the column and row counts.
  auto put = [](std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
  // The four tiles have equal dimensions and the same content, so they take equal space and the
  // second one's length field lies at 28 + tileBytes.
  const size_t tileBytes = (good.size() - 28) / 4;  // each tile: 4 length bytes + its .stx
  // The tile count is checked for refused files too, since tiles before the damage are still
  // loaded. With huge counts all four real tiles load before the walk meets the end of the file.
  // Four columns of one row read the same four tiles, and columns 3 and 4 start at or beyond the
  // width of 8.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
    size_t tilesLoaded;
  } cases[] = {
      {"32 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 32), false, 0},
      {"wrong magic", with([](auto& f) { f[2] = 'X'; }), false, 0},
      {"magic without its zero", with([](auto& f) { f[3] = 'X'; }), false, 0},
      {"last tile one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), false, 3},
      {"a length past the end", with([&](auto& f) { put(f, 28 + tileBytes, 0xFFFFFFF0u); }), false, 1},
      {"huge counts", with([&](auto& f) { put(f, 12, 0xFFFFFFFFu), put(f, 16, 0xFFFFFFFFu); }), false, 4},
      // Tiles beyond what the picture needs are shown whole (no division by a remainder of 0).
      {"more columns than the width needs", with([&](auto& f) { put(f, 12, 4), put(f, 16, 1); }), true, 4},
      {"zero tile size", with([&](auto& f) { put(f, 4, 0), put(f, 8, 0); }), true, 4},
  };
  for (const Case& c : cases) {
    // The registry is created anew for each case, so every sheet can use the same name.
    testing::MemoryFiles files;
    files.add("bad.spt", c.bytes);
    SSprite s;
    const bool loaded = s.LoadGrid(u"bad.spt", 1, 1, false);
    EXPECT_EQ(loaded, c.accepted) << c.what;
    EXPECT_EQ(s.Tiles().size(), c.tilesLoaded) << c.what;
    EXPECT_EQ(s.IsLoaded(), loaded) << c.what;
    s.Unload();
    EXPECT_TRUE(s.Tiles().empty());
    // This matters most for refused sheets, which may already hold some tiles when the load fails.
    EXPECT_EQ(GetTextureManager().Find(u"bad1A1.stx"), nullptr) << c.what << ": tiles freed at unload";
  }
}

}  // namespace
}  // namespace Vorn
