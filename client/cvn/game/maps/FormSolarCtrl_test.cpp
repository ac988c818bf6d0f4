// The side panel: what it shows for another player's planet, the player's own planets with
// their construction and production, suns and warp gates, and its ticking.
#include "client/cvn/game/maps/FormSolarCtrl.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"
#include "platform/core/Clock.h"

namespace {

using maptest::MapWorld;

// Wraps the side panel of a MapWorld so that a test can ask for its nodes by name. It keeps
// references only, so the world has to be declared before it and outlive it.
struct Panel {
  explicit Panel(MapWorld& w) : w(w), ctrl(w.node.SidePanel()) {}
  Vorn::SceneNode* Node(const char16_t* name) const { return Find(ctrl.Panel(), name); }
  // The marker text keeps a mistyped or missing label from passing as an empty one where a test
  // expects u"".
  std::u16string Text(const char16_t* name) const {
    auto* label = dynamic_cast<Vorn::GUILabel*>(Node(name));
    return label ? label->GetText() : u"<missing>";
  }
  // A missing node counts as hidden, so a false result alone does not prove that the node exists.
  bool Shown(const char16_t* name) const {
    Vorn::SceneNode* n = Node(name);
    return n && n->IsVisible();
  }
  // Searches depth first: each node is asked for the name before its children are entered, so a
  // test need not know in which group a label lies.
  static Vorn::SceneNode* Find(Vorn::SceneNode* root, const char16_t* name) {
    if (!root) return nullptr;
    if (Vorn::SceneNode* n = root->FindChild(name)) return n;
    for (const auto& [key, child] : root->Children())
      if (Vorn::SceneNode* n = Find(child.get(), name)) return n;
    return nullptr;
  }
  MapWorld& w;
  FormSolarCtrl& ctrl;
};

// Goes through the early return for planets of other players, then the battle view, then a planet
// without an owner.
TEST(FormSolarCtrl, AnotherPlayersPlanetShowsItsDescriptionOnlyAndDoesNotTick) {
  MapWorld w;
  Panel p(w);
  PlanetRecord planet = maptest::Planet(11, 3, 4, w.kOther);
  planet.acreage = 12, planet.environment = 80, planet.titaniumConcentration = 30,
  planet.heliumConcentration = 70;
  // Set although the first view must not show it: the stocks group has to stay hidden until the
  // battle view is asked for.
  planet.titaniumStock = 1234567;
  w.drawing.AddPlanet(planet);
  p.ctrl.ShowPlanetInfo(&w.drawing, &w.drawing.Planets()[0], true, false);
  EXPECT_TRUE(p.ctrl.IsVisible());
  EXPECT_EQ(p.Text(u"labObjName"), u"Planet 11");
  EXPECT_EQ(p.Text(u"labObjOwner"), u"Lord: Owner 8");  // no session: no army looked up
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"Area\nEnvironment\n");
  EXPECT_EQ(p.Text(u"labObjInfo"), u"12\n80%\n");
  EXPECT_EQ(p.Text(u"labResTiCon"), u"30%");
  EXPECT_EQ(p.Text(u"labResHe3Con"), u"70%");
  EXPECT_TRUE(p.Shown(u"PlanetInfo"));
  EXPECT_FALSE(p.Shown(u"MyPlanetInfo"));
  EXPECT_FALSE(p.Shown(u"ResPlanetInfo"));
  // Only an own planet registers the panel for ticks.
  EXPECT_FALSE(Vorn::GetPulseManager().Contains(&p.ctrl));
  Vorn::SceneNode* marker = w.Object(u"SelectSolarNode");
  EXPECT_TRUE(marker->IsVisible());
  // The planet lies in column 3, so the marker is expected at 135 - 10 = 125.
  EXPECT_EQ(marker->GetX(), 3 * 45 - 10);
  // Showing a planet's information moves the marker but selects nothing in the drawing.
  EXPECT_EQ(w.drawing.SelectedId(), 0);
  // The battle view shows the stocks too.
  p.ctrl.ShowPlanetInfo(&w.drawing, &w.drawing.Planets()[0], false, true);
  EXPECT_TRUE(p.Shown(u"ResPlanetInfo"));
  EXPECT_EQ(p.Text(u"labResTiHave"), u"Ti 1,234,567");
  // No owner.
  planet.ownerId = 0;
  // The local copy is passed this time, as the drawing's planet still has its owner.
  p.ctrl.ShowPlanetInfo(&w.drawing, &planet, true, false);
  EXPECT_EQ(p.Text(u"labObjOwner"), u"No owner");
}

// The player's planet: gains as the production state shows them, research, the running
// construction named by the queue, the used area and the progress bars on the tick.
TEST(FormSolarCtrl, TheOwnPlanetShowsGainsConstructionAndProgress) {
  // Each row changes the output state, the first queue entry or the job's length, and names the
  // texts and the bar that must follow. The entry ~5 is -6 and means slot 5, which the planet
  // below leaves empty; INT32_MIN means a slot far beyond the array.
  const struct {
    const char* name;
    int8_t outputState;
    int32_t queue0;  // first construction queue entry
    int64_t endAfterStart;
    const char16_t* gain;
    const char16_t* building;
    bool bar;
    // The clock moves 30 s, so a job of 60 s stands at 50. A job of no length and a row without a
    // job both stay at 0.
    int32_t percentAfter30s;
  } cases[] = {
      {"new building", 0, 5, 60, u"101", u"Mine", true, 50},
      {"halved gains", 1, 5, 60, u"50", u"Mine", true, 50},
      {"gains shown as 0", 2, 5, 60, u"0", u"Mine", true, 50},
      {"upgrade of slot 2 (entry -3)", 0, -3, 60, u"101", u"Big mine", true, 50},
      {"upgrade of an empty slot", 0, ~5, 60, u"101", u"", false, 0},
      {"upgrade of a slot past the list", 0, INT32_MIN, 60, u"101", u"", false, 0},
      {"end equals start", 0, 5, 0, u"101", u"Mine", true, 0},
      {"nothing under construction", 0, 0, 60, u"101", u"None", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row keeps bar values and tick registrations of one case out of the
    // next.
    MapWorld w;
    Panel p(w);
    BuildingRecord mine{}, bigMine{};
    // Type 5 leads to type 6, which is how the upgrade row comes to the name "Big mine".
    mine.id = 5, mine.nextLevelId = 6;
    records::SetFieldText(mine.name, u"Mine");
    bigMine.id = 6;
    records::SetFieldText(bigMine.name, u"Big mine");
    w.world.app->Tables().buildingTypes.Insert(mine);
    w.world.app->Tables().buildingTypes.Insert(bigMine);
    w.world.app->Player().outputState = c.outputState;
    w.world.app->Player().researchIncome = 40;
    PlanetRecord planet = maptest::Planet(12, 1, 1, w.kPlayer);
    planet.acreage = 9, planet.environment = 55;
    planet.titaniumGain = 101, planet.researchOutput = 3;
    // Slots 0 to 2 are filled, and slot 2 holds the mine that the entry -3 upgrades.
    planet.buildings[0] = 1, planet.buildings[1] = 1, planet.buildings[2] = 5;
    planet.constructionQueue[0] = c.queue0;
    // A second entry that waits: it counts towards the used area, but the label must name only the
    // first entry.
    planet.constructionQueue[1] = 7;
    const plat::TimeOfDay now = plat::clock().timeOfDay();
    planet.constructionStarts[0].seconds = now.sec;
    planet.constructionFinish = now.sec + c.endAfterStart;
    p.ctrl.ShowPlanetInfo(&w.drawing, &planet, true, false);
    EXPECT_TRUE(p.Shown(u"MyPlanetInfo"));
    EXPECT_TRUE(p.Shown(u"ResPlanetInfo"));
    EXPECT_EQ(p.Text(u"labResTiGain"), c.gain);
    EXPECT_EQ(p.Text(u"labResearch"), u"3/40");
    EXPECT_EQ(p.Text(u"labBuilding"), c.building);
    // Three buildings and the waiting entry 7 make 4; a positive first entry makes it 5, while an
    // upgrade takes no new area.
    EXPECT_EQ(p.Text(u"labObjInfo"), std::u16string(c.queue0 > 0 ? u"5" : u"4") + u"/9\n55%\n");
    EXPECT_EQ(p.Text(u"labShipBuilding"), u"None");
    EXPECT_EQ(p.Text(u"labShipBuildingTitle"), u"No dock");
    EXPECT_EQ(p.Shown(u"BuildingProgress"), c.bar);
    EXPECT_FALSE(p.Shown(u"ShipProgress"));
    EXPECT_TRUE(Vorn::GetPulseManager().Contains(&p.ctrl));
    // Moving the test clock and calling OnTick directly checks the bar without real waiting.
    w.world.clock->advanceMs(30000);
    p.ctrl.OnTick(1.0f);
    auto* bar = dynamic_cast<Vorn::GUIScrollBar*>(p.Node(u"BuildingProgress"));
    // Has to stop the test on failure, since the next line uses the pointer.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetValue(), c.percentAfter30s);
    // Showing something else stops the tick.
    PlanetRecord other = maptest::Planet(13, 2, 2, w.kOther);
    p.ctrl.ShowPlanetInfo(&w.drawing, &other, true, false);
    EXPECT_FALSE(Vorn::GetPulseManager().Contains(&p.ctrl));
  }
}

// Covers the four cases of the calculation: a fraction of a second dropped, the cap at 100, a span
// of zero, and a time before the start, which gives -100.
TEST(FormSolarCtrl, ProgressIsWholeSecondsCappedAt100AndZeroForAnEmptySpan) {
  const ACE_Time_Value start(1000), end(1100);
  EXPECT_EQ(FormSolarCtrl::ProgressPercent(start, end, ACE_Time_Value(1050, 999999)), 50);
  EXPECT_EQ(FormSolarCtrl::ProgressPercent(start, end, ACE_Time_Value(5000)), 100);
  EXPECT_EQ(FormSolarCtrl::ProgressPercent(start, start, ACE_Time_Value(5000)), 0);
  EXPECT_LT(FormSolarCtrl::ProgressPercent(start, end, ACE_Time_Value(900)), 0);
}

TEST(FormSolarCtrl, SunsGateAndTreasures) {
  MapWorld w;
  Panel p(w);
  SunRecord sun{};
  records::SetFieldText(sun.name, u"Sol");
  records::SetFieldText(sun.descriptionKey, "SUN_DESC");
  sun.gridX = 10, sun.gridY = 10, sun.picture = 1;
  // Without own planets only the description.
  std::vector<PlanetRecord> planets = {maptest::Planet(1, 1, 1, w.kOther)};
  // The only planet belongs to someone else, so all sums are 0 and the totals must not appear.
  p.ctrl.ShowSunInfo(&w.drawing, &sun, &planets);
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"A yellow sun");
  p.ctrl.ShowSunInfo(&w.drawing, &sun, nullptr);
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"A yellow sun");
  // With own planets the system's totals follow.
  planets.push_back(maptest::Planet(2, 2, 2, w.kPlayer));
  planets.push_back(maptest::Planet(3, 3, 3, w.kPlayer));
  // Two gains of 1,500,000 must be added to 3,000,000, and the research of 7 comes from one planet
  // only. Helium and population still appear, as 0, because one positive sum shows the whole
  // block.
  planets[1].titaniumGain = 1500000, planets[2].titaniumGain = 1500000, planets[2].researchOutput = 7;
  p.ctrl.ShowSunInfo(&w.drawing, &sun, &planets);
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"A yellow sun\n\nOutput\nTi 3,000,000\nHe 0\nPop 0\n\nResearch\n7");

  // A newbie system's gate: 2300 s after its time there are 100 s to wait.
  WarpGateRecord gate = maptest::Gate(4, 5, 5);
  // The wait lasts 2400 s, so 100 s are left, shown as 0:01:40.
  gate.coolDownStart.seconds = plat::clock().timeOfDay().sec - 2300;
  p.ctrl.ShowWarpGateInfo(&w.drawing, &gate, true);
  EXPECT_EQ(p.Text(u"labObjName"), u"Gate 4");
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"Newbie gate\n\nWait 0:01:40");
  // Exactly at the end of the wait the gate counts as open, so the line with the remaining time
  // disappears.
  gate.coolDownStart.seconds = plat::clock().timeOfDay().sec - 2400;
  p.ctrl.ShowWarpGateInfo(&w.drawing, &gate, true);
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"Newbie gate");
  gate.coolDownStart.seconds = INT64_MAX;  // a time past any range waits, and does not wrap
  p.ctrl.ShowWarpGateInfo(&w.drawing, &gate, true);
  // Checks only that a wait is still shown, not how the huge duration is written.
  EXPECT_NE(p.Text(u"labObjInfoTitle"), u"Newbie gate");
  // The same gate still carries its far-off time, but outside a newbie system that time is not
  // looked at.
  p.ctrl.ShowWarpGateInfo(&w.drawing, &gate, false);
  EXPECT_EQ(p.Text(u"labObjName"), u"To Gate 4");
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"Leads to Gate 4.");

  TreasureRecord treasure{};
  records::SetFieldText(treasure.descriptionKey, "TRE_DESC");
  treasure.gridX = 2, treasure.gridY = 3;
  p.ctrl.ShowTreasureInfo(&w.drawing, &treasure);
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"A chest");
  EXPECT_EQ(w.Object(u"SelectSolarNode")->GetY(), 3 * 45 - 10);

  // Clearing empties the texts and announces it.
  Vorn::testing::EventRecorder cleared{u"SolarCtrlClear"};
  // Drops what was recorded so far, so that the last check sees only the event of the next call.
  cleared.Take();
  p.ctrl.ShowWaitText(u"PLANET DATA LOADING...");
  EXPECT_EQ(p.Text(u"labObjInfoTitle"), u"PLANET DATA LOADING...");
  // The name is empty because ShowWaitText clears the panel before it writes its text.
  EXPECT_EQ(p.Text(u"labObjName"), u"");
  EXPECT_EQ(cleared.Take(), std::vector<std::u16string>{u"SolarCtrlClear"});
}

}  // namespace
