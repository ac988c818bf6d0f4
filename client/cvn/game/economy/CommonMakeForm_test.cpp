// Tests of the construction screen, its lists and the build confirmation dialog with the
// installed layouts and texts, in a session against the game server fixture's
// "construction" scenario: the research and nation research lists from the main screen's
// button, their rows, refusals and requirements, the orders a row sends (at once, after a
// yes/no question or an amount), the refreshes the server's answers cause, the ship
// production list with its countdowns, and the confirmation dialog's two orders.
#include "client/cvn/game/economy/CommonMakeForm.h"

#include <gtest/gtest.h>

#include <ace/OS_NS_sys_time.h>

#include <cstring>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/economy/ConstructionLists.h"
#include "client/cvn/game/economy/FormBuildOper.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/ConstructionScenario.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

std::vector<int32_t> Ints(const std::string& payload) {
  std::vector<int32_t> out(payload.size() / 4);
  std::memcpy(out.data(), payload.data(), out.size() * 4);
  return out;
}

uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t Rgb(const Vorn::GUILabel::Glyph& g) {
  return Rgb(g.red, g.green, g.blue);
}

std::u16string L(const char16_t* key) {
  return Vorn::GetLanguageTable().GetText(key);
}

class Construction : public SessionTest {
 protected:
  // The installation's texts of [lng].
  std::string ExtraLanguage() const override { return InstalledLanguage(); }
  // The session kit serves the installation's layouts (the screen's and the dialogs').
  void SetUp() override {
    SessionTest::SetUp();
    StartSession("construction");
    // The scenario's nation follows the bring-up and the damaged records.
    ASSERT_TRUE(PumpUntil([this] { return game().OwnNation().id == cvn::testserver::kConstructionNation; }));
    CloseDialogs();
  }
  void Post(const std::u16string& event, const std::u16string& argument = u"") {
    Vorn::GetEventManager().Post(event, argument, false);
    Vorn::GetEventManager().DispatchQueued();
  }
  CommonMakeForm& form() { return game().MakeForm(); }
  Vorn::SceneNode* Dialog() {
    for (const auto& [name, node] : app->InterfaceRoot()->Children())
      if (name.rfind(u"CommonDialog", 0) == 0) return node.get();
    return nullptr;
  }
  std::u16string DialogText() {
    auto* label = Dialog() ? dynamic_cast<Vorn::GUILabel*>(Dialog()->FindChild(u"labCom")) : nullptr;
    return label ? label->GetText() : u"<none>";
  }
  void CloseDialogs() {
    while (Vorn::SceneNode* d = Dialog()) app->InterfaceRoot()->RemoveChild(d);
    Vorn::GetEventManager().DispatchQueued();
  }
  bool NothingSent(uint16_t command) { return !server->Expect(command, std::chrono::milliseconds(300)); }
  // Opens the research list as the main screen's button does; true once it shows.
  bool OpenResearch() {
    Post(u"BtResearch Click");
    return server->Expect(cmd::kOpenResearch).has_value() &&
           PumpUntil([this] { return form().IsVisible() && form().GetMode() == CommonMakeForm::kResearch; });
  }
  int32_t RowOf(const std::u16string& title) {
    for (int32_t i = 0; i < form().List()->GetItemCount(); ++i)
      if (form().List()->GetItemText(i).rfind(title, 0) == 0) return i;
    return -1;
  }
  template <class T>
  T* InRow(int32_t n, const std::u16string& part) {
    return dynamic_cast<T*>(
        FindNodeBelow(form().List()->GetItem(n), u"BuildingList " + part + Vorn::IntToWString(n)));
  }
  std::u16string RowLabel(int32_t n, const std::u16string& part) {
    auto* label = InRow<Vorn::GUILabel>(n, part);
    return label ? label->GetText() : u"<none>";
  }
};

TEST_F(Construction, TheResearchButtonOpensTheResearchListWithItsRowsAndTheHelpOnce) {
  ASSERT_TRUE(OpenResearch());
  EXPECT_EQ(Text(u"labCaption"), L(u"TECH_UI_FTITLE"));
  ASSERT_EQ(form().List()->GetItemCount(), 4) << "the personal technologies only";
  EXPECT_TRUE(form().GetExButton()->IsVisible()) << "the player is in a nation";
  EXPECT_EQ(Text(u"labbtEx1"), L(u"TECH_BT_NATION"));
  EXPECT_FALSE(form().GetTipLabel()->IsVisible());

  struct Row {
    const char16_t* title;
    bool refused;
    const char16_t* cost;
    const char16_t* level;
    const char16_t* refusal;  // null: none
  };
  const std::u16string finished = u"Optics " + L(u"TECH_UI_FINISH");
  const Row rows[] = {
      {u"Lasers", false, u"200", u"1", nullptr},
      {u"Shields", true, u"100", u"0", u"TECH_UI_CANNT1"},
      {finished.c_str(), true, u"0", u"2", nullptr},
      {u"Drives", true, u"500", u"0", u"TECH_UI_CANNT2"},
  };
  for (int32_t n = 0; n < 4; ++n) {
    const Row& r = rows[n];
    SCOPED_TRACE(n);
    EXPECT_EQ(form().List()->GetItemText(n), r.title);
    EXPECT_EQ(RowLabel(n, u"lab3res"), r.cost);
    EXPECT_EQ(RowLabel(n, u"labtime"), L(u"GAME_LAB_LEVEL") + u" " + r.level);
    EXPECT_FALSE(InRow<Vorn::SceneNode>(n, u"labti")->IsVisible()) << "no titanium and helium-3";
    for (const char16_t* bar : {u"bt", u"bta", u"btb"})
      EXPECT_EQ(InRow<Vorn::GUIPlane>(n, bar)->IsDisabled(), r.refused) << "a refused row takes no clicks";
    const MakeListEntry& e = form().Entries()[n];
    EXPECT_EQ(e.command, cmd::kResearch);
    EXPECT_EQ(e.maximum, 0);
    const std::u16string info = form().Infos()[n];
    if (r.refusal) {
      EXPECT_NE(info.find(u"\n\n" + L(r.refusal)), std::u16string::npos) << Vorn::WideToUtf8(info);
    }
  }
  EXPECT_EQ(form().Entries()[0].prompt, u"Research Lasers now?");
  // The first list shows the research help once per account.
  EXPECT_EQ(DialogText(), L(u"GAME_HELP_RESE"));
  EXPECT_EQ(Vorn::ReadIniString(u"help", u"rese", u"", 8, AccountCacheFile()), u"1");
  CloseDialogs();
  form().Hide();
  ASSERT_TRUE(OpenResearch());
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(Construction, AConfirmedResearchRowSendsItsOrderAndTheAnswerRefreshesTheList) {
  ASSERT_TRUE(OpenResearch());
  CloseDialogs();
  Post(u"BuildingList bt0 Click");
  EXPECT_EQ(form().PendingRow(), 0);
  EXPECT_EQ(DialogText(), u"Research Lasers now?");
  EXPECT_TRUE(NothingSent(cmd::kResearch)) << "only after the question";
  Post(u"CancelBuild");
  auto sent = server->Expect(cmd::kResearch);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Ints(sent->payload), std::vector<int32_t>{1});
  EXPECT_EQ(form().PendingRow(), -1);
  // The answer's player record refills the shown list: Lasers one level up, points spent.
  ASSERT_TRUE(PumpUntil([this] { return RowLabel(0, u"labtime") == L(u"GAME_LAB_LEVEL") + u" 2"; }));
  EXPECT_EQ(RowLabel(0, u"lab3res"), u"300");
  EXPECT_EQ(app->Player().researchPoints, 150);
  // A second confirmation with no row pending sends nothing.
  Post(u"CancelBuild");
  EXPECT_TRUE(NothingSent(cmd::kResearch));
}

TEST_F(Construction, NationRowsAskForAnAmountWithinWhatIsLeftAndWhatThePlayerHas) {
  ASSERT_TRUE(OpenResearch());
  CloseDialogs();
  Post(u"BtEx Click");
  ASSERT_EQ(form().GetMode(), CommonMakeForm::kNationResearch);
  EXPECT_EQ(Text(u"labCaption"), L(u"TECH_UI_NTITLE"));
  EXPECT_EQ(Text(u"labbtEx1"), L(u"COMM_BUTTON_RT"));
  ASSERT_EQ(form().List()->GetItemCount(), 2);
  const int32_t trade = RowOf(u"Trade"), banking = RowOf(u"Banking");
  ASSERT_GE(trade, 0);
  ASSERT_GE(banking, 0);
  EXPECT_EQ(form().Entries()[trade].maximum, 60) << "100 less the 40 given";
  EXPECT_EQ(RowLabel(trade, u"lab3res"), u"60");
  EXPECT_EQ(form().Entries()[banking].maximum, 0);

  Post(u"BuildingList bt" + Vorn::IntToWString(trade) + u" Click");
  EXPECT_EQ(DialogText(), u"How many research points do you give to Trade?");
  auto* dialog =
      dynamic_cast<Vorn::GUIEditBox*>(FindNodeBelow(Dialog(), u"txtInput" + Dialog()->GetName().substr(12)));
  ASSERT_NE(dialog, nullptr);
  dialog->SetText(u"500");
  EXPECT_EQ(dialog->GetText(), u"60") << "held to 1 .. the maximum";
  for (const char16_t* typed : {u"0", u"abc", u"-4"}) {
    Post(u"InputBuild", typed);
    EXPECT_TRUE(NothingSent(cmd::kNationResearch)) << Vorn::WideToUtf8(typed);
    EXPECT_EQ(form().PendingRow(), trade) << "kept for another try";
  }
  Post(u"InputBuild", u"25");
  auto sent = server->Expect(cmd::kNationResearch);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Ints(sent->payload), (std::vector<int32_t>{10, 25, 0}));
  // The nation's answer refills the list: 65 given, 35 left.
  ASSERT_TRUE(PumpUntil([&] { return RowLabel(trade, u"lab3res") == u"35"; }));
  CloseDialogs();

  // Nothing left to give: the same question as yes/no, sending the id alone.
  Post(u"BuildingList bt" + Vorn::IntToWString(banking) + u" Click");
  EXPECT_EQ(DialogText(), u"How many research points do you give to Banking?");
  Post(u"CancelBuild");
  sent = server->Expect(cmd::kNationResearch);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Ints(sent->payload), std::vector<int32_t>{11});

  Post(u"BtEx Click");
  EXPECT_EQ(form().GetMode(), CommonMakeForm::kResearch);
}

TEST_F(Construction, HoveringARowShowsItsInformationAndRequirements) {
  ASSERT_TRUE(OpenResearch());
  CloseDialogs();
  Post(u"Mouse Enter BuildingList item1");  // Shields: needs Lasers at level 3
  EXPECT_EQ(form().InfoLabel()->GetText(), form().Infos()[1]);
  Vorn::GUIList* req = form().RequirementList();
  ASSERT_EQ(req->GetItemCount(), 1);
  EXPECT_EQ(req->GetItemText(0), u"Lasers Lv 3");
  auto* line = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(req->GetItem(0), u"ReqList lab0"));
  ASSERT_NE(line, nullptr);
  ASSERT_FALSE(line->Glyphs().empty());
  EXPECT_EQ(Rgb(line->Glyphs()[0]), Rgb(255, 0, 0)) << "an unmet requirement";
  // The refusal part of the information is red, the description before it is not.
  const std::vector<Vorn::GUILabel::Glyph>& glyphs = form().InfoLabel()->Glyphs();
  const size_t refusal = form().Infos()[1].find(L(u"TECH_UI_CANNT1"));
  ASSERT_LT(refusal, glyphs.size());
  EXPECT_NE(Rgb(glyphs[0]), Rgb(255, 0, 0));
  EXPECT_EQ(Rgb(glyphs[refusal]), Rgb(255, 0, 0));
  EXPECT_EQ(Rgb(glyphs.back()), Rgb(255, 0, 0));

  Post(u"Mouse Enter BuildingList item0");
  ASSERT_EQ(req->GetItemCount(), 1);
  EXPECT_EQ(req->GetItemText(0), L(u"BUILD_UI_REQNO"));
  Post(u"Mouse Enter BuildingList item99");
  EXPECT_EQ(form().InfoLabel()->GetText(), form().Infos()[0]) << "a row that is not there changes nothing";
}

TEST_F(Construction, PopupsCloseWithTheListsAndTheCloseButtonHidesTheScreen) {
  ASSERT_TRUE(OpenResearch());
  CloseDialogs();
  Post(u"BuildingList bt0 Click");
  Post(u"BuildingList bt0 Click");  // a second question replaces the first
  ASSERT_TRUE(form().PopupOpen());
  form().ClearLists();
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_FALSE(form().PopupOpen());
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(form().List()->GetItemCount(), 0);
  Post(u"BtClose Click");
  EXPECT_FALSE(form().IsVisible());
}

// Ship production on a planet, filled directly (its opener is the star-system map's).
class ShipProduction : public Construction {
 protected:
  void SetUp() override {
    Construction::SetUp();
    HullRecord hull = tr::Hull(1, u"Frigate");
    hull.requirements[0] = {4, 1};  // Drives, which the player lacks
    app->Tables().hulls.Insert(hull);
    ShipDesign d = tr::Design(301, u"Falcon", 1);
    d.titaniumCost = 100;
    d.heliumCost = 0;  // no limit from helium-3
    d.populationCost = 30;
    game().Designs().Store(301, d);
    app->Player().designSlots[0] = 301;
    planet = tr::Planet(77, u"Vega", 42);
    planet.titaniumStock = 1000;
    planet.heliumStock = 0;
    planet.population = 200;
  }
  std::vector<std::u16string> Refusals(int32_t row) {
    std::vector<std::u16string> out;
    for (const char16_t* key : {u"BUILD_UI_CANT0", u"BUILD_UI_CANT2", u"BUILD_UI_CANT3", u"BUILD_UI_PFULL"})
      if (form().Infos()[row].find(L(key)) != std::u16string::npos) out.push_back(key);
    return out;
  }
  PlanetRecord planet;
};

TEST_F(ShipProduction, DesignRowsCarryTheirRefusalsAndTheAffordableCount) {
  ShowShipBuildList(planet, form());
  ASSERT_EQ(form().GetMode(), CommonMakeForm::kShips);
  ASSERT_EQ(form().List()->GetItemCount(), 1);
  EXPECT_EQ(form().List()->GetItemText(0), u"Falcon");
  EXPECT_EQ(RowLabel(0, u"labti"), u"100");
  EXPECT_EQ(RowLabel(0, u"lab3res"), u"30");
  EXPECT_EQ(Refusals(0), std::vector<std::u16string>{u"BUILD_UI_CANT2"})
      << Vorn::WideToUtf8(form().Infos()[0]);
  const MakeListEntry& e = form().Entries()[0];
  EXPECT_EQ(e.command, cmd::kBuildShips);
  EXPECT_EQ(e.second, 77);
  EXPECT_EQ(e.maximum, 6) << "200 population / 30; titanium allows 10, helium-3 costs nothing";
  EXPECT_EQ(Text(u"labbtEx1"), L(u"BUILD_BT_DESIG"));

  // Three batches queued without the extension, a full dock, too little titanium.
  for (int j = 0; j < 3; ++j) planet.productionQueue[j] = {301, 1};
  planet.docked[19] = {301, 1};
  planet.titaniumStock = 50;
  ShowShipBuildList(planet, form());
  ASSERT_EQ(form().List()->GetItemCount(), 4);
  EXPECT_EQ(Refusals(3), (std::vector<std::u16string>{u"BUILD_UI_CANT0", u"BUILD_UI_CANT2", u"BUILD_UI_CANT3",
                                                      u"BUILD_UI_PFULL"}));
  EXPECT_EQ(DialogText(), L(u"BUILD_UI_PFULL"));
  CloseDialogs();
  // With the queue extension running, up to 10 may be queued.
  app->Player().effectEnds[kEffectQueueExtension].seconds = ACE_OS::gettimeofday().sec() + 3600;
  ShowShipBuildList(planet, form());
  EXPECT_EQ(Refusals(3),
            (std::vector<std::u16string>{u"BUILD_UI_CANT2", u"BUILD_UI_CANT3", u"BUILD_UI_PFULL"}));
  CloseDialogs();

  // A player without designs sees an empty list and the notice.
  app->Player().designSlots[0] = 0;
  planet = tr::Planet(77, u"Vega", 42);
  ShowShipBuildList(planet, form());
  EXPECT_EQ(form().List()->GetItemCount(), 0);
  EXPECT_EQ(DialogText(), L(u"BUILD_UI_NOSHP"));
}

TEST_F(ShipProduction, QueuedBatchesCountDownToTheirEnds) {
  const int64_t now = ACE_OS::gettimeofday().sec();
  // Design 301 takes 1200 s a ship on this planet.
  planet.productionQueue[0] = {301, 2};
  planet.productionFinish = now + 100;
  planet.productionQueue[1] = {301, 1};
  planet.productionStarts[1].seconds = now - 10;  // before the first batch's end: after it
  planet.productionQueue[2] = {301, 1};
  planet.productionStarts[2].seconds = now + 5000;  // after the second batch's end: from its start
  ShowShipBuildList(planet, form());
  ASSERT_EQ(form().List()->GetItemCount(), 4);
  EXPECT_EQ(form().List()->GetItemText(0), u"2 " + L(u"SHIPB_NUMBERSP") + u" Falcon");
  EXPECT_EQ(form().Entries()[1].command, cmd::kCancelShips);
  EXPECT_EQ(form().Entries()[1].argument, 1);
  EXPECT_EQ(form().Entries()[1].prompt, L(u"BUILD_RECANCEL"));
  EXPECT_EQ(RowLabel(0, u"labtime"), u"Building...");
  form().OnTick(1.0f);
  // The ship being built ends in 100 s, the batch's second ship 1200 s later.
  // (A loaded machine may take a few seconds between the fill and the tick.)
  auto showsLeft = [&](int32_t row, int64_t seconds) {
    const std::u16string shown = RowLabel(row, u"labtime");
    for (int64_t late = 0; late <= 5; ++late)
      if (shown == FormatTimeLeft(seconds - late)) return true;
    return false;
  };
  EXPECT_TRUE(showsLeft(0, 1300)) << Vorn::WideToUtf8(RowLabel(0, u"labtime"));
  EXPECT_TRUE(showsLeft(1, 2500)) << Vorn::WideToUtf8(RowLabel(1, u"labtime"));
  EXPECT_TRUE(showsLeft(2, 6200)) << Vorn::WideToUtf8(RowLabel(2, u"labtime"));
  EXPECT_EQ(RowLabel(3, u"labtime"), u"") << "a design row does not count down";

  // A design row's click opens the ship-count dialog with the design, the count and the planet.
  Post(u"BuildingList bt3 Click");
  EXPECT_TRUE(game().ShipInput().IsVisible());
  EXPECT_EQ(game().ShipInput().DesignId(), 301u);
  EXPECT_EQ(game().ShipInput().Maximum(), 6);
  EXPECT_EQ(game().ShipInput().PlanetId(), 77u);
  // Loading the screen closes the ship-count and build confirmation dialogs.
  form().Load();
  EXPECT_FALSE(game().ShipInput().IsVisible());

  // A batch whose end has passed shows the finished text from the first tick on.
  planet = tr::Planet(77, u"Vega", 42);
  planet.productionQueue[0] = {301, 1};
  planet.productionFinish = now - 100;
  ShowShipBuildList(planet, form());
  form().OnTick(1.0f);
  EXPECT_EQ(RowLabel(0, u"labtime"), L(u"BUILD_FINISHED"));
  // The countdown ticks every second while the screen shows, not while it is hidden.
  EXPECT_FLOAT_EQ(form().Interval(), 1.0f);
  form().Hide();
  EXPECT_FLOAT_EQ(form().Interval(), 0.0f);
}

class BuildConfirmation : public Construction {
 protected:
  void SetUp() override {
    Construction::SetUp();
    BuildingRecord mine = tr::Building(5, u"Mine");
    mine.nextLevelId = 6;
    tables.buildingTypes.Insert(mine);
    tables.buildingTypes.Insert(tr::Building(6, u"Mine II"));
    PlanetRecord p = tr::Planet(77, u"Vega", 42);
    p.buildings[0] = 5;
    p.constructionQueue[0] = 6;
    p.constructionStarts[0].seconds = ACE_OS::gettimeofday().sec();
    p.constructionQueue[1] = -1;  // upgrade of slot 0
    planets.push_back(p);
  }
  std::u16string Com() { return Text(u"labCom"); }
  Vorn::SceneNode* OkButton() { return Find(app->InterfaceRoot(), u"BuildConfirmOK"); }
  records::DataTables tables;
  std::vector<PlanetRecord> planets;
  FormBuildOper dialog;
};

TEST_F(BuildConfirmation, TheRunningConstructionCanBeFinishedNowAndAnyEntryCancelled) {
  dialog.Show(77, 0, planets, tables);
  ASSERT_TRUE(dialog.IsVisible());
  const int32_t cost =
      CalcFinishNowCost(*tables.buildingTypes.Find(6), planets[0].constructionStarts[0], false);
  ASSERT_GT(cost, 0);
  EXPECT_EQ(Com(), L(u"PLANET_BD_TITL") + Vorn::IntToWString(cost) + L(u"SYSTEM_HONORNM") +
                       L(u"SYSTEM_HONORCO") + L(u"POINT_COMPENS4"));
  EXPECT_TRUE(OkButton()->IsVisible());
  Post(u"BuildConfirmOK Click");
  auto sent = server->Expect(cmd::kFinishBuilding);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Ints(sent->payload), std::vector<int32_t>{0});
  EXPECT_FALSE(dialog.IsVisible());
  Post(u"BuildConfirmOK Click");
  EXPECT_TRUE(NothingSent(cmd::kFinishBuilding)) << "closed: nothing more";

  // A queued entry offers only the cancel; a second Show reuses the open dialog.
  dialog.Show(77, 0, planets, tables);
  dialog.Show(77, 1, planets, tables);
  EXPECT_EQ(Com(), L(u"BUILD_RECANCEL"));
  EXPECT_FALSE(OkButton()->IsVisible());
  Post(u"BuildConfirmOK Click");
  EXPECT_TRUE(NothingSent(cmd::kFinishBuilding)) << "no finishing of a queued entry";
  Post(u"BuildConfirmCancelBuild Click");
  sent = server->Expect(cmd::kCancelBuilding);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Ints(sent->payload), std::vector<int32_t>{1});
  EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(BuildConfirmation, NothingOpensForAMissingPlanetOrAFreeOrVanishedEntry) {
  dialog.Show(78, 3, planets, tables);
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(dialog.QueueIndex(), 3) << "remembered all the same";
  // An upgrade of an empty slot frees the entry.
  planets[0].constructionQueue[0] = -5;
  dialog.Show(77, 0, planets, tables);
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(planets[0].constructionQueue[0], 0);
  dialog.Show(77, 0, planets, tables);
  EXPECT_FALSE(dialog.IsVisible());
  // A type that cannot be finished now is offered like a queued entry.
  planets[0].constructionQueue[0] = 99;
  dialog.Show(77, 0, planets, tables);
  ASSERT_TRUE(dialog.IsVisible());
  EXPECT_EQ(Com(), L(u"BUILD_RECANCEL"));
  Post(u"BuildConfirmCancel Click");
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_TRUE(NothingSent(cmd::kCancelBuilding));
}

}  // namespace
