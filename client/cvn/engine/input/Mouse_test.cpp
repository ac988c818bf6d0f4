// The mouse controller over a small scene, and the cursor sprite it loads from the skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/cursor/MSprite.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

// A 32 x 32 24-bit BMP of one colour.
std::vector<uint8_t> Bmp(uint8_t r, uint8_t g, uint8_t b) {
  // The 54 bytes are the 14-byte file header and the 40-byte info header. A row takes 32 * 3 = 96
  // bytes, already a multiple of four, so it needs no padding and size is 54 + 3072 = 3126.
  const uint32_t pixels = 32 * 32 * 3, size = 54 + pixels;
  std::vector<uint8_t> v(size, 0);
  auto put32 = [&](size_t at, uint32_t x) {
    // The shift is by 8 * i, since * binds tighter than >>, and gives the little-endian order BMP
    // needs: 3126 (0x0C36) is stored as 36 0C 00 00.
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> 8 * i);
  };
  v[0] = 'B', v[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, 32);
  put32(22, 32);
  v[26] = 1;
  v[28] = 24;
  // BMP stores a pixel as blue, green, red, so the arguments go in reversed.
  for (uint32_t i = 0; i < 32 * 32; ++i) v[54 + 3 * i] = b, v[55 + 3 * i] = g, v[56 + 3 * i] = r;
  return v;
}

std::vector<uint8_t> Text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

class Events : public EventBase {
 public:
  explicit Events(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    seen.push_back(name);
    return kEventContinue;
  }
  // Delivers what is queued before reading the list, so the result holds the events since the last
  // call. The clear is needed because a moved-from vector has no guaranteed content.
  std::vector<std::u16string> take() {
    GetEventManager().DispatchQueued();
    auto out = std::move(seen);
    seen.clear();
    return out;
  }
  std::vector<std::u16string> seen;
};

// Images are numbered from 1 across all cursors, counting references and not files: std has 1,
// busy 2 to 4, twice 5 and 6, although a.bmp and b.bmp appear in both.
const char* kMouseXml = R"(<?xml version="1.0"?>
<MouseCursor>
  <Cursor name="std" inv="0" count="0" rpdelay="0" hotx="1" hoty="2"><Image img="\c\std.bmp"/></Cursor>
  <Cursor name="busy" inv="0.1" count="0" rpdelay="2" hotx="3" hoty="4">
    <Image img="\c\a.bmp"/><Image img="\c\b.bmp"/><Image img="\c\c.bmp"/>
  </Cursor>
  <Cursor name="twice" inv="0.1" count="2" rpdelay="0" hotx="0" hoty="0">
    <Image img="\c\a.bmp"/><Image img="\c\b.bmp"/>
  </Cursor>
</MouseCursor>)";

// Root -> UI (layer 254) -> Button, Dialog (254); the mouse's cursor node (watch 254).
class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clearMessageBoxes();
    // The XML and its bitmaps must be in place before mouse.Create loads them. An img path such as
    // \c\a.bmp is looked up below \UI\Default.
    files.add("\\UI\\Default\\mouse.xml", Text(kMouseXml));
    for (const char* name : {"\\UI\\Default\\c\\std.bmp", "\\UI\\Default\\c\\a.bmp",
                             "\\UI\\Default\\c\\b.bmp", "\\UI\\Default\\c\\c.bmp"})
      files.add(name, Bmp(255, 0, 255));
    SceneNode& root = GetSceneManager().GetRoot();
    ui = root.CreateChild(u"UI");
    ui->SetWidth(200), ui->SetHeight(200);
    ui->AddLayerKey(254);
    button = ui->CreateChild(u"Button");
    button->AddLayerKey(254);
    button->SetWidth(40), button->SetHeight(20);
    // Button covers x 10 to 50 and y 10 to 30, so (20, 15) hits it; Dialog covers 100 to 150 both
    // ways, so (120, 120) hits that.
    button->SetPosition(10, 10, 0);
    dialog = ui->CreateChild(u"Dialog");
    dialog->AddLayerKey(254);
    dialog->SetWidth(50), dialog->SetHeight(50);
    dialog->SetPosition(100, 100, 0);
    ASSERT_TRUE(mouse.Create(0));
    mouse.CursorNode()->SetPriority(1000);
    // Drops events left from the set-up, so the first Send returns only its own.
    events.take();
  }
  // Removing the cursor node removes the cursor sprite it carries.
  void TearDown() override { GetSceneManager().GetRoot().RemoveAllChildren(); }
  std::vector<std::u16string> Send(uint32_t message, int x, int y, uintptr_t wParam = 0) {
    mouse.OnWindowMessage(0, message, wParam, plat::mouseLParam(x, y));
    return events.take();
  }

  plat::ScopedVirtualClock clock;
  TempProgramDir dir;
  testing::SceneDevice device{200, 200};
  testing::MemoryFiles files;
  SceneNode* ui = nullptr;
  SceneNode* button = nullptr;
  SceneNode* dialog = nullptr;
  CMouse mouse;
  // Only events named here are recorded. Mouse Double Click is listed though no test expects it,
  // so its arrival would fail the double-click check.
  Events events{u"Mouse Down",        u"Mouse Up",
                u"LB Down",           u"LB Up",
                u"Button LB Down",    u"Button LB Up",
                u"Dialog LB Down",    u"MB Down",
                u"Button MB Down",    u"Mouse Double Click",
                u"Mouse DClick",      u"Button LB DClick",
                u"LB DClick",         u"Button Mouse Move",
                u"Mouse Move",        u"MSWheel Up",
                u"Button MSWheel Up", u"RB Down",
                u"Button RB Down"};
};

using Names = std::vector<std::u16string>;

// A button event comes first under its general name, then with the node's name in front, then
// bare; for moves and the wheel only the last two are expected.
TEST_F(MouseTest, ClicksGoToTheWorldAndToTheTopNode) {
  EXPECT_EQ(Send(plat::kMsgMouseMove, 20, 15), (Names{u"Button Mouse Move", u"Mouse Move"}));
  EXPECT_EQ(mouse.GetOverName(), u"Button");
  // IsOver also holds for the parent UI, while GetOverName gives only the topmost node.
  EXPECT_TRUE(mouse.IsOver(u"UI"));
  EXPECT_EQ(Send(plat::kMsgLButtonDown, 20, 15), (Names{u"Mouse Down", u"Button LB Down", u"LB Down"}));
  EXPECT_TRUE(mouse.ButtonHeld());
  EXPECT_EQ(Send(plat::kMsgLButtonUp, 20, 15), (Names{u"Mouse Up", u"Button LB Up", u"LB Up"}));
  EXPECT_FALSE(mouse.ButtonHeld());
  EXPECT_EQ(Send(plat::kMsgLButtonDblClk, 20, 15),
            (Names{u"Mouse DClick", u"Button LB DClick", u"LB DClick"}));
  // The wheel delta sits in the high 16 bits of wParam; 120 is one notch, and positive means up.
  EXPECT_EQ(Send(plat::kMsgMouseWheel, 20, 15, uintptr_t(120) << 16),
            (Names{u"Button MSWheel Up", u"MSWheel Up"}));
  EXPECT_TRUE(mouse.OnWindowMessage(0, plat::kMsgMouseWheel, 0, 0));  // delta 0: default procedure
}

// With Dialog in the filter, Button loses its left and right button events but still gets the
// middle one; the general and bare events arrive either way.
TEST_F(MouseTest, TheFilterKeepsButtonEventsForTheDialog) {
  Send(plat::kMsgMouseMove, 20, 15);
  mouse.AddMouseFilter(u"Dialog");
  mouse.AddMouseFilter(u"");  // ignored
  EXPECT_EQ(Send(plat::kMsgLButtonDown, 20, 15), (Names{u"Mouse Down", u"LB Down"}));
  EXPECT_EQ(Send(plat::kMsgRButtonDown, 20, 15), (Names{u"Mouse Down", u"RB Down"}));
  EXPECT_EQ(Send(plat::kMsgMButtonDown, 20, 15), (Names{u"Mouse Down", u"Button MB Down", u"MB Down"}));
  Send(plat::kMsgMouseMove, 120, 120);
  EXPECT_EQ(Send(plat::kMsgLButtonDown, 120, 120), (Names{u"Mouse Down", u"Dialog LB Down", u"LB Down"}));
  mouse.ClearMouseFilter();
  Send(plat::kMsgMouseMove, 20, 15);
  EXPECT_EQ(Send(plat::kMsgLButtonDown, 20, 15), (Names{u"Mouse Down", u"Button LB Down", u"LB Down"}));
}

TEST_F(MouseTest, OffTheNodesAndOutsideTheWindow) {
  Send(plat::kMsgMouseMove, -5, -7);  // captured outside: negative coordinates
  // The coordinates must be read from lParam as signed 16-bit values; read unsigned, -5 would come
  // back as 65531.
  EXPECT_EQ(mouse.GetX(), -5);
  EXPECT_EQ(mouse.GetY(), -7);
  // With no node under the mouse the name is empty, and the click below yields no node event.
  EXPECT_EQ(mouse.GetOverName(), u"");
  EXPECT_EQ(Send(plat::kMsgLButtonDown, -5, -7), (Names{u"Mouse Down", u"LB Down"}));
}

TEST_F(MouseTest, TheCursorAnimatesItsImagesAndPauses) {
  auto* sprite = static_cast<MSprite*>(GetSceneManager().FindSprite(u"Mouse"));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->ImageCount(), 6u);
  ASSERT_NE(sprite->FindCursor(u"busy"), nullptr);
  EXPECT_EQ(sprite->FindCursor(u"busy")->firstFrame, 2);  // after the first cursor's image
  EXPECT_EQ(sprite->FindCursor(u"twice")->firstFrame, 5);

  sprite->SelectCursor(u"busy");
  std::vector<uint32_t> frames;
  for (int step = 0; step < 30; ++step) {  // 0.05 s steps over 1.5 s
    // Drawing comes before the clock step, so frames[i] is the image at i * 50 ms: frames[2] falls
    // on 0.1 s, the first moment of the second image.
    sprite->Draw();
    frames.push_back(sprite->CurrentFrame());
    clock->advanceMs(50);
  }
  // Images 2, 3, 4 for 0.1 s each, then image 2 is held through the pause.
  EXPECT_EQ(frames[0], 2u);
  EXPECT_EQ(frames[2], 3u);
  EXPECT_EQ(frames[4], 4u);
  // Index 7 is 0.35 s, just past the three images. The 2 s pause lasts until about 2.3 s, so index
  // 29, at 1.45 s, is still inside it.
  EXPECT_EQ(frames[7], 2u);
  EXPECT_EQ(frames[29], 2u);

  sprite->SelectCursor(u"twice");
  // Two loops of two 0.1 s images take 0.4 s; the last of the 20 draws is at 0.95 s, well after
  // the end.
  for (int step = 0; step < 20; ++step) {
    sprite->Draw();
    clock->advanceMs(50);
  }
  EXPECT_EQ(sprite->CurrentFrame(), 5u);     // two loops, then the first image stays
  sprite->SelectCursor(u"nothing-like-it");  // keeps the current cursor
  EXPECT_EQ(sprite->CurrentFrame(), 5u);
}

TEST_F(MouseTest, TheSceneManagerSwitchesTheCursorByName) {
  auto* sprite = static_cast<MSprite*>(GetSceneManager().FindSprite(u"Mouse"));
  ASSERT_NE(sprite, nullptr);
  GetSceneManager().RenderFrame();
  EXPECT_EQ(sprite->CurrentFrame(), 1u);  // "std" after loading
  EXPECT_EQ(device->cursor().hotX, 1);
  EXPECT_EQ(device->cursor().hotY, 2);
  // The clock is not advanced in this test, so each cursor is seen at its first image, and the hot
  // spot must match its hotx and hoty in kMouseXml.
  GetSceneManager().SetMouseCursor(u"busy");
  GetSceneManager().RenderFrame();
  EXPECT_EQ(sprite->CurrentFrame(), 2u);
  EXPECT_EQ(device->cursor().hotX, 3);
  EXPECT_EQ(device->cursor().hotY, 4);
  GetSceneManager().SetMouseCursor(u"undefined");  // keeps the current cursor
  GetSceneManager().RenderFrame();
  EXPECT_EQ(device->cursor().hotX, 3);
  GetSceneManager().SetMouseCursor(u"std");
  GetSceneManager().RenderFrame();
  EXPECT_EQ(sprite->CurrentFrame(), 1u);
  EXPECT_EQ(device->cursor().hotY, 2);
}

TEST(MouseCursor, NothingToSwitchWithoutACursorSprite) {
  testing::SceneDevice device{32, 32};
  SceneManager& scene = GetSceneManager();
  scene.SetMouseCursor(u"std");  // no "Mouse" sprite at all
  // A plain Sprite is no MSprite, so SetMouseCursor has to tell the kinds apart before it uses
  // cursor functions.
  Sprite* plain = scene.AddSprite(u"Mouse", new Sprite());
  ASSERT_NE(plain, nullptr);
  scene.SetMouseCursor(u"std");  // a "Mouse" sprite of another kind
  // The scene manager is shared by the tests, so the sprite must not stay behind.
  EXPECT_TRUE(scene.RemoveSprite(u"Mouse"));
  EXPECT_TRUE(plat::messageBoxes().empty());
}

// The Image element has no img attribute, so Create must return false and show exactly one error
// box; old boxes are cleared first to make that count exact.
TEST(MouseCursor, AMissingImageAttributeFailsTheController) {
  plat::clearMessageBoxes();
  TempProgramDir dir;
  testing::MemoryFiles files;
  files.add(
      "\\UI\\Default\\mouse.xml",
      Text("<MouseCursor><Cursor name=\"std\" inv=\"0\" count=\"0\" rpdelay=\"0\" hotx=\"0\" hoty=\"0\">"
           "<Image/></Cursor></MouseCursor>"));
  CMouse mouse;
  EXPECT_FALSE(mouse.Create(0));
  const auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"GUI XML File Error");
  GetSceneManager().RemoveSprite(u"Mouse");  // registered, but on no node
  GetSceneManager().GetRoot().RemoveAllChildren();
}

}  // namespace
}  // namespace Vorn
