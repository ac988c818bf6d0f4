// The star-system screen inside a logged-in session: the server's messages about the system
// it shows and the player's actions on its planets, treasures and map, with what the client
// sends back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/core/Clock.h"
#include "platform/window/WindowSystem.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

constexpr int32_t kPlayer = 42, kOther = 77;
constexpr int32_t kOwnPlanet = 32, kForeignPlanet = 31, kSecondOwn = 33;
constexpr int32_t kDock = 500, kMine = 501, kMine2 = 502, kLab = 503;

class Recorder : public Vorn::EventBase {
 public:
  explicit Recorder(std::vector<std::u16string> names) : names_(std::move(names)) {
    for (const auto& n : names_) Vorn::GetEventManager().Register(n, this);
  }
  ~Recorder() override {
    for (const auto& n : names_) Vorn::GetEventManager().Unregister(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override {
    seen.push_back(argument.empty() ? name : name + u":" + argument);
    return 0;
  }
  std::vector<std::u16string> seen;

 private:
  std::vector<std::u16string> names_;
};

class SolarSessionTest : public SessionTest {
 protected:
  std::string ExtraLanguage() const override {
    return "GAME_NOSCREEN=Not yet\r\nPLANET_HNTDOCK=No dock\r\nPLANET_DEATHTR=Guarded\r\n"
           "PLANET_BD_WIAL=Pay %honor?\r\nPLANET_BD_WINF=Nothing\r\nPLANET_WN_NOOP=No other\r\n"
           "PLANET_WN_RENM=Name?\r\nTRE_WN_HONORUS=Costs %honor\r\n"
           "TRE_WN_HNSHIPS=No ships\r\nTRE_WN_HNOTHE3=No fuel\r\nWARP_ENEMY_S01=to\r\nWARP_ENEMY_S02=lv\r\n"
           "WARP_ENEMY_S03=at\r\nWARP_ENEMY_S04=unknown\r\nWARP_ENEMY_LV3=strong\r\nPLANET_CANTRUS=End "
           "trust\r\n"
           "PLANET_PLTRUST=Trust\r\nCHAT_LESTCHANE=Left\r\nCHAT_JOINCHANE=Joined\r\n";
  }
  void SetUp() override {
    SessionTest::SetUp();
    StartSession("session");
    CloseDialogs();
    static Vorn::CKeyboard* keyboard = [] {
      if (!Vorn::GetKeyboard()) Vorn::SetKeyboard(new Vorn::CKeyboard);
      return Vorn::GetKeyboard();
    }();
    ASSERT_NE(keyboard, nullptr);
    // Building types: a dockyard, two helium-3 mines (the first upgrades to the second) and a
    // laboratory, each offering to finish at once.
    records::DataTables& tables = app->Tables();
    BuildingRecord dock = tr::Building(kDock, u"Dock");
    dock.dockyard = 1;
    BuildingRecord mine = tr::Building(kMine, u"Mine");
    mine.heliumOutput = 5, mine.nextLevelId = kMine2;
    BuildingRecord mine2 = tr::Building(kMine2, u"Mine 2");
    mine2.heliumOutput = 9;
    BuildingRecord lab = tr::Building(kLab, u"Lab");
    lab.researchOutput = 3;
    for (BuildingRecord* b : {&dock, &mine, &mine2, &lab}) {
      b->buildSeconds = 3000;
      tables.buildingTypes.Insert(*b);
    }
  }
  Solar& solar() { return game().SolarMap(); }
  // The first node below whose name starts with the prefix.
  static Vorn::SceneNode* Below(Vorn::SceneNode* node, const std::u16string& prefix) {
    if (!node) return nullptr;
    for (const auto& [name, child] : node->Children()) {
      if (name.rfind(prefix, 0) == 0) return child.get();
      if (Vorn::SceneNode* found = Below(child.get(), prefix)) return found;
    }
    return nullptr;
  }
  int ToSolar(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return solar().OnCommand(code, &block);
  }
  void Post(const std::u16string& event, const std::u16string& argument = u"") {
    Vorn::GetEventManager().Post(event, argument, false);
    // Twice: an event may post the next one (a menu button its action).
    Vorn::GetEventManager().DispatchQueued();
    Vorn::GetEventManager().DispatchQueued();
  }
  static PlanetRecord Planet(int32_t id, int32_t owner, int32_t cx, int32_t cy) {
    PlanetRecord p = tr::Planet(id, u"P" + maptest::Num(id), owner);
    p.gridX = cx, p.gridY = cy, p.shown = 1, p.picture = 1;
    return p;
  }
  static FleetRecord Fleet(int32_t id, int32_t owner, int32_t system, int32_t helium = 0) {
    FleetRecord f = tr::Fleet(id, u"F" + maptest::Num(id), owner, 1, 3);
    f.gridX = 5, f.gridY = 5, f.systemIndex = system, f.helium = helium;
    return f;
  }
  // Opens and enters a system: a foreign planet, two own planets (the first with a dock) and
  // the fleets given.
  void Enter(int32_t index, bool newbie = false, const std::vector<FleetRecord>& fleets = {}) {
    StarSystemRecord system = tr::StarSystem(index, u"S" + maptest::Num(index), 10, 20);
    system.newbieFlag = newbie;
    ASSERT_EQ(ToSolar(cmd::kSystemEnter, Bytes(system)), 0);
    PlanetRecord own = Planet(kOwnPlanet, kPlayer, 6, 4);
    own.buildings[0] = kMine, own.buildings[1] = kDock;
    for (const PlanetRecord& p :
         {Planet(kForeignPlanet, kOther, 3, 4), own, Planet(kSecondOwn, kPlayer, 8, 8)})
      ASSERT_EQ(ToSolar(cmd::kPlanet, Bytes(p)), 0);
    for (const FleetRecord& f : fleets) ASSERT_EQ(ToSolar(cmd::kFleet, Bytes(f)), 0);
    ASSERT_EQ(ToSolar(cmd::kPlanetMenu, std::string(1, '\1')), 0);
    Vorn::GetEventManager().DispatchQueued();
  }
  // Clicks the own planet (index 1) and answers its request with command 93.
  void SelectOwnPlanet(PlanetRecord answer = {}) {
    Post(u"Planet_1 Click");
    ASSERT_TRUE(server->Expect(cmd::kPlanetData).has_value());
    if (answer.id == 0) answer = solar().GetPlanetList()[1];
    ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(answer)), 0);
    ASSERT_EQ(solar().MenuPlanetIndex(), 1);
  }
  Vorn::SceneNode* Dialog() { return DialogWindow(app->InterfaceRoot()); }
  std::u16string DialogText() { return sessiontest::DialogText(app->InterfaceRoot()); }
  // Presses the dialog's first button (OK or Yes) with the input box's text.
  void Confirm() {
    Vorn::SceneNode* d = Dialog();
    ASSERT_NE(d, nullptr);
    std::u16string ok;
    for (const auto& [name, node] : d->Children())
      if (name.rfind(u"ComOk", 0) == 0) ok = name;
    ASSERT_FALSE(ok.empty());
    Vorn::GetEventManager().Post(ok + u" Click", u"", true);  // the click removes the dialog
    Vorn::GetEventManager().DispatchQueued();
  }
  void CloseDialogs() {
    while (Vorn::SceneNode* d = Dialog()) app->InterfaceRoot()->RemoveChild(d);
    Vorn::GetEventManager().DispatchQueued();
  }
  bool NothingSent(uint16_t command) { return !server->Expect(command, std::chrono::milliseconds(300)); }
};

TEST_F(SolarSessionTest, EnteringShowsTheMapLoadsTheHiddenMenuAndFliesFleetsOnTheTick) {
  Recorder events({u"Map_Solar Click", u"Map_Galaxy Click", u"SolarEnter"});
  Enter(2, false, {Fleet(51, kPlayer, 2)});
  EXPECT_EQ(events.seen, (std::vector<std::u16string>{u"Map_Solar Click", u"SolarEnter:2"}));
  EXPECT_TRUE(solar().IsEntered());
  ASSERT_NE(solar().PlanetMenu(), nullptr);
  EXPECT_FALSE(solar().PlanetMenu()->IsVisible());
  Vorn::SceneNode* fleetMake = Find(app->InterfaceRoot(), u"BtFleetMake");
  ASSERT_NE(fleetMake, nullptr);
  EXPECT_TRUE(fleetMake->IsVisible());

  // The fleet flies as the main loop's pulses tick: turn, flight and turn back.
  ASSERT_EQ(ToSolar(cmd::kFleetMove, Int(51) + Int(9) + Int(5)), 0);
  Vorn::SceneNode* fleet = solar().Objects()->FindChild(u"Fleet_51");
  ASSERT_NE(fleet, nullptr);
  for (int i = 0; i < 40; ++i) {
    clock->advanceMs(50);
    Vorn::GetPulseManager().TickAll();
  }
  EXPECT_EQ(fleet->GetX(), 9 * 45);
  EXPECT_EQ(fleet->GetY(), 5 * 45);

  // A refused entry only goes back to the galaxy; the menu is still there, hidden.
  events.seen.clear();
  ASSERT_EQ(ToSolar(cmd::kPlanetMenu, std::string(1, '\0')), 0);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(events.seen, (std::vector<std::u16string>{u"Map_Galaxy Click"}));
  ASSERT_NE(solar().PlanetMenu(), nullptr);
  EXPECT_FALSE(solar().PlanetMenu()->IsVisible());
}

TEST_F(SolarSessionTest, ThePlanetMenuFollowsTheAnswerAndIsNotCarriedIntoTheNextSystem) {
  Enter(2);
  Vorn::SceneNode* menu = solar().PlanetMenu();
  ASSERT_NE(menu, nullptr);
  // The first click asks for the planet and shows the menu around its cell.
  Post(u"Planet_1 Click");
  std::optional<cvn::testserver::Message> asked = server->Expect(cmd::kPlanetData);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->payload, Int(kOwnPlanet));
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_EQ(menu->GetX(), 6 * 45 - 40);
  EXPECT_EQ(menu->GetY(), 4 * 45 - 40);
  // Before the answer a second click keeps it; after the answer it hides it.
  Post(u"Planet_1 Click");
  EXPECT_TRUE(menu->IsVisible());
  PlanetRecord answer = solar().GetPlanetList()[1];
  answer.highlight = 1;
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(answer)), 0);
  EXPECT_EQ(solar().MenuPlanetIndex(), 1);
  auto* trust = dynamic_cast<Vorn::GUIButton*>(menu->FindChild(u"Button_PLTrust"));
  ASSERT_NE(trust, nullptr);
  EXPECT_EQ(trust->GetTips(), u"End trust");
  Post(u"Planet_1 Click");
  EXPECT_FALSE(menu->IsVisible());

  // The next system starts without a menu planet: its actions do nothing there.
  Enter(3);
  EXPECT_EQ(solar().MenuPlanetIndex(), -1);
  EXPECT_EQ(solar().AwaitingPlanetId(), -1);
  ASSERT_NE(solar().PlanetMenu(), nullptr);
  EXPECT_FALSE(solar().PlanetMenu()->IsVisible());
  Post(u"Button_PLTrust Click");
  Post(u"FinishAllBuildingOk");
  EXPECT_TRUE(NothingSent(cmd::kPlanetTrustRequest));
  EXPECT_TRUE(NothingSent(cmd::kFinishAllBuildings));
}

TEST_F(SolarSessionTest, PlanetUpdatesTouchOnlyTheListedPlanetAndTheAwaitedOneSelects) {
  Enter(2);
  // Another planet than the awaited one: record and label only.
  PlanetRecord renamed = solar().GetPlanetList()[2];
  records::SetFieldText(renamed.name, u"Renamed");
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(renamed)), 0);
  EXPECT_EQ(records::FieldText(solar().GetPlanetList()[2].name), u"Renamed");
  auto* label = dynamic_cast<Vorn::GUILabel*>(solar().Objects()->FindChild(u"Planet_Lab_2"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"Renamed");
  EXPECT_EQ(solar().MenuPlanetIndex(), -1);
  // A planet the list does not hold changes nothing; a short body is dropped.
  PlanetRecord stranger = Planet(99, kPlayer, 1, 1);
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(stranger)), 0);
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(renamed).substr(0, 100)), 0);
  EXPECT_EQ(solar().GetPlanetList().size(), 3u);
  EXPECT_EQ(ToSolar(cmd::kPlanet, Bytes(stranger).substr(0, 1191)), -1);
}

TEST_F(SolarSessionTest, FleetMessagesKeepWarpingFleetsAndIgnoreOtherSystems) {
  Recorder events({u"Fleet_51 Click", u"LoadFleet Click", u"Show LoadFleet Help"});
  Enter(2, false, {Fleet(51, kPlayer, 2), Fleet(52, kOther, 2)});
  // A fleet of another system and a fleet in warp are not drawn.
  ASSERT_EQ(ToSolar(cmd::kFleet, Bytes(Fleet(53, kOther, 3))), 0);
  FleetRecord warping = Fleet(52, kOther, 2);
  warping.warping = 1;
  warping.gridX = 1;
  ASSERT_EQ(ToSolar(cmd::kFleet, Bytes(warping)), 0);
  EXPECT_EQ(solar().GetObjectMap().count(53), 0u);
  EXPECT_EQ(solar().GetObjectMap().at(52).gridX, 5) << "a fleet in warp does not update the map";
  // A fleet leaving by warp stays until its move has flown; another leaves at once.
  solar().Graph().Fleets().at(52).warping = 1;
  ASSERT_EQ(ToSolar(cmd::kFleetLeaves, Int(52)), 0);
  ASSERT_EQ(ToSolar(cmd::kFleetLeaves, Int(51)), 0);
  EXPECT_EQ(solar().GetObjectMap().count(52), 1u);
  EXPECT_EQ(solar().GetObjectMap().count(51), 0u);
  // Target option and selection for known fleets only.
  ASSERT_EQ(ToSolar(cmd::kFleetState, Int(52) + std::string(1, '\3')), 0);
  EXPECT_EQ(solar().GetObjectMap().at(52).targetOption, 3);
  ASSERT_EQ(ToSolar(cmd::kSelectFleet, Int(51)), 0);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_TRUE(events.seen.empty());
  ASSERT_EQ(ToSolar(cmd::kFleet, Bytes(Fleet(51, kPlayer, 2))), 0);
  ASSERT_EQ(ToSolar(cmd::kSelectFleet, Int(51)), 0);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(events.seen,
            (std::vector<std::u16string>{u"Fleet_51 Click", u"LoadFleet Click", u"Show LoadFleet Help"}));
}

TEST_F(SolarSessionTest, SmallMessagesValuesReturnAndEnemyWarpNotices) {
  Enter(3, true);
  // Command 69 keeps whole values only.
  ASSERT_EQ(ToSolar(cmd::kSolarValues, Int(11) + std::string(3, '\7')), 0);
  EXPECT_EQ(solar().Values(), (std::vector<uint32_t>{11}));
  // Command 81: back to the galaxy, clicking this system's icon (one less in a newbie system).
  Recorder events({u"Map_Galaxy Click", u"NIcon2 Click", u"NIcon3 Click"});
  ASSERT_EQ(ToSolar(cmd::kBackToGalaxy, Int(0) + Int(0)), 0);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(events.seen, (std::vector<std::u16string>{u"Map_Galaxy Click", u"NIcon2 Click"}));

  // Command 88 names systems by their position in the galaxy: Vega, Rigel, Home; times in UTC.
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Case {
    int32_t from, to, level;
    std::u16string line;  // empty: no line
  } cases[] = {
      {0, 2, 3, u"Vega(100,100) to Home lv strong at 0100-0230"},
      {1, 0, 0, u"Rigel(300,120) to Vega unknown"},
      {3, 0, 1, u""},
      {0, -1, 1, u""},
  };
  for (const Case& c : cases) {
    EnemyWarpRecord warp;
    InitFixedRecord(warp);
    warp.fromSystem = c.from, warp.toSystem = c.to, warp.level = c.level;
    warp.firstTime = 3600, warp.secondTime = 9000;
    EXPECT_EQ(EnemyWarpText(warp, game().GalaxyMap()), c.line) << c.from << " " << c.to;
  }
  if (zone)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  EnemyWarpRecord warp;
  InitFixedRecord(warp);
  warp.fromSystem = 9;
  EXPECT_EQ(ToSolar(cmd::kEnemyWarp, Bytes(warp)), 0);
  EXPECT_EQ(ToSolar(cmd::kEnemyWarp, Bytes(warp).substr(0, 39)), 0);
}

TEST_F(SolarSessionTest, TheGiftCodePromptChecksItsCountsAndLayoutAndSendsTheCodeWithItsContext) {
  auto prompt = [](uint32_t a, uint32_t b, uint32_t c, const std::string& texts) {
    const uint32_t lengths[3] = {a, b, c};
    return std::string(reinterpret_cast<const char*>(lengths), 12) + texts;
  };
  // Counts past the body, a layout with a folder, a layout the client does not ship: no box.
  for (const std::string& bad :
       {prompt(16, 5, 40, "Common_Input.xmlCode?ctx"), prompt(0xFFFFFFFFu, 0xFFFFFFFFu, 2, "abcd"),
        prompt(19, 0, 1, "..\\Common_Input.xmlx"), prompt(14, 0, 1, "\\UI\\Common.xmlx"),
        prompt(8, 0, 1, "Evil.xmlx")}) {
    ASSERT_EQ(ToSolar(cmd::kGiftCodeResult, bad), 0);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(solar().GiftContext(), "");
  }
  ASSERT_EQ(ToSolar(cmd::kGiftCodeResult, prompt(16, 5, 4, "Common_Input.xmlCode?ctx7")), 0);
  EXPECT_EQ(solar().GiftContext(), "ctx7");
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(DialogText(), u"Code?");
  auto* input = dynamic_cast<Vorn::GUIEditBox*>(Below(Dialog(), u"txtInput"));
  ASSERT_NE(input, nullptr);
  input->SetText(u"AB|CD");
  Confirm();
  std::optional<cvn::testserver::Message> sent = server->Expect(cmd::kGiftCode);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->payload, Wide(u"ctx7|AB CD"));
  // An empty code is not sent.
  Post(u"InputGiftCode", u"");
  EXPECT_TRUE(NothingSent(cmd::kGiftCode));
}

TEST_F(SolarSessionTest, TreasuresOpenAtOnceAskForHonourOrNeedFuelInANewbieSystem) {
  Enter(2, false);
  TreasureRecord free{}, priced{}, dear{};
  free.id = 61, priced.id = 62, dear.id = 63;
  priced.honourPrice = 40, dear.honourPrice = 90;
  for (TreasureRecord* t : {&free, &priced, &dear}) {
    t->picture = 1;
    ASSERT_EQ(ToSolar(cmd::kTreasure, Bytes(*t)), 0);
  }
  Post(u"Treasure_0 LB DClick");
  std::optional<cvn::testserver::Message> opened = server->Expect(cmd::kOpenTreasure);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->payload, Int(61));
  // The question keeps the last treasure asked for.
  Post(u"Treasure_1 LB DClick");
  Post(u"Treasure_2 LB DClick");
  EXPECT_EQ(DialogText(), u"Costs 90");
  EXPECT_TRUE(NothingSent(cmd::kOpenTreasure));
  Confirm();
  opened = server->Expect(cmd::kOpenTreasure);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->payload, Int(63));
  CloseDialogs();

  // A battle treasure of a newbie system needs a fleet with 10 helium-3.
  for (const auto& [fleets, notice] : std::vector<std::pair<std::vector<FleetRecord>, std::u16string>>{
           {{}, u"No ships"},
           {{Fleet(51, kPlayer, 4, 9)}, u"No fuel"},
           {{Fleet(51, kPlayer, 4, 9), Fleet(52, kOther, 4, 10)}, u""}}) {
    Enter(4, true, fleets);
    TreasureRecord battle{};
    battle.id = 64, battle.picture = 1, battle.honourPrice = 5;
    records::SetFieldText(battle.descriptionKey, "TRE_BATTLE_1");
    ASSERT_EQ(ToSolar(cmd::kTreasure, Bytes(battle)), 0);
    Post(u"Treasure_0 LB DClick");
    if (notice.empty()) {
      opened = server->Expect(cmd::kOpenTreasure);
      ASSERT_TRUE(opened.has_value());
      EXPECT_EQ(opened->payload, Int(64));
    } else {
      EXPECT_EQ(DialogText(), notice);
      EXPECT_TRUE(NothingSent(cmd::kOpenTreasure));
    }
    CloseDialogs();
  }
}

TEST_F(SolarSessionTest, FinishingAllPricesTheQueueUpToAnUpgradeOfAnEmptySlot) {
  PlanetRecord planet = Planet(1, kPlayer, 0, 0);
  planet.buildings[0] = kMine;
  planet.constructionStarts[0].seconds = ::time(nullptr);
  // Each entry costs 30 per begun 10 minutes of its 3000 s: 150.
  struct Case {
    std::vector<int32_t> queue;
    int64_t price;
    std::vector<int32_t> after;
  } cases[] = {
      {{kDock, kLab}, 300, {kDock, kLab}},
      {{kDock, -1}, 300, {kDock, -1}},                    // upgrade of slot 0 (the mine)
      {{kDock, -2, kLab}, 150, {kDock, 0, kLab}},         // slot 1 is empty
      {{kDock, -1000, kLab}, 150, {kDock, 0, kLab}},      // no such slot
      {{kDock, INT32_MIN, kLab}, 150, {kDock, 0, kLab}},  // nor this one
      {{kDock, 0, kLab}, 150, {kDock, 0, kLab}},
      {{9999, kDock}, 0, {9999, kDock}},  // an unknown type ends the walk
  };
  for (const Case& c : cases) {
    PlanetRecord p = planet;
    std::copy(c.queue.begin(), c.queue.end(), p.constructionQueue);
    EXPECT_EQ(FinishAllBuildingsPrice(p), c.price) << c.queue[1];
    EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), p.constructionQueue)) << c.queue[1];
  }

  // The question, its yes, and the notice when nothing can be finished.
  Enter(2);
  PlanetRecord own = solar().GetPlanetList()[1];
  own.constructionQueue[0] = kLab;
  own.constructionStarts[0].seconds = ::time(nullptr);
  SelectOwnPlanet(own);
  Post(u"FinishAllBuilding Click");
  EXPECT_EQ(DialogText(), u"Pay 150?");
  Confirm();
  std::optional<cvn::testserver::Message> sent = server->Expect(cmd::kFinishAllBuildings);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->payload, Int(kOwnPlanet));
  own.constructionQueue[0] = 0;
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(own)), 0);
  Post(u"FinishAllBuilding Click");
  EXPECT_EQ(DialogText(), u"Nothing");
}

TEST_F(SolarSessionTest, RenamingSendsFifteenUnitsAndTheWordFilterRefuses) {
  Enter(2);
  // Not the player's planet: no box.
  Post(u"labObjName LB Down");
  EXPECT_EQ(Dialog(), nullptr);
  SelectOwnPlanet();
  Post(u"labObjName LB Down");
  EXPECT_EQ(DialogText(), u"Name?");
  auto* input = dynamic_cast<Vorn::GUIEditBox*>(Below(Dialog(), u"txtInput"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetText(), u"P32");
  input->SetText(u"ABCDEFGHIJKLMNOP");
  EXPECT_EQ(input->GetText(), u"ABCDEFGHIJKLM") << "13 characters at most";
  Confirm();
  std::optional<cvn::testserver::Message> sent = server->Expect(cmd::kRenamePlanet);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->payload, Int(kOwnPlanet) + Wide(u"ABCDEFGHIJKLM") + std::string(4, '\0'));
  // A long name from elsewhere is cut to 15 units; the body stays 34 bytes.
  Post(u"InputPlanetName", u"ABCDEFGHIJKLMNOPQRS");
  sent = server->Expect(cmd::kRenamePlanet);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->payload, Int(kOwnPlanet) + Wide(u"ABCDEFGHIJKLMNO"));
  // Banned words and empty names send nothing.
  app->Words().SetList(0,
                       "\xEF\xBB\xBF"
                       "bad\r\n");
  Post(u"InputPlanetName", u"a bad name");
  EXPECT_EQ(DialogText(), u"Not allowed.");
  Post(u"InputPlanetName", u"");
  EXPECT_TRUE(NothingSent(cmd::kRenamePlanet));
}

TEST_F(SolarSessionTest, MenuActionsSendForTheMenuPlanetOrTellWhatIsMissing) {
  Enter(2);
  // Without a menu planet nothing happens.
  for (const char16_t* e : {u"Button_PLTrust Click", u"Button_PLTransform Click", u"Building Click",
                            u"ShipBuilding Click", u"PlanetCollect Click", u"Button_PLShip Click"})
    Post(e);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_TRUE(NothingSent(cmd::kPlanetTrustRequest));

  SelectOwnPlanet();
  Post(u"Button_PLTrust Click");
  Post(u"Button_PLTransform Click");
  for (uint16_t code : {cmd::kPlanetTrustRequest, cmd::kPlanetTransform}) {
    std::optional<cvn::testserver::Message> sent = server->Expect(code);
    ASSERT_TRUE(sent.has_value()) << code;
    EXPECT_EQ(sent->payload, Int(kOwnPlanet));
  }
  // Collecting names the player's other planets of the system.
  Post(u"Button_PLRes Click");
  std::optional<cvn::testserver::Message> collect = server->Expect(cmd::kPlanetCollect);
  ASSERT_TRUE(collect.has_value());
  EXPECT_EQ(collect->payload, Int(kOwnPlanet) + Int(1) + Int(kSecondOwn));
  // Screens not built yet say so and log it; the working planet is set.
  for (const char16_t* e : {u"Button_PLBuild Click", u"Button_PLMgr Click", u"PlanetDeal Click"}) {
    Post(e);
    EXPECT_EQ(DialogText(), u"Not yet") << Vorn::WideToUtf8(e);
    CloseDialogs();
  }
  EXPECT_TRUE(log.Has("is not built yet"));
  ASSERT_NE(solar().GetSelectedPlanet(), nullptr);
  EXPECT_EQ(solar().GetSelectedPlanet()->id, kOwnPlanet);
  solar().Hide();
  EXPECT_EQ(solar().GetSelectedPlanet(), nullptr);

  // A planet without a dock, a guarded planet, a planet with no other own planet beside it.
  PlanetRecord second = solar().GetPlanetList()[2];
  second.fastBuilding = 1;
  Post(u"Planet_2 Click");
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(second)), 0);
  ASSERT_EQ(solar().MenuPlanetIndex(), 2);
  for (const auto& [event, notice] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"Button_PLShip Click", u"No dock"}, {u"Button_PLMgr Click", u"Guarded"}}) {
    Post(event);
    EXPECT_EQ(DialogText(), notice);
    CloseDialogs();
  }
  solar().Graph().Planets()[1].ownerId = kOther;
  Post(u"PlanetCollect Click");
  EXPECT_EQ(DialogText(), u"No other");
}

TEST_F(SolarSessionTest, ShipProductionOpensTheListWhichThePlanetsAnswerFillsAndRefreshesInPlace) {
  // Fourteen designs: more rows than the list shows at once.
  for (int32_t i = 0; i < 14; ++i) {
    app->Player().designSlots[i] = uint32_t(601 + i);
    game().Designs().Store(601 + i, tr::Design(601 + i, u"D" + maptest::Num(i), 1));
  }
  Enter(2);
  CommonMakeForm& make = game().MakeForm();
  Post(u"ShipBuilding Click");
  EXPECT_FALSE(make.IsVisible()) << "no menu planet";
  SelectOwnPlanet();
  Post(u"Button_PLShip Click");
  // The screen opens empty in ship production and asks for the planet's full record.
  ASSERT_TRUE(make.IsVisible());
  EXPECT_EQ(make.GetMode(), CommonMakeForm::kShips);
  EXPECT_EQ(make.List()->GetItemCount(), 0);
  std::optional<cvn::testserver::Message> asked = server->Expect(cmd::kPlanetData);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->payload, Int(kOwnPlanet));
  EXPECT_EQ(solar().AwaitingPlanetId(), kOwnPlanet);
  ASSERT_NE(solar().GetSelectedPlanet(), nullptr);
  EXPECT_EQ(solar().GetSelectedPlanet()->id, kOwnPlanet);

  // The answer fills the list with the designs; the next keeps the scroll position and
  // shows the queued batch above them.
  PlanetRecord own = solar().GetPlanetList()[1];
  own.titaniumStock = 2000, own.heliumStock = 1000, own.population = 1000;
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(own)), 0);
  ASSERT_EQ(make.List()->GetItemCount(), 14);
  make.ScrollList(3);
  ASSERT_EQ(make.GetListScrollPos(), 3);
  own.productionQueue[0] = {601, 2};
  own.productionFinish = ::time(nullptr) + 1200;
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(own)), 0);
  EXPECT_EQ(make.List()->GetItemCount(), 15);
  EXPECT_EQ(make.GetListScrollPos(), 3);
  // Another planet's update leaves the list alone.
  ASSERT_EQ(ToSolar(cmd::kPlanetTrust, Bytes(solar().GetPlanetList()[2])), 0);
  EXPECT_EQ(make.List()->GetItemCount(), 15);

  // A design row opens the ship-count dialog for the planet with what its stock pays for.
  Post(u"BuildingList bt1 Click");
  ASSERT_TRUE(game().ShipInput().IsVisible());
  EXPECT_EQ(game().ShipInput().DesignId(), 601u);
  EXPECT_EQ(game().ShipInput().Maximum(), 10);
  EXPECT_EQ(game().ShipInput().PlanetId(), uint32_t(kOwnPlanet));
  game().ShipInput().Hide();

  // The extra button opens the design list.
  Recorder events({u"BtDesign Click"});
  Post(u"BtEx Click");
  EXPECT_EQ(events.seen, std::vector<std::u16string>{u"BtDesign Click"});
  EXPECT_FALSE(log.Has("is not built yet"));
}

TEST_F(SolarSessionTest, SelectionsShiftClicksFocusAndDragging) {
  Enter(2, false, {Fleet(51, kPlayer, 2)});
  SelectOwnPlanet();
  ASSERT_NE(solar().PlanetMenu(), nullptr);
  EXPECT_TRUE(solar().PlanetMenu()->IsVisible());
  // Any other selection hides the menu and forgets the menu planet; a fleet also the awaited one.
  Post(u"Fleet_51 Click");
  EXPECT_FALSE(solar().PlanetMenu()->IsVisible());
  EXPECT_EQ(solar().MenuPlanetIndex(), -1);
  EXPECT_EQ(solar().AwaitingPlanetId(), -1);
  // Shift names the object in the chat's input.
  Vorn::GUIEditBox* chat = game().ChatWindow().GetInputBox();
  ASSERT_NE(chat, nullptr);
  chat->SetText(u"at ");
  plat::windows().setAsyncKey(16, true);
  Post(u"Planet_0 Click");
  Post(u"Fleet_51 Click");
  plat::windows().setAsyncKey(16, false);
  EXPECT_EQ(chat->GetText(), u"at P31F51");

  // A focus planet of the entered system is centred and clicked; one elsewhere is forgotten.
  Recorder clicks({u"Planet_1 Click", u"Planet_0 Click"});
  solar().SetFocusPlanet(12345);
  Enter(3);
  EXPECT_TRUE(clicks.seen.empty());
  solar().SetFocusPlanet(kOwnPlanet);
  Enter(4);
  EXPECT_EQ(clicks.seen, (std::vector<std::u16string>{u"Planet_1 Click"}));
  EXPECT_EQ(solar().Objects()->GetX(), (1024 - 224) / 2 - 6 * 45);
  Enter(5);
  EXPECT_EQ(clicks.seen.size(), 1u) << "the focus is used once";

  // Dragging moves the object layer by the mouse's movement until the button goes up.
  static Vorn::CMouse* mouse = [] {
    if (!Vorn::GetMouse()) Vorn::SetMouse(new Vorn::CMouse);
    return Vorn::GetMouse();
  }();
  auto move = [](int32_t x, int32_t y) {
    mouse->OnWindowMessage(0, plat::kMsgMouseMove, 0, static_cast<intptr_t>((y << 16) | (x & 0xFFFF)));
    Vorn::GetEventManager().DispatchQueued();
  };
  const int32_t x0 = solar().Objects()->GetX(), y0 = solar().Objects()->GetY();
  move(100, 100);
  Post(u"SolarObjs LB Down");
  EXPECT_TRUE(solar().IsDragging());
  move(90, 80);
  EXPECT_EQ(solar().Objects()->GetX(), x0 - 10);
  EXPECT_EQ(solar().Objects()->GetY(), y0 - 20);
  Post(u"LB Up");
  EXPECT_FALSE(solar().IsDragging());
  move(50, 50);
  EXPECT_EQ(solar().Objects()->GetX(), x0 - 10);
}

TEST_F(SolarSessionTest, DockyardsAndBuildingKindsCountWithinTheHundredSlots) {
  PlanetRecord p = Planet(1, kPlayer, 0, 0);
  EXPECT_EQ(FindPlanetDockyard(p), -1);
  p.buildings[0] = kMine, p.buildings[1] = kLab, p.buildings[2] = kDock;
  p.constructionQueue[0] = kMine2, p.constructionQueue[1] = -1, p.constructionQueue[2] = kLab;
  EXPECT_EQ(FindPlanetDockyard(p), 2);
  EXPECT_EQ(CountPlanetBuildingsOfKind(p, "he3"), 2);
  EXPECT_EQ(CountPlanetBuildingsOfKind(p, "res"), 2);
  EXPECT_EQ(CountPlanetBuildingsOfKind(p, "dockyard"), 1);
  EXPECT_EQ(CountPlanetBuildingsOfKind(p, "other"), 0);
  // Every slot full: the walk stops at the hundredth.
  for (int32_t& b : p.buildings) b = kMine;
  EXPECT_EQ(FindPlanetDockyard(p), -1);
  EXPECT_EQ(CountPlanetBuildingsOfKind(p, "he3"), 101);
}

}  // namespace
