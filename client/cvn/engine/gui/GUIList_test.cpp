// The list: rows loaded from the item template with their names, texts and widths,
// stacking and the scroll bar, selection and its events, the list's actions, the rows'
// wheel events scrolling through the scroll bar, removing and resizing, a frame that
// draws only the rows in view, and templates that cannot be used.
#include "client/cvn/engine/gui/GUIList.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/EngineLoopKit.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TestDriver.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Rows 20 pixels high, as wide as the list leaves them, with a label for the text.
constexpr char kRowTemplate[] = R"(<UI>
  <Plane name="$list.name row$index" left="0" top="0" align="lefttop">
    <Image img="\t\row.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="$list.width" maxheight="20"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Label name="$list.name text$index"><RECT left="2" top="2" right="100" bottom="18"/><Text>$listitem.text</Text><Visible value="1"/></Label>
    </SubLayers>
  </Plane>
</UI>)";

// A list 200 x 60 (three rows) with its scroll bar at the right edge.
constexpr char kListLayout[] = R"(<UI>
  <List name="lst" itemxml="row.xml" left="10" top="10" align="lefttop">
    <Image img="\t\back.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="200" maxheight="60"/></Image>
    <Property scrollbar="sb"/>
    <Visible value="1"/>
    <SubLayers>
      <ScrollBar name="sb" left="180" top="0" align="lefttop">
        <Image img="\t\track.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="20" maxheight="60"/></Image>
        <Property horizontal="false" barminoff="0" barmaxoff="40" maxvalue="0" bar="sbBar"/>
        <SubLayers><Plane name="sbBar"><Image img="\t\track.bmp"/><Visible value="1"/></Plane></SubLayers>
      </ScrollBar>
    </SubLayers>
  </List>
</UI>)";

// Each test gets a fresh world with a UI node to load layouts under. The tests load from the
// screen path \t\Screen.xml, and the list's itemxml "row.xml" resolves beside it, so SetUp has to
// serve the row template as \t\row.xml.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rows are green and the list's background dark blue, so one pixel tells whether a row or the
    // bare list was drawn there.
    world.AddPicture("\\t\\row.bmp", 16, 0xFF00FF00);
    world.AddPicture("\\t\\back.bmp", 16, 0xFF000080);
    world.AddPicture("\\t\\track.bmp", 16, 0xFF808080);
    world.AddText("\\t\\row.xml", kRowTemplate);
    ui = world.Root().CreateChild(u"UI");
    // Boxes left by an earlier test would otherwise turn up in the first Boxes() call.
    plat::clearMessageBoxes();
  }
  // Loads the layout under the UI node, which keeps the list; the pointer is good until "lst" is
  // removed. The events of the load are dispatched here, so a recorder made afterwards does not
  // see them. A test that calls this again removes the old "lst" first, because a name already in
  // use is not free for a second node.
  GUIList* MakeList(const std::string& layout = kListLayout) {
    EXPECT_TRUE(LoadLayoutText(ui, u"\\t\\Screen.xml", layout));
    GetEventManager().DispatchQueued();
    return dynamic_cast<GUIList*>(ui->FindChild(u"lst"));
  }
  // Stands in for the input that would post such an event. When it returns, the effects have
  // settled too: a wheel event moves the bar, and the bar's own change event has laid the rows
  // out.
  void Deliver(const std::u16string& name) {
    GetEventManager().Post(name, {}, false);
    GetEventManager().DispatchQueued();
  }
  // The rows' y positions, "-" for a hidden row.
  std::vector<std::string> Rows(GUIList* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->GetItemCount(); ++i) {
      // GetItem builds a row that does not exist yet, so calling Rows on appended items loads all
      // of them. Tests that count layout loads must not use it before their counts.
      SceneNode* row = list->GetItem(i);
      out.push_back(row->IsVisible() ? std::to_string(row->GetY()) : "-");
    }
    return out;
  }
  // Takes the boxes shown since the last call as "caption: text" and clears them, so a second call
  // reports new ones alone.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const auto& b : plat::messageBoxes()) out.push_back(b.caption + u": " + b.text);
    plat::clearMessageBoxes();
    return out;
  }

  GuiWorld world;
  SceneNode* ui = nullptr;
};

using Ys = std::vector<std::string>;

TEST_F(ListTest, RowsComeFromTheTemplateWithTheirNamesTextsAndWidths) {
  GUIList* list = MakeList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTemplateName(), u"\\t\\row.xml");
  // The pattern keeps its placeholders; they are filled per row, which turns it into "lst row0"
  // for the first.
  EXPECT_EQ(list->GetRowNamePattern(), u"$list.name row$index");
  const int32_t loads = GetLayoutLoadCounter();
  SceneNode* first = list->AddItem(u"Tom & \"Jerry\" <3");
  ASSERT_NE(first, nullptr);
  // The layout load counter is how the tests see rows being built: one row costs one load.
  EXPECT_EQ(GetLayoutLoadCounter(), loads + 1);
  EXPECT_EQ(first->GetName(), u"lst row0");
  auto* text = dynamic_cast<GUILabel*>(first->FindChild(u"lst text0"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), u"Tom & \"Jerry\" <3") << "the text shows as typed";
  EXPECT_EQ(list->GetItemText(0), u"Tom & \"Jerry\" <3");
  // The list is 200 wide, the scroll bar at its right edge takes 20 and 2 more stay free, so
  // $list.width became 178.
  EXPECT_EQ(static_cast<GUIPlane*>(first)->GetImage(0)->GetWidth(), 200u - 20u - 2u);
  // An item's text is never read as a placeholder or as markup.
  SceneNode* second = list->AddItem(u"$index $list.width </Label></SubLayers></Plane><Plane name='x'/>");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<GUILabel*>(second->FindChild(u"lst text1"))->GetText(),
            u"$index $list.width </Label></SubLayers></Plane><Plane name='x'/>");
  // The text closes the label, the sublayers and the row's plane before it opens "x". Read as
  // markup, it would have put a plane "x" directly under the list.
  EXPECT_EQ(list->FindChild(u"x"), nullptr);
  list->SetItemData(1, u"id:7");
  EXPECT_EQ(list->GetItemData(1), u"id:7");
  // With two items, index 5 is out of range: the write is dropped and the read below gives an
  // empty string.
  list->SetItemData(5, u"ignored");
  EXPECT_EQ(list->GetItemData(5), u"");
  EXPECT_EQ(list->GetItemText(-1), u"");
  EXPECT_EQ(list->GetItem(2), nullptr);
}

// The list is 60 high and a row 20, so three rows fit. From the fourth on, the bar's maximum is
// the number of rows that do not fit.
TEST_F(ListTest, RowsStackUntilTheListIsFullThenTheScrollBarTakesOver) {
  GUIList* list = MakeList();
  GUIScrollBar* sb = list->GetScrollBar();
  ASSERT_NE(sb, nullptr);
  for (const char16_t* t : {u"a", u"b", u"c"}) list->AddItem(t);
  EXPECT_EQ(Rows(list), (Ys{"0", "20", "40"}));
  EXPECT_FALSE(sb->IsVisible());
  list->AddItem(u"d");
  EXPECT_EQ(Rows(list), (Ys{"0", "20", "40", "-"}));
  EXPECT_TRUE(sb->IsVisible());
  EXPECT_EQ(sb->GetMaxValue(), 1);

  // Recording starts after the rows are added. UnSelect of row 3 is watched from the start to show
  // that a first selection posts none.
  EventRecorder events{u"Select lst row3", u"lst Change", u"UnSelect lst row3"};
  ASSERT_NE(list->Select(3), nullptr);
  // Selecting a row below the view scrolls just far enough to make it the last one shown: row 3
  // with three rows in view gives a first row of 3 - 2 = 1.
  EXPECT_EQ(sb->GetValue(), 1);
  EXPECT_EQ(events.Take(), (Names{u"Select lst row3", u"lst Change"}));
  EXPECT_EQ(Rows(list), (Ys{"-", "0", "20", "40"})) << "laid out from the second row";
  EXPECT_EQ(list->GetItem(0)->GetX(), 0);

  // A screen scrolls the list on its rows' wheel events.
  struct Screen : EventBase {
    GUIList* list;
    int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
      // The list does not scroll on wheel events by itself here; the screen turns them into Scroll
      // calls. Events carry the name of the row under them, so the screen registers for the four
      // rows one by one.
      list->Scroll(name.ends_with(u" MSWheel Up") ? -1 : 1);
      return kEventContinue;
    }
  } screen;
  screen.list = list;
  for (int i = 0; i < 4; ++i) {
    const std::u16string row = u"lst row" + IntToWString(i);
    GetEventManager().Register(row + u" MSWheel Up", &screen);
    GetEventManager().Register(row + u" MSWheel Down", &screen);
  }
  // The bar stands at 1 after the selection, so the first step up reaches 0 and the second has
  // nowhere to go.
  Deliver(u"lst row2 MSWheel Up");
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_EQ(Rows(list), (Ys{"0", "20", "40", "-"}));
  Deliver(u"lst row2 MSWheel Up");
  EXPECT_EQ(list->GetScrollPos(), 0) << "held at the top";
  Deliver(u"lst row0 MSWheel Down");
  Deliver(u"lst row0 MSWheel Down");
  EXPECT_EQ(list->GetScrollPos(), 1) << "held at the bottom";
  EXPECT_EQ(Rows(list), (Ys{"-", "0", "20", "40"}));
  // Selecting a row above the view scrolls back to it.
  list->Select(0);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(list->GetScrollPos(), 0);
  // Selecting row 0 posts its Select event as well, but the recorder does not listen for that
  // name.
  EXPECT_EQ(events.Take(), (Names{u"UnSelect lst row3", u"lst Change"}));
}

// A screen that moves the bar out of the list to the list's parent keeps it bound: rows
// added later still raise its maximum, and its value still scrolls the rows.
TEST_F(ListTest, ABarMovedOutToTheParentStaysBound) {
  GUIList* list = MakeList();
  ASSERT_NE(list->MoveChild(u"sb", ui), nullptr);
  GUIScrollBar* sb = list->GetScrollBar();
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->GetParent(), ui);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) list->AddItem(t);
  // Five rows less the three that fit.
  EXPECT_EQ(sb->GetMaxValue(), 2);
  sb->SetValue(2);
  // Setting the value does not move the rows by itself; they are laid out when the bar's change
  // event is dispatched.
  GetEventManager().DispatchQueued();
  EXPECT_EQ(list->GetScrollPos(), 2);
  EXPECT_EQ(Rows(list), (Ys{"-", "-", "0", "20", "40"}));
  list->Clear();
  EXPECT_EQ(sb->GetMaxValue(), 0);
  // A bar that is unloaded is no longer the list's.
  ui->RemoveChildByName(u"sb");
  // The list must notice that the tree has changed and look the name up again; a pointer kept from
  // before would now lead to a removed node.
  EXPECT_EQ(list->GetScrollBar(), nullptr);
}

// Many items appended at once end as appending them one by one: the same rows in view,
// the same scroll bar maximum and visibility, whether they all fit, just fit or overflow.
TEST_F(ListTest, AppendingManyAtOnceEndsAsAppendingOneByOne) {
  // Three rows fit, so these counts are one below the limit, exactly at it and two above it. The
  // edge matters because the batch gathers its changes to the bar and applies them at the end.
  for (int n : {2, 3, 5}) {
    struct State {
      Ys rows;
      int32_t max;
      bool barShown;
      bool operator==(const State&) const = default;
    };
    // Builds a list by one of the two ways, copies out what can be compared and removes the list,
    // so that the next build can load under the same name. State holds values, not nodes, and
    // outlives the list.
    auto build = [&](bool atOnce) {
      GUIList* list = MakeList();
      std::vector<GUIListItem> items(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) items[i].text = u"r" + IntToWString(i);
      if (atOnce) {
        EXPECT_EQ(list->AppendItems(items), n);
      } else {
        for (GUIListItem& item : items) list->AppendItem(item);
      }
      // Reading the rows builds those that were still waiting, so the comparison covers rows made
      // late as well.
      State state{Rows(list), list->GetScrollBar()->GetMaxValue(), list->GetScrollBar()->IsVisible()};
      EXPECT_EQ(list->GetItemText(n - 1), u"r" + IntToWString(n - 1));
      ui->RemoveChildByName(u"lst");
      return state;
    };
    const State once = build(true), each = build(false);
    EXPECT_EQ(once, each) << n << " items";
    // Five items give a maximum of 2; two and three items both give 0, not a negative number.
    EXPECT_EQ(once.max, std::max(0, n - 3)) << n << " items";
    EXPECT_EQ(once.barShown, n > 3) << n << " items";
  }
}

TEST_F(ListTest, PressesAndActionsSelectAndPostTheirEvents) {
  GUIList* list = MakeList();
  for (const char16_t* t : {u"a", u"b", u"c"}) list->AddItem(t);
  EventRecorder events{u"Select lst row0",   u"Select lst row1", u"UnSelect lst row0",
                       u"UnSelect lst row1", u"lst Change",      u"lst LB DClick"};
  // A press reaches the list as an event named after the row, and the list answers it by selecting
  // that row.
  Deliver(u"lst row1 LB Down");
  EXPECT_EQ(list->GetSelected(), 1);
  EXPECT_EQ(events.Take(), (Names{u"Select lst row1", u"lst Change"}));
  list->Select(1);
  EXPECT_EQ(events.Take(), (Names{u"Select lst row1", u"lst Change"})) << "again: no UnSelect";
  Deliver(u"lst row1 LB DClick");
  // The double click on a row is passed on under the list's own name, so a screen need not know
  // the rows.
  EXPECT_EQ(events.Take(), (Names{u"lst LB DClick"}));
  EXPECT_EQ(list->Select(-1), nullptr);
  EXPECT_EQ(list->GetSelected(), -1);
  EXPECT_EQ(events.Take(), (Names{u"UnSelect lst row1"})) << "no change event for no selection";
  EXPECT_EQ(list->Select(3), nullptr);
  EXPECT_EQ(list->GetSelected(), -1) << "past the rows nothing changes";

  list->AddEventAction(u"Prev", u"SelectPrev");
  list->AddEventAction(u"Next", u"SelectNext");
  // The new item's text is "Fleet 7", which is this string with all three "Add:" marks taken out,
  // not just the leading one.
  list->AddEventAction(u"More", u"Add:Add:Fleet Add:7");
  list->Select(0);
  // Drops the events of the selection above, so that the next check sees those of SelectPrev
  // alone.
  events.Take();
  Deliver(u"Prev");
  // At the first row SelectPrev stays on row 0 but still posts UnSelect, unlike a repeated Select
  // on the selected row, which posts none.
  EXPECT_EQ(events.Take(), (Names{u"UnSelect lst row0", u"Select lst row0", u"lst Change"}));
  Deliver(u"Next");
  EXPECT_EQ(list->GetSelected(), 1);
  Deliver(u"More");
  EXPECT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemText(3), u"Fleet 7");
}

TEST_F(ListTest, RemovingRebuildsTheRowsAndKeepsDataAndSelection) {
  GUIList* list = MakeList();
  for (const char16_t* t : {u"a", u"b", u"c", u"d"}) list->AddItem(t);
  // The data is tagged with the original index, so after a removal it shows which item a row now
  // stands for.
  for (int i = 0; i < 4; ++i) list->SetItemData(i, u"#" + IntToWString(i));
  list->Select(3);
  list->RemoveItem(3);
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetSelected(), 2) << "the item before the removed selection";
  list->RemoveItem(0);
  // Names go by position and content by item: "b" moves to index 0 and becomes "lst row0", yet
  // keeps the data "#1" it got as the second item.
  EXPECT_EQ(list->GetItemText(0), u"b");
  EXPECT_EQ(list->GetItemData(0), u"#1");
  EXPECT_EQ(list->GetItemData(1), u"#2");
  EXPECT_EQ(list->GetItem(0)->GetName(), u"lst row0");
  // Two items are left, so the highest row name is "lst row1"; a leftover "lst row2" would be a
  // row without an item.
  EXPECT_EQ(list->FindChild(u"lst row2"), nullptr);
  // The selection had scrolled the list by one; with two rows everything fits again and the stack
  // starts at 0.
  EXPECT_EQ(Rows(list), (Ys{"0", "20"}));
  list->RemoveItem(7);
  EXPECT_EQ(list->GetItemCount(), 2);
  list->Clear();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetSelected(), -1);
  EXPECT_EQ(list->ChildCount(), 1) << "only the scroll bar is left";
  EXPECT_FALSE(list->GetScrollBar()->IsVisible());
  // Clearing also has to drop the press actions made for the rows, or the list would still react
  // to rows that are gone.
  EXPECT_TRUE(list->Actions().count(u"lst row0 LB Down") == 0);
}

TEST_F(ListTest, ResizingLaysTheRowsOutAgain) {
  GUIList* list = MakeList();
  for (int i = 0; i < 5; ++i) list->AddItem(u"r" + IntToWString(i));
  EXPECT_EQ(list->GetScrollBar()->GetMaxValue(), 2);
  // 80 holds four rows of 20, so one of the five stays hidden; 200 below holds all five and the
  // bar has nothing left to scroll.
  list->SetHeight(80);
  EXPECT_EQ(Rows(list), (Ys{"0", "20", "40", "60", "-"}));
  EXPECT_EQ(list->GetScrollBar()->GetMaxValue(), 1);
  list->SetHeight(200);
  EXPECT_FALSE(list->GetScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollBar()->GetMaxValue(), 0);
  // The bar is 20 wide, so 280 puts it against the new width of 300. This comes before SetWidth
  // because the widths expected below count the bar as standing at the edge. Its 20 pixels are
  // left out of the rows although it is hidden at this point.
  list->GetScrollBar()->SetPosition(280, 0, kAnchorTopLeft);  // to the new right edge
  list->SetWidth(300);
  EXPECT_EQ(list->GetItem(0)->GetWidth(), 300u - 20u - 2u);
  // The label starts 2 pixels inside the row and follows the row's width: 278 - 2 = 276.
  EXPECT_EQ(list->GetItem(0)->FindChild(u"lst text0")->GetWidth(), 300u - 20u - 2u - 2u);
  EXPECT_EQ(list->GetScrollBar()->GetWidth(), 20u) << "the bar at the right edge keeps its width";
}

// The list keeps the set of nodes it draws from frame to frame, so a resize, a scroll and a clear
// each have to refresh it. That is why a frame is rendered and a pixel read after each of them.
TEST_F(ListTest, AFrameDrawsTheRowsInViewAndOnlyThose) {
  GUIList* list = MakeList();
  for (int i = 0; i < 50; ++i) list->AddItem(u"r" + IntToWString(i));
  GetSceneManager().RenderFrame();
  // The list stands at (10, 10), so screen y 15 is 5 pixels into the first row.
  EXPECT_EQ(world.Device().pixel(160, 15), 0x00FF00u) << "the first row is drawn";
  // y 95 is 85 inside the list, where the fifth row would lie, but the list ends at 60, so nothing
  // is drawn there.
  EXPECT_EQ(world.Device().pixel(160, 95), 0u) << "the fifth row is out of view";
  list->SetHeight(100);
  GetSceneManager().RenderFrame();
  EXPECT_EQ(world.Device().pixel(160, 95), 0x00FF00u) << "a taller list draws the rows it shows now";
  // Five rows fit now, so the bar stops at 50 - 5 = 45 instead of 47, and the last row lands at
  // (49 - 45) * 20 = 80.
  list->Scroll(47);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(Rows(list).back(), "80");
  GetSceneManager().RenderFrame();
  EXPECT_EQ(world.Device().pixel(160, 55), 0x00FF00u) << "a row scrolled into view is drawn";
  list->Clear();
  GetSceneManager().RenderFrame();
  EXPECT_EQ(world.Device().pixel(160, 15), 0x000080u) << "cleared rows are not drawn";
}

// Items added by AppendItem get their rows only when a frame shows them or GetItem asks:
// fifty lines cost one row until they are seen, and a row built late shows the colours and
// data its item was given, also after the rows are rebuilt.
TEST_F(ListTest, AppendedItemsBuildTheirRowsOnlyWhenSeen) {
  GUIList* list = MakeList();
  const int32_t loads = GetLayoutLoadCounter();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list->AppendItem(u"r" + IntToWString(i)), i);
  EXPECT_EQ(GetLayoutLoadCounter(), loads + 1) << "only the first row, whose height all rows share";
  EXPECT_EQ(list->GetItemCount(), 50);
  // The maximum counts items, not built rows: 50 - 3, although a single row exists so far.
  EXPECT_EQ(list->GetScrollBar()->GetMaxValue(), 47);
  list->SetItemColor(49, 10, 20, 30);
  // The span is half open, so [0, 1) colours the first character; the others take the row's colour
  // set above. Row 49 does not exist yet, and both settings wait with the item.
  list->SetItemGlyphColor(49, 0, 1, 186, 223, 254);
  list->SetItemData(49, u"id:49");

  list->GetScrollBar()->SetValue(47);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(GetLayoutLoadCounter(), loads + 1) << "scrolling alone builds nothing";
  GetSceneManager().RenderFrame();
  // One load for the first row and three for rows 47 to 49.
  EXPECT_EQ(GetLayoutLoadCounter(), loads + 4) << "the frame built the three rows in view";
  EXPECT_EQ(world.Device().pixel(160, 15), 0x00FF00u) << "and drew them";
  // FindChild looks without building; GetItem here would create the very row whose absence is
  // checked.
  EXPECT_EQ(list->FindChild(u"lst row10"), nullptr);
  auto label = [&](int32_t i) {
    return dynamic_cast<GUILabel*>(list->GetItem(i)->FindChild(u"lst text" + IntToWString(i)));
  };
  ASSERT_NE(label(49), nullptr);
  // A late row takes the place worked out for it before it was built: (49 - 47) * 20 = 40.
  EXPECT_EQ(list->GetItem(49)->GetY(), 40);
  EXPECT_EQ(label(49)->GetText(), u"r49");
  EXPECT_EQ(label(49)->Glyphs()[0].red, 186);
  EXPECT_EQ(label(49)->Glyphs()[1].red, 10);

  // Asking for a row out of view builds it hidden.
  ASSERT_NE(list->GetItem(10), nullptr);
  EXPECT_FALSE(list->GetItem(10)->IsVisible());
  // The two GetItem calls for row 10 cost one load, since a built row is kept.
  EXPECT_EQ(GetLayoutLoadCounter(), loads + 5);

  // The last item moves from index 49 to 48, so its row must be made again under a new name, with
  // the text, data and colours held by the item.
  list->RemoveItem(0);
  EXPECT_EQ(list->GetItemCount(), 49);
  // Reading an item's data does not build its row, so the check on the next line still holds.
  EXPECT_EQ(list->GetItemData(48), u"id:49");
  EXPECT_EQ(list->FindChild(u"lst row48"), nullptr) << "rebuilt rows wait to be seen again";
  ASSERT_NE(label(48), nullptr);
  EXPECT_EQ(label(48)->GetText(), u"r49");
  EXPECT_EQ(label(48)->Glyphs()[0].red, 186);
  EXPECT_EQ(label(48)->Glyphs()[1].green, 20);
}

TEST_F(ListTest, UnusableTemplatesGiveWayToTheBuiltInRow) {
  world.AddText("\\t\\noname.xml", "<UI><Plane left=\"0\"/></UI>");
  world.AddText("\\t\\broken.xml", "<UI><Plane name=\"x\"");
  world.AddText("\\t\\empty.xml", "<UI></UI>");
  world.AddText("\\t\\notrow.xml", "<UI><Thing name=\"$list.name t$index\"/></UI>");
  world.AddText("\\t\\fixed.xml", "<UI><Plane name=\"same\"><Visible value=\"1\"/></Plane></UI>");
  // The boxes are those shown while the list is made, and the name tells which template it ended
  // up with.
  struct Case {
    const char* itemxml;
    Names boxes;
    const char16_t* templateName;
  };
  // The last two templates can be read, so they are kept and fail later, when rows are built: one
  // makes no node at all, the other gives the same name to each row.
  const Case cases[] = {
      {"noname.xml",
       {u"GUI XML File Error: \\t\\noname.xml Plane lacks 'name' attribute"},
       u"GUIList Standard XML"},
      {"broken.xml", {u"UI Error: \\t\\broken.xml page could not be read"}, u"GUIList Standard XML"},
      {"empty.xml", {}, u"GUIList Standard XML"},
      {"missing.xml", {}, u"GUIList Standard XML"},
      {"notrow.xml", {}, u"\\t\\notrow.xml"},
      {"fixed.xml", {}, u"\\t\\fixed.xml"},
  };
  // A missing file ends the program unless a handler takes it (as a data check does).
  GetzPak().SetMissingFileHandler([](const std::string&) {});
  for (const Case& c : cases) {
    GUIList* list = MakeList(std::string(R"(<UI><List name="lst" itemxml=")") + c.itemxml +
                             R"("><Property scrollbar="sb"/></List></UI>)");
    ASSERT_NE(list, nullptr) << c.itemxml;
    EXPECT_EQ(Boxes(), c.boxes) << c.itemxml;
    EXPECT_EQ(list->GetTemplateName(), c.templateName) << c.itemxml;
    SceneNode* row = list->AddItem(u"Vega", u"\\t\\row.bmp");
    SceneNode* again = list->AddItem(u"Rigel");
    const std::string which = c.itemxml;
    if (which == "notrow.xml") {
      EXPECT_EQ(row, nullptr) << "a template without a control builds no row";
      // The failed item must leave no trace, otherwise the count would include an item that can
      // never have a row.
      EXPECT_EQ(list->AppendItem(u"Vega"), -1);
      EXPECT_EQ(list->GetItemCount(), 0);
    } else if (which == "fixed.xml") {
      EXPECT_NE(row, nullptr);
      // These layouts name a scroll bar but contain none, so the single child is the first row.
      EXPECT_EQ(list->ChildCount(), 1) << "the second row's name was taken";
    } else {
      ASSERT_NE(row, nullptr) << c.itemxml;
      // The built-in template fills $index, but $listitem.name and $this.name are not among the
      // placeholders it replaces, so they stay in the node names as written. Lookups of these
      // nodes must use the literal text.
      EXPECT_EQ(row->GetName(), u"$listitem.name item0");
      EXPECT_EQ(again->GetName(), u"$listitem.name item1");
      auto* label = dynamic_cast<GUILabel*>(row->FindChild(u"$this.name lab0"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->GetText(), u"Vega");
      EXPECT_EQ(static_cast<GUIPlane*>(row->FindChild(u"$this.name icon0"))->SpriteCount(), 1);
    }
    // Boxes raised while adding rows are thrown away here, or they would count against the next
    // case.
    Boxes();
    ui->RemoveChildByName(u"lst");
  }
  // The package is shared by the whole process, so the handler has to be taken out again for later
  // tests.
  GetzPak().SetMissingFileHandler({});
}

TEST_F(ListTest, AListWithoutAScrollBarStillWorks) {
  GUIList* list = MakeList(R"(<UI><List name="lst" itemxml="row.xml">
      <Image img="\t\back.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="100" maxheight="40"/></Image>
    </List></UI>)");
  for (int i = 0; i < 4; ++i) list->AddItem(u"r");
  EXPECT_EQ(Rows(list), (Ys{"0", "20", "-", "-"}));
  // Without a bar only the 2 free pixels come off the list's width of 100.
  EXPECT_EQ(static_cast<GUIPlane*>(list->GetItem(0))->GetImage(0)->GetWidth(), 98u);
  list->Scroll(1);
  EXPECT_EQ(list->GetScrollPos(), 0);
  // Row 3 is outside the view and nothing can scroll to it, yet it can be selected and is
  // returned.
  EXPECT_NE(list->Select(3), nullptr);
}

// ---- a whole run on the main loop ------------------------------------------------------

// A screen with a list, its scroll bar with a step button, and two options: a script
// clicks them as a player would.
TEST(WidgetsOnMainLoop, AScriptScrollsTheListSelectsARowAndPicksAnOption) {
  plat::TestDriver driver;
  GuiWorld world{640, 480};
  testing::EngineLoop loop{world};
  world.AddPicture("\\t\\row.bmp", 16, 0xFF00FF00);
  world.AddPicture("\\t\\back.bmp", 16, 0xFF000080);
  world.AddPicture("\\t\\track.bmp", 16, 0xFF808080);
  world.AddText("\\t\\row.xml", kRowTemplate);
  std::string layout = kListLayout;
  // The closing tag, 5 characters long, is swapped for the extra widgets followed by the same tag,
  // which puts them beside the list under the UI root.
  layout.replace(layout.find("</UI>"), 5, R"(
    <Button name="Down" left="300" top="10" align="lefttop"><Image img="\t\track.bmp"/><Visible value="1"/></Button>
    <Optional name="Fleets" left="300" top="100" align="lefttop"><Image img="\t\track.bmp"/><Visible value="1"/><Party name="Ships"/></Optional>
    <Optional name="Ships" left="340" top="100" align="lefttop"><Image img="\t\track.bmp"/><Visible value="1"/></Optional>
  </UI>)");
  // The search text matches the scroll bar's Property and not the list's, which begins with
  // scrollbar. Replacing 0 characters inserts the event there, so a click on Down raises the bar's
  // value by 1.
  layout.replace(layout.find("<Property horizontal"), 0,
                 R"(<Events><e event="Down Click" act="Value:1"/></Events>)");
  ASSERT_TRUE(LoadLayoutText(loop.Ui(), u"\\t\\Screen.xml", layout));
  GetEventManager().DispatchQueued();
  auto* list = dynamic_cast<GUIList*>(loop.Ui()->FindChild(u"lst"));
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 6; ++i) list->AddItem(u"Fleet " + IntToWString(i));
  EventRecorder events{u"lst Change", u"Select Ships"};
  // The order matters: row 3 is hidden until the bar has moved to 1, which brings rows 1 to 3 into
  // view. Waiting for the event of each click keeps the script from clicking before the previous
  // step has taken effect.
  auto runner = loop.Run(
      "clicknode Down\nwait sb Value Change 5\n"
      "clicknode lst row3\nwait lst Change 5\n"
      "clicknode Ships\nwait Select Ships 5\nquit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  EXPECT_EQ(list->GetScrollPos(), 1);
  EXPECT_FALSE(list->GetItem(0)->IsVisible());
  EXPECT_EQ(list->GetSelected(), 3);
  // Fleets lists Ships as its party and comes first itself with index 0, so picking Ships gives 1.
  EXPECT_EQ(dynamic_cast<GUIOptional*>(loop.Ui()->FindChild(u"Fleets"))->GetSelectedIndex(), 1);
  EXPECT_EQ(events.seen, (Names{u"lst Change", u"Select Ships"}));
}

}  // namespace
}  // namespace Vorn
