// The star-system drawing in the shared node tree: objects and their nodes, bad records,
// the cloud, fleet flights with the selection marker, dragging, draw priorities and halos.
#include "client/cvn/game/maps/SolarGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/game/maps/SolarNode.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

using maptest::MapWorld;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(SolarGraph, ObjectsThatAreNotShownGetNoNodeAndGiveUpTheirIndex) {
  MapWorld w;
  PlanetRecord hidden = maptest::Planet(1, 2, 3, 0), shown = maptest::Planet(2, 4, 5, 0);
  hidden.shown = 0;
  WarpGateRecord hiddenGate = maptest::Gate(9, 1, 1);
  hiddenGate.shown = 0;
  w.drawing.AddPlanet(hidden);
  w.drawing.AddPlanet(shown);
  w.drawing.AddWarpGate(hiddenGate);
  w.drawing.AddWarpGate(maptest::Gate(10, 6, 6));
  ASSERT_EQ(w.drawing.Planets().size(), 1u);
  EXPECT_EQ(w.drawing.Planets()[0].id, 2);
  Vorn::SceneNode* planet = w.Object(u"Planet_0");
  ASSERT_NE(planet, nullptr);
  EXPECT_EQ(planet->GetX(), 4 * 45);
  EXPECT_EQ(planet->GetY(), 5 * 45);
  EXPECT_EQ(w.Object(u"Planet_1"), nullptr);
  ASSERT_EQ(w.drawing.WarpGates().size(), 1u);
  EXPECT_EQ(w.drawing.WarpGates()[0].id, 10);
  auto* label = dynamic_cast<Vorn::GUILabel*>(w.Object(u"Warp_Lab_0"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"To Gate 10");
}

TEST(SolarGraph, DirectionCodesTurnIntoRotationsAndOthersFaceSmallerX) {
  const struct {
    int8_t code;
    float radians;
  } cases[] = {{0, 0}, {1, kPi / 2}, {2, kPi}, {3, -kPi / 2}, {4, 0}, {-1, 0}, {127, 0}, {-128, 0}};
  MapWorld w;
  int32_t id = 100;
  for (const auto& c : cases) {
    EXPECT_EQ(SolarGraph::DirectionAngle(c.code), c.radians) << int(c.code);
    FleetRecord f = maptest::Fleet(++id, w.kOther, 2, 2);
    f.heading = c.code;
    w.drawing.AddFleet(f, 1, w.kOtherNation);
    Vorn::SceneNode* button = w.Object(u"Fleet_" + maptest::Num(id));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetRotation(), c.radians) << int(c.code);
  }
}

TEST(SolarGraph, CloudNumbersAndPercentagesAtAndAroundTheirBounds) {
  const struct {
    int32_t picture, percent, size;
    bool drawn;
    int64_t placed;  // per cent of the view the cloud's centre lands on
  } cases[] = {
      {1, 0, 20, true, 25},
      {1, 49, 20, true, 50},
      {1, 50, 20, true, 50},
      {1, 51, 20, true, 50},
      {1, 100, 20, true, 75},
      {1, -1, 20, true, 25},
      {1, 101, 20, true, 75},
      {0, 50, 20, false, 50},
      {-1, 50, 20, false, 50},
      {INT32_MIN, 0, 20, false, 25},
      {1, 50, INT32_MAX, true, 50},
      {1, INT32_MIN, -80, true, 50 - (50 - int64_t(INT32_MIN)) / 2},
      {1, INT32_MAX, INT32_MIN, true, 50 + (int64_t(INT32_MAX) - 50) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture) + " at " + std::to_string(c.percent));
    MapWorld w;
    StarSystemRecord s = maptest::System(5, u"Vega");
    s.cloudPicture = c.picture;
    s.cloudX = c.percent;
    s.cloudY = 50;
    s.cloudSize = c.size;
    w.drawing.SetupSystem(s, false);
    Vorn::SceneNode* clouds = w.node.Root()->FindChild(u"SolarClouds");
    ASSERT_NE(clouds, nullptr);
    EXPECT_EQ(clouds->SpriteCount(), c.drawn ? 1 : 0);
    EXPECT_EQ(Vorn::GetSceneManager().HasSprite(u"SolarCloudSP"), c.drawn);
    EXPECT_EQ(SolarGraph::CloudPercent(c.percent), c.placed);
    if (c.drawn) {
      EXPECT_FLOAT_EQ(clouds->GetScaleX(), float(int64_t(c.size) + 80) / 100.0f);
    }
    // A cleared drawing frees the cloud's name for the next system.
    w.drawing.ClearSystem();
    EXPECT_FALSE(Vorn::GetSceneManager().HasSprite(u"SolarCloudSP"));
  }
}

// Fleet 5 of the player at cell (1, 1), selected, moved to (3, 1) and 0.0625 s later on to
// (3, 4): both legs fly one after the other, and the marker follows the fleet.
TEST(SolarGraph, AFleetMovedTwiceFliesBothLegsWithTheMarkerAndARemovedFleetHidesIt) {
  MapWorld w;
  w.drawing.AddFleet(maptest::Fleet(5, w.kPlayer, 1, 1), 1, w.kNation);
  w.drawing.ShowSelectionMarker(45 - 10, 45 - 10, 5);
  w.drawing.SetInterval(0.01f);
  w.drawing.QueueFleetMove(5, 3, 1, false, 500, 500);
  w.drawing.OnTick(0.0625f);
  w.drawing.QueueFleetMove(5, 3, 4, false, 500, 500);
  ASSERT_EQ(w.drawing.Moves().at(5).size(), 2u);
  EXPECT_EQ(w.drawing.Fleets().at(5).gridX, 3);  // the record takes the last target at once
  EXPECT_EQ(w.drawing.Fleets().at(5).gridY, 4);

  Vorn::SceneNode* fleet = w.Object(u"Fleet_5");
  Vorn::SceneNode* marker = w.Object(u"SelectSolarNode");
  ASSERT_TRUE(fleet && marker);
  const struct {
    float tick;  // seconds since the last step
    int32_t x, y;
  } steps[] = {
      {0.4375f, 45, 45},  // 0.5 s: turned, not flown yet
      {0.25f, 90, 45},    // 0.75 s: halfway along the first leg
      {0.25f, 135, 45},   // 1.0 s: there, turning back
      {0.5f, 135, 45},    // 1.5 s: the first leg ends; the same tick turns the second 0.5 s
      {0.25f, 135, 112},  // 1.75 s: halfway along the second leg (45 + 67.5)
      {0.75f, 135, 180},  // 2.5 s: done
  };
  for (const auto& s : steps) {
    w.drawing.OnTick(s.tick);
    EXPECT_EQ(fleet->GetX(), s.x);
    EXPECT_EQ(fleet->GetY(), s.y);
    EXPECT_EQ(marker->GetX(), s.x - 10);
    EXPECT_EQ(marker->GetY(), s.y - 10);
    EXPECT_TRUE(marker->IsVisible());
    EXPECT_EQ(w.Object(u"Fleet_Number_5")->GetX(), s.x + 2);
  }
  EXPECT_TRUE(w.drawing.Moves().empty());

  // A move that ends by removing the fleet takes its nodes and hides the marker.
  w.drawing.QueueFleetMove(5, 3, 4, true, 500, 500);  // to its own cell: no NaN heading
  EXPECT_FALSE(std::isnan(w.drawing.Moves().at(5).front().travelHeading));
  w.drawing.OnTick(1.6f);
  EXPECT_EQ(w.Object(u"Fleet_5"), nullptr);
  EXPECT_EQ(w.Object(u"Fleet_Number_5"), nullptr);
  EXPECT_EQ(w.Object(u"Fleet_Flag_5"), nullptr);
  EXPECT_FALSE(marker->IsVisible());
  EXPECT_EQ(w.drawing.Fleets().count(5), 0u);
}

TEST(SolarGraph, MovesOfUnknownFleetsAndZeroTimesDoNothingHarmful) {
  MapWorld w;
  w.drawing.QueueFleetMove(77, 1, 1, false, 500, 500);
  EXPECT_TRUE(w.drawing.Moves().empty());
  w.drawing.AddFleet(maptest::Fleet(6, w.kOther, 0, 0), 1, w.kOtherNation);
  w.drawing.QueueFleetMove(6, 20, 20, false, 0, 0);
  w.drawing.QueueFleetMove(6, 2, 2, false, -500, -1);
  w.drawing.OnTick(0.0f);
  EXPECT_TRUE(w.drawing.Moves().empty());
  EXPECT_EQ(w.Object(u"Fleet_6")->GetX(), 90);
  w.drawing.RemoveFleet(6);
  w.drawing.RemoveFleet(6);
  w.drawing.UpdateFleet(6, 1, maptest::Fleet(6, w.kOther, 0, 0), nullptr);
  EXPECT_TRUE(w.drawing.Fleets().empty());
}

TEST(SolarGraph, DraggingStopsAtTheEdgeAndLeavesTheStarFieldsOnThatAxis) {
  MapWorld w;
  Vorn::SceneNode* objects = w.node.Root()->FindChild(u"SolarObjs");
  Vorn::SceneNode* stars1 = w.node.Root()->FindChild(u"SolarLinks1");
  Vorn::SceneNode* stars2 = w.node.Root()->FindChild(u"SolarLinks2");
  w.drawing.BeginDrag();
  w.drawing.Drag(100, -40);  // free on both axes
  EXPECT_EQ(objects->GetX(), 100);
  EXPECT_EQ(objects->GetY(), -40);
  EXPECT_EQ(stars1->GetX(), 50);
  EXPECT_EQ(stars1->GetY(), -20);
  EXPECT_EQ(stars2->GetX(), 25);
  EXPECT_EQ(stars2->GetY(), -10);
  w.drawing.Drag(500, -40);  // beyond x = 200: the map stops there, the fields keep their x
  EXPECT_EQ(objects->GetX(), 200);
  EXPECT_EQ(objects->GetY(), -80);
  EXPECT_EQ(stars1->GetX(), 50);
  EXPECT_EQ(stars1->GetY(), -40);
  EXPECT_EQ(stars2->GetX(), 25);
  EXPECT_EQ(stars2->GetY(), -20);
  w.drawing.Drag(10, -100000);  // both axes stop: nothing moves behind the map
  EXPECT_EQ(objects->GetX(), 200);
  EXPECT_EQ(objects->GetY(), 200 - int32_t(objects->GetHeight()));
  EXPECT_EQ(stars1->GetY(), -40);
}

TEST(SolarGraph, OwnFleetsDrawAboveOwnPlanetsAboveOtherFleetsAboveOtherPlanets) {
  MapWorld w;
  w.drawing.AddPlanet(maptest::Planet(1, 1, 1, w.kOther));
  w.drawing.AddPlanet(maptest::Planet(2, 2, 2, w.kPlayer));
  w.drawing.AddFleet(maptest::Fleet(3, w.kOther, 3, 3), 1, w.kOtherNation);
  w.drawing.AddFleet(maptest::Fleet(4, w.kPlayer, 4, 4), 1, w.kNation);
  auto priority = [&](const char16_t* name) { return w.Object(name)->GetPriority(); };
  EXPECT_EQ(priority(u"Planet_1"), 4501);
  EXPECT_EQ(priority(u"Planet_HaloF_1"), 4501);
  EXPECT_EQ(priority(u"Planet_Flag_1"), 4501);
  EXPECT_EQ(priority(u"Fleet_3"), 1000);
  EXPECT_EQ(priority(u"Fleet_Number_3"), 1000);
  EXPECT_EQ(priority(u"Fleet_Flag_3"), 5001);  // another nation's fleet carries a flag
  EXPECT_EQ(priority(u"Fleet_4"), 5002);
  EXPECT_EQ(priority(u"Fleet_Flag_4"), 5002);
  EXPECT_LT(priority(u"Planet_0"), 1000);
  EXPECT_EQ(priority(u"Line3Node"), -99999999);
  // The flags show the owner: the player's own colour, else the system's nation's.
  EXPECT_EQ(w.Object(u"Planet_Flag_0")->SpriteCount(), 1);
  const Vorn::Sprite* own = Vorn::GetSceneManager().FindSprite(u"Planet_Flag_1");
  const Vorn::Sprite* other = Vorn::GetSceneManager().FindSprite(u"Planet_Flag_0");
  ASSERT_TRUE(own && other);
  EXPECT_FLOAT_EQ(own->GetTextureMatrix().m[2][0], 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(other->GetTextureMatrix().m[2][0], (16.0f * w.kSystemNation + 16) / 256.0f);
}

TEST(SolarGraph, AHaloIsLoadedOnceForItsNumberAndGoesWithTheOwner) {
  MapWorld w;
  PlanetRecord p = maptest::Planet(1, 1, 1, w.kOther);
  p.halo = 2;
  w.drawing.AddPlanet(p);
  Vorn::SceneNode* back = w.Object(u"Planet_HaloB_0");
  Vorn::SceneNode* front = w.Object(u"Planet_HaloF_0");
  ASSERT_EQ(back->SpriteCount(), 1);
  ASSERT_EQ(front->SpriteCount(), 1);
  EXPECT_EQ(back->Tag(), u"2");
  const Vorn::Sprite* first = Vorn::GetSceneManager().FindSprite(u"Planet_HaloF_0");
  EXPECT_EQ(first->GetFile(), u"\\Map\\Planet\\halo2.xac");
  w.drawing.SetPlanetHalo(0, p);
  EXPECT_EQ(Vorn::GetSceneManager().FindSprite(u"Planet_HaloF_0"), first);  // kept as it was
  p.halo = 3;
  w.drawing.SetPlanetHalo(0, p);
  EXPECT_EQ(Vorn::GetSceneManager().FindSprite(u"Planet_HaloF_0")->GetFile(), u"\\Map\\Planet\\halo3.xac");
  p.ownerId = 0;
  w.drawing.SetPlanetHalo(0, p);
  w.drawing.SetPlanetFlag(0, p);
  EXPECT_EQ(back->SpriteCount(), 0);
  EXPECT_EQ(front->SpriteCount(), 0);
  EXPECT_EQ(w.Object(u"Planet_Flag_0")->SpriteCount(), 0);
  EXPECT_TRUE(back->Tag().empty());
}

}  // namespace
