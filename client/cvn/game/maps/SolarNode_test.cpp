// The solar map node: its tree, built once; placement on a device reset; unloading.
#include "client/cvn/game/maps/SolarNode.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"

namespace {

using maptest::MapWorld;

TEST(SolarNode, BuildsItsTreeOnceInOrderAndHandsItToTheDrawings) {
  MapWorld w;
  Vorn::SceneNode* ui = w.world.app->InterfaceRoot();
  Vorn::SceneNode* root = ui->FindChild(u"Solar Map");
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->IsVisible());
  const char16_t* order[] = {u"SolarLinks2", u"SolarClouds",    u"SolarLinks1",
                             u"SolarObjs",   u"Now Solar Name", u"Now Solar Help"};
  for (size_t i = 0; i < std::size(order); ++i) {
    Vorn::SceneNode* child = root->FindChild(order[i]);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetPriority(), int32_t(i)) << i;
  }
  EXPECT_NE(dynamic_cast<Vorn::LinkNode*>(root->FindChild(u"SolarLinks1")), nullptr);
  EXPECT_EQ(root->FindChild(u"SolarObjs")->SpriteCount(), 2);  // the top and left frame lines
  ASSERT_NE(ui->FindChild(u"SolarCtrls"), nullptr);
  EXPECT_NE(ui->FindChild(u"SolarCtrls")->FindChild(u"SolarCtrl"), nullptr);
  EXPECT_NE(ui->FindChild(u"SolarCtrls")->FindChild(u"FleetCtrl"), nullptr);
  EXPECT_EQ(w.drawing.Root(), root);
  EXPECT_EQ(w.drawing.SidePanel(), &w.node.SidePanel());

  const int32_t children = ui->ChildCount();
  w.node.Build(ui, 3, 5, 5, false);  // a second call builds nothing
  EXPECT_EQ(ui->ChildCount(), children);

  // A device reset with a back buffer 1024 wide.
  Vorn::GetEventManager().Post(u"ResetDevice", u"", true);
  EXPECT_EQ(ui->FindChild(u"SolarCtrls")->GetX(), 1024 - 208);
  EXPECT_EQ(ui->FindChild(u"SolarCtrls")->GetY(), 32);
  EXPECT_EQ(root->FindChild(u"Now Solar Help")->GetWidth(), 769u);
}

TEST(SolarNode, UnloadRemovesTheTreeDetachesTheDrawingsAndIsHarmlessUnbuilt) {
  MapWorld w;
  SolarNode never;
  never.Unload();  // before Build: nothing

  w.drawing.AddFleet(maptest::Fleet(3, w.kPlayer, 1, 1), 1, w.kNation);
  PlanetRecord own = maptest::Planet(1, 2, 2, w.kPlayer);
  own.constructionQueue[0] = 5;
  w.node.SidePanel().ShowPlanetInfo(&w.drawing, &own, true, false);  // the panel ticks now
  w.node.Unload();
  Vorn::SceneNode* ui = w.world.app->InterfaceRoot();
  EXPECT_EQ(ui->FindChild(u"Solar Map"), nullptr);
  EXPECT_EQ(ui->FindChild(u"SolarCtrls"), nullptr);
  EXPECT_EQ(w.drawing.Root(), nullptr);
  EXPECT_FALSE(Vorn::GetPulseManager().Contains(&w.node.SidePanel()));
  // The drawing goes on without nodes.
  w.drawing.QueueFleetMove(3, 2, 2, false, 500, 500);
  w.drawing.OnTick(2.0f);
  w.drawing.ClearSystem();
  w.node.SidePanel().OnTick(1.0f);
  w.node.Build(ui, 0, 0, 0, false);  // a node set is built once in its owner's life
  EXPECT_EQ(ui->FindChild(u"Solar Map"), nullptr);
}

}  // namespace
