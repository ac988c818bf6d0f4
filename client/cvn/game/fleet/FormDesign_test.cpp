// Tests of the design list and the hull and component catalogues in a game session
// against the test server's "design" scenario, with the installation's own layouts: the
// rows of the occupied slots, the details of a selected design, the create, change,
// delete and link actions, the first-use help, and the catalogues' order, hidden entries,
// unmet requirements and value texts.
#include "client/cvn/game/fleet/FormDesign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/fleet/testing/DesignTestKit.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"

namespace {

class DesignListTest : public designtest::DesignSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesignSessionTest::SetUp());
    // The scenario's designs, cached before the list looks them up (the look-up's own
    // wait runs on the virtual clock).
    for (int32_t id = 101; id <= 105; ++id) SendGameInt(cmd::kRequestDesign, id);
    ASSERT_TRUE(session.PumpUntil([] { return GetGame()->Designs().All().size() >= 5; }));
  }
  FormDesign& Form() { return GetGame()->Design(); }
  PlayerRecord& Player() { return GetApp()->Player(); }
  // Opens the list and closes the first-use help.
  void Open(int32_t row = -1) {
    Form().Show(row);
    session.Pump();
    TakeNotices();
  }
  bool RowNameRed(const std::u16string& list, int32_t row) {
    auto* label = Node<Vorn::GUILabel>(list + u" lab" + Vorn::IntToWString(row));
    if (!label || label->Glyphs().empty()) return false;
    const Vorn::GUILabel::Glyph& g = label->Glyphs().front();
    return g.red == 255 && g.green == 0 && g.blue == 0;
  }
};

TEST_F(DesignListTest, RowsFollowTheOccupiedSlotsWithoutGaps) {
  Player().designSlots[1] = 0;  // slots 0, 2, 3 and 4: Picket, Lancer, Warden, Raider
  ShipDesign lancer = GetGame()->Designs().Get(103);
  lancer.titaniumCost = 1234567;
  GetGame()->Designs().Store(103, lancer);
  Open();
  ASSERT_TRUE(Form().IsVisible());
  EXPECT_EQ(Rows(u"DesignList"), (std::vector<std::u16string>{u"Picket", u"Lancer", u"Warden", u"Raider"}));
  EXPECT_EQ(List(u"DesignList")->GetItemData(1), u"103");
  EXPECT_EQ(Label(u"DesignList labti1"), Vorn::FormatThousands(1234567));
  EXPECT_EQ(LabelIn(u"frmDesign", u"labReserch"), u"40");
  EXPECT_EQ(Form().CurrentPage(), -1);

  // A row given to Show is selected and shows its design.
  Open(3);
  EXPECT_EQ(Form().CurrentPage(), 3);
  EXPECT_EQ(Rows(u"ShowCompList"), (std::vector<std::u16string>{u"Ion Drive", u"Laser", u"Gate Core"}));
  EXPECT_NE(LabelIn(u"picLabDesignInfo", u"labInfo"), u"");
  Form().Hide();
  EXPECT_FALSE(Form().IsVisible());
  EXPECT_EQ(Form().CurrentPage(), 0) << "closed";
}

TEST_F(DesignListTest, ThirtyDesignsDisableCreate) {
  for (const int32_t count : {29, 30}) {
    SCOPED_TRACE(count);
    for (int32_t i = 0; i < kDesignSlots; ++i) Player().designSlots[i] = i < count ? uint32_t(1000 + i) : 0;
    Form().Hide();
    Open();
    EXPECT_EQ(List(u"DesignList")->GetItemCount(), count);
    auto* create = dynamic_cast<Vorn::EventBase*>(Node(u"BtDesignCreate"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->IsDisabled(), count == 30);
  }
}

TEST_F(DesignListTest, TheFirstDesignIsLockedUntilItsTechnologyLevel) {
  Player().designSlots[5] = 1;
  struct Case {
    int8_t level;
    int32_t row;
    bool shown;
  } const cases[] = {{2, 5, false}, {3, 5, true}, {2, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << int(c.level) << ", row " << c.row);
    Player().techLevels[3] = c.level;
    Open(c.row);
    EXPECT_EQ(Node(u"BtDeisgnDelete")->IsVisible(), c.shown);
    EXPECT_EQ(Node(u"BtDesignModify")->IsVisible(), c.shown);
  }
}

TEST_F(DesignListTest, ListingAnOverloadedDesignLeavesTheStoredOneWhole) {
  ShipDesign heavy = GetGame()->Designs().Get(101);
  heavy.components[0] = {1, 30};  // 30 Lasers of weight 2: 60 of 50
  heavy.components[1] = {2, 1};
  GetGame()->Designs().Store(101, heavy);
  Open(0);
  EXPECT_EQ(Rows(u"ShowCompList"), std::vector<std::u16string>{}) << "the first entry does not fit";
  const ShipDesign* stored = GetGame()->Designs().Find(101);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->components[0].count, 30);
  EXPECT_EQ(stored->components[1].componentId, 2u);
}

TEST_F(DesignListTest, CreateAndChangeWarnOfTooFewPointsAndStillOpenTheWizard) {
  Player().researchPoints = DesignCost() - 1;
  Open();
  Post(u"BtDesignModify Click");  // no row selected: nothing
  EXPECT_TRUE(Form().IsVisible());
  EXPECT_EQ(TakeNotices().size(), 0u);

  Post(u"BtDesignCreate Click");
  EXPECT_EQ(TakeNotice(), u"You need 40 research points for this.");
  EXPECT_FALSE(Form().IsVisible());
  EXPECT_TRUE(Form().Wizard().IsShown());
  // The wizard's close button brings the list back with no row selected.
  Post(u"BtDesign1Close Click");
  EXPECT_TRUE(Form().IsVisible());
  EXPECT_FALSE(Form().Wizard().IsShown());

  Player().researchPoints = DesignCost();
  Select(u"DesignList", 4);
  Post(u"BtDesignModify Click");
  EXPECT_EQ(TakeNotices().size(), 0u);
  ASSERT_TRUE(Form().Wizard().IsShown());
  EXPECT_EQ(Node<Vorn::GUIEditBox>(u"zeShipName")->GetText(), u"Raider");
}

TEST_F(DesignListTest, DeleteAsksThenSendsTheSlotAndEmptiesTheList) {
  Player().designSlots[7] = Player().designSlots[4];  // Raider in slot 7
  Player().designSlots[4] = 0;
  Open();
  Post(u"BtDeisgnDelete Click");  // nothing selected: no question
  EXPECT_EQ(TakeNotices().size(), 0u);

  Select(u"DesignList", 4);
  Post(u"BtDeisgnDelete Click");
  auto* question = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(Ui(), u"labCom"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->GetText(), u"Delete this design?");
  Post(u"DeisgnDeleteOK");
  const auto sent = session.server().Expect(cmd::kDeleteDesign);
  ASSERT_TRUE(sent);
  int32_t slot = 0;
  ASSERT_EQ(sent->payload.size(), 4u);
  std::memcpy(&slot, sent->payload.data(), 4);
  EXPECT_EQ(slot, 7) << "the slot, not the id";
  EXPECT_EQ(List(u"DesignList")->GetItemCount(), 0);
  TakeNotices();
}

TEST_F(DesignListTest, AYesForARowThatNowHoldsAnotherDesignDeletesNothing) {
  Open(1);
  Post(u"BtDeisgnDelete Click");
  // A new player record refills the list meanwhile and another row ends up selected.
  Select(u"DesignList", 2);
  Post(u"DeisgnDeleteOK");
  EXPECT_FALSE(session.server().Expect(cmd::kDeleteDesign, std::chrono::milliseconds(200)));
  EXPECT_EQ(List(u"DesignList")->GetItemCount(), 5);
  // Closing the list closes its question.
  Post(u"BtDeisgnDelete Click");
  Form().Hide();
  session.Pump();
  EXPECT_EQ(FindNodeBelow(Ui(), u"labCom"), nullptr);
}

TEST_F(DesignListTest, TheServersAnswerToADeleteRefillsTheOpenList) {
  Open(0);
  Post(u"BtDeisgnDelete Click");
  Post(u"DeisgnDeleteOK");
  ASSERT_TRUE(
      session.PumpUntil([this] { return List(u"DesignList") && List(u"DesignList")->GetItemCount() == 4; }));
  EXPECT_EQ(Rows(u"DesignList"), (std::vector<std::u16string>{u"Hauler", u"Lancer", u"Warden", u"Raider"}));
}

TEST_F(DesignListTest, ALinkGoesToTheChatAndClosesTheList) {
  Open();
  Post(u"BtDeisgnLink Click");  // nothing selected: nothing
  EXPECT_TRUE(Form().IsVisible());
  Select(u"DesignList", 4);
  Post(u"BtDeisgnLink Click");
  EXPECT_FALSE(Form().IsVisible());
  const auto said = session.server().Expect(cmd::kChatChannelSay);
  ASSERT_TRUE(said);
  const std::u16string text = u"[DESIGNLINK|105|Raider] <-- CTRL + Click!";
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  const std::string payload(said->payload.begin(), said->payload.end());
  EXPECT_NE(payload.find(bytes), std::string::npos);
}

TEST_F(DesignListTest, TheHelpShowsOnceAnAccount) {
  Vorn::WriteIniString(u"help", u"desn", u"0", AccountCacheFile());  // a new account
  Form().Show(-1);
  session.Pump();
  EXPECT_EQ(TakeNotice(), Vorn::GetLanguageTable().GetText(u"GAME_HELP_DESN"));
  EXPECT_EQ(Vorn::ReadIniString(u"help", u"desn", u"-", 8, AccountCacheFile()), u"1");
  Form().Hide();
  Form().Show(-1);
  session.Pump();
  EXPECT_EQ(TakeNotices().size(), 0u);
}

TEST_F(DesignListTest, TheHullCatalogueSortsByFirstLevelAndMarksUnmetRequirements) {
  Open();
  Post(u"BtDesignHulls Click");
  EXPECT_FALSE(Form().IsVisible());
  ASSERT_TRUE(Form().Hulls().IsShown());
  // First levels: Frigate 0, Dreadnought 0 (any-of only), Scout 0, Cruiser 2, the hostile
  // hull 60; "HIDE" is left out. The hostile name fills its field without an end.
  EXPECT_EQ(Rows(u"AllShipList"), (std::vector<std::u16string>{u"Frigate", u"Dreadnought", u"Scout",
                                                               u"Cruiser", std::u16string(32, u'X')}));
  EXPECT_EQ(List(u"AllShipList")->GetItemData(3), u"2");
  const std::pair<int32_t, bool> red[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}};
  for (const auto& [row, isRed] : red) EXPECT_EQ(RowNameRed(u"AllShipList", row), isRed) << row;

  Select(u"AllShipList", 0);  // the Frigate
  EXPECT_EQ(LabelIn(u"picLabShipListInfo", u"labInfo"),
            u"Shield: \nHit points: \nCapacity: \nAttack: \nDefence: ");
  EXPECT_EQ(LabelIn(u"picLabShipListInfo", u"labInfo2"), u"50\n101\n10\n100%\n100%\n");
  EXPECT_EQ(LabelIn(u"picLabShipListInfo", u"labInfoB"),
            u"Cargo: \nMovement: \nWarp time: \nWarp supply: \n");
  EXPECT_EQ(LabelIn(u"picLabShipListInfo", u"labInfoB2"), u"1000\n1\n1:10:00\n10 + 2 helium-3");
  EXPECT_TRUE(Rows(u"SLReqList").empty());

  Select(u"AllShipList", 1);  // the Dreadnought: one of Shields 5, not met
  EXPECT_EQ(Rows(u"SLReqList"), (std::vector<std::u16string>{u"One of these:", u"Shields Lv 5"}));
  EXPECT_FALSE(RowNameRed(u"SLReqList", 0));
  EXPECT_TRUE(RowNameRed(u"SLReqList", 1));

  Select(u"AllShipList", 4);  // hostile: a technology no table holds, level 60
  EXPECT_EQ(Rows(u"SLReqList").front(), u" Lv \u221E");

  // Closing returns to the list with no row selected.
  Post(u"BtShipListClose Click");
  EXPECT_FALSE(Form().Hulls().IsShown());
  EXPECT_TRUE(Form().IsVisible());
  EXPECT_EQ(Form().CurrentPage(), -1);
}

TEST_F(DesignListTest, TheComponentCatalogueSkipsHiddenDescriptionsAndShowsValues) {
  Open();
  Post(u"BtDesignComps Click");
  ASSERT_TRUE(Form().Components().IsShown());
  // "Prototype" has the description key "HIDE".
  EXPECT_EQ(Rows(u"AllCompList"),
            (std::vector<std::u16string>{u"Laser", u"Ion Drive", u"Gate Core", u"Gate Ring", u"Heavy Plate",
                                         u"Phase Lance", std::u16string(31, u'Y')}));
  EXPECT_FALSE(RowNameRed(u"AllCompList", 0));
  EXPECT_TRUE(RowNameRed(u"AllCompList", 5));
  EXPECT_TRUE(RowNameRed(u"AllCompList", 6));

  Select(u"AllCompList", 1);  // Ion Drive
  const std::u16string info = LabelIn(u"picLabCompListInfo", u"labInfo");
  EXPECT_NE(info.find(u"\n\nWeight: 3\nSupply: 1\n"), std::u16string::npos) << Vorn::WideToUtf8(info);
  Select(u"AllCompList", 5);  // Phase Lance
  EXPECT_EQ(Rows(u"CLReqList"), std::vector<std::u16string>{u"Shields Lv 5"});
  EXPECT_TRUE(RowNameRed(u"CLReqList", 0));

  // The list closing closes the catalogue too.
  Post(u"BtCompListClose Click");
  EXPECT_TRUE(Form().IsVisible());
  Post(u"BtDesignComps Click");
  Form().Hide();
  EXPECT_FALSE(Form().Components().IsShown());
}

}  // namespace
