// Ship designs in the real client against the test server's "design" scenario: a new
// design made in the wizard reaches the server with its totals, and a change of the design
// in slot 4 goes out as command 154 while Ctrl is held and as 153 without it, carrying the
// slot in the id field and cut to the smaller hull it was moved to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/common/CommandCodes.h"
#include "include/common/CommanderRecords.h"
#include "tools/world/World.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ShipDesign Sent(const cvn::testserver::Message& m) {
  ShipDesign d;
  std::memset(&d, 0, sizeof d);
  if (m.payload.size() == sizeof d) std::memcpy(&d, m.payload.data(), sizeof d);
  return d;
}

std::u16string Name(const ShipDesign& d) {
  size_t n = 0;
  while (n < std::size(d.name) && d.name[n] != 0) ++n;
  return std::u16string(d.name, n);
}

// The session is up once its start has offered the nations (the scenario's player was
// created hours ago and is in no nation).
//
// Opens the change of the design in the fifth row of the design list (slot 4), renames
// it and moves it to the first hull (the Scout), then submits with or without Ctrl.
std::string ChangeSlot4(const std::string& newName, bool ctrl) {
  std::string s =
      "post BtDesign Click\n"
      "waitnode DesignList item4 30\n"
      "clicknode DesignList item4\n"
      "wait Select DesignList item4 5\n"
      "clicknode BtDesignModify\n"
      "waitnode frmDesign1 30\n"
      "clicknode zeShipName\n"
      "wait zeShipName LB Down 5\n"
      "key Ctrl+A\n"
      "type " +
      newName +
      "\n"
      "clicknode ShipList item0\n"
      "wait Select ShipList item0 5\n"
      "clicknode BtDesign1Next\n"
      "waitnode frmDesign2 10\n";
  if (ctrl) s += "keydown Ctrl\n";
  s += "clicknode BtDesign2OK\nwait BtDesign2OK Click 10\n";
  if (ctrl) s += "keyup Ctrl\n";
  return s;
}

TEST(ShipDesign, ANewDesignAndChangesOfSlot4ReachTheServer) {
  cvnworld::World world("design");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "wait BtNation Click 60\n"
      "waitnode labCom 60\n"  // the session's notice
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "post BtDesign Click\n"
      "waitnode labCom 30\n"  // the list's first-use help
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "clicknode BtDesignCreate\n"
      "waitnode frmDesign1 30\n"
      "clicknode zeShipName\n"
      "wait zeShipName LB Down 5\n"
      "type Falcon\n"
      "clicknode ShipList item1\n"
      "wait Select ShipList item1 5\n"
      "clicknode BtDesign1Next\n"
      "waitnode frmDesign2 10\n"
      "clicknode CompList item1\n"
      "wait Select CompList item1 5\n"
      "clicknode BtDesign2Install\n"
      "wait BtDesign2Install Click 5\n"
      "clicknode CompList item0\n"
      "wait Select CompList item0 5\n"
      "clicknode BtDesign2Install\n"
      "wait BtDesign2Install Click 5\n"
      "dump " +
      world.Path("step2.txt") +
      "\n"
      "clicknode BtDesign2OK\n"
      "wait BtDesign2OK Click 10\n" +
      ChangeSlot4("Corsair", true) + ChangeSlot4("Marauder", false) + "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The second step showed the two components and the costs of hull and components.
  const std::string step2 = world.Read("step2.txt");
  EXPECT_TRUE(Has(step2, "ShipCompList item0")) << step2;
  EXPECT_TRUE(Has(step2, "text=\"Ion Drive\"")) << step2;
  EXPECT_TRUE(Has(step2, "text=\"Laser\"")) << step2;
  EXPECT_TRUE(Has(step2, "text=\"Capacity left: 5\"")) << step2;

  auto& server = world.server();
  const auto created = server.Expect(cmd::kNewDesign, std::chrono::seconds(1));
  ASSERT_TRUE(created);
  const ShipDesign d = Sent(*created);
  EXPECT_EQ(d.id, 0);
  EXPECT_EQ(Name(d), u"Falcon");
  EXPECT_EQ(d.hullId, 1u);
  EXPECT_EQ(d.components[0].componentId, 2u);
  EXPECT_EQ(d.components[1].componentId, 1u);
  EXPECT_EQ(d.components[2].componentId, 0u);
  // Frigate 200 / 100 / 20 / 1200 s, Ion Drive 40 titanium and 60 s, Laser 10 and 60 s.
  EXPECT_EQ(d.titaniumCost, 250);
  EXPECT_EQ(d.heliumCost, 100);
  EXPECT_EQ(d.populationCost, 20);
  EXPECT_EQ(d.buildSeconds, 1320);

  for (const auto& [command, name] :
       {std::pair{cmd::kChangeDesign2, u"Corsair"}, std::pair{cmd::kChangeDesign, u"Marauder"}}) {
    SCOPED_TRACE(command);
    const auto changed = server.Expect(command, std::chrono::seconds(1));
    ASSERT_TRUE(changed);
    const ShipDesign c = Sent(*changed);
    EXPECT_EQ(c.id, 4) << "the slot in the id field";
    EXPECT_EQ(Name(c), name);
    EXPECT_EQ(c.hullId, 5u);
    EXPECT_EQ(c.components[0].componentId, 2u);
    EXPECT_EQ(c.components[1].componentId, 0u) << "cut to the Scout's capacity";
    EXPECT_EQ(c.titaniumCost, 240);
  }
  EXPECT_FALSE(server.Expect(cmd::kChangeDesign, std::chrono::milliseconds(100)));
  EXPECT_FALSE(server.Expect(cmd::kChangeDesign2, std::chrono::milliseconds(100)));
}

// The design list reached through the main screen's button: a real click opens it, the
// first-use help shows, the catalogues open from it and return to it, the wizard opens
// from it, and a design deleted by its row goes out as its slot; the server's new player
// record refills the list.
TEST(ShipDesign, TheListOpensByClickShowsTheCataloguesAndDeletesBySlot) {
  cvnworld::World world("design");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "wait BtNation Click 60\n"
      "waitnode labCom 60\n"
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "clicknode BtDesign\n"
      "wait BtDesign Click 10\n"
      "waitnode frmDesign 30\n"
      "waitnode labCom 10\n"
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "clicknode DesignList item2\n"
      "wait Select DesignList item2 5\n"
      "dump " +
      world.Path("list.txt") +
      "\n"
      "clicknode BtDeisgnDelete\n"
      "waitnode labCom 10\n"
      "clicknode ComOk*\n"
      "wait DeisgnDeleteOK 10\n"
      "waitgone DesignList item4 10\n"
      "waitnode DesignList item3 30\n"
      "dump " +
      world.Path("refilled.txt") +
      "\n"
      "clicknode BtDesignHulls\n"
      "waitnode frmShipList 10\n"
      "clicknode AllShipList item1\n"
      "wait Select AllShipList item1 5\n"
      "dump " +
      world.Path("hulls.txt") +
      "\n"
      "clicknode BtShipListClose\n"
      "waitnode frmDesign 10\n"
      "clicknode BtDesignComps\n"
      "waitnode frmCompList 10\n"
      "clicknode AllCompList item6\n"
      "wait Select AllCompList item6 5\n"
      "dump " +
      world.Path("components.txt") +
      "\n"
      "clicknode BtCompListClose\n"
      "waitnode frmDesign 10\n"
      "clicknode BtDesignCreate\n"
      "waitnode frmDesign1 10\n"
      "waitgone frmDesign 10\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  const std::string list = world.Read("list.txt");
  EXPECT_TRUE(Has(list, "text=\"Lancer\"")) << list;
  EXPECT_TRUE(Has(list, "text=\"40\"")) << "the design cost";
  const auto deleted = world.server().Expect(cmd::kDeleteDesign, std::chrono::seconds(1));
  ASSERT_TRUE(deleted);
  ASSERT_EQ(deleted->payload.size(), 4u);
  int32_t slot = -1;
  std::memcpy(&slot, deleted->payload.data(), 4);
  EXPECT_EQ(slot, 2);
  const std::string refilled = world.Read("refilled.txt");
  EXPECT_FALSE(Has(refilled, "text=\"Lancer\"")) << refilled;
  EXPECT_TRUE(Has(refilled, "text=\"Raider\"")) << refilled;

  // The Dreadnought's one-of list is not met; the hostile component's name fills its field.
  const std::string hulls = world.Read("hulls.txt");
  EXPECT_TRUE(Has(hulls, "text=\"One of these:\"")) << hulls;
  EXPECT_TRUE(Has(hulls, "text=\"Shields Lv 5\"")) << hulls;
  const std::string components = world.Read("components.txt");
  EXPECT_TRUE(Has(components, "text=\"" + std::string(31, 'Y') + "\"")) << components;
  EXPECT_TRUE(Has(components, "Weight: 2147483647")) << components;
}

}  // namespace
