// Texture manager: sharing by reference count, formats by colour depth, ".stx" files and
// web pictures through a fake download.
#include "client/cvn/engine/scene/TextureManager.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

using plat::gfx::Fmt;

// Exercises the one texture manager of the process with package files held in memory and a
// downloader that only records what it is asked. That manager outlives the single test, so names
// requested from it directly are released again; a leftover entry would be returned to a later
// request without loading. The web tests play the downloader's part in two steps: write the
// picture into the cache folder, then post the event that announces it.
TEST(Textures, SameNameIsSharedUntilTheLastRelease) {
  testing::SceneDevice dev(32, 32);
  testing::MemoryFiles files;
  files.add("\\Pic\\a.bmp", testing::SolidBmp(8, 0xFF00FF00));
  TextureManager& tm = GetTextureManager();
  TextureEntry* a = tm.RequestTexture(u"\\Pic\\a.bmp", false, false);
  ASSERT_NE(a, nullptr);
  // Asks with other flags on purpose: the entry is found by name alone, and the count goes from 1
  // to 2. Two releases bring it to 0 and remove it, so the third finds nothing.
  EXPECT_EQ(tm.RequestTexture(u"\\Pic\\a.bmp", true, true), a);
  EXPECT_EQ(a->references, 2);
  EXPECT_EQ(tm.GetInfo(u"\\Pic\\a.bmp")->width, 8u);
  EXPECT_TRUE(tm.Release(u"\\Pic\\a.bmp"));
  EXPECT_EQ(tm.Find(u"\\Pic\\a.bmp"), a);
  EXPECT_TRUE(tm.Release(u"\\Pic\\a.bmp"));
  EXPECT_EQ(tm.Find(u"\\Pic\\a.bmp"), nullptr);
  EXPECT_FALSE(tm.Release(u"\\Pic\\a.bmp"));
  EXPECT_EQ(tm.GetInfo(u"\\Pic\\a.bmp"), nullptr);

  auto page = std::make_unique<plat::gfx::Texture>(std::make_shared<plat::gfx::TextureData>());
  TextureEntry* mem = tm.AddTexture(u"\\MemoryTexture\\x", std::move(page));
  EXPECT_EQ(tm.AddTexture(u"\\MemoryTexture\\x", nullptr), mem);
  EXPECT_NE(mem->texture, nullptr) << "an existing name keeps its texture";
  tm.Release(u"\\MemoryTexture\\x");
}

TEST(Textures, FormatFollowsTheColourDepthAndTheName) {
  struct Case {
    uint8_t depth;
    const char* name;
    Fmt want;
  } cases[] = {{16, "\\Pic\\p.bmp", Fmt::A1R5G5B5},     {16, "\\Pic\\p.png", Fmt::A4R4G4B4},
               {16, "\\Pic\\p.bmp.png", Fmt::A1R5G5B5}, {16, "\\Pic\\p.BMP", Fmt::A4R4G4B4},
               {32, "\\Pic\\p.bmp", Fmt::X8R8G8B8},     {24, "\\Pic\\p.png", Fmt::X8R8G8B8}};
  for (const Case& c : cases) {
    testing::SceneDevice dev(32, 32, c.depth);
    testing::MemoryFiles files;
    files.add(c.name, testing::SolidBmp(4, 0xFF112233));  // the loader reads the bytes, not the name
    const std::u16string name = AnsiToWide(c.name);
    TextureEntry* e = GetTextureManager().RequestTexture(name, false, false);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->texture->format(), c.want) << int(c.depth) << " " << c.name;
    // The name p.bmp occurs at depth 16 and again at 32. Without this release the later request
    // would get the 16-bit texture back.
    GetTextureManager().Release(name);
  }
}

TEST(Textures, StxFilesAreDdsWithTheirSignatureRestored) {
  TempProgramDir prog;
  testing::SceneDevice dev(32, 32);
  testing::MemoryFiles files;
  auto dds = plat::gfx::testing::makeDds(2, 2, Fmt::A8R8G8B8, 1, std::vector<uint8_t>(16, 0xFF));
  // Wipes the signature and the low byte of the header size after it, the five bytes the manager
  // puts back.
  std::fill(dds.begin(), dds.begin() + 5, uint8_t(0));
  files.add("t.stx", dds);
  files.add("short.stx", {1, 2, 3, 4});
  files.add("five.stx", {1, 2, 3, 4, 5});
  TextureManager& tm = GetTextureManager();
  TextureEntry* e = tm.RequestTexture(u"t.stx", false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->info.fileType, plat::gfx::FileType::Dds);
  EXPECT_EQ(tm.RequestTexture(u"short.stx", false, false), nullptr);
  // Empties the list, so the single box counted below belongs to five.stx, which passes the length
  // check and fails in the loader.
  plat::clearMessageBoxes();
  EXPECT_EQ(tm.RequestTexture(u"five.stx", false, false), nullptr) << "accepted here, refused by the loader";
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"ERROR");
  tm.Release(u"t.stx");
}

// A 16 x 16 or w x h picture written where the downloader would have put it.
struct WebFixture {
  TempProgramDir prog;
  testing::SceneDevice dev{64, 64};
  std::vector<std::string> asked;
  std::u16string folder;
  uint32_t limit = 0;
  WebFixture() {
    // Fetches nothing, only keeps the arguments for the checks. The lambda holds this fixture's
    // address, so the destructor has to take it out of the shared manager.
    GetTextureManager().SetWebDownloader([this](const std::string& a, const std::u16string& f, uint32_t l) {
      asked.push_back(a);
      folder = f;
      limit = l;
    });
  }
  ~WebFixture() { GetTextureManager().SetWebDownloader(nullptr); }
  void arrive(const std::string& file, uint32_t w, uint32_t h) {
    prog.write("cache/" + file, [&] {
      auto b = plat::gfx::testing::makeBmp(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFF0000));
      return std::string(b.begin(), b.end());
    }());
  }
  // The tests look at the entry right after this call, so the event must be handled before Post
  // returns.
  void over(const std::u16string& address) { GetEventManager().Post(u"Web Download Over", address, true); }
};

TEST(WebPictures, RequestAsksTheDownloaderAndHoldsAnEmptyEntry) {
  WebFixture f;
  TextureManager& tm = GetTextureManager();
  const std::u16string url = u"http://pics.example/icons/p7.bmp";
  TextureEntry* e = tm.RequestTexture(url, false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(f.asked, std::vector<std::string>{"http://pics.example/icons/p7.bmp"});
  EXPECT_EQ(f.folder, f.prog.win() + u"\\cache\\");
  EXPECT_EQ(f.limit, 150000u);
  EXPECT_EQ(e->references, 2);
  EXPECT_EQ(e->texture, nullptr);
  EXPECT_EQ(e->info.width, 0u);
  EXPECT_TRUE(tm.IsPending(url));
  // A third reference beside the first request's and the download's, hence the three releases
  // below.
  EXPECT_EQ(tm.RequestTexture(url, false, false), e);
  EXPECT_EQ(f.asked.size(), 1u) << "a known name is not fetched again";
  tm.Release(url), tm.Release(url), tm.Release(url);
}

TEST(WebPictures, SizeRulesDecideWhetherTheArrivedPictureBecomesATexture) {
  struct Case {
    uint32_t w, h, required;
    bool textured;
    int32_t refsAfter;
  } cases[] = {{16, 16, 16, true, 2}, {16, 16, 32, false, 1}, {16, 16, 0, false, 1}, {32, 16, 32, false, 1}};
  // A request leaves 2 references. Only 16 x 16 with 16 required keeps both; a wrong size, a
  // required size of 0 or unequal sides give the download's reference back, which leaves 1.
  for (const Case& c : cases) {
    WebFixture f;
    TextureManager& tm = GetTextureManager();
    // The rounds share this address, so the loop at the end releases whatever is left, 2
    // references or 1; otherwise the next request would find the old entry.
    const std::u16string url = u"http://pics.example/a/pic.bmp";
    TextureEntry* e = tm.RequestTexture(url, false, false);
    tm.SetRequiredSize(url, c.required);
    f.arrive("pic.bmp", c.w, c.h);
    f.over(u"http://pics.example/other.bmp");  // not asked for: nothing
    f.over(url);
    EXPECT_EQ(e->texture != nullptr, c.textured) << c.w << "x" << c.h << " required " << c.required;
    EXPECT_EQ(e->references, c.refsAfter);
    EXPECT_EQ(e->info.width, c.w) << "the entry keeps the picture's size";
    EXPECT_FALSE(f.prog.exists("cache/pic.bmp")) << "the cached file is deleted";
    EXPECT_FALSE(tm.IsPending(url));
    while (tm.Find(url)) tm.Release(url);
  }
}

TEST(WebPictures, UpperCaseAddressesAreReadFromThePackage) {
  WebFixture f;
  testing::MemoryFiles files;
  files.add("HTTP://PICS/X.BMP", testing::SolidBmp(4, 0xFF0000FF));
  // The prefix test for web addresses is case-sensitive, so this name goes the package way and has
  // its texture at once.
  TextureEntry* e = GetTextureManager().RequestTexture(u"HTTP://PICS/X.BMP", false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->texture, nullptr);
  EXPECT_TRUE(f.asked.empty());
  GetTextureManager().Release(u"HTTP://PICS/X.BMP");
}

TEST(WebPictures, ASpriteDrawsNothingUntilThePictureArrivesThenDrawsItWhole) {
  WebFixture f;
  const std::u16string url = u"http://pics.example/face.bmp";
  SceneManager& sm = GetSceneManager();
  Sprite* s = sm.CreateSprite(u"face", url, 1, 1, false);
  GetTextureManager().SetRequiredSize(url, 16);
  SceneNode* n = sm.GetRoot().CreateChild(u"n");
  n->AttachSprite(s);
  n->SetPosition(8, 8, 0);
  sm.RenderFrame();
  EXPECT_EQ(f.dev.pixel(10, 10), 0u);
  f.arrive("face.bmp", 16, 16);
  f.over(url);
  sm.RenderFrame();
  EXPECT_EQ(s->GetWidth(), 16u);
  // From 8, 8 the 16 pixels reach to 23, so 24 is the first one outside.
  EXPECT_EQ(f.dev.pixel(8, 8), 0xFF0000u);
  EXPECT_EQ(f.dev.pixel(23, 23), 0xFF0000u);
  EXPECT_EQ(f.dev.pixel(24, 24), 0u);
  // The root node belongs to the shared scene manager, so the child is taken out again for later
  // tests.
  sm.GetRoot().RemoveAllChildren();
}

}  // namespace
}  // namespace Vorn
