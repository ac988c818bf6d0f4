// The fleet panel: own and foreign fleets, cargo, the target option and switching the
// actions off.
#include "client/cvn/game/maps/FleetCtrl.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"

namespace {

using maptest::MapWorld;

// Runs the fleet panel inside a MapWorld and checks the state of its nodes. The first test goes
// through a table of owners and cargoes; the second switches the actions off and on and then
// updates the shown fleet. Both set shownFleetId by hand before they remove or update the fleet,
// because ShowFleetInfo does not set it.
TEST(FleetCtrl, CommandButtonsAndTheTargetOptionFollowTheOwnerAndTheCargo) {
  const struct {
    const char* name;
    bool own;
    int32_t titanium, helium, population;
    bool buttons, unload;
  } cases[] = {
      {"own fleet without cargo", true, 0, 0, 0, true, false},
      {"own fleet with population only", true, 0, 0, 5, true, true},
      {"own fleet with titanium", true, 9, 0, 0, true, true},
      {"another player's fleet", false, 9, 9, 9, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, so visibility or a selection left by one case cannot satisfy
    // the next.
    MapWorld w;
    FleetCtrl& panel = w.node.FleetPanel();
    FleetRecord f = maptest::Fleet(21, c.own ? w.kPlayer : w.kOther, 4, 6);
    f.titanium = c.titanium, f.helium = c.helium, f.population = c.population;
    f.targetOption = 1;
    CommanderRecord commander{};
    records::SetFieldText(commander.name, u"Ada");
    commander.level = 12;
    w.drawing.AddFleet(f, 1, c.own ? w.kNation : w.kOtherNation);
    panel.shownFleetId = 21;
    // The record is taken from the drawing's own fleets, so AddFleet has to run first.
    panel.ShowFleetInfo(&w.drawing, &w.drawing.Fleets().at(21), &commander);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.labName->GetText(), u"Fleet 21");
    EXPECT_EQ(panel.labInfo->GetText(), u"Ada  Lv:12");
    EXPECT_EQ(panel.labPopulation->GetText(), u"Pop " + maptest::Num(c.population));
    EXPECT_EQ(panel.buttons->IsVisible(), c.buttons);
    // For a foreign fleet the whole button container is hidden and the unload button's own flag is
    // not updated, so the table's value is not compared there.
    if (c.own) {
      EXPECT_EQ(panel.unload->IsVisible(), c.unload);
    }
    // The lines below dereference the option group, so a missing one must end the test here.
    ASSERT_NE(panel.target, nullptr);
    // The option is selected for foreign fleets too; they differ in that it cannot be changed.
    EXPECT_EQ(panel.target->GetSelectedIndex(), 1);
    EXPECT_EQ(panel.target->IsDisabled(), !c.own);
    // The marker sits on the fleet and follows it.
    EXPECT_EQ(w.drawing.SelectedId(), 21);
    // The fleet stands in column 4 and a cell is 45 pixels wide, so the marker is expected at 180
    // - 10 = 170.
    EXPECT_EQ(w.Object(u"SelectSolarNode")->GetX(), 4 * 45 - 10);
    // Removing the shown fleet hides the panel.
    w.drawing.RemoveFleet(21);
    EXPECT_FALSE(panel.IsVisible());
  }
}

TEST(FleetCtrl, AScreenOpenedForTheShownFleetSwitchesItsActionsOffUntilItCloses) {
  MapWorld w;
  FleetCtrl& panel = w.node.FleetPanel();
  FleetRecord f = maptest::Fleet(22, w.kPlayer, 1, 1);
  w.drawing.AddFleet(f, 1, w.kNation);
  // The null commander takes the path without a portrait and without a commander line.
  panel.ShowFleetInfo(&w.drawing, &w.drawing.Fleets().at(22), nullptr);
  EXPECT_TRUE(panel.buttons->IsVisible());
  // The direct call takes the place of a screen that opens for the fleet.
  panel.SetActive(false);
  EXPECT_FALSE(panel.buttons->IsVisible());
  EXPECT_TRUE(panel.target->IsDisabled());
  panel.SetActive(true);
  EXPECT_TRUE(panel.buttons->IsVisible());
  EXPECT_FALSE(panel.target->IsDisabled());
  // An updated record of the shown fleet refills the panel.
  f.population = 3;
  // The id has to name the fleet before the update, as it tells which fleet the panel shows.
  panel.shownFleetId = 22;
  w.drawing.UpdateFleet(22, 1, f, nullptr);
  EXPECT_EQ(panel.labPopulation->GetText(), u"Pop 3");
  // A population of 3 is enough cargo for the unload button.
  EXPECT_TRUE(panel.unload->IsVisible());
}

}  // namespace
