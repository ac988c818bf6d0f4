// The scroll bar and progress bar: the value held to its range with its change event,
// the bar placed along the track or stretched, the maximum's enabling, step actions,
// dragging the bar with the mouse, the bar's binding, and the layout's ScrollBar.
#include "client/cvn/engine/gui/GUIScrollBar.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "platform/keys/Keys.h"
#include "platform/win/Window.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Bars are built from layout text, so these tests cover the property reader along with the
// control. The mouse belongs to the fixture, hence the accessor is reset on both sides of a test.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMouseAccessor();
    GetMouse(&mouse);
    world.AddPicture("\\t\\bar.bmp", 20);
    world.AddPicture("\\t\\track.bmp", 20);
    ui = world.Root().CreateChild(u"UI");
    // The offset makes screen and track positions differ: a bar at y 50 in its scroll bar lies at
    // y 100 on the screen.
    ui->SetPositionInt(100, 50, kAnchorTopLeft);
  }
  void TearDown() override { ResetMouseAccessor(); }
  // A vertical bar of maximum 5 whose bar moves from 10 to 110.
  GUIScrollBar* Make(const std::string& property =
                         R"(horizontal="false" barminoff="10" barmaxoff="110" maxvalue="5" bar="sbBar")") {
    EXPECT_TRUE(LoadLayoutText(ui, u"\\t\\Bars.xml", R"(<UI>
      <ScrollBar name="sb" left="0" top="0" align="lefttop">
        <Image img="\t\track.bmp"/>
        <Property )" + property + R"(/>
        <Visible value="1"/>
        <SubLayers><Plane name="sbBar" left="0" top="0" align="lefttop"><Image img="\t\bar.bmp"/><Visible value="1"/></Plane></SubLayers>
      </ScrollBar></UI>)"));
    // Delivers what the load queued, so that it does not mix with the events a test looks for.
    GetEventManager().DispatchQueued();
    return dynamic_cast<GUIScrollBar*>(ui->FindChild(u"sb"));
  }
  // Posts and delivers in one step, so a test can check the effect on its next line.
  void Deliver(const std::u16string& name) {
    GetEventManager().Post(name, {}, false);
    GetEventManager().DispatchQueued();
  }
  // Goes through the window message, so the drag is driven by the mouse's own move event and
  // position.
  void MouseAt(int x, int y) {
    mouse.OnWindowMessage(0, plat::kMsgMouseMove, 0, plat::mouseLParam(x, y));
    GetEventManager().DispatchQueued();
  }

  GuiWorld world;
  CMouse mouse;
  SceneNode* ui = nullptr;
};

TEST_F(ScrollBarTest, TheValueIsHeldToItsRangeAndMovesTheBar) {
  GUIScrollBar* sb = Make();
  ASSERT_NE(sb, nullptr);
  SceneNode* bar = sb->FindChild(u"sbBar");
  EventRecorder changes{u"sb Value Change"};
  struct Case {
    int32_t set, value, barY;
    bool posts;
  };
  // The rows build on each other, since whether a change is posted depends on the value the row
  // before left: 9 is held to 5 and posts, the 5 after it does not. The bar's place is 10 + value
  // * 20, so 4 gives 90.
  const Case cases[] = {{2, 2, 50, true},  {9, 5, 110, true}, {5, 5, 110, false},
                        {-3, 0, 10, true}, {0, 0, 10, false}, {4, 4, 90, true}};
  for (const Case& c : cases) {
    // No row expects y 0, so a bar that was not placed again would be noticed; x 7 shows that the
    // cross axis is left alone.
    bar->SetPosition(7, 0, kAnchorTopLeft);  // placed again even when the value stays
    sb->SetValue(c.set);
    EXPECT_EQ(sb->GetValue(), c.value) << c.set;
    EXPECT_EQ(bar->GetY(), c.barY) << c.set;
    EXPECT_EQ(bar->GetX(), 7) << "the other axis stays";
    EXPECT_EQ(changes.Take().size(), c.posts ? 1u : 0u) << c.set;
  }
}

TEST_F(ScrollBarTest, TheMaximumEnablesAndStepActionsMoveTheValue) {
  GUIScrollBar* sb = Make();
  EventRecorder changes{u"sb Value Change"};
  // Starts above 0 so that the maximum of 0 below has a value to pull down.
  sb->SetValue(3);
  changes.Take();
  sb->SetMaxValue(0);
  EXPECT_FALSE(sb->IsEnabled());
  EXPECT_EQ(sb->GetValue(), 0);
  EXPECT_EQ(sb->FindChild(u"sbBar")->GetY(), 10) << "without a maximum the bar rests at the track's start";
  sb->SetMaxValue(-4);
  EXPECT_EQ(sb->GetMaxValue(), 0);
  sb->HideImage(u"0");
  EXPECT_TRUE(sb->GetImage(0)->IsShown()) << "a disabled bar keeps its look";
  // The value is still 0 here; raising the maximum does not restore the earlier 3.
  sb->SetMaxValue(2);
  EXPECT_TRUE(sb->IsEnabled());
  EXPECT_TRUE(sb->GetImage(0)->IsShown());
  changes.Take();

  sb->AddEventAction(u"Up Click", u"Value:-1");
  sb->AddEventAction(u"Down Click", u"Value:1");
  // 0 - 1 is held to 0, the value it already had, so nothing is posted.
  Deliver(u"Up Click");
  EXPECT_EQ(sb->GetValue(), 0);
  EXPECT_TRUE(changes.Take().empty()) << "a step below 0 changes nothing";
  // Three steps against a maximum of 2: the value goes to 1, then 2, and the third step is held at
  // 2. That makes two change events, not three.
  Deliver(u"Down Click");
  Deliver(u"Down Click");
  Deliver(u"Down Click");
  EXPECT_EQ(sb->GetValue(), 2);
  EXPECT_EQ(changes.Take().size(), 2u);
  sb->AddEventAction(u"Off", u"Disable");
  Deliver(u"Off");
  EXPECT_FALSE(sb->IsEnabled());
  Deliver(u"Up Click");
  EXPECT_EQ(sb->GetValue(), 1) << "a disabled bar still hears its listeners";
}

TEST_F(ScrollBarTest, DraggingTheBarFollowsTheMouseAnywhereUntilARelease) {
  GUIScrollBar* sb = Make();
  SceneNode* bar = sb->FindChild(u"sbBar");
  sb->SetValue(2);  // the bar at y 50, on screen 100
  MouseAt(105, 105);
  // The press is delivered by name, so the mouse position matters only for the grab: 105 - 100 = 5
  // pixels into the bar.
  Deliver(u"sbBar LB Down");
  EXPECT_TRUE(sb->IsDragging());
  // 125 - 5 for the grab - 50 for the scroll bar's own place = 70, and (70 - 10) / 100 * 5 = 3.
  // The x of 400 is far off the bar, which a drag does not mind.
  MouseAt(400, 125);  // 20 pixels down: a fifth of the track further
  EXPECT_EQ(sb->GetValue(), 3);
  EXPECT_EQ(bar->GetY(), 70);
  // 900 - 5 - 50 = 845 is held to the track's end at 110, which is the maximum.
  MouseAt(400, 900);  // beyond the track's end
  EXPECT_EQ(sb->GetValue(), 5);
  MouseAt(0, -900);
  EXPECT_EQ(sb->GetValue(), 0);
  Deliver(u"LB Up");
  EXPECT_FALSE(sb->IsDragging());
  MouseAt(400, 900);
  EXPECT_EQ(sb->GetValue(), 0) << "a move after the release drags nothing";

  // Naming another bar leaves only that one bound.
  sb->SetBarName(u"Other");
  // No child has either name: binding works by name alone and needs no control to exist.
  sb->SetBarName(u"Thumb");
  EXPECT_EQ(sb->Actions().count(u"sbBar LB Down"), 0u);
  EXPECT_EQ(sb->Actions().count(u"Other LB Down"), 0u);
  EXPECT_EQ(sb->Actions().count(u"Thumb LB Down"), 1u);
}

TEST_F(ScrollBarTest, AProgressBarStretchesItsBarAndIgnoresDrags) {
  GUIScrollBar* sb =
      Make(R"(horizontal="true" barminoff="0" barmaxoff="100" maxvalue="200" bar="sbBar" progress="true")");
  ASSERT_TRUE(sb->IsProgress());
  ASSERT_TRUE(sb->IsHorizontal());
  SceneNode* bar = sb->FindChild(u"sbBar");
  // 50 of 200 on offsets 0 to 100 is a scale of 25 percent; the other axis is set to 100 percent.
  sb->SetValue(50);
  EXPECT_FLOAT_EQ(bar->GetScaleX(), 0.25f);
  EXPECT_FLOAT_EQ(bar->GetScaleY(), 1.0f);
  sb->SetValue(1000000);  // past the range
  EXPECT_EQ(sb->GetValue(), 200);
  EXPECT_FLOAT_EQ(bar->GetScaleX(), 1.0f);
  MouseAt(105, 55);
  Deliver(u"sbBar LB Down");
  EXPECT_FALSE(sb->IsDragging());
}

TEST_F(ScrollBarTest, ATrackOfNoLengthAndBarsWithoutABarStayCalm) {
  // Both divisors are 0 here: the maximum in placing the bar and the track's length in dragging
  // it.
  GUIScrollBar* sb = Make(R"(horizontal="false" barminoff="30" barmaxoff="30" maxvalue="0" bar="sbBar")");
  MouseAt(105, 85);
  // The bar is disabled by its maximum of 0, yet the drag starts. No release follows, so the later
  // move to y 0 is still part of this drag.
  Deliver(u"sbBar LB Down");
  MouseAt(105, 300);
  EXPECT_EQ(sb->GetValue(), 0);
  sb->SetMaxValue(3);
  sb->SetValue(2);
  MouseAt(105, 0);
  EXPECT_EQ(sb->GetValue(), 2) << "a track without length has one position: the value stays";
  EXPECT_EQ(sb->FindChild(u"sbBar")->GetY(), 30);
  // Without a bar to place, the value must still change and be held to its range.
  sb->SetBarName(u"Missing");
  sb->SetValue(3);
  EXPECT_EQ(sb->GetValue(), 3);
  sb->SetValue(INT32_MIN);
  EXPECT_EQ(sb->GetValue(), 0);
  sb->SetValue(INT32_MAX);
  // 3 + 2147483647 does not fit in 32 bits; a wrapped sum would be negative and end at 0 instead
  // of 3.
  sb->AddEventAction(u"Step", u"Value:2147483647");
  Deliver(u"Step");
  EXPECT_EQ(sb->GetValue(), 3);
}

// The first Property lacks its bar and the second is complete. One message and untouched defaults
// show that the attributes are checked before the first one is applied, and that the second
// Property is not read.
TEST_F(ScrollBarTest, AnIncompletePropertyEndsTheReading) {
  EXPECT_TRUE(LoadLayoutText(ui, u"\\t\\Bars.xml", R"(<UI>
    <ScrollBar name="sb">
      <Property horizontal="true" barminoff="1" barmaxoff="9" maxvalue="4"/>
      <Property horizontal="true" barminoff="1" barmaxoff="9" maxvalue="4" bar="b"/>
    </ScrollBar></UI>)"));
  auto* sb = dynamic_cast<GUIScrollBar*>(ui->FindChild(u"sb"));
  ASSERT_NE(sb, nullptr);
  ASSERT_EQ(plat::messageBoxes().size(), 1u);
  EXPECT_EQ(plat::messageBoxes()[0].text, u"\\t\\Bars.xml Property lacks 'bar' attribute");
  plat::clearMessageBoxes();
  EXPECT_EQ(sb->GetMaxValue(), 0);
  EXPECT_FALSE(sb->IsHorizontal());
  EXPECT_TRUE(sb->GetBarName().empty());
}

}  // namespace
}  // namespace Vorn
