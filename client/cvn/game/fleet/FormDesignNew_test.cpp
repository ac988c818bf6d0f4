// Tests of the design wizard in a game session against the test server's "design"
// scenario, with the installation's own layouts: the hull list and the name checks of the
// first step, installing, removing and dragging components in the second, the statistics
// texts, the refusals of the submit and the messages a new and a changed design send.
#include "client/cvn/game/fleet/FormDesignNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/scene/MatrixManager.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/game/fleet/testing/DesignTestKit.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testserver/DesignScenario.h"

namespace {

using cvn::testserver::DesignScenario;

class DesignWizardTest : public designtest::DesignSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesignSessionTest::SetUp());
    // The design of slot 4, cached as the design screen would have it (the look-up's own
    // wait runs on the virtual clock).
    SendGameInt(cmd::kRequestDesign, 105);
    ASSERT_TRUE(session.PumpUntil([] { return GetGame()->Designs().Find(105) != nullptr; }));
  }
  void Name(const std::u16string& name) { Node<Vorn::GUIEditBox>(u"zeShipName")->SetText(name); }
  FormDesignNew& Wizard() { return GetGame()->Design().Wizard(); }
  // Opens the second step for a new design of that name on that hull.
  void OpenStep2(const std::u16string& name, const std::u16string& hullRow) {
    Wizard().Show(nullptr);
    session.Pump();
    Name(name);
    const std::vector<std::u16string> hulls = Rows(u"ShipList");
    const auto it = std::find(hulls.begin(), hulls.end(), hullRow);
    ASSERT_NE(it, hulls.end());
    Select(u"ShipList", int32_t(it - hulls.begin()));
    Post(u"BtDesign1Next Click");
    ASSERT_TRUE(Wizard().Step2().IsShown());
  }
  int32_t CatalogueRow(const std::u16string& name) const {
    const std::vector<std::u16string> rows = Rows(u"CompList");
    const auto it = std::find(rows.begin(), rows.end(), name);
    return it == rows.end() ? -1 : int32_t(it - rows.begin());
  }
  void InstallByName(const std::u16string& name, int times = 1) {
    Select(u"CompList", CatalogueRow(name));
    for (int i = 0; i < times; ++i) Post(u"BtDesign2Install Click");
  }
  bool InstallShown() const { return Node(u"BtDesign2Install")->IsVisible(); }
  const ShipDesign& Working() { return Wizard().Step2().WorkingDesign(); }
};

TEST_F(DesignWizardTest, TheHullListHoldsTheAvailableHullsByCapacityWithTheirCosts) {
  Wizard().Show(nullptr);
  session.Pump();
  // Scout 4, Frigate 10, Cruiser 20, HIDE 30; the Dreadnought's any-of list is not met.
  EXPECT_EQ(Rows(u"ShipList"), (std::vector<std::u16string>{u"Scout", u"Frigate", u"Cruiser", u"HIDE"}));
  EXPECT_EQ(List(u"ShipList")->GetItemData(1), u"1");
  EXPECT_EQ(Node<Vorn::GUILabel>(u"ShipList labti1")->GetText(), u"200");
  EXPECT_EQ(List(u"ShipList")->GetSelected(), -1);
  EXPECT_EQ(Node<Vorn::GUILabel>(u"labCaption")->GetText(), u"New design: choose a hull and a name");

  Select(u"ShipList", 1);
  EXPECT_EQ(LabelIn(u"picLabDesign1Info", u"labInfo2"), u"50\n101\n10\n100%\n100%\n");
  EXPECT_EQ(LabelIn(u"picLabDesign1Info", u"labInfoB2"), u"1000\n1\n1:10:00\n10 + 2 helium-3");
}

TEST_F(DesignWizardTest, NextRefusesInTheOrderOfItsChecks) {
  GetApp()->Words().SetList(0,
                            "\xEF\xBB\xBF"
                            "bad\r\n");
  struct Case {
    const char* name;
    const ShipDesign* changing;
    std::u16string typed;
    int32_t hullRow;
    std::u16string notice;
  };
  const ShipDesign raider = GetGame()->Designs().Get(105);
  const Case cases[] = {
      {"an empty name before the missing hull", nullptr, u"", -1, u"A design name has 1 to 10 characters."},
      {"the unchanged name of a changed design, even on another hull", &raider, u"Raider", 0,
       u"The new name must differ from the design's current name."},
      {"no hull chosen", nullptr, u"Falcon", -1, u"Choose a hull first."},
      {"a character outside the allowed ones", nullptr, u"Fal_con", 0,
       u"A design name may hold letters, digits and blanks only."},
      {"a word of the name list", nullptr, u"Mybadname", 0,
       Vorn::GetLanguageTable().GetText(u"NWCHR_INPUTILG")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wizard().Show(c.changing);
    session.Pump();
    Name(c.typed);
    Select(u"ShipList", c.hullRow);
    Post(u"BtDesign1Next Click");
    EXPECT_EQ(TakeNotice(), c.notice);
    EXPECT_TRUE(Wizard().IsShown());
    EXPECT_FALSE(Wizard().Step2().IsShown());
  }
}

TEST_F(DesignWizardTest, AChangeStartsWithTheDesignsNameAndHull) {
  const ShipDesign& raider = GetGame()->Designs().Get(105);
  Wizard().Show(&raider);
  session.Pump();
  EXPECT_EQ(Node<Vorn::GUIEditBox>(u"zeShipName")->GetText(), u"Raider");
  EXPECT_EQ(List(u"ShipList")->GetSelected(), 2) << "the Cruiser";
  EXPECT_EQ(Node<Vorn::GUILabel>(u"labCaption")->GetText(), u"Change design: choose a hull and a name");

  // A design whose hull is no longer available selects nothing.
  ShipDesign onDreadnought = raider;
  onDreadnought.hullId = 4;
  Wizard().Show(&onDreadnought);
  session.Pump();
  EXPECT_EQ(List(u"ShipList")->GetSelected(), -1);
  Name(u"Other");
  Post(u"BtDesign1Next Click");
  EXPECT_EQ(TakeNotice(), u"Choose a hull first.");
}

TEST_F(DesignWizardTest, InstallingAndRemovingFollowTheCapacityAndTheLimit) {
  ASSERT_NO_FATAL_FAILURE(OpenStep2(u"Falcon", u"Frigate"));  // capacity 10
  // Components the technologies allow, by id; the Phase Lance needs more.
  EXPECT_EQ(Rows(u"CompList"), (std::vector<std::u16string>{u"Laser", u"Ion Drive", u"Gate Core",
                                                            u"Gate Ring", u"Heavy Plate", u"Prototype"}));
  EXPECT_EQ(LabelIn(u"picLabCompName", u"labCompSelect"), u"Capacity left: 10");

  InstallByName(u"Ion Drive", 2);  // 6
  EXPECT_EQ(Rows(u"ShipCompList"), std::vector<std::u16string>{u"Ion Drive"});
  EXPECT_EQ(Node<Vorn::GUILabel>(u"ShipCompList labnumber0")->GetText(), u"2");
  EXPECT_EQ(LabelIn(u"picLabCompName", u"labCompSelect"), u"Capacity left: 4");
  // Weight 3 with 4 left fits once more, then Install goes.
  Post(u"BtDesign2Install Click");
  EXPECT_EQ(LabelIn(u"picLabCompName", u"labCompSelect"), u"Capacity left: 1");
  EXPECT_FALSE(InstallShown());
  // A component of weight 1 shows it again when selected.
  Select(u"CompList", CatalogueRow(u"Gate Core"));
  EXPECT_TRUE(InstallShown());
  EXPECT_EQ(LabelIn(u"picLabDesign2Info2", u"labShipTi2"), u"(+10)");

  // The stargate limit of 2 counts both components of that function.
  Post(u"BtDesign2Remove Click");  // nothing selected in the installed list: nothing
  Select(u"ShipCompList", 0);
  Post(u"BtDesign2Remove Click");  // 2 Ion Drives: capacity 4 left
  InstallByName(u"Gate Core");
  InstallByName(u"Gate Ring");
  InstallByName(u"Gate Ring");
  EXPECT_EQ(TakeNotice(), u"A design may carry at most 2 of Gate Ring and its kind.");
  EXPECT_EQ(Rows(u"ShipCompList"), (std::vector<std::u16string>{u"Ion Drive", u"Gate Core", u"Gate Ring"}));

  // A double click on an installed row removes a unit; the emptied row goes and the next
  // one takes its place in the selection.
  Select(u"ShipCompList", 1);
  Post(u"ShipCompList item1 LB DClick");
  EXPECT_EQ(Rows(u"ShipCompList"), (std::vector<std::u16string>{u"Ion Drive", u"Gate Ring"}));
  EXPECT_EQ(List(u"ShipCompList")->GetSelected(), 1);
  EXPECT_EQ(List(u"ShipCompList")->GetItemText(1), u"Gate Ring");
}

TEST_F(DesignWizardTest, DraggingInstallsOntoTheInstalledListAndRemovesAnywhereElse) {
  ASSERT_NO_FATAL_FAILURE(OpenStep2(u"Falcon", u"Frigate"));
  auto drag = [this](const std::u16string& from, int32_t row, const std::u16string& over) {
    Select(from, row);
    Post(from + u" item" + Vorn::IntToWString(row) + u" LB Down");
    EXPECT_NE(Ui()->FindChild(u"movecomppic"), nullptr);
    if (!over.empty()) Post(u"Mouse Enter " + over);
    Post(u"Mouse Move");
    Post(u"LB Up");
    if (!over.empty()) Post(u"Mouse Exit " + over);
    EXPECT_EQ(Ui()->FindChild(u"movecomppic"), nullptr);
  };
  drag(u"CompList", CatalogueRow(u"Laser"), u"ShipCompList");
  EXPECT_EQ(Rows(u"ShipCompList"), std::vector<std::u16string>{u"Laser"});
  drag(u"CompList", CatalogueRow(u"Laser"), u"CompList");  // back onto the catalogue
  drag(u"CompList", CatalogueRow(u"Laser"), u"");          // outside both lists
  EXPECT_EQ(Node<Vorn::GUILabel>(u"ShipCompList labnumber0")->GetText(), u"1");
  drag(u"ShipCompList", 0, u"ShipCompList");  // onto its own list
  EXPECT_EQ(Rows(u"ShipCompList"), std::vector<std::u16string>{u"Laser"});
  drag(u"ShipCompList", 0, u"CompList");
  EXPECT_TRUE(Rows(u"ShipCompList").empty());

  // A drag open when the step closes goes with it.
  Select(u"CompList", 0);
  Post(u"CompList item0 LB Down");
  Post(u"BtDesign2Close Click");
  EXPECT_EQ(Ui()->FindChild(u"movecomppic"), nullptr);
  EXPECT_EQ(Vorn::GetSceneManager().FindSprite(u"comppic"), nullptr);
}

TEST_F(DesignWizardTest, TheStatisticsShowTheClamps) {
  ASSERT_NO_FATAL_FAILURE(OpenStep2(u"Falcon", u"Frigate"));  // health 101, supply 10 and 2
  InstallByName(u"Heavy Plate");
  EXPECT_EQ(LabelIn(u"picLabDesign2Info2", u"labInfo"),
            u"Shield: \nHit points: \nMovement: \nCargo: \nWarp time: \nWarp supply: \nAttack: \nDefence: \n"
            u"Build time: ");
  // Health 50 (half of 101), the warp bonus at its floor of a day (so the warp takes a day
  // longer than the round's 1:10:00), supply 0 + 3.
  const std::u16string values = LabelIn(u"picLabDesign2Info2", u"labInfo2");
  EXPECT_EQ(values, u"50\n50\n1\n1000\n1 days 1:10:00\n0 + 3 helium-3\n100%\n-50%\n0:21:00\n");
  EXPECT_EQ(LabelIn(u"picLabDesign2Info2", u"labShipTi"), u"210");
}

TEST_F(DesignWizardTest, ASubmitNeedsMovementAndResearchPoints) {
  ASSERT_NO_FATAL_FAILURE(OpenStep2(u"Falcon", u"Scout"));  // movement 0
  Post(u"BtDesign2OK Click");
  EXPECT_EQ(TakeNotice(), u"This design cannot move: it needs a movement of at least 1.");
  InstallByName(u"Ion Drive");  // movement 2
  GetApp()->Player().researchPoints = DesignCost() - 1;
  Post(u"BtDesign2OK Click");
  EXPECT_EQ(TakeNotice(), u"You need 40 research points for this.");
  EXPECT_TRUE(Wizard().Step2().IsShown());
  EXPECT_FALSE(session.server().Expect(cmd::kNewDesign, std::chrono::milliseconds(200)));

  GetApp()->Player().researchPoints = DesignCost();
  Post(u"BtDesign2OK Click");
  EXPECT_FALSE(Wizard().Step2().IsShown());
  EXPECT_TRUE(GetGame()->Design().IsPending()) << "\"Show Design\" reached the design screen";
  const auto sent = session.server().Expect(cmd::kNewDesign);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->payload.size(), sizeof(ShipDesign));
  ShipDesign d;
  std::memcpy(&d, sent->payload.data(), sizeof d);
  EXPECT_EQ(d.id, 0);
  EXPECT_EQ(records::FieldText(d.name), u"Falcon");
  EXPECT_EQ(d.hullId, 5u);
  EXPECT_EQ(d.components[0].componentId, 2u);
  EXPECT_EQ(d.titaniumCost, 240);
  EXPECT_EQ(d.buildSeconds, 1260);
  // A new design sends the name's field after its end and the server's bytes as zeros.
  EXPECT_EQ(d.name[6], u'\0');
  EXPECT_EQ(d.name[11], u'\0');
  EXPECT_EQ(d.reserved0[0], 0);
  // The server's answer (the design and the player record) shows the design screen again.
  EXPECT_TRUE(session.PumpUntil([] { return GetGame()->Design().IsVisible(); }));
}

TEST_F(DesignWizardTest, AChangeSendsTheSlotAndTheCommandOfTheCtrlKey) {
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl held" : "Ctrl not held");
    const ShipDesign raider = GetGame()->Designs().Get(105);  // slot 4, on the Cruiser
    ASSERT_EQ(raider.id, 105);
    Wizard().Show(&raider);
    session.Pump();
    Name(ctrl ? u"Raider B" : u"Raider A");
    Select(u"ShipList", 0);  // the Scout: capacity 4 keeps only the Ion Drive (3)
    Post(u"BtDesign1Next Click");
    ASSERT_TRUE(Wizard().Step2().IsShown());
    EXPECT_EQ(Rows(u"ShipCompList"), std::vector<std::u16string>{u"Ion Drive"});
    EXPECT_EQ(Node<Vorn::GUILabel>(u"labCaption")->GetText(), u"Change design: install components");
    plat::windows().setAsyncKey(plat::kVkControl, ctrl);
    Vorn::GetEventManager().Post(u"BtDesign2OK Click", u"", false);
    Vorn::GetEventManager().DispatchQueued();
    plat::windows().setAsyncKey(plat::kVkControl, false);
    // The stored design left the cache before the server answered.
    EXPECT_EQ(GetGame()->Designs().Find(105), nullptr);

    const auto sent = session.server().Expect(ctrl ? cmd::kChangeDesign2 : cmd::kChangeDesign);
    ASSERT_TRUE(sent);
    ShipDesign d;
    std::memcpy(&d, sent->payload.data(), sizeof d);
    EXPECT_EQ(d.id, 4) << "the slot, not the id";
    EXPECT_EQ(d.hullId, 5u);
    EXPECT_EQ(d.components[0].componentId, 2u);
    EXPECT_EQ(d.components[1].componentId, 0u) << "cut to the smaller hull";
    EXPECT_EQ(d.reserved0[0], 0x5A) << "the server's bytes go back as they came";
    EXPECT_EQ(d.reserved504[7], 0xA5);
    // The server's answer stores the changed design again.
    ASSERT_TRUE(session.PumpUntil([] { return GetGame()->Designs().Find(105) != nullptr; }));
    EXPECT_EQ(records::FieldText(GetGame()->Designs().Find(105)->name), ctrl ? u"Raider B" : u"Raider A");
    // Its player record shows the design screen again.
    ASSERT_TRUE(session.PumpUntil([] { return GetGame()->Design().IsVisible(); }));
  }
  EXPECT_FALSE(session.server().Expect(cmd::kChangeDesign, std::chrono::milliseconds(100)));
}

}  // namespace
