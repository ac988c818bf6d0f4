// Rising texts on the virtual clock: a label's rise, fade and removal, chained starts,
// the number prefixes, the label numbering, the tick that stops when the texts are
// gone, and a copy of the node.
#include "client/cvn/engine/gui/GUIRaiseText.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "platform/testing/TestDriver.h"

namespace Vorn {
namespace {

using testing::GuiWorld;

class RaiseTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raise = static_cast<GUIRaiseText*>(world.Root().AddChild(u"hit", new GUIRaiseText()));
    raise->SetPositionInt(100, 200, kAnchorTopLeft);
  }
  // Runs the tick registry for a number of milliseconds in 10 ms steps.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      driver.advanceMs(10);
      GetPulseManager().TickAll();
    }
  }
  GUILabel* Label(int n) { return dynamic_cast<GUILabel*>(raise->FindChild(u"hit" + IntToWString(n))); }
  static int32_t Transparency(GUILabel* label) { return label->GlyphSprite(0)->GetTransparency(); }

  plat::TestDriver driver;
  GuiWorld world;
  GUIRaiseText* raise = nullptr;
};

TEST_F(RaiseTextTest, ATextRisesFadesAndGoesAfterItsLife) {
  raise->AddText(u"Hit", 255, 0, 0, false);
  GUILabel* label = Label(0);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->IsVisible()) << "shown from its first tick";
  EXPECT_FLOAT_EQ(raise->Interval(), 0.02f);
  const uint32_t width = label->GetWidth();
  Run(260);
  EXPECT_TRUE(label->IsVisible());
  EXPECT_EQ(label->GetX(), int32_t((51.0f - float(width)) / 2.0f));
  EXPECT_NEAR(label->GetY(), -26, 2);
  EXPECT_EQ(Transparency(label), 0) << "opaque for the first half second";
  Run(500);  // 0.76 s
  EXPECT_NEAR(Transparency(label), 52, 3);
  EXPECT_NEAR(label->GetY(), -76, 2);
  Run(300);  // past 1 s
  EXPECT_EQ(Label(0), nullptr);
  EXPECT_EQ(raise->Pending(), 0u);
  Run(40);
  EXPECT_FLOAT_EQ(raise->Interval(), 0.0f) << "ticking stops once the texts are gone";
}

TEST_F(RaiseTextTest, ChainedTextsStartOneLabelHeightApartAndNumbersTakeTheirSigns) {
  raise->AddNumber(-25, 255, 0, 0, false);
  raise->AddNumber(0, 255, 0, 0, true);
  raise->AddNumber(7, 0, 255, 0, true);
  EXPECT_EQ(Label(0)->GetText(), u"- 25");
  EXPECT_EQ(Label(1)->GetText(), u"- 0");
  EXPECT_EQ(Label(2)->GetText(), u"+ 7");
  const int h = int(Label(0)->GetHeight());
  ASSERT_GT(h, 0);
  // The second starts h / 100 s after the first, the third as long after the second.
  Run(h * 10 - 30);
  EXPECT_FALSE(Label(1)->IsVisible());
  Run(60);
  EXPECT_TRUE(Label(1)->IsVisible());
  EXPECT_FALSE(Label(2)->IsVisible());
  Run(h * 10);
  EXPECT_TRUE(Label(2)->IsVisible());
  Run(1500);
  EXPECT_EQ(raise->ChildCount(), 0);
  // With the queue empty the numbering starts again at 0.
  raise->AddText(u"Miss", 255, 255, 255, true);
  EXPECT_NE(Label(0), nullptr);
  EXPECT_FALSE(Label(0)->IsVisible());
  Run(20);
  EXPECT_TRUE(Label(0)->IsVisible()) << "a chain with nothing before it starts at once";
}

TEST_F(RaiseTextTest, ACopyKeepsTheTimingAndThePlace) {
  raise->SetLife(2.0f);
  raise->SetRise(40.0f);
  raise->AddText(u"x", 1, 2, 3, false);
  std::unique_ptr<GUIBase> copy(raise->Clone(u"hit2"));
  auto* other = dynamic_cast<GUIRaiseText*>(copy.get());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetName(), u"hit2");
  EXPECT_FLOAT_EQ(other->GetLife(), 2.0f);
  EXPECT_FLOAT_EQ(other->GetRise(), 40.0f);
  EXPECT_EQ(other->GetX(), 100);
  EXPECT_EQ(other->GetY(), 200);
  EXPECT_EQ(other->Pending(), 0u);
  // A text whose label name is taken adds nothing.
  raise->AddControl(u"hit1", new GUILabel());
  raise->AddText(u"y", 1, 2, 3, false);
  EXPECT_EQ(raise->Pending(), 1u);
}

}  // namespace
}  // namespace Vorn
