// Tests of the quest window against the game server fixture: open quests listed by order
// with their read icons, selection marking the quest in "cache.ini" and asking for the
// detail, the detail document and the action, the eye's blink on the virtual clock, and
// quests replaced while the window is shown.
#include "client/cvn/game/shell/FormQuest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/game/shell/testing/WindowTestKit.h"
#include "include/common/CommandCodes.h"

namespace {

using shelltest::ProgramFolder;

// Drives the quest window through a real layout, a server fixture and a virtual clock. Each test
// sets quests, shows the window, triggers selections or button events and then pumps, since those
// events are queued and handled only during the pump. Results are checked on the layout nodes, in
// the account's cache file and in the commands the server received. The node names in this layout
// are the ones Show looks up, so removing a required one makes Show take the window down again.
constexpr char kQuestLayout[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="QuestBack" left="0" top="0" align="lefttop">
    <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Plane name="frmQuest" left="100" top="100" align="lefttop">
        <Image img="Img\interface.png"><RECT left="0" top="0" right="200" bottom="200"/></Image>
        <Visible value="1"/>
        <SubLayers>
          <Label name="labCaption"><RECT left="0" top="0" right="100" bottom="16"/><Visible value="1"/></Label>
          <List name="QuestList" itemxml="QuestItem.xml" left="0" top="20" align="lefttop">
            <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16" maxwidth="120" maxheight="60"/></Image>
            <Property scrollbar="QuestScroll"/>
            <Visible value="1"/>
          </List>
          <Button name="BtQuestEx" left="0" top="150" align="lefttop">
            <Image img="Img\interface.png"><Anim horiz="1" vert="4"/></Image>
            <Visible value="1"/>
            <SubLayers>
              <Label name="labbtEx1"><RECT left="0" top="0" right="60" bottom="16"/><Visible value="1"/></Label>
            </SubLayers>
          </Button>
          <Button name="BtQuestClose" left="180" top="0" align="lefttop">
            <Image img="Img\interface.png"><Anim horiz="1" vert="4"/></Image>
            <Visible value="1"/>
          </Button>
          <Plane name="picLabQuestInfo" left="120" top="20" align="lefttop">
            <Visible value="1"/>
            <SubLayers>
              <Plane name="picLabQuestInfoContent" left="0" top="0" align="lefttop">
                <Visible value="1"/>
                <SubLayers>
                  <Plane name="frmQuestDetail" left="0" top="0" align="lefttop"><Visible value="1"/></Plane>
                  <Label name="labInfo"><RECT left="0" top="0" right="60" bottom="16"/><Visible value="1"/></Label>
                </SubLayers>
              </Plane>
            </SubLayers>
          </Plane>
        </SubLayers>
      </Plane>
    </SubLayers>
  </Plane>
</UI>)";

// The row template. For row 0 the names become "QuestList item0" and "QuestList icon0"; the first
// matches the events FillList registers and the second is what SetIcon searches for.
constexpr char kQuestItem[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="$list.name item$index" left="0" top="0" align="lefttop" penetr="0">
    <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16" maxwidth="100" maxheight="20"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Plane name="$list.name icon$index" left="2" top="2" align="lefttop" penetr="1"><Visible value="1"/></Plane>
      <Label name="$list.name lab$index" align="lefttop"><RECT left="20" top="2" right="100" bottom="18"/>
        <Text>$listitem.text</Text><Visible value="1"/></Label>
    </SubLayers>
  </Plane>
</UI>)";

// The record is zeroed first, so a text shorter than its array ends in a terminator. The copies do
// not check lengths: name and action must fit their arrays.
QuestRecord Quest(int32_t id, const std::u16string& name, int32_t order, int32_t state,
                  const std::u16string& action = u"Go") {
  QuestRecord q;
  std::memset(&q, 0, sizeof q);
  q.id = id;
  std::copy(name.begin(), name.end(), q.name);
  q.order = order;
  q.state = state;
  std::copy(action.begin(), action.end(), q.action);
  return q;
}

// A payload that is not exactly four bytes gives 0, so a comparison with a non-zero quest id also
// checks the size.
int32_t Int32(const std::string& payload) {
  int32_t v = 0;
  if (payload.size() == 4) std::memcpy(&v, payload.data(), 4);
  return v;
}

class FormQuestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.File("\\UI\\Default\\Quest.xml", kQuestLayout);
    world.File("\\UI\\Default\\QuestItem.xml", kQuestItem);
    world.Picture("\\Map\\Treasure\\quest_char.stx", 32, 64);
    world.Picture("\\Map\\Treasure\\quest_char_eye.stx", 8, 8);
    // Read flags live in the cache folder; without removing it, one test's selections would show
    // up as read quests in the next.
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("cache"));
  }
  // Searched afresh on each call, because every Show replaces the list node and an earlier pointer
  // would no longer belong to the window.
  Vorn::GUIList* List() const {
    return dynamic_cast<Vorn::GUIList*>(FindNodeBelow(world.app->InterfaceRoot(), u"QuestList"));
  }
  // Row texts and whether each row's icon shows the read cell (its left edge at x 112).
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    Vorn::GUIList* list = List();
    for (int32_t i = 0; list && i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i));
    return rows;
  }
  std::u16string CacheFlag(int32_t id) const {
    // The default "-" tells a missing entry apart from any stored flag, which ReadFlag cannot do
    // since it returns false for both.
    return ReadIniString(u"quest", IntToWString(id), u"-", 8, AccountCacheFile());
  }

  // Declared before the form and therefore destroyed after it, so the form's destructor can still
  // remove its layout from the app's interface root.
  shelltest::WindowWorld world;
  FormQuest form;
};

TEST_F(FormQuestTest, OpenQuestsAreListedByOrderAndSelectingOneMarksItAndAsksForItsDetail) {
  // The closed quest has the lowest order and sorts to index 0, so row numbers and vector indices
  // differ by one for both open quests.
  form.SetQuests({Quest(3, u"Third", 5, 1), Quest(4, u"Fourth", 2, 1), Quest(5, u"Closed", 1, 0)});
  FormQuest::WriteFlag(4);  // the account read quest 4 before
  form.Show();
  ASSERT_TRUE(form.IsShown());
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Fourth", u"Third"}));
  // Data texts are places in the sorted vector, which keeps the closed quest.
  EXPECT_EQ(List()->GetItemData(0), u"1");
  EXPECT_EQ(List()->GetItemData(1), u"2");
  // Row 1 is quest 3, so its rectangle starts at 16 * 3 + 16 = 64.
  EXPECT_EQ(List()->Items()[1].rect, (Vorn::ItemRect{64, 0, 80, 16}));
  EXPECT_FALSE(form.IsQuestRead(u"Third"));
  EXPECT_TRUE(form.IsQuestRead(u"Fourth"));
  EXPECT_FALSE(form.HasOpenQuestFor(u"Closed"));
  EXPECT_TRUE(form.HasOpenQuestFor(u"Third"));
  EXPECT_FALSE(form.IsQuestRead(u"nobody"));  // the id -1

  List()->Select(1);
  // Select only queues the event; the flag, the label and the request come from OnSelect, which
  // runs during this pump.
  world.Pump();
  EXPECT_EQ(CacheFlag(3), u"1");
  EXPECT_TRUE(form.IsQuestRead(u"Third"));
  auto select = world.server->Expect(cmd::kQuestSelect);
  ASSERT_TRUE(select);
  EXPECT_EQ(Int32(select->payload), 3);
  auto* label = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(world.app->InterfaceRoot(), u"labbtEx1"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"Go");

  // Shown again, the window selects the same row and asks again.
  form.Hide();
  // Hide takes the whole layout out of the tree, not just out of sight.
  EXPECT_EQ(FindNodeBelow(world.app->InterfaceRoot(), u"QuestBack"), nullptr);
  form.Show();
  world.Pump();
  // No row is selected by the test this time: the request comes from Show restoring the remembered
  // row.
  auto again = world.server->Expect(cmd::kQuestSelect);
  ASSERT_TRUE(again);
  EXPECT_EQ(Int32(again->payload), 3);
}

TEST_F(FormQuestTest, TheActionWaitsForTheDetailAndThenSendsTheSelectedQuest) {
  form.SetQuests({Quest(7, u"Seventh", 1, 1)});
  form.Show();
  List()->Select(0);
  world.Pump();
  ASSERT_TRUE(world.server->Expect(cmd::kQuestSelect));
  auto* button = dynamic_cast<Vorn::GUIButton*>(FindNodeBelow(world.app->InterfaceRoot(), u"BtQuestEx"));
  ASSERT_NE(button, nullptr);
  // Selecting a row is not enough to enable the action; only the server's detail does that.
  EXPECT_FALSE(button->IsEnabled());

  const std::string detail = R"(<UI><Label name="labDetailText"><Text>Find the gate</Text></Label></UI>)";
  world.server->Send(cmd::kQuestDetail, detail);
  Vorn::SceneNode* area = FindNodeBelow(world.app->InterfaceRoot(), u"frmQuestDetail");
  // The detail crosses the network, so its arrival takes an unknown number of pumps. The label's
  // presence shows that the document was built under the detail node.
  ASSERT_TRUE(world.PumpUntil([&] { return area->FindChild(u"labDetailText") != nullptr; }));
  EXPECT_TRUE(button->IsEnabled());

  Vorn::GetEventManager().Post(u"BtQuestEx Click", u"", false);
  world.Pump();
  auto action = world.server->Expect(cmd::kQuestAction);
  ASSERT_TRUE(action);
  EXPECT_EQ(Int32(action->payload), 7);
  // Sending the action also closes the window.
  EXPECT_FALSE(form.IsShown());

  // A detail while the window is hidden is ignored.
  world.server->Send(cmd::kQuestDetail, detail);
  // The condition is never met, so this pumps for the full 100 milliseconds and gives the detail
  // time to arrive.
  world.PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(form.IsShown());
}

TEST_F(FormQuestTest, QuestsReplacedWhileShownAreNeverReadOutOfBounds) {
  form.SetQuests({Quest(1, u"A", 1, 1), Quest(2, u"B", 2, 1), Quest(3, u"C", 3, 1)});
  form.Show();
  // Leaves one quest in the vector while the three rows keep the indices 0, 1 and 2.
  form.SetQuests({Quest(1, u"A", 1, 1)});
  EXPECT_EQ(Rows().size(), 3u);  // the shown list stays
  // Row 2 holds index 2, which is past the end of the one-quest vector. OnSelect returns before it
  // writes a flag or sends anything, and the action click stops at the same test.
  List()->Select(2);
  world.Pump();
  Vorn::GetEventManager().Post(u"BtQuestEx Click", u"", false);
  world.Pump();
  // Waits briefly for a request that must not come; the short timeout keeps the passing case fast.
  EXPECT_FALSE(world.server->Expect(cmd::kQuestSelect, std::chrono::milliseconds(100)));
  EXPECT_EQ(CacheFlag(3), u"-");
}

TEST_F(FormQuestTest, TheEyeClosesForATenthOfASecondEveryFewSeconds) {
  form.SetQuests({Quest(1, u"A", 1, 1)});
  form.Show();
  form.Show();  // a show while shown builds the window anew, character and eye too
  Vorn::SceneNode* eye = FindNodeBelow(world.app->InterfaceRoot(), u"QuestCharEye");
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(FindNodeBelow(world.app->InterfaceRoot(), u"QuestChar"), nullptr);
  // The eye's picture starts hidden, and showing it is what closes the eye.
  EXPECT_FALSE(eye->IsVisible());
  // Exactly the first interval set by Show. The elapsed time is at least one second, so the tick
  // shows the picture and shortens the interval.
  world.clock->advanceMs(3000);
  Vorn::GetPulseManager().TickAll();
  EXPECT_TRUE(eye->IsVisible());
  EXPECT_FLOAT_EQ(form.Interval(), 0.1f);
  // Now the elapsed time is below one second, so the same handler takes its other branch and hides
  // the picture.
  world.clock->advanceMs(100);
  Vorn::GetPulseManager().TickAll();
  EXPECT_FALSE(eye->IsVisible());
  // The next wait is random, so only its bounds can be checked.
  EXPECT_GE(form.Interval(), 2.0f);
  EXPECT_LE(form.Interval(), 4.0f);
}

}  // namespace
