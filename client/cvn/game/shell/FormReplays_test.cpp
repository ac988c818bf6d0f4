// Tests of the replay list: rows for the replay files of "\Replays" (other files, wrong
// magics and cut headers skipped, row numbers consecutive), a fresh list on every show,
// placement, and the play button without a game session.
#include "client/cvn/game/shell/FormReplays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ReplayFile.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/game/shell/testing/WindowTestKit.h"

namespace {

using shelltest::ProgramFolder;

// Checks the replay list against a folder of prepared files, one of them altered in each way that
// should keep it out of the list. The rows are compared as text after sorting, once after the
// first Show and again after a file was added. Further tests cover the form's place in and out of
// a game and the play event without a session. Button events are queued and need a pump before
// their effect can be checked.
constexpr char kReplaysLayout[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="ReplaysBack" left="0" top="0" align="lefttop">
    <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Plane name="frmReplays" left="0" top="0" align="lefttop">
        <Image img="Img\interface.png"><RECT left="0" top="0" right="200" bottom="100"/></Image>
        <Visible value="1"/>
        <SubLayers>
          <List name="ReplaysList" itemxml="ReplayItem.xml" left="0" top="0" align="lefttop">
            <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16" maxwidth="160" maxheight="80"/></Image>
            <Property scrollbar="ReplaysScroll"/>
            <Visible value="1"/>
          </List>
        </SubLayers>
      </Plane>
    </SubLayers>
  </Plane>
</UI>)";

// The row template. The names must come out as "ReplaysList battle0" and "ReplaysList name0" for
// row 0, because AddRow finds the icon and the label by them.
constexpr char kReplayItem[] = R"(<?xml version="1.0"?>
<UI>
  <Plane name="$list.name item$index" left="0" top="0" align="lefttop" penetr="0">
    <Image img="Img\interface.png"><RECT left="0" top="0" right="16" bottom="16" maxwidth="150" maxheight="20"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Plane name="$list.name battle$index" left="2" top="2" align="lefttop" penetr="1"><Visible value="1"/></Plane>
      <Label name="$list.name name$index" align="lefttop"><RECT left="20" top="2" right="150" bottom="18"/><Visible value="1"/></Label>
    </SubLayers>
  </Plane>
</UI>)";

// Builds a replay's bytes: the nine characters of the magic, a zero byte, the star system record
// and eight more bytes. The magic must have at least nine characters, since exactly nine are read
// from it, and the system name must fit the record's array.
std::string Replay(const std::u16string& system, const char* magic = "KRVRP0008") {
  StarSystemRecord record;
  std::memset(&record, 0, sizeof record);
  std::copy(system.begin(), system.end(), record.name);
  return std::string(magic, 9) + '\0' + std::string(reinterpret_cast<const char*>(&record), sizeof record) +
         std::string(8, '\xFF');
}

class FormReplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.File("\\UI\\Default\\Replays.xml", kReplaysLayout);
    world.File("\\UI\\Default\\ReplayItem.xml", kReplayItem);
    world.File("\\UI\\Default\\Common.xml", shelltest::kCommonLayout);
    // Starts from an empty folder, so files left by another test cannot add rows.
    std::filesystem::remove_all(ProgramFolder::Dir().hostPath("Replays"));
    ProgramFolder::Dir().write("Replays/a.frp", Replay(u"Vega"));
    // Right extension and a full record, but the magic differs in its last digit, so only the
    // header check can refuse it.
    ProgramFolder::Dir().write("Replays/b.frp", Replay(u"Wrong", "KRVRP0007"));
    ProgramFolder::Dir().write("Replays/c.frp", Replay(u"Rigel"));
    // A valid replay under another extension; the folder's "*.frp" pattern must leave it out.
    ProgramFolder::Dir().write("Replays/d.txt", Replay(u"Text"));
    // Keeps the correct magic but ends at 60 bytes, inside the record, so the header cannot be
    // read in full.
    ProgramFolder::Dir().write("Replays/e.frp", Replay(u"Cut").substr(0, 60));
  }
  void TearDown() override { std::filesystem::remove_all(ProgramFolder::Dir().hostPath("Replays")); }

  // Each row as "system name|data text", sorted (the folder's order is the file system's).
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    Vorn::GUIList* list = form.List();
    for (int32_t i = 0; list && i < list->GetItemCount(); ++i) {
      // Label and icon are looked up by the row's own number, so a gap in the numbering caused by
      // a skipped file would show up as "?" and a failed icon check.
      auto* label = dynamic_cast<Vorn::GUILabel*>(
          FindNodeBelow(list->GetItem(i), u"ReplaysList name" + Vorn::IntToWString(i)));
      auto* icon = dynamic_cast<Vorn::GUIPlane*>(
          FindNodeBelow(list->GetItem(i), u"ReplaysList battle" + Vorn::IntToWString(i)));
      EXPECT_TRUE(icon && icon->GetImage(0)) << "row " << i;
      rows.push_back((label ? label->GetText() : u"?") + u"|" + list->GetItemData(i));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Comes before the form so that it is destroyed after it; the form's destructor still uses the
  // app to remove its layout.
  shelltest::WindowWorld world;
  FormReplays form;
};

TEST_F(FormReplaysTest, OnlyReplayFilesGetRowsAndEveryShowReadsTheFolderAgain) {
  form.Show();
  ASSERT_TRUE(form.IsBuilt());
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Rigel|\\Replays\\c.frp", u"Vega|\\Replays\\a.frp"}));
  // Written while the window is still built, so the new row can come only from reading the folder
  // again.
  ProgramFolder::Dir().write("Replays/f.frp", Replay(u"Sirius"));
  form.Show();
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Rigel|\\Replays\\c.frp", u"Sirius|\\Replays\\f.frp",
                                                 u"Vega|\\Replays\\a.frp"}));
  Vorn::GetEventManager().Post(u"BtReplaysClose Click", u"", false);
  world.Pump();
  // Closing discards the window instead of hiding it, which the missing root child confirms.
  EXPECT_FALSE(form.IsBuilt());
  EXPECT_EQ(world.app->InterfaceRoot()->FindChild(u"ReplaysBack"), nullptr);
}

TEST_F(FormReplaysTest, TheWindowFitsTheAreaTheMainScreenLeavesInGameAndTheScreenOtherwise) {
  form.Show();
  Vorn::SceneNode* frm = FindNodeBelow(world.app->InterfaceRoot(), u"frmReplays");
  ASSERT_NE(frm, nullptr);
  // Outside a game the whole width counts: a 200 wide form on the 1024 wide display starts at 412.
  EXPECT_EQ(frm->GetX(), 1024 / 2 - int32_t(frm->GetWidth()) / 2);
  world.app->SetInGame(true);
  // Posted with true, the event is handled at once, so the position can be checked without a pump.
  // In a game the same form moves to x 303.
  Vorn::GetEventManager().Post(u"ResetDevice", u"", true);
  EXPECT_EQ(frm->GetX(), (1024 - 218) / 2 - int32_t(frm->GetWidth()) / 2);
  EXPECT_EQ(frm->GetY(), (768 - 51) / 2 - int32_t(frm->GetHeight()) / 2);
  world.app->SetInGame(false);
}

// The session's battle view plays the replay (see the system window's tests); without a
// session the list leaves playing to the title screen and stays open.
TEST_F(FormReplaysTest, WithoutASessionTheListPlaysNothingAndStays) {
  form.Show();
  form.List()->Select(0);
  world.Pump();
  // The two passes stop at different conditions: the first because the app is not in a game, the
  // second because there is no game object although the app says it is in one.
  for (bool inGame : {false, true}) {
    world.app->SetInGame(inGame);
    Vorn::GetEventManager().Post(u"ReplaysList LB DClick", u"", false);
    world.Pump();
    // The first pump handles the double click, which only posts the play event; the second one
    // handles that event.
    world.Pump();
    EXPECT_TRUE(form.IsBuilt()) << inGame;
  }
  world.app->SetInGame(false);
}

}  // namespace
