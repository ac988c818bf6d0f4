// The button: its state images on enabling and disabling, the gate on image actions and
// clicks while disabled, the press effect on its children, and cloning.
#include "client/cvn/engine/gui/GUIButton.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Drives a button with four images through events and reads back which images show, which clicks
// were posted and where its children stand. SetUp builds the button with image 0 shown and mouse
// handling on. Post queues an event and delivers the queue at once, so a check can follow
// directly, and Shown folds the four image states into a string such as "1000".
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddPicture("\\ui\\b.bmp");
    button = static_cast<GUIButton*>(world.Root().AddChild(u"B", new GUIButton()));
    button->SetVisible(true);
    for (int i = 0; i < 4; ++i) button->SetImage(u"\\ui\\b.bmp", 1, 1, i == 0);
    button->EnableMouse(true);
  }
  void Post(const std::u16string& name) {
    GetEventManager().Post(name, {}, false);
    GetEventManager().DispatchQueued();
  }
  std::string Shown() {
    std::string s;
    for (int i = 0; i < 4; ++i) s += button->GetImage(i)->IsShown() ? '1' : '0';
    return s;
  }
  GuiWorld world;
  GUIButton* button = nullptr;
};

TEST_F(ButtonTest, DisablingShowsOnlyImageThreeAndEnablingOnlyImageZero) {
  button->AddEventAction(u"Hover", u"Show:1");
  button->AddEventAction(u"Hover", u"Show:2");
  Post(u"Hover");
  // Showing an image hides no other, so image 0 stays up beside 1 and 2; the exclusive states
  // below come from Disable and Enable alone.
  EXPECT_EQ(Shown(), "1110");
  button->Disable();
  EXPECT_EQ(Shown(), "0001");
  button->Enable();
  EXPECT_EQ(Shown(), "1000");
}

TEST_F(ButtonTest, ADisabledButtonIgnoresImageActionsClicksAndEvenEnable) {
  button->AddEventAction(u"Hover", u"Show:1");
  button->AddEventAction(u"Go", u"OnClick");
  button->AddEventAction(u"LB Up", u"Enable");
  EventRecorder clicks{u"B Click"};
  button->Disable();
  // The last of these events is bound to Enable: had it reached the button, the button would have
  // turned itself on again.
  for (const char16_t* e : {u"Hover", u"Go", u"B LB Down", u"B LB Up", u"LB Up"}) Post(e);
  EXPECT_EQ(Shown(), "0001");
  EXPECT_TRUE(clicks.Take().empty());
  EXPECT_FALSE(button->IsEnabled()) << "a disabled button receives no event that could enable it";
  // Direct calls go around the event delivery, so these two test the button's own gate rather than
  // the stopped events.
  button->Click();
  button->ShowImage(u"1");
  EXPECT_TRUE(clicks.Take().empty());
  EXPECT_EQ(Shown(), "0001");
}

TEST_F(ButtonTest, APressShiftsTheChildrenByOnePixelUntilTheRelease) {
  SceneNode* icon = button->AddControl(u"Icon", new GUIPlane());
  icon->SetPositionInt(5, 6, kAnchorTopLeft);
  auto* byPercent = static_cast<GUIBase*>(button->AddControl(u"Wide", new GUIPlane()));
  byPercent->SetPositionExpr("1%", "2", kAnchorTopLeft);
  EventRecorder clicks{u"B Click"};
  Post(u"B LB Down");
  EXPECT_EQ(icon->GetX(), 6);
  EXPECT_EQ(icon->GetY(), 7);
  EXPECT_EQ(byPercent->GetY(), 2) << "a child placed by percentage stays put";
  // One release over the button brings both of these events; the children must move back by one
  // pixel, not two, and a single click is expected.
  Post(u"B LB Up");
  Post(u"LB Up");
  EXPECT_EQ(icon->GetX(), 5);
  EXPECT_EQ(icon->GetY(), 6);
  EXPECT_EQ(clicks.Take(), Names{u"B Click"});
  // Released elsewhere: the children come back, no click.
  Post(u"B LB Down");
  Post(u"LB Up");
  EXPECT_EQ(icon->GetX(), 5);
  EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(ButtonTest, ACloneIsAPlainPlane) {
  // The clone has not been added to a parent, so the test owns it and must delete it.
  std::unique_ptr<GUIBase> copy(button->Clone(u"C"));
  EXPECT_EQ(dynamic_cast<GUIButton*>(copy.get()), nullptr);
  auto* plane = dynamic_cast<GUIPlane*>(copy.get());
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->SpriteCount(), 4);
  EXPECT_EQ(plane->Actions().size(), 7u);
  EXPECT_TRUE(plane->IsEnabled());
  plane->Disable();
  plane->ShowImage(u"1");
  EXPECT_TRUE(plane->GetImage(1)->IsShown()) << "a plane has no enabled state";
}

}  // namespace
}  // namespace Vorn
