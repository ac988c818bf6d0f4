// The control base: position expressions against the back buffer, placing again after a
// change of resolution, adding named controls, and the unload event.
#include "client/cvn/engine/gui/GUIBase.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/render/DisplayState.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Checks position texts, later placements, named children and the unload event of GUIBase, with
// GUIPlane as the concrete control because GUIBase is abstract. The table cases place a control at
// one display size, shrink the display and place the root again, which evaluates kept percentages
// anew. The remaining tests watch deletion through a flag set by a destructor, read the log text
// gathered by the test world, and take queued events from a recorder.
struct Placement {
  const char* x;
  const char* y;
  float wantX, wantY;    // at 1024 x 768
  float afterX, afterY;  // after the back buffer became 800 x 600 and the parent was placed again
  bool keepsExpression;
};

TEST(PositionExpression, PixelsAndPercentagesFollowTheBackBuffer) {
  const Placement cases[] = {
      {"50%", "25%", 512, 192, 400, 150, true},
      {"50%", "20", 512, 20, 400, 20, true},
      {"100", "40", 100, 40, 100, 40, false},
      {"%", "-10%", 0, -76.8f, 0, -60, true},
      {"12.5abc", "x", 12.5f, 0, 12.5f, 0, false},
      {"99999999999999%", "-99999999999", 1000000, -1000000, 1000000, -1000000, true},
  };
  for (const Placement& c : cases) {
    // The pass before left the display at 800 x 600, so a new world has to bring back the 1024 x
    // 768 that the first pair of expectations needs.
    GuiWorld world;
    auto* control = static_cast<GUIBase*>(world.Root().AddChild(u"P", new GUIPlane()));
    control->SetPositionExpr(c.x, c.y, kAnchorTopLeft);
    EXPECT_FLOAT_EQ(control->GetScreenXf(), c.wantX) << c.x;
    EXPECT_FLOAT_EQ(control->GetScreenYf(), c.wantY) << c.y;
    EXPECT_EQ(!control->GetXExpr().empty(), c.keepsExpression) << c.x;
    GetDisplayState().width = 800, GetDisplayState().height = 600;
    world.Root().SetPosition(0, 0, kAnchorTopLeft);  // a reset places the tree again
    EXPECT_FLOAT_EQ(control->GetScreenXf(), c.afterX) << c.x;
    EXPECT_FLOAT_EQ(control->GetScreenYf(), c.afterY) << c.y;
  }
}

TEST(PositionExpression, OnlyControlsWithoutAnExpressionMoveByNumbers) {
  GuiWorld world;
  auto* byNumbers = static_cast<GUIBase*>(world.Root().AddChild(u"A", new GUIPlane()));
  auto* byPercent = static_cast<GUIBase*>(world.Root().AddChild(u"B", new GUIPlane()));
  byNumbers->SetPositionExpr("100", "40", kAnchorTopLeft);
  byPercent->SetPositionExpr("10%", "0", kAnchorTopLeft);
  byNumbers->SetPositionInt(5, 6, kAnchorTopLeft);
  // This control holds "10%", so the 5 and 6 are dropped and the text is evaluated again: 10% of
  // 1024 is 102.4, and "0" stays 0.
  byPercent->SetPositionInt(5, 6, kAnchorTopLeft);
  EXPECT_EQ(byNumbers->GetScreenX(), 5);
  EXPECT_EQ(byNumbers->GetScreenY(), 6);
  EXPECT_FLOAT_EQ(byPercent->GetScreenXf(), 102.4f);
  EXPECT_EQ(byPercent->GetScreenY(), 0);
  // The anchor kept with the expression places the centre.
  byPercent->SetWidth(100), byPercent->SetHeight(50);
  byPercent->SetPositionExpr("50%", "50%", kAnchorCentre);
  // Half the display less half the control: 512 - 50 = 462 across and 384 - 25 = 359 down.
  EXPECT_EQ(byPercent->GetScreenX(), 462);
  EXPECT_EQ(byPercent->GetScreenY(), 359);
}

class Tracked : public GUIPlane {
 public:
  explicit Tracked(bool* gone) : gone_(gone) {}
  ~Tracked() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST(AddControl, ADuplicateNameIsRefusedLoggedAndDeleted) {
  GuiWorld world;
  auto* parent = static_cast<GUIBase*>(world.Root().AddChild(u"Parent", new GUIPlane()));
  bool firstGone = false, secondGone = false;
  auto* first = new Tracked(&firstGone);
  EXPECT_EQ(parent->AddControl(u"Ok", first), first);
  // The refused control is deleted inside this call, so no pointer to it is kept and its flag
  // alone tells what became of it.
  EXPECT_EQ(parent->AddControl(u"Ok", new Tracked(&secondGone)), nullptr);
  EXPECT_TRUE(secondGone);
  EXPECT_FALSE(firstGone);
  EXPECT_EQ(parent->FindChild(u"Ok"), first);
  const std::string log = world.LogAdded();
  EXPECT_NE(log.find("Node \"Ok\" 已经创建"), std::string::npos) << log;
  EXPECT_NE(log.find("该界面控件名已经存在：Ok"), std::string::npos) << log;
  EXPECT_EQ(parent->AddControl(u"Null", nullptr), nullptr);
}

TEST(ControlDestruction, PostsTheUnloadEventQueued) {
  GuiWorld world;
  EventRecorder events{u"Gone UnLoad", u"Child UnLoad"};
  auto* gone = static_cast<GUIBase*>(world.Root().AddChild(u"Gone", new GUIPlane()));
  gone->AddControl(u"Child", new GUIPlane());
  world.Root().RemoveChildByName(u"Gone");
  EXPECT_TRUE(events.seen.empty()) << "queued, not delivered at once";
  // The parent's destructor body posts before its base class part lets go of the children, hence
  // the parent's name comes first.
  EXPECT_EQ(events.Take(), (Names{u"Gone UnLoad", u"Child UnLoad"}));
  world.Root().AddChild(u"Quiet", new GUIPlane());
  world.Root().RemoveChildByName(u"Quiet");  // nobody listens: no error
  EXPECT_TRUE(events.Take().empty());
}

}  // namespace
}  // namespace Vorn
