// Animated sprites: operations recorded by their first letter, frame numbering over all
// animations, frame timing with loops and the stop on the last frame, drawing by "S"
// operations through the sprite's matrix, the scene node and scene manager reaching
// them, and files that are malformed or miss attributes.
#include "client/cvn/engine/scene/ACSprite.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/AnimationFiles.h"

namespace Vorn {
namespace {

using mkdata::XacAnime;
using mkdata::XacLayer;
using mkdata::XacOp;

// Without a layer the operation goes to the one used before it in the frame, or to layer 0 at the
// frame's start.
XacOp Op(char kind, std::optional<int> layer,
         std::vector<std::pair<std::string, std::string>> attributes = {}) {
  return XacOp{kind, layer, std::move(attributes)};
}

// Frames that each show one layer, so the frame shown can be told from the picture.
std::vector<std::vector<XacOp>> ShowEach(std::initializer_list<int> layers) {
  std::vector<std::vector<XacOp>> frames;
  for (int l : layers) frames.push_back({Op('S', l)});
  return frames;
}

// Members are built in the order declared and destroyed in reverse, so the virtual clock exists
// before the device and outlives it.
class ACSpriteTest : public ::testing::Test {
 protected:
  ACSpriteTest() : dev(64, 64) {
    plat::config().frameStepMs = 0;
    plat::setMessageBoxEcho(false);
    plat::clearMessageBoxes();
    files.add("\\Ani\\red.bmp", testing::SolidBmp(8, 0xFFFF0000u));
    files.add("\\Ani\\white.bmp", testing::SolidBmp(8, 0xFFFFFFFFu));
    // Two cells side by side: red, then green.
    std::vector<uint32_t> cells(16 * 16);
    // i % 16 is the column, so columns 0 to 7 are red and 8 to 15 green in every row. Split 2 by
    // 1, each cell is 8 wide and 16 high.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = (i % 16) < 8 ? 0xFFFF0000u : 0xFF00FF00u;
    files.add("\\Ani\\cells.bmp", plat::gfx::testing::makeBmp(16, 16, cells));
    // Two bytes that are no picture, for the case where a layer fails to load.
    files.add("\\Ani\\broken.bmp", {'x', 'y'});
  }
  ~ACSpriteTest() override {
    // The scene manager is shared between tests, so the root is emptied here. A destructor's body
    // runs before its members go, so the device and files still exist.
    GetSceneManager().GetRoot().RemoveAllChildren();
    GetSceneManager().GetRoot().RemoveAllSprites();
    plat::resetConfig();
    plat::clearMessageBoxes();
  }
  void Xac(const std::string& name, const std::string& text) { files.add(name, {text.begin(), text.end()}); }
  // Time moves before rendering, so Draw sees the new time; Frame(0) renders without any time
  // passing.
  void Frame(uint64_t ms) {
    vc->advanceMs(ms);
    GetSceneManager().RenderFrame();
  }

  plat::ScopedVirtualClock vc;
  TempProgramDir prog;
  testing::SceneDevice dev;
  testing::MemoryFiles files;
};

// Sixteen elements leave ten operations. Mystery, the Move without y, Width, the Color without b,
// the Grid with f 0 and the last Texture are dropped.
TEST_F(ACSpriteTest, OperationsAreRecordedByTheirFirstLetter) {
  Xac("\\Ani\\ops.xac",
      "<XAC width='10' height='20'><Sprite file='\\Ani\\red.bmp' Ahoriz='1' Avert='1'/>"
      "<Anime name='a' inv='0.1'><Frame>"
      "<Move i='2' x='3.5' y='4'/><Zoom w='50' h='60'/><Mystery i='5'/><Move x='1'/><Width w='1' h='1'/>"
      "<Color r='1' g='2' b='3'/><Color i='0' a='7' r='1' g='2'/><Blend m='2.9'/><Order z='0.5'/><Rotate "
      "a='1.5'/>"
      "<Texture x='1' y='2'/><Grid f='0'/><Texture x='3' y='4'/><Grid f='2'/><Texture x='5' y='6'/><Show/>"
      "</Frame></Anime></XAC>");
  ACSprite s;
  // The 7 by 7 grid and the colour key flag have no effect: the layers come from the XML alone.
  ASSERT_TRUE(s.LoadGrid(u"\\Ani\\ops.xac", 7, 7, false));
  ASSERT_EQ(s.Frames().size(), 1u);
  const ACSprite::Frame& f = s.Frames()[0];
  std::string kinds;
  for (const auto& op : f) kinds += op.kind;
  EXPECT_EQ(kinds, "MZCBORTTGS") << "unknown letters and missing numbers are skipped; T after G f>0 too";
  EXPECT_EQ(f[0].layer, 2);
  EXPECT_EQ(f[1].layer, 2) << "no \"i\": the layer of the operation before";
  EXPECT_FLOAT_EQ(f[0].f[0], 3.5f);
  EXPECT_FLOAT_EQ(f[1].f[1], 60);
  EXPECT_EQ(f[2].layer, 5) << "the skipped element's \"i\" still counts";
  EXPECT_EQ(f[2].b[0], 0) << "C without a";
  EXPECT_EQ(f[2].b[3], 3);
  // The Color without b was dropped, but its i='0' still moved the Blend to layer 0.
  EXPECT_EQ(f[3].layer, 0);
  EXPECT_EQ(f[3].b[0], 2) << "B: m truncated";
  EXPECT_EQ(f[6].n[0], 1);
  EXPECT_EQ(f[7].n[1], 4);
  EXPECT_EQ(f[8].n[0], 2);
  // The red layer is 8 by 8, so the larger sizes of the document, 10 and 20, win.
  EXPECT_EQ(s.GetWidth(), 10u);
  EXPECT_EQ(s.GetHeight(), 20u) << "at least the document's size";
  EXPECT_EQ(s.GetCurrentFrame(), 1u);
}

TEST_F(ACSpriteTest, AnimationsNumberFramesTogetherAndPlayWithLoops) {
  std::vector<XacLayer> layers;
  // One layer for each of the five frames, so the layer index of every S exists.
  for (int i = 0; i < 5; ++i) layers.push_back({"\\Ani\\red.bmp"});
  Xac("\\Ani\\two.xac",
      mkdata::MakeXac(8, 8, layers,
                      {XacAnime{"a", 0.1, ShowEach({0, 1})}, XacAnime{"b", 0.1, ShowEach({2, 3, 4})},
                       XacAnime{"empty", 0.1, {}}}));
  SceneManager& sm = GetSceneManager();
  ACSprite* s = sm.CreateACSprite(u"anim", u"\\Ani\\two.xac");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sm.FindACSprite(u"anim"), s);
  // 2 + 3 frames; the empty animation adds none.
  ASSERT_EQ(s->Frames().size(), 5u);
  const ACSprite::Animation* b = s->FindAnimation(u"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->firstFrame, 3);
  EXPECT_EQ(b->lastFrame, 5);
  SceneNode* node = sm.GetRoot().CreateChild(u"n");
  node->AttachSprite(s);

  node->PlayAnimation(u"b", 2);  // through the scene node
  EXPECT_TRUE(s->IsPlaying());
  std::vector<uint32_t> shown;
  // At 0.1 s per frame, 0, 100 and 200 ms begin frames 3, 4 and 5. At 300 ms the number would be
  // 6, so the timer resets, one loop is counted and frame 3 returns; 400 ms is then 100 ms into
  // the second pass.
  for (int i = 0; i < 9; ++i) {
    Frame(i == 0 ? 0 : 50);
    shown.push_back(s->GetCurrentFrame());
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{3, 3, 4, 4, 5, 5, 3, 3, 4})) << "frames 3 to 5 only, then again";
  // These run from 450 to 700 ms. At 600 ms the second pass ends, which reaches the two loops
  // asked for, and the last two draws must leave frame 5 alone.
  for (int i = 0; i < 6; ++i) Frame(50);
  EXPECT_EQ(s->GetCurrentFrame(), 5u) << "two loops done: stopped on the last frame";
  EXPECT_FALSE(s->IsPlaying());
  // Would be five steps on if the timing were still running.
  Frame(500);
  EXPECT_EQ(s->GetCurrentFrame(), 5u);

  node->PlayAnimation(u"nothing", 0);  // an unknown name changes nothing
  EXPECT_FALSE(s->IsPlaying());
  // Zero loops means endless play, and the unknown name after it must not interrupt that.
  s->PlayAnimation(u"a", 0);
  node->PlayAnimation(u"nothing", 0);
  EXPECT_TRUE(s->IsPlaying());
  // 400 ms is twice the length of "a", so the play wraps and must never run into the frames of
  // "b".
  for (int i = 0; i < 8; ++i) {
    Frame(50);
    EXPECT_LE(s->GetCurrentFrame(), 2u);
  }
  s->SetFrame(0);
  EXPECT_EQ(s->GetCurrentFrame(), 1u);
  s->SetFrame(6);
  EXPECT_EQ(s->GetCurrentFrame(), 1u) << "past the last frame: ignored";
}

TEST_F(ACSpriteTest, OnlyLayersNamedByShowAreDrawnWhereTheirOperationsPutThem) {
  std::vector<std::vector<XacOp>> frames = {
      // Frame 1: the white layer moved to (10, 5), coloured green, then shown; the red one is not shown.
      {Op('M', 1, {{"x", "10"}, {"y", "5"}}), Op('C', std::nullopt, {{"r", "0"}, {"g", "255"}, {"b", "0"}}),
       Op('S', std::nullopt), Op('M', 0, {{"x", "40"}, {"y", "40"}})},
      // Frame 2: the cell layer with G f=2 before T (green cell, T ignored).
      {Op('G', 2, {{"f", "2"}}), Op('T', 2, {{"x", "8"}, {"y", "0"}}), Op('S', 2)},
      // Frame 3: T first, then G: both apply, so the cell picked last shows.
      {Op('T', 2, {{"x", "8"}, {"y", "0"}}), Op('G', 2, {{"f", "1"}}), Op('S', 2), Op('S', 9)},
  };
  Xac("\\Ani\\draw2.xac",
      mkdata::MakeXac(8, 8, {{"\\Ani\\red.bmp"}, {"\\Ani\\white.bmp"}, {"\\Ani\\cells.bmp", "2", "1"}},
                      {XacAnime{"show", 0, frames}}));
  ACSprite* s = GetSceneManager().CreateACSprite(u"d", u"\\Ani\\draw2.xac");
  ASSERT_TRUE(s && s->IsLoaded());
  GetSceneManager().GetRoot().AttachSprite(s);
  // Moves the whole sprite; the layers' own offsets are added to this.
  s->SetPosition(4, 6);
  Frame(10);
  EXPECT_EQ(dev.pixel(14, 11), 0x00FF00u) << "white layer, coloured green, at (4 + 10, 6 + 5)";
  // The far corner of the 8 by 8 square: 14 + 7 and 11 + 7. The next check is one pixel outside
  // the near corner.
  EXPECT_EQ(dev.pixel(21, 18), 0x00FF00u);
  EXPECT_EQ(dev.pixel(13, 10), 0u);
  // Shown, the red layer would cover (44, 46) to (51, 53), which includes this pixel.
  EXPECT_EQ(dev.pixel(45, 47), 0u) << "the red layer has no S in this frame";
  // The M after the S drew nothing but was still applied and stored.
  EXPECT_FLOAT_EQ(s->Layers()[0].x, 40);

  // Nothing was played, so the seconds per frame are still 0 from loading and Draw keeps the frame
  // set here.
  s->SetFrame(2);
  Frame(10);
  EXPECT_EQ(dev.pixel(4, 6), 0x00FF00u) << "cell 2 is green";
  s->SetFrame(3);
  Frame(10);
  EXPECT_EQ(dev.pixel(4, 6), 0xFF0000u) << "the G after the T picks cell 1";

  // "C" without "a": the layer takes the sprite's own transparency.
  s->SetTransparency(140);
  EXPECT_EQ(s->GetTransparency(), 100);
  s->SetTransparency(40);
  // SetTransparency only stores the value; it reaches the layer when frame 1's C is applied, as 0
  // + 40.
  s->SetFrame(1);
  Frame(10);
  EXPECT_EQ(s->Layers()[1].sprite->GetTransparency(), 40);
  // 60 % of 255 over black is 153, with 2 allowed for rounding.
  EXPECT_NEAR(int(dev.pixel(14, 11) >> 8 & 0xFF), 153, 2);

  // Scaled 200 %, the sprite grows from the screen's top-left corner.
  s->SetPosition(0, 0);
  // SetScale calls SetPosition itself, which adds 32 (half of 64, times 2 - 1) to keep the corner
  // in place. The width becomes 8 * 2 = 16.
  s->SetScale(200, 200);
  Frame(10);
  EXPECT_EQ(s->GetWidth(), 16u);
  // The layer at (10, 5), 8 pixels wide, covers (20, 10) to (36, 26) less the half
  // pixel that places its texels, which is scaled too.
  EXPECT_NE(dev.pixel(19, 9), 0u);
  // The doubled half pixel shifts the square by one, to 19 up to 35 across and 9 up to 25 down,
  // with the ends excluded.
  EXPECT_NE(dev.pixel(34, 24), 0u);
  EXPECT_EQ(dev.pixel(35, 25), 0u);
  EXPECT_EQ(dev.pixel(18, 8), 0u);
}

TEST_F(ACSpriteTest, MalformedFilesAndMissingAttributes) {
  // The result and the loaded state are separate because they differ for a file without frames,
  // which loads yet returns false.
  struct Case {
    const char* what;
    std::string text;
    bool result;
    bool loaded;
    const char16_t* caption;  // of the one box shown, or null for none
    size_t layers, frames;
  } cases[] = {
      {"not XML", "<XAC width='1'", false, false, u"Anime Error", 0, 0},
      {"another root", "<Anim width='1' height='1'/>", false, false, u"Anime Error", 0, 0},
      {"nested too deep", std::string(100000, '<').replace(0, 0, "<XAC width='1' height='1'>"), false, false,
       u"Anime Error", 0, 0},
      {"no height", "<XAC width='1'><Anime name='a' inv='1'><Frame><Show/></Frame></Anime></XAC>", false,
       false, u"GUI XML File Error", 0, 0},
      {"a layer without Avert is skipped",
       "<XAC width='1' height='1'><Sprite file='\\Ani\\red.bmp' Ahoriz='1'/><Sprite file='\\Ani\\red.bmp' "
       "Ahoriz='a4' Avert='a2'/><Anime name='a' inv='1'><Frame><Show/></Frame></Anime></XAC>",
       true, true, u"GUI XML File Error", 1, 1},
      {"an animation without inv is skipped",
       "<XAC width='1' height='1'><Anime name='a'><Frame/></Anime><Anime name='b' "
       "inv='1'><Frame/></Anime></XAC>",
       true, true, u"GUI XML File Error", 0, 1},
      {"no frames", "<XAC width='1' height='1'><Anime name='a' inv='1'/><Other/></XAC>", false, true, nullptr,
       0, 0},
      {"a broken layer picture",
       "<XAC width='1' height='1'><Sprite file='\\Ani\\broken.bmp' Ahoriz='1' Avert='1'/></XAC>", false,
       false, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // Boxes from the case before would otherwise be taken for this one's.
    plat::clearMessageBoxes();
    Xac("\\Ani\\bad.xac", c.text);
    ACSprite s;
    EXPECT_EQ(s.LoadGrid(u"\\Ani\\bad.xac", 1, 1, false), c.result) << c.what;
    EXPECT_EQ(s.IsLoaded(), c.loaded) << c.what;
    EXPECT_EQ(s.Layers().size(), c.layers) << c.what;
    EXPECT_EQ(s.Frames().size(), c.frames) << c.what;
    const auto boxes = plat::messageBoxes();
    if (c.caption) {
      // Stops the test before boxes[0] is read from an empty list.
      ASSERT_GE(boxes.size(), 1u) << c.what;
      EXPECT_EQ(boxes[0].caption, c.caption) << c.what;
      // The 12 characters are the file name, which must begin the message.
      EXPECT_EQ(boxes[0].text.substr(0, 12), u"\\Ani\\bad.xac") << c.what;
    }
    dev->beginScene();
    // Drawing must also do no harm after a failed load or with no frame to show.
    s.Draw();
    dev->endScene();
  }
  // A rectangle layer: "a4" by "a2" pixels of the picture.
  Xac("\\Ani\\rect.xac",
      "<XAC width='1' height='1'><Sprite file='\\Ani\\red.bmp' Ahoriz='a4' Avert='a2'/><Anime name='a' "
      "inv='0'>"
      "<Frame><Show/></Frame></Anime><Anime name='a' inv='0.5'><Frame/></Anime></XAC>");
  ACSprite r;
  ASSERT_TRUE(r.LoadGrid(u"\\Ani\\rect.xac", 1, 1, false));
  EXPECT_EQ(r.Layers()[0].sprite->GetWidth(), 4u);
  EXPECT_EQ(r.Layers()[0].sprite->GetHeight(), 2u);
  // The document says 1 by 1, and the 4 pixel layer widens it.
  EXPECT_EQ(r.GetWidth(), 4u);
  EXPECT_FLOAT_EQ(r.FindAnimation(u"a")->secondsPerFrame, 0.5f)
      << "the later of two names replaces the earlier";
  EXPECT_EQ(GetSceneManager().FindACSprite(u"none"), nullptr);
  GetSceneManager().CreateSprite(u"plain", u"\\Ani\\red.bmp", 1, 1, false);
  EXPECT_EQ(GetSceneManager().FindACSprite(u"plain"), nullptr) << "a sprite of another kind";
  // This sprite was never attached to the root, and the fixture's cleanup empties only the root.
  GetSceneManager().RemoveSprite(u"plain");
}

}  // namespace
}  // namespace Vorn
