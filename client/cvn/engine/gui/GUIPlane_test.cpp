// The plane: action words bound to events, presses and clicks, images, mouse handling,
// the shared tooltip and cloning.
#include "client/cvn/engine/gui/GUIPlane.h"

#include <gtest/gtest.h>

#include <array>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/sound/Sound.h"
#include "platform/keys/Keys.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Every test works on a fresh GuiWorld, and planes are driven through posted events, as a layout
// would drive them, rather than by calling their handlers.
class PlaneTest : public ::testing::Test {
 protected:
  // Hangs a new plane under the given parent, or under the scene root. It is made visible at once
  // because a click is posted only when the plane and all its ancestors are visible.
  GUIPlane* Add(const std::u16string& name, SceneNode* parent = nullptr) {
    auto* p = static_cast<GUIPlane*>((parent ? parent : &world.Root())->AddChild(name, new GUIPlane()));
    p->SetVisible(true);
    return p;
  }
  // Queues the event and delivers it before returning. A click is itself queued while the first
  // event is being handled, and the tests read their recorders straight after Post, so they rely
  // on that follow-up arriving in the same call.
  void Post(const std::u16string& name) {
    GetEventManager().Post(name, {}, false);
    GetEventManager().DispatchQueued();
  }
  GuiWorld world;
};

// The cases share one plane, so each begins with the press state the previous one left. The
// general "LB Up" comes after the plane's own release in a real click. When it comes first, it
// cancels the press, and the later "P LB Up" finds nothing to complete.
TEST_F(PlaneTest, APressAndAReleaseOverThePlaneClickOnce) {
  GUIPlane* p = Add(u"P");
  p->AddEventAction(u"P LB Down", u"c_d");
  p->AddEventAction(u"P LB Up", u"c_u");
  p->AddEventAction(u"LB Up", u"c_c");
  EventRecorder clicks{u"P Click"};
  const struct {
    Names posted;
    Names clicks;
  } cases[] = {
      {{u"P LB Down", u"P LB Up", u"LB Up"}, {u"P Click"}},  // press and release over it
      {{u"P LB Down", u"LB Up"}, {}},                        // released elsewhere
      {{u"P LB Up", u"LB Up"}, {}},                          // released without a press
      {{u"P LB Down", u"LB Up", u"P LB Up"}, {}},            // the cancelled press does not come back
  };
  // Take also empties the recorder, so a click from one case cannot count in the next.
  for (const auto& c : cases) {
    for (const auto& e : c.posted) Post(e);
    EXPECT_EQ(clicks.Take(), c.clicks);
  }
}

TEST_F(PlaneTest, AHiddenPlaneOrOneUnderAHiddenParentNeverClicks) {
  GUIPlane* parent = Add(u"Parent");
  GUIPlane* p = Add(u"P", parent);
  p->AddEventAction(u"Go", u"OnClick");
  EventRecorder clicks{u"P Click"};
  Post(u"Go");
  EXPECT_EQ(clicks.Take(), Names{u"P Click"});
  // The plane's own flag stays set here, so only the walk up its ancestors can stop the click.
  parent->SetVisible(false);
  Post(u"Go");
  EXPECT_TRUE(clicks.Take().empty());
  // The parent is shown again so that the second half tests the plane's own flag alone.
  parent->SetVisible(true);
  p->SetVisible(false);
  Post(u"Go");
  EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(PlaneTest, ActionWordsChangeThePlane) {
  world.AddPicture("\\ui\\a.bmp");
  GUIPlane* p = Add(u"P");
  // The first image (sprite "P0") starts hidden and the second ("P1") shown, so "Show:0" and
  // "Hide:1" each have something to change.
  ASSERT_TRUE(p->SetImage(u"\\ui\\a.bmp", 1, 1, false));
  ASSERT_TRUE(p->SetImage(u"\\ui\\a.bmp", 1, 1, true));
  const struct {
    const char16_t* word;
    bool visible;
    bool image0, image1;
    int32_t blend;
  } cases[] = {
      {u"Hide", false, false, true, 0},        {u"Show", true, false, true, 0},
      {u"Show:0", true, true, true, 0},        {u"Hide:1", true, true, false, 0},
      {u"Show:9", true, true, false, 0},       {u"Blend:2x", true, true, false, 4},
      {u"Blend:Sub2x", true, true, false, 5},  {u"Blend:Norm", true, true, false, 0},
      {u"Blend:2x", true, true, false, 4},     {u"Blend:", true, true, false, 0},
      {u"Blend:bright", true, true, false, 0}, {u"Unknown", true, true, false, 0},
      {u"show", true, true, false, 0},
  };
  // Only one word is bound per round, but its effects stay, so each row lists the whole state
  // after all the rows above it. "Show:9" names the missing sprite "P9" and leaves the row before
  // it unchanged. "Blend:" follows a "Blend:2x", so the drop from 4 to 0 shows that an
  // unrecognised mode resets the blend. "show" changes nothing because words are case-sensitive.
  for (const auto& c : cases) {
    p->AddEventAction(u"Go", c.word);
    Post(u"Go");
    p->RemoveEventActions(u"Go");
    EXPECT_EQ(p->IsVisible(), c.visible) << WideToUtf8(c.word);
    EXPECT_EQ(p->GetImage(0)->IsShown(), c.image0) << WideToUtf8(c.word);
    EXPECT_EQ(p->GetImage(1)->IsShown(), c.image1) << WideToUtf8(c.word);
    EXPECT_EQ(p->GetImage(0)->GetBlendMode(), c.blend) << WideToUtf8(c.word);
  }
}

TEST_F(PlaneTest, ColorWordsReadADecimalRgb) {
  // The picture is white so that the pixel read back is the tint itself. 16711680 is 255 * 65536,
  // pure red; 65280 is 255 * 256, pure green, and the letters after its digits are ignored. A word
  // without digits gives 0, black.
  world.AddPicture("\\ui\\a.bmp", 16, 0xFFFFFFFF);
  GUIPlane* p = Add(u"P");
  ASSERT_TRUE(p->SetImage(u"\\ui\\a.bmp", 1, 1, true));
  // At 10,10 the 16-pixel picture covers 10 to 25 both ways, so the pixel read at 15,15 lies
  // inside it.
  p->SetPositionInt(10, 10, kAnchorTopLeft);
  const struct {
    const char16_t* word;
    uint32_t rgb;
  } cases[] = {{u"Color:16711680", 0xFF0000},
               {u"Color:255", 0x0000FF},
               {u"Color:65280xyz", 0x00FF00},
               {u"Color:letters", 0x000000}};
  for (const auto& c : cases) {
    p->AddEventAction(u"Tint", c.word);
    Post(u"Tint");
    p->RemoveEventActions(u"Tint");
    // The background matches none of the expected colours, so a plane that failed to draw cannot
    // pass, not even in the black case.
    world.Device()->clear(0, nullptr, plat::gfx::kClearTarget, 0xFF123456, 1, 0);
    world.Device()->beginScene();
    world.Root().Draw();
    world.Device()->endScene();
    EXPECT_EQ(world.Device().pixel(15, 15), c.rgb) << WideToUtf8(c.word);
  }
}

TEST_F(PlaneTest, StopEventEndsDeliveryButTheRemainingActionsRun) {
  world.AddPicture("\\ui\\a.bmp");
  GUIPlane* p = Add(u"P");
  p->SetImage(u"\\ui\\a.bmp", 1, 1, false);
  p->SetImage(u"\\ui\\a.bmp", 1, 1, false);
  p->AddEventAction(u"Go", u"Show:1");
  // Bound between the two "Show" words, so image 0 appears only if the rest of the list still runs
  // after it.
  p->AddEventAction(u"Go", u"StopEvent");
  p->AddEventAction(u"Go", u"Show:0");
  // Registered after the plane's binding, because the check relies on the plane hearing "Go" first
  // and ending its delivery.
  EventRecorder later{u"Go"};
  Post(u"Go");
  EXPECT_TRUE(p->GetImage(1)->IsShown());
  EXPECT_TRUE(p->GetImage(0)->IsShown());
  EXPECT_TRUE(later.Take().empty());
}

TEST_F(PlaneTest, UnloadMeDeletesThePlaneAndEndsItsActions) {
  GUIPlane* parent = Add(u"Parent");
  GUIPlane* p = Add(u"P", parent);
  // The deletion happens while the plane's own action list is being run. The "OnClick" bound after
  // it must not be carried out, since the object is gone by then.
  p->AddEventAction(u"Go", u"UnloadMe");
  p->AddEventAction(u"Go", u"OnClick");
  EventRecorder events{u"P Click", u"P UnLoad", u"Go"};
  Post(u"Go");
  // Looked up through the parent, because p dangles once "Go" has been posted.
  EXPECT_EQ(parent->FindChild(u"P"), nullptr);
  EXPECT_EQ(events.Take(), Names{u"P UnLoad"}) << "no click, and later listeners of Go are skipped";

  // A plane without a parent cannot unload itself: the word does nothing.
  GUIPlane orphan;
  // This plane lives on the stack and must not be deleted by the word. Its click shows that the
  // action list went on past "UnloadMe".
  orphan.SetName(u"Orphan");
  orphan.SetVisible(true);
  orphan.AddEventAction(u"Go2", u"UnloadMe");
  orphan.AddEventAction(u"Go2", u"OnClick");
  EventRecorder orphanClicks{u"Orphan Click"};
  Post(u"Go2");
  EXPECT_EQ(orphanClicks.Take(), Names{u"Orphan Click"});
}

TEST_F(PlaneTest, SoundWordsPlayFromTheSoundFolderOnce) {
  // Stands in for the audio device and marks looped plays with a suffix, so the comparison below
  // also proves that the sound is played once and not looped.
  struct Recorded : AudioBase {
    void PlayMusic(const std::u16string&, bool) override {}
    void PlaySound(const std::string& file, bool loop, const SoundPosition&) override {
      played.push_back(file + (loop ? " loop" : ""));
    }
    std::vector<std::string> played;
  };
  auto* sound = new Recorded();
  // Installed before the event is posted. DeleteSound takes it down at the end, so the played list
  // has to be read before that call.
  GetSound(sound);
  GUIPlane* p = Add(u"P");
  p->AddEventAction(u"Go", u"Sound:click.wav");
  Post(u"Go");
  EXPECT_EQ(sound->played, std::vector<std::string>{"\\Sound\\click.wav"});
  DeleteSound();
}

TEST_F(PlaneTest, BindingsAreKeptInOrderAndRemovedByPairOrByEvent) {
  GUIPlane* p = Add(u"P");
  p->AddEventAction(u"Go", u"OnClick");
  p->AddEventAction(u"Go", u"OnClick");
  p->AddEventAction(u"Other", u"Hide");
  p->AddEventAction(u"", u"Hide");  // an empty event binds nothing
  EventRecorder clicks{u"P Click"};
  Post(u"Go");
  EXPECT_EQ(clicks.Take(), (Names{u"P Click", u"P Click"})) << "the pair added twice runs twice";
  // One call takes out both copies of the pair. As nothing else is bound to "Go", the plane's
  // listener for it must go too.
  p->RemoveEventAction(u"Go", u"OnClick");
  Post(u"Go");
  EXPECT_TRUE(clicks.Take().empty());
  EXPECT_FALSE(GetEventManager().Find(u"Go")->Contains(p)) << "no action left: unregistered";
  p->ClearEventActions();
  EXPECT_TRUE(p->Actions().empty());
  Post(u"Other");
  EXPECT_TRUE(p->IsVisible());
}

TEST_F(PlaneTest, ImagesAreNumberedAfterThePlaneAndReplacedByIndex) {
  world.AddPicture("\\ui\\a.bmp", 16);
  world.AddPicture("\\ui\\b.bmp", 32);
  GUIPlane* p = Add(u"P");
  // A failed load uses up no number: the next image still becomes "P0".
  EXPECT_FALSE(p->SetImage(u"", 1, 1, true));
  EXPECT_TRUE(p->SetImage(u"\\ui\\a.bmp", 1, 1, true));
  EXPECT_TRUE(p->SetImageRect(u"\\ui\\b.bmp", 0, 8, 0, 4, true, false));
  SceneManager& scene = GetSceneManager();
  ASSERT_NE(scene.FindSprite(u"P0"), nullptr);
  ASSERT_NE(scene.FindSprite(u"P1"), nullptr);
  EXPECT_EQ(scene.FindSprite(u"P1")->GetWidth(), 8u);
  // Index 0 already exists, so its sprite is replaced and the count stays at 2.
  EXPECT_TRUE(p->AddImage(u"\\ui\\b.bmp", 2, 2, true, 0));
  EXPECT_EQ(scene.FindSprite(u"P0")->GetWidth(), 16u) << "a quarter of the 32-pixel sheet";
  EXPECT_EQ(p->SpriteCount(), 2);
  // No rectangle, or one without area, takes the whole texture.
  for (auto [l, r, t, b] : {std::array{0, 0, 0, 0}, std::array{10, 4, 0, 8}, std::array{0, 8, 9, 9}}) {
    // The sum of the bounds gives each plane its own name (Q0, Q22, Q26), which keeps their
    // sprites apart in the scene manager. The three cases are no rectangle, a width of 4 - 10 = -6
    // and a height of 9 - 9 = 0.
    GUIPlane* q = Add(u"Q" + IntToWString(l + r + t + b));
    EXPECT_TRUE(q->SetImageRect(u"\\ui\\b.bmp", l, r, t, b, true, false));
    EXPECT_EQ(q->GetImage(0)->GetWidth(), 32u);
  }
  p->SetImageSize(1, 80, 20);
  EXPECT_EQ(p->GetImage(1)->GetWidth(), 80u);
  EXPECT_EQ(p->GetImage(1)->GetHeight(), 20u);
  p->SetImageSize(7, 80, 20);  // a missing image is ignored
}

TEST_F(PlaneTest, MouseHandlingAddsSevenBindingsOnceAndRemovesThem) {
  GUIPlane* p = Add(u"P");
  p->EnableMouse(true);
  // The second call must add nothing, because a pair bound twice would run twice.
  p->EnableMouse(true);
  EXPECT_EQ(p->Actions().size(), 7u);
  EXPECT_EQ(p->LayerKeys().count(254), 1u);
  // "LB Up" is the only event without the plane's name: it reports a release anywhere, which is
  // how a press that ends elsewhere gets cancelled. A double click counts as another press.
  const std::multimap<std::u16string, std::u16string> want = {
      {u"P LB DClick", u"c_d"},    {u"P LB Down", u"c_d"},    {u"P LB Up", u"c_u"},      {u"LB Up", u"c_c"},
      {u"Mouse Enter P", u"m_en"}, {u"P Mouse Move", u"m_m"}, {u"Mouse Exit P", u"m_ex"}};
  EXPECT_EQ(p->Actions(), want);
  p->EnableMouse(false);
  EXPECT_TRUE(p->Actions().empty());
  EXPECT_EQ(p->LayerKeys().count(254), 0u);
  EventRecorder clicks{u"P Click"};
  Post(u"P LB Down");
  Post(u"P LB Up");
  EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(PlaneTest, TooltipsGrowToOneLineOrWrapAtTwoHundredFiftyPixels) {
  world.AddPicture("\\UI\\Default\\Img\\common.bmp", 128, 0xFFFFFFFF);
  CMouse mouse;
  // The accessor is cleared before the local mouse is installed, and again at the end, since it
  // would otherwise keep pointing at an object whose scope has ended.
  ResetMouseAccessor();
  GetMouse(&mouse);
  GUIPlane* p = Add(u"P");
  p->EnableMouse(true);
  auto move = [&](int x, int y) {
    // The window message has to come first: it moves the mouse to the position at which the posted
    // event then places the tooltip.
    mouse.OnWindowMessage(0, plat::kMsgMouseMove, 0, plat::mouseLParam(x, y));
    Post(u"P Mouse Move");
  };
  // 31 characters advance 8 pixels each: one line 248 pixels wide.
  p->SetTips(std::u16string(31, u'x'), u"\\UI\\Default\\");
  move(100, 100);
  GUILabel& label = GlobalTipsLabel();
  EXPECT_TRUE(GlobalTipsNode().IsVisible());
  EXPECT_TRUE(label.IsVisible());
  EXPECT_EQ(label.GetWidth(), 248u);
  EXPECT_EQ(label.GetHeight(), uint32_t(testing::kGlyphHeight));
  // The tooltip sits 30 pixels right of the mouse and 10 above it: 100 + 30 and 100 - 10.
  EXPECT_EQ(GlobalTipsNode().GetScreenX(), 130);
  EXPECT_EQ(GlobalTipsNode().GetScreenY(), 90);
  Sprite* back = GetSceneManager().FindSprite(u"GlobalTipsBackSprite");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWidth(), 248u);
  EXPECT_EQ(back->GetTransparency(), 20);

  // 34 characters would be 272 pixels wide: wrapped at 250, "gggg" on the second line.
  p->SetTips(u"aaaa bbbb cccc dddd eeee ffff gggg", u"\\UI\\Default\\");
  // Unclamped, it would start at 1020 + 30 = 1050 and 2 - 10 = -8, so it is pulled back to 774 and
  // 0. The first six words take 29 characters, 232 pixels, and still fit on the first line.
  move(1020, 2);  // at the right edge: the tooltip ends at the back buffer's edge
  EXPECT_EQ(label.GetWidth(), 250u);
  EXPECT_EQ(label.GetHeight(), uint32_t(2 * testing::kGlyphHeight));
  EXPECT_EQ(GlobalTipsNode().GetScreenX(), 1024 - 250);
  EXPECT_EQ(GlobalTipsNode().GetScreenY(), 0);

  Post(u"Mouse Exit P");
  EXPECT_FALSE(GlobalTipsNode().IsVisible());
  EXPECT_FALSE(label.IsVisible());
  ResetMouseAccessor();
}

TEST_F(PlaneTest, ACloneCopiesImagesInNameOrderBindingsAndChildControls) {
  world.AddPicture("\\ui\\a.bmp", 16);
  world.AddPicture("\\ui\\b.bmp", 32);
  GUIPlane* p = Add(u"P");
  // Eleven images are needed to get a two-digit name. Only P10 uses the 32-pixel picture and only
  // P2 is hidden, so both can be recognised in the copy.
  for (int i = 0; i < 11; ++i) p->SetImage(i == 10 ? u"\\ui\\b.bmp" : u"\\ui\\a.bmp", 1, 1, i != 2);
  p->AddEventAction(u"Go", u"Hide");
  world.AddPicture("\\ui\\Img\\common.bmp", 128);
  p->SetTips(u"tip", u"\\ui\\");
  p->AddControl(u"Inner", new GUIPlane());
  auto* label = new GUILabel();
  p->AddControl(u"Caption", label);
  label->SetText(u"Hi");
  // The clone has no parent, so the test owns it.
  std::unique_ptr<GUIBase> copy(p->Clone(u"C"));
  auto* plane = dynamic_cast<GUIPlane*>(copy.get());
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->SpriteCount(), 11);
  // Image names compared as text: P0, P1, P10, P2 ... so the copy's image 2 is P10.
  EXPECT_EQ(plane->GetImage(2)->GetWidth(), 32u);
  EXPECT_FALSE(plane->GetImage(3)->IsShown()) << "P2 was hidden";
  EXPECT_EQ(plane->Actions().count(u"Go"), 1u);
  EXPECT_TRUE(plane->IsVisible());
  EXPECT_TRUE(plane->GetTips().empty());
  // Child controls keep their own names in the copy, while the image sprites are renamed after the
  // clone.
  ASSERT_NE(plane->FindChild(u"Inner"), nullptr);
  auto* caption = dynamic_cast<GUILabel*>(plane->FindChild(u"Caption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetText(), u"Hi");
  // Destroying the clone must also remove its sprites, C0 to C10, from the scene manager.
  copy.reset();
  for (int i = 0; i < 11; ++i) EXPECT_FALSE(GetSceneManager().HasSprite(u"C" + IntToWString(i)));
}

}  // namespace
}  // namespace Vorn
