// Option buttons: groups from the layout's Party elements in name order, the events of a
// selection change in their order, members declared after their leader, radio and
// check-box clicks, a disabled group, the group's indices, and options that name each
// other.
#include "client/cvn/engine/gui/GUIOptional.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// A leader "optA" whose Party elements name "optZ" (sorting second) and then "optM"
// (sorting first, and declared after the leader), and a check box alone.
constexpr char kOptions[] = R"(<UI>
  <Optional name="optA"><Image img="\t\o.bmp"/><Visible value="1"/><Party name="optZ"/><Party/><Party name="optM"/></Optional>
  <Optional name="optZ"><Image img="\t\o.bmp"/><Visible value="1"/></Optional>
  <Optional name="optM"><Image img="\t\o.bmp"/><Visible value="1"/></Optional>
  <Optional name="chk" check="true"><Image img="\t\o.bmp"/><Visible value="1"/></Optional>
</UI>)";

class OptionalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddPicture("\\t\\o.bmp", 16);
    ui = world.Root().CreateChild(u"UI");
    ASSERT_TRUE(LoadLayoutText(ui, u"\\t\\Options.xml", kOptions));
    GetEventManager().DispatchQueued();
    a = Find(u"optA"), z = Find(u"optZ"), m = Find(u"optM"), chk = Find(u"chk");
    ASSERT_TRUE(a && z && m && chk);
  }
  GUIOptional* Find(const std::u16string& name) { return dynamic_cast<GUIOptional*>(ui->FindChild(name)); }
  void Deliver(const std::u16string& name) {
    GetEventManager().Post(name, {}, false);
    GetEventManager().DispatchQueued();
  }

  GuiWorld world;
  SceneNode* ui = nullptr;
  GUIOptional *a = nullptr, *z = nullptr, *m = nullptr, *chk = nullptr;
};

TEST_F(OptionalTest, GroupIndicesFollowTheMembersNamesAndOneIsSelected) {
  EXPECT_EQ(a->GetSelectedIndex(), -1);
  m->SelectIndex(1);  // asked of a member: the leader carries it out
  EXPECT_TRUE(m->IsSelected());
  EXPECT_EQ(z->GetSelectedIndex(), 1);
  a->SelectIndex(2);
  EXPECT_TRUE(z->IsSelected());
  EXPECT_FALSE(m->IsSelected());
  a->SelectIndex(0);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(z->IsSelected());
  EXPECT_EQ(m->GetSelectedIndex(), 0);
  EXPECT_EQ(m->GetMember(0), a);
  EXPECT_EQ(a->GetMember(1), m);
  EXPECT_EQ(a->GetMember(2), z);
  EXPECT_EQ(a->GetMember(3), nullptr);
  EXPECT_EQ(a->GetMember(-1), nullptr);
  EXPECT_EQ(chk->GetSelectedIndex(), -1) << "an option alone is its own group";
}

TEST_F(OptionalTest, AClickSelectsWithItsEventsInOrderAndAgainDoesNothing) {
  a->Select();
  EventRecorder events{u"UnSelect optA", u"SelectBefore optM", u"Select optM", u"UnSelect optM"};
  GetEventManager().Post(u"optM LB Down", {}, false);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(events.seen, (Names{u"UnSelect optA", u"SelectBefore optM", u"Select optM"}));
  events.seen.clear();
  Deliver(u"optM LB Down");
  EXPECT_TRUE(events.seen.empty()) << "a selected radio option posts nothing";
  EXPECT_TRUE(m->IsSelected());

  EventRecorder check{u"Select chk", u"UnSelect chk"};
  Deliver(u"chk LB Down");
  Deliver(u"chk LB Down");
  EXPECT_EQ(check.seen, (Names{u"Select chk", u"UnSelect chk"}));
  EXPECT_FALSE(chk->IsSelected());
}

TEST_F(OptionalTest, ADisabledGroupCanBeSelectedAndStaysDisabled) {
  a->Disable();
  EXPECT_FALSE(m->IsEnabled());
  EXPECT_FALSE(z->IsEnabled());
  a->SelectIndex(2);
  EXPECT_TRUE(z->IsSelected());
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_FALSE(z->IsEnabled());
  EXPECT_TRUE(z->IsDisabled()) << "a selected option hears nothing while disabled";
  a->Enable();
  EXPECT_TRUE(z->IsEnabled());
  EXPECT_FALSE(z->IsDisabled());
  // Hovering changes the look of neither a selected nor a disabled option.
  z->HideImage(u"0");
  EXPECT_TRUE(z->GetImage(0)->IsShown());
  m->HideImage(u"0");
  EXPECT_FALSE(m->GetImage(0)->IsShown());
}

TEST_F(OptionalTest, OptionsThatNameEachOtherDoNotLoop) {
  ASSERT_TRUE(LoadLayoutText(ui, u"\\t\\Ring.xml", R"(<UI>
    <Optional name="r1"><Party name="r2"/></Optional>
    <Optional name="r2"><Party name="r1"/><Party name="r2"/></Optional>
  </UI>)"));
  GUIOptional* r1 = Find(u"r1");
  GUIOptional* r2 = Find(u"r2");
  r1->Select();
  r2->Select();
  EXPECT_TRUE(r2->IsSelected());
  EXPECT_GE(r1->GetSelectedIndex(), -1);
  r1->SelectIndex(1);
  EXPECT_NE(r1->GetMember(1), nullptr);
  ui->RemoveChildByName(u"r2");
  r1->Select();
  EXPECT_TRUE(r1->IsSelected());
}

TEST_F(OptionalTest, AListenerThatRemovesTheOptionEndsItsHandling) {
  struct Closer : EventBase {
    SceneNode* ui;
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      return ui->RemoveChildByName(u"optM") ? kEventRestart : kEventContinue;
    }
  } closer;
  closer.ui = ui;
  GetEventManager().Register(u"SelectBefore optM", &closer);
  Deliver(u"optM LB Down");
  EXPECT_EQ(Find(u"optM"), nullptr);
  EXPECT_EQ(a->GetSelectedIndex(), -1);
}

}  // namespace
}  // namespace Vorn
