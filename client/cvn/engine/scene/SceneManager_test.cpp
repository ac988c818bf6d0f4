// Scene manager: the sprite registry, the pointer-over test and its events, frames with
// a lost device, the background sleep, the after-draw hook and screenshots.
#include "client/cvn/engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/shell/Shell.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {
namespace {

// Drives the one shared scene manager against a test device and checks pixels, events, message
// boxes and clock time. A Recorder registers for a fixed set of event names and keeps them in
// order of arrival; take() hands them over and empties the record, so an expectation sees just
// what came since the last take. Because the manager outlives a test, each one clears the root
// before it ends, which also unregisters the sprites attached below it. PointerScene does this in
// its destructor.
class Recorder : public EventBase {
 public:
  explicit Recorder(std::vector<std::u16string> names) {
    for (auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    events.push_back(name);
    return 0;
  }
  std::vector<std::u16string> take() { return std::exchange(events, {}); }
  std::vector<std::u16string> events;
};

using Events = std::vector<std::u16string>;

TEST(SpriteRegistry, DuplicateNamesAreRefusedWithABugBox) {
  testing::SceneDevice dev(32, 32);
  plat::clearMessageBoxes();
  SceneManager& sm = GetSceneManager();
  Sprite* first = sm.AddSprite(u"dup", new Sprite());
  // The refused sprite was deleted by the call, so nothing is left to free here.
  EXPECT_EQ(sm.AddSprite(u"dup", new Sprite()), nullptr);
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"This Name of Sprite is already Exist:dup");
  EXPECT_EQ(boxes[0].caption, u"BUG");
  EXPECT_EQ(sm.FindSprite(u"dup"), first);
  EXPECT_EQ(first->GetName(), u"dup");
  EXPECT_EQ(sm.AddSprite(u"null", nullptr), nullptr);

  EXPECT_FALSE(sm.RemoveSprite(u"ghost"));
  boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"This Name of Sprite is not Exist");

  SceneNode* node = sm.GetRoot().CreateChild(u"holder");
  Sprite* big = sm.AddSprite(u"big", new Sprite());
  // The rectangle runs from 0 to 30 across and 0 to 20 down, so attaching it widens the empty node
  // to 30. The other sprite was never loaded and adds no extent, hence the width of 0 after the
  // removal.
  big->LoadRect(u"", 0, 30, 0, 20, false, false);
  node->AttachSprite(first);
  node->AttachSprite(big);
  EXPECT_EQ(node->GetWidth(), 30u);
  EXPECT_TRUE(sm.RemoveSprite(u"big"));
  EXPECT_EQ(node->SpriteCount(), 1);
  EXPECT_EQ(node->GetWidth(), 0u) << "the size is recomputed without the removed sprite";
  // Destroying the holder removes its sprites from the registry as well, which the next line
  // checks.
  sm.GetRoot().RemoveAllChildren();
  EXPECT_FALSE(sm.HasSprite(u"dup"));
}

// Root -> UI (layer key 254) -> Panel (254) -> Button (254); Root -> Mouse (watch 254).
struct PointerScene {
  // Declared first, so the device is there before any node is built and goes after the nodes are
  // gone.
  testing::SceneDevice dev{200, 200};
  SceneNode& root = GetSceneManager().GetRoot();
  SceneNode* ui = nullptr;
  SceneNode* panel = nullptr;
  SceneNode* button = nullptr;
  SceneNode* plain = nullptr;
  SceneNode* mouse = nullptr;
  Recorder rec{{u"Mouse Enter UI", u"Mouse Exit UI", u"Mouse Enter Panel", u"Mouse Exit Panel",
                u"Mouse Enter Button", u"Mouse Exit Button", u"Mouse Enter Plain", u"Mouse Exit Plain"}};
  // On screen the panel covers 50 to 150 and the button 60 to 80 on both axes. Each level carries
  // key 254 because the walk stops at a node that shares no key with the mouse.
  PointerScene() {
    ui = root.CreateChild(u"UI");
    ui->SetWidth(200), ui->SetHeight(200);
    ui->AddLayerKey(254);
    panel = ui->CreateChild(u"Panel");
    panel->AddLayerKey(254);
    panel->SetWidth(100), panel->SetHeight(100);
    panel->SetPosition(50, 50, 0);
    button = panel->CreateChild(u"Button");
    button->AddLayerKey(254);
    button->SetWidth(20), button->SetHeight(20);
    button->SetPosition(10, 10, 0);
    plain = ui->CreateChild(u"Plain");  // no keys: never takes part
    plain->SetWidth(200), plain->SetHeight(200);
    mouse = root.CreateChild(u"Mouse");
    mouse->SetWidth(1), mouse->SetHeight(1);
    mouse->AddWatchKey(254);
    // A high priority puts the mouse behind the other children in draw order, so it is drawn on
    // top.
    mouse->SetPriority(1000);
    // Drops whatever building the tree may have posted, so a test starts from an empty record.
    rec.take();
  }
  ~PointerScene() { root.RemoveAllChildren(); }
  // Places the mouse in screen coordinates and gives the events of this one move.
  Events move(int x, int y) {
    mouse->SetPositionInt(x, y, kAnchorScreen);
    return rec.take();
  }
};

// The point (55, 55) lies in UI and panel but left of the button, and (65, 65) lies in all three.
// At (5, 5) just UI is left, so panel and button exit together, the parent first.
TEST(PointerOver, MovingTheCursorPostsEnterAndExitInTreeOrder) {
  PointerScene s;
  EXPECT_EQ(s.move(55, 55), (Events{u"Mouse Enter UI", u"Mouse Enter Panel"}));
  EXPECT_EQ(s.move(65, 65), (Events{u"Mouse Enter Button"})) << "the panel stays listed";
  EXPECT_EQ(s.mouse->OverlapList().back(), u"Button") << "the deepest node comes last";
  // Nothing is entered or left within the button, so no event comes, while the order of the list
  // still holds.
  EXPECT_EQ(s.move(66, 66), Events{});
  EXPECT_EQ(s.mouse->OverlapList(), (std::list<std::u16string>{u"UI", u"Panel", u"Button"}));
  EXPECT_EQ(s.move(5, 5), (Events{u"Mouse Exit Panel", u"Mouse Exit Button"}));
  // Both sides keep a list, so an exit has to clear the name from the panel's list too.
  EXPECT_EQ(s.panel->OverlapList(), std::list<std::u16string>{});
  EXPECT_EQ(s.move(500, 500), (Events{u"Mouse Exit UI"}));
}

// The mouse rests at (65, 65) throughout, so every event here comes from a test started by the
// control itself. Placing the button at 60 inside the panel puts it at 110 to 130 on screen, away
// from the mouse.
TEST(PointerOver, ShowingHidingAndPlacingAControlUnderARestingCursor) {
  PointerScene s;
  s.move(65, 65);
  s.button->SetVisible(false);
  EXPECT_EQ(s.rec.take(), (Events{u"Mouse Exit Button"}));
  s.button->SetVisible(true);
  EXPECT_EQ(s.rec.take(), (Events{u"Mouse Enter Button"}));
  s.button->SetPosition(60, 60, 0);  // moved away from the cursor
  EXPECT_EQ(s.rec.take(), (Events{u"Mouse Exit Button"}));
  s.button->SetPosition(10, 10, 0);
  EXPECT_EQ(s.rec.take(), (Events{u"Mouse Enter Button"}));
  // SetVisible tests the panel and then its direct children within one batch, which gives this
  // order.
  s.panel->SetVisible(false);  // its child is no longer shown either
  EXPECT_EQ(s.rec.take(), (Events{u"Mouse Exit Panel", u"Mouse Exit Button"}));
}

// Deletes a node of the scene when its event arrives, as screens do on "Mouse Exit".
class Deleter : public EventBase {
 public:
  // The parent has to outlive this object, while the child is looked up by name when the event
  // arrives, so no pointer to it is kept.
  Deleter(const std::u16string& event, SceneNode* parent, std::u16string child)
      : parent_(parent), child_(std::move(child)) {
    GetEventManager().Register(event, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    seen.push_back(name);
    parent_->RemoveChildByName(child_);
    return 0;
  }
  Events seen;

 private:
  SceneNode* parent_;
  std::u16string child_;
};

// Each block deletes a node from within the call that is still working on it: a hidden button, a
// hidden panel together with its button, and a button that is being placed. This holds only while
// events are posted after the last use of the node.
TEST(PointerOver, AListenerMayDeleteTheHiddenNodeOrItsParent) {
  {
    PointerScene s;
    s.move(65, 65);
    Deleter deleter(u"Mouse Exit Button", s.panel, u"Button");
    s.button->SetVisible(false);  // the listener deletes the button
    EXPECT_EQ(deleter.seen, (Events{u"Mouse Exit Button"}));
    EXPECT_EQ(s.panel->FindChild(u"Button"), nullptr);
    EXPECT_EQ(s.rec.take(), (Events{u"Mouse Exit Button"}));
    // The button was taken off the mouse's list before its event went out, so leaving the panel
    // posts nothing more for it.
    EXPECT_EQ(s.move(5, 5), (Events{u"Mouse Exit Panel"}));
  }
  {
    PointerScene s;
    s.move(65, 65);
    Deleter deleter(u"Mouse Exit Panel", s.ui, u"Panel");
    s.panel->SetVisible(false);  // the panel goes with its child while the test runs
    EXPECT_EQ(deleter.seen, (Events{u"Mouse Exit Panel"}));
    // The button's exit still arrives although the first event deleted it, because waiting events
    // are plain names and hold no node.
    EXPECT_EQ(s.rec.take(), (Events{u"Mouse Exit Panel", u"Mouse Exit Button"}));
    EXPECT_EQ(s.mouse->OverlapList(), (std::list<std::u16string>{u"UI"}));
  }
  {
    PointerScene s;
    s.move(65, 65);
    Deleter deleter(u"Mouse Exit Button", s.panel, u"Button");
    s.button->SetPosition(150, 150, 0);  // placing it away from the cursor
    EXPECT_EQ(deleter.seen, (Events{u"Mouse Exit Button"}));
  }
}

TEST(Frame, ALostDeviceSkipsFramesUntilItCanBeReset) {
  // Sleeps advance this clock, so waiting times can be measured exactly.
  plat::ScopedVirtualClock clock;
  testing::SceneDevice dev(16, 16);
  SceneManager& sm = GetSceneManager();
  Recorder rec({u"LostDevice", u"ResetDevice"});
  SceneNode* n = sm.GetRoot().CreateChild(u"n");
  Sprite* s = sm.AddSprite(u"white", new Sprite());
  s->LoadRect(u"", 0, 4, 0, 4, false, false);
  n->AttachSprite(s);
  n->SetPosition(2, 2, 0);

  sm.RenderFrame();
  const uint64_t frames = dev->presentCount();
  dev->loseDevice();
  // The loss shows up at the end of this frame, and its failed present is not counted.
  sm.RenderFrame();  // presenting reports the loss
  EXPECT_TRUE(DeviceLostFlag());
  const uint64_t t0 = clock->millis();
  sm.RenderFrame();
  sm.RenderFrame();
  EXPECT_EQ(dev->presentCount(), frames) << "no frame while the device is lost";
  EXPECT_EQ(clock->millis() - t0, 100u) << "50 ms per skipped frame";
  EXPECT_TRUE(rec.events.empty());

  dev->allowReset();
  // The device can be reset from here on, but the first attempt fails: that frame posts
  // "LostDevice" alone and the flag stays set.
  dev->failNextReset();
  sm.RenderFrame();
  EXPECT_EQ(rec.take(), (Events{u"LostDevice"}));
  EXPECT_EQ(dev->presentCount(), frames);
  EXPECT_TRUE(DeviceLostFlag());

  // The second attempt announces the loss again, succeeds and draws in the same call, so the count
  // rises by one.
  sm.RenderFrame();
  EXPECT_EQ(rec.take(), (Events{u"LostDevice", u"ResetDevice"}));
  EXPECT_FALSE(DeviceLostFlag());
  EXPECT_EQ(dev->presentCount(), frames + 1);
  testing::ApplySpriteState(*dev, 16, 16);  // what the display's reset listener does
  sm.RenderFrame();
  EXPECT_EQ(dev->presented().at(3, 3) & 0xFFFFFF, 0xFFFFFFu) << "managed quads survive the reset";
  sm.GetRoot().RemoveAllChildren();
}

TEST(Frame, BackgroundFramesSleepAndTheHookDrawsAfterTheTree) {
  plat::ScopedVirtualClock clock;
  testing::SceneDevice dev(16, 16);
  SceneManager& sm = GetSceneManager();
  SceneNode* n = sm.GetRoot().CreateChild(u"n");
  Sprite* s = sm.AddSprite(u"red", new Sprite());
  s->LoadRect(u"", 0, 8, 0, 8, false, false);
  s->SetColor(255, 0, 0);
  n->AttachSprite(s);
  int calls = 0;
  sm.SetAfterDrawHook([&](void* arg) {
    EXPECT_EQ(arg, nullptr);
    ++calls;
    // Covers pixels 4 and 5 in blue over the red square, which runs from 0 to 7; the checks at (5,
    // 5) and (6, 6) pin the excluded edge.
    sm.FillRect({4, 4, 6, 6}, 0, 0, 255, 0);
  });
  GetDisplayState().window = 77;  // some other window is in the foreground
  uint32_t t0 = clock->millis();
  sm.RenderFrame();
  const uint32_t background = clock->millis() - t0;
  GetDisplayState().window = plat::windows().foreground();
  t0 = clock->millis();
  sm.RenderFrame();
  const uint32_t foreground = clock->millis() - t0;  // presenting itself takes a frame step
  // Comparing two frames cancels the time that presenting takes and leaves the background sleep.
  EXPECT_EQ(background - foreground, 30u);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dev->presented().at(2, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(dev->presented().at(5, 5) & 0xFFFFFF, 0x0000FFu) << "the hook draws over the tree";
  EXPECT_EQ(dev->presented().at(6, 6) & 0xFFFFFF, 0xFF0000u);
  // The hook refers to locals of this test, so it must be gone before they are.
  sm.SetAfterDrawHook(nullptr);
  sm.GetRoot().RemoveAllChildren();
}

TEST(Screenshot, IsAPngOfTheBackBufferWithTheMarkAndTheFrameShowsBlack) {
  TempProgramDir prog;
  plat::VirtualClock clock(1709474709);  // 3 March 2024 14:05:09 (TZ=UTC)
  plat::Clock* previous = plat::installClock(&clock);
  testing::SceneDevice dev(48, 32);
  testing::MemoryFiles files;
  // The mark: a 4 x 4 yellow DDS whose first five bytes were overwritten.
  std::vector<uint8_t> texels;
  // The bytes of a texel stand in the order blue, green, red, alpha, which makes this opaque
  // yellow.
  for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {0x00, 0xFF, 0xFF, 0xFF});
  auto mark = plat::gfx::testing::makeDds(4, 4, plat::gfx::Fmt::A8R8G8B8, 1, texels);
  std::fill(mark.begin(), mark.begin() + 5, uint8_t('x'));
  files.add("\\Pic\\cvmark\\mark.stx", mark);

  SceneManager& sm = GetSceneManager();
  SceneNode* n = sm.GetRoot().CreateChild(u"n");
  Sprite* s = sm.AddSprite(u"green", new Sprite());
  s->LoadRect(u"", 0, 20, 0, 10, false, false);
  s->SetColor(0, 255, 0);
  n->AttachSprite(s);
  n->SetPosition(3, 5, 0);
  sm.RenderFrame();
  // Kept as the reference: outside the mark the saved picture has to equal this frame.
  const plat::gfx::Image before = dev->presented();

  // Just requests the shot; the path is known at once, the file appears with the next frame.
  sm.TakeScreenshot(u"cvn");
  EXPECT_EQ(sm.ScreenshotPath(), prog.win() + u"\\Screenshots\\cvn20240303140509.PNG");
  sm.RenderFrame();
  EXPECT_FALSE(sm.ScreenshotPending());
  EXPECT_FALSE(sm.HasSprite(u"__CVLogo__"));
  // With no hook set, nothing is drawn after the wipe that follows the copy.
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x)
      ASSERT_EQ(dev->presented().at(x, y) & 0xFFFFFF, 0u) << "the frame flashes black";

  const std::string png = prog.read("Screenshots/cvn20240303140509.PNG");
  ASSERT_FALSE(png.empty());
  plat::gfx::Surface decoded(48, 32, plat::gfx::Fmt::A8R8G8B8, plat::gfx::Pool::SystemMem);
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  plat::gfx::ImageInfo info;
  ASSERT_EQ(plat::gfx::loadSurface(decoded, bytes, plat::gfx::kFilterNone, 0, &info), plat::gfx::kOk);
  EXPECT_EQ(info.fileType, plat::gfx::FileType::Png);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      // The 4 by 4 mark sits in the corner of 48 by 32 pixels, so it begins at x 44 and y 28.
      const bool inMark = x >= 44 && y >= 28;
      const uint32_t want = inMark ? 0xFFFF00u : before.at(x, y) & 0xFFFFFF;
      ASSERT_EQ(decoded.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
    }
  sm.GetRoot().RemoveAllChildren();
  // The clock is a local object, so the former one has to be back in place before the test
  // returns.
  plat::installClock(previous);
}

}  // namespace
}  // namespace Vorn

namespace Vorn {
namespace {

// Names run from s0 to s4999 without a repeat, since a duplicate would be refused. All sprites use
// the same file, so one texture is shared and counts 5000 references.
TEST(Frame, FiveThousandSpritesUnderFiftyParentsRenderInOneFrame) {
  testing::SceneDevice dev(1024, 768);
  testing::MemoryFiles files;
  files.add("s.bmp", testing::SolidBmp(16, 0xFF336699));
  SceneManager& sm = GetSceneManager();
  for (int p = 0; p < 50; ++p) {
    SceneNode* parent = sm.GetRoot().CreateChild(u"p" + IntToWString(p));
    for (int c = 0; c < 100; ++c) {
      const std::u16string name = u"s" + IntToWString(p * 100 + c);
      SceneNode* node = parent->CreateChild(name);
      node->AttachSprite(sm.CreateSprite(name, u"s.bmp", 1, 1, false));
      // A step of 18 pixels for 16 pixel sprites leaves gaps of 2, which is why pixel (16, 0) is
      // black.
      node->SetPositionInt((c % 10) * 18, (c / 10) * 18, 0);
    }
    parent->SetPositionInt((p % 5) * 200, (p / 5) * 75, 0);
  }
  EXPECT_EQ(sm.SpriteCount(), 5000u);
  EXPECT_EQ(GetTextureManager().Find(u"s.bmp")->references, 5000);
  sm.RenderFrame();
  EXPECT_EQ(dev->presented().at(0, 0) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(dev->presented().at(16, 0) & 0xFFFFFF, 0u);
  // This is (977, 762): the last pixel of column 9, row 4 under parent 49, close to the corner of
  // the 1024 by 768 buffer.
  EXPECT_EQ(dev->presented().at(4 * 200 + 9 * 18 + 15, 9 * 75 + 4 * 18 + 15) & 0xFFFFFF, 0x336699u);
  sm.GetRoot().RemoveAllChildren();
  // The texture goes with its last reference, so this also shows that no sprite was left behind.
  EXPECT_EQ(GetTextureManager().Find(u"s.bmp"), nullptr);
}

}  // namespace
}  // namespace Vorn
