// Warps on the galaxy map inside a logged-in session: the player's fleets in warp with their
// icons and the warp list, planning a warp with its cost, time and the messages sent, the
// star-gate jump, and the access panel of nation officers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/core/Clock.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

constexpr int32_t kPlayer = 42;
constexpr int32_t kNation = 4;
// The map names a fleet's icon after its id, so this one is looked up as "WIcon900" below.
constexpr int32_t kFleetId = 900;

int64_t Now() {
  return plat::clock().timeOfDay().sec;
}

// Expected texts come from the same table the client reads, so the tests don't depend on the
// wording of the language file.
std::u16string Lng(const char16_t* key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// The systems of a test galaxy: index = position, links as given.
StarSystemRecord System(int32_t index, const std::u16string& name, int32_t x, int32_t y,
                        std::initializer_list<int32_t> links = {}, int32_t owner = 0) {
  // Links fill the slots from 0 on. The list isn't checked against the size of the array, so keep
  // it short; the tests here pass at most two.
  StarSystemRecord s = tr::StarSystem(index, name, x, y);
  size_t k = 0;
  for (int32_t l : links) s.links[k++] = l;
  s.nationId = owner;
  s.openFlag = 0;  // no passage for other nations
  return s;
}

// A fleet of the test player under way. The path holds the systems still ahead, without the
// current one, and must fit the route's 200 slots. The departure is wrapped in a stamp while the
// arrival is plain seconds.
FleetRecord WarpFleet(int32_t id, int32_t from, std::vector<int32_t> path, int64_t departure,
                      int64_t arrival) {
  FleetRecord f = tr::Fleet(id, u"Fleet" + maptest::Num(id), kPlayer, 0, 0);
  f.systemIndex = from;
  f.warping = 1;
  for (size_t k = 0; k < path.size(); ++k) f.route[k] = path[k];
  f.warpStart = tr::Stamp(departure);
  f.warpArrival = arrival;
  return f;
}

// Fixture for the warp tests. Its helpers set up the three things a warp depends on: the systems
// (SendSystems), the player's nation and rank (SetPlayer) and the round's warp times (SetRound).
// Clicks are posted as events, and Payload and PanelText read the outcome.
class GalaxyWarpTest : public SessionTest {
 protected:
  std::string ExtraLanguage() const override { return InstalledLanguage(); }
  void SetUp() override {
    SessionTest::SetUp();
    StartSession("session");
  }
  Galaxy& galaxy() { return game().GalaxyMap(); }
  FormWarpList& list() { return galaxy().WarpList(); }
  int DeliverGalaxy(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return galaxy().OnCommand(code, &block);
  }
  // A failing ASSERT here leaves only this helper and not the calling test, which then runs on
  // with the old map.
  void SendSystems(const std::vector<StarSystemRecord>& systems) {
    ASSERT_EQ(DeliverGalaxy(cmd::kGalaxy, Join(systems)), 0);
  }
  // A line of systems 1 - 2 - 3 - 4 (0 is a hidden placeholder): 90 units from 1 to 2, 45
  // from 2 to 3, then 4 owned by `owner4`, then 5 linked only to 4.
  void SendLine(int32_t owner4 = 0) {
    StarSystemRecord placeholder = System(0, u"", 0, 0);
    placeholder.hidden = 1;
    SendSystems({placeholder, System(1, u"Alpha", 100, 100, {2}), System(2, u"Beta", 190, 100, {1, 3}),
                 System(3, u"Gamma", 190, 145, {2, 4}), System(4, u"Delta", 300, 145, {3, 5}, owner4),
                 System(5, u"Eps", 400, 145, {4})});
  }
  // Writes the player record directly instead of sending a message, so no screen is told. The
  // default boost end of 0 lies far in the past and means no boost.
  void SetPlayer(int32_t nation, int32_t rank, int64_t boostEnd = 0) {
    PlayerRecord p = tr::Player(kPlayer, 7, Now());
    p.nationId = nation;
    p.nationRank = int8_t(rank);
    p.effectEnds[kEffectFastWarp] = tr::Stamp(boostEnd);
    app->Player() = p;
  }
  // Sets the base time of a warp and the time for 45 units of distance. It goes through the
  // session like a real server message, so call it before the duration is asked for.
  void SetRound(int64_t base, int64_t per45) {
    RoundRecord round = tr::Round(::time(nullptr) - 86400);
    round.warpBaseSeconds = base;
    round.warpSecondsPer45 = per45;
    const std::vector<uint8_t> payload = tr::RoundPayload(round, {u"a"});
    Deliver(cmd::kRound, std::string(payload.begin(), payload.end()));
  }
  void Click(int32_t system) {
    Vorn::GetEventManager().Post(u"NIcon" + maptest::Num(system) + u" Click", u"", true);
  }
  void Post(const std::u16string& event) { Vorn::GetEventManager().Post(event, u"", true); }
  Vorn::SceneNode* MapChild(const std::u16string& name) { return galaxy().Root()->FindChild(name); }
  std::u16string PanelText(const char16_t* label) {
    auto* l = dynamic_cast<Vorn::GUILabel*>(galaxy().WarpPanel().Panel()->FindChild(label));
    return l ? l->GetText() : u"<none>";
  }
  std::string Payload(uint16_t code) {
    std::optional<cvn::testserver::Message> m = server->Expect(code);
    return m ? m->payload : "<none>";
  }
};

// ---- Fleets in warp ---------------------------------------------------------------------

TEST_F(GalaxyWarpTest, AFleetInWarpGlidesAlongItsPathWhileItsRowCountsDownInRealTime) {
  SendLine();
  const int64_t now = Now();
  // Departed 30 s ago, arrives 295 s after departing, over 3 legs: 100 s per leg.
  galaxy().TrackWarpFleet(WarpFleet(kFleetId, 1, {2, 3, 4}, now - 30, now + 265));
  ASSERT_EQ(galaxy().WarpFleets().size(), 1u);
  // This reference points into the map's list, so it is used only until the fleet is tracked again
  // below.
  const WarpFleetEntry& e = galaxy().WarpFleets()[0];
  // The map puts the current system in front of the route, so three legs give four entries.
  EXPECT_EQ(e.path, (std::vector<int32_t>{1, 2, 3, 4}));
  // The expected leg time includes 5 seconds on top of the travel time: (295 + 5) / 3 = 100. The
  // other leg times in these tests follow the same sum.
  EXPECT_FLOAT_EQ(e.secondsPerLeg, 100.0f);
  EXPECT_EQ(galaxy().GetWarpNextSystem(kFleetId), 2);
  EXPECT_EQ(galaxy().GetWarpNextSystem(kFleetId + 1), 0) << "a fleet not tracked";

  Vorn::SceneNode* icon = MapChild(u"WIcon900");
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->IsVisible());
  galaxy().OnTick(0);
  // 30 of the leg's 100 seconds have passed: 0.3 * 90 = 27 units. The icon's x is 8 less than the
  // system's, so Alpha at 100 gives 92 and the icon stands at 119.
  EXPECT_NEAR(icon->GetXf(), 92 + 0.3f * 90, 0.1f) << "30 % along Alpha to Beta";
  EXPECT_NEAR(icon->GetYf(), 100, 0.01f);

  ASSERT_EQ(list().Entries().size(), 1u);
  EXPECT_TRUE(list().IsVisible());
  EXPECT_EQ(list().TargetText(0), Lng(u"WARP_DESTINATI") + u" Delta");
  EXPECT_EQ(list().TimeText(0), FormatTimeLeft(265));

  // The time scale speeds the icons, not the countdown: 10 real seconds at scale 2.
  clock->advanceMs(10000);
  // The 20 scaled seconds bring the leg from 30 to 50 seconds, which is halfway. The row goes by
  // the clock, which moved 10 seconds: 265 - 10 = 255.
  galaxy().OnTick(20.0f);
  list().OnTick(20.0f);
  EXPECT_NEAR(icon->GetXf(), 92 + 0.5f * 90, 0.1f);
  EXPECT_EQ(list().TimeText(0), FormatTimeLeft(255));

  // A second record of the fleet re-times it: still one icon and one row.
  galaxy().TrackWarpFleet(WarpFleet(kFleetId, 2, {3, 5}, now, now + 995));
  ASSERT_EQ(galaxy().WarpFleets().size(), 1u);
  EXPECT_EQ(galaxy().WarpFleets()[0].path, (std::vector<int32_t>{2, 3, 5}));
  EXPECT_FLOAT_EQ(galaxy().WarpFleets()[0].secondsPerLeg, 500.0f);
  EXPECT_EQ(MapChild(u"WIcon900"), icon);
  EXPECT_EQ(list().Entries().size(), 1u);
  EXPECT_EQ(list().TargetText(0), Lng(u"WARP_DESTINATI") + u" Eps");

  // At the end of its path the icon, the row and the panel go.
  galaxy().OnTick(1000);
  EXPECT_TRUE(galaxy().WarpFleets().empty());
  EXPECT_EQ(MapChild(u"WIcon900"), nullptr);
  EXPECT_TRUE(list().Entries().empty());
  EXPECT_FALSE(list().IsVisible());
  list().Show(true);
  EXPECT_FALSE(list().IsVisible()) << "an empty list stays hidden";
}

TEST_F(GalaxyWarpTest, RecordsWithoutLegsOrWithBrokenTimesAndPathsAreHandledSafely) {
  SendLine();
  const int64_t now = Now();
  galaxy().TrackWarpFleet(WarpFleet(1, 1, {}, now - 10, now + 100));
  EXPECT_TRUE(galaxy().WarpFleets().empty()) << "no legs: not tracked";
  EXPECT_EQ(MapChild(u"WIcon1"), nullptr);
  EXPECT_TRUE(list().Entries().empty());

  FleetRecord full = WarpFleet(2, 1, {}, now, now + 1000);
  // Fills every slot, so no empty one marks the end. The count has to stop at the end of the
  // array.
  for (int32_t& leg : full.route) leg = 3;
  EXPECT_EQ(Galaxy::CountWarpLegs(full), 200);

  // Departure after arrival, arrival long past: tracked, shown as due, gone at the next tick.
  galaxy().TrackWarpFleet(WarpFleet(3, 1, {2}, now + 500, now - 500));
  galaxy().TrackWarpFleet(WarpFleet(4, 1, {2}, now - 5000, now - 4000));
  ASSERT_EQ(list().Entries().size(), 2u);
  EXPECT_EQ(list().TimeText(1), FormatTimeLeft(0));
  // A leg into a system past the list or below 0 leaves the icon where it stands; the
  // current system outside the list stands for the last one.
  galaxy().TrackWarpFleet(WarpFleet(5, 1, {99, 2}, now, now + 195));
  galaxy().TrackWarpFleet(WarpFleet(6, 77, {-4}, now, now + 95));
  ASSERT_NE(MapChild(u"WIcon6"), nullptr);
  // The last system, Eps, is at x 400, less the icon's offset of 8.
  EXPECT_EQ(MapChild(u"WIcon6")->GetXf(), 392.0f) << "placed at the last system";
  galaxy().OnTick(50);
  ASSERT_EQ(galaxy().WarpFleets().size(), 2u);
  EXPECT_EQ(galaxy().WarpFleets()[0].fleetId, 5);
  EXPECT_EQ(MapChild(u"WIcon5")->GetXf(), 92.0f) << "waits at Alpha";
  EXPECT_EQ(galaxy().GetWarpNextSystem(5), 99);
  EXPECT_EQ(MapChild(u"WIcon6")->GetXf(), 392.0f);
  EXPECT_EQ(galaxy().GetWarpNextSystem(6), -4);
  // A negative next system re-plans nothing.
  list().List()->Select(1);
  Vorn::GetEventManager().DispatchQueued();
  Post(u"btWarpReturn Click");
  EXPECT_FALSE(galaxy().IsSelecting());
}

TEST_F(GalaxyWarpTest, ARowThatGoesMovesTheRowsBelowUpWithTheirTexts) {
  SendLine();
  const int64_t now = Now();
  galaxy().TrackWarpFleet(WarpFleet(1, 1, {2}, now, now + 95));
  galaxy().TrackWarpFleet(WarpFleet(2, 1, {2, 3}, now, now + 995));
  galaxy().TrackWarpFleet(WarpFleet(3, 1, {2, 3, 4}, now, now + 1995));
  ASSERT_EQ(list().List()->GetItemCount(), 3);
  // 150 seconds pass the single leg of fleet 1 (100 seconds) but not the first legs of the others
  // (500 and about 667 seconds).
  galaxy().OnTick(150);  // the first arrives
  ASSERT_EQ(list().Entries().size(), 2u);
  EXPECT_EQ(list().List()->GetItemCount(), 2);
  EXPECT_EQ(list().TargetText(0), Lng(u"WARP_DESTINATI") + u" Gamma");
  EXPECT_EQ(list().TargetText(1), Lng(u"WARP_DESTINATI") + u" Delta");
  // The countdown is still at its full 1995, because the map's tick moves icons and not the clock.
  EXPECT_EQ(list().TimeText(1), FormatTimeLeft(1995));
  EXPECT_TRUE(list().IsVisible());

  // A new galaxy takes the icons: their fleets leave the list at the next tick.
  SendLine();
  // The tick is far too short for an arrival, so the fleets can leave the list only because their
  // icons are gone.
  galaxy().OnTick(0.01f);
  EXPECT_TRUE(galaxy().WarpFleets().empty());
  EXPECT_FALSE(list().IsVisible());
}

TEST_F(GalaxyWarpTest, TheStarSystemScreenHandsOverOnlyThePlayersOwnFleetsInWarp) {
  SendLine();
  const int64_t now = ::time(nullptr);  // server time: the screen moves it to the local clock
  FleetRecord own = WarpFleet(11, 1, {2, 3}, now - 10, now + 600);
  FleetRecord foreign = WarpFleet(12, 1, {2}, now - 10, now + 600);
  // Same warp, another owner. The next fleet has the right owner but isn't in warp, so each of the
  // two fails exactly one condition.
  foreign.ownerId = 77;
  FleetRecord idle = WarpFleet(13, 1, {2}, now - 10, now + 600);
  idle.warping = 0;
  for (const FleetRecord& f : {own, foreign, idle}) {
    ACE_Message_Block block(sizeof f + 1);
    block.copy(reinterpret_cast<const char*>(&f), sizeof f);
    game().SolarMap().OnCommand(cmd::kFleet, &block);
  }
  ASSERT_EQ(galaxy().WarpFleets().size(), 1u);
  EXPECT_EQ(galaxy().WarpFleets()[0].fleetId, 11);
  // The leg time is (610 + 5) / 2 = 307.5. The tolerance covers the shift between server time and
  // the local clock.
  EXPECT_NEAR(galaxy().WarpFleets()[0].secondsPerLeg, 307.5f, 0.6f)
      << "the offset moves the departure by a fraction of a second";
}

// ---- Warp planning ----------------------------------------------------------------------

TEST_F(GalaxyWarpTest, ATwoLegSelectionShowsCostAndTimeAndOkSendsThePathWithTheLootFlag) {
  SetRound(3600, 900);
  SendLine();
  for (const bool loot : {false, true}) {
    FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 0, 0);
    fleet.systemIndex = 1;
    fleet.helium = 10;
    galaxy().BeginWarp(1, fleet);
    EXPECT_TRUE(galaxy().IsSelecting());
    EXPECT_TRUE(galaxy().WarpPanel().IsVisible());
    EXPECT_EQ(PanelText(u"labWarpHelp"), Lng(u"FLEET_HOWWARP1"));
    EXPECT_FALSE(galaxy().WarpPanel().Panel()->FindChild(u"btWarpOK")->IsVisible());
    // The reach maps each system that can be clicked to the hops leading there from the end of the
    // path, without the starting system.
    EXPECT_EQ(galaxy().WarpReach().at(3), (std::vector<int32_t>{2, 3}));
    // Systems in reach get a light node named after their icon, under "SolarLight".
    EXPECT_NE(galaxy().Root()->FindChild(u"SolarLight")->FindChild(u"NIcon3light"), nullptr);
    Click(3);
    EXPECT_EQ(galaxy().WarpPath(), (std::vector<int32_t>{2, 3}));
    // Alpha to Gamma is 90 + 45 = 135 units. At 900 seconds per 45 units that is 2700, plus the
    // base of 3600, which makes 6300.
    EXPECT_EQ(PanelText(u"labWarpTime"),
              Lng(u"FLEET_WARPCOST") + Lng(u"COMM_LAB_COLON") + u" " + FormatTimeLeft(6300));
    EXPECT_TRUE(galaxy().WarpPanel().Panel()->FindChild(u"btWarpOK")->IsVisible());
    Post(loot ? u"btWarpLoot Click" : u"btWarpOK Click");
    // The payload is the fleet id, one byte (1 from btWarpOK, 0 from btWarpLoot) and then the hops
    // in order. The starting system isn't sent.
    EXPECT_EQ(Payload(cmd::kWarp), Int(kFleetId) + std::string(1, loot ? '\0' : '\1') + Int(2) + Int(3))
        << loot;
    EXPECT_FALSE(galaxy().IsSelecting());
    EXPECT_FALSE(galaxy().WarpPanel().IsVisible());
  }
}

TEST_F(GalaxyWarpTest, ClicksCutThePathBackAndTheStartRestartsTheSelection) {
  SetRound(3600, 900);
  SendLine();
  FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 0, 0);
  fleet.systemIndex = 1;
  galaxy().BeginWarp(1, fleet);
  Click(5);
  EXPECT_EQ(galaxy().WarpPath(), (std::vector<int32_t>{2, 3, 4, 5}));
  // Gamma is already on the path, so the click shortens the path to it instead of adding hops.
  Click(3);
  EXPECT_EQ(galaxy().WarpPath(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(galaxy().WarpReach().at(5), (std::vector<int32_t>{4, 5})) << "hops from the new end";
  Click(1);
  EXPECT_TRUE(galaxy().WarpPath().empty());
  EXPECT_TRUE(galaxy().IsSelecting());
  Click(0);  // the hidden placeholder is in no reach
  EXPECT_TRUE(galaxy().WarpPath().empty());
  // Leaving the galaxy ends it.
  Post(u"Map_Solar Click");
  EXPECT_FALSE(galaxy().IsSelecting());
  EXPECT_FALSE(galaxy().WarpPanel().IsVisible());
  EXPECT_EQ(galaxy().Root()->FindChild(u"SolarLight")->Children().size(), 0u);
  Click(2);
  EXPECT_EQ(Payload(cmd::kEnterSystem), Int(2)) << "a click enters a system again";
}

TEST_F(GalaxyWarpTest, AForeignSystemEndsThePathAndTheWarpBecomesAnAttack) {
  SetPlayer(kNation, 1);
  // Delta belongs to nation 9 and the player to nation 4. With no passage byte set, Delta is
  // foreign ground.
  SendLine(9);
  FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 0, 0);
  fleet.systemIndex = 1;
  galaxy().BeginWarp(1, fleet);
  EXPECT_EQ(galaxy().WarpReach().count(4), 1u) << "a foreign system can be entered";
  EXPECT_EQ(galaxy().WarpReach().count(5), 0u) << "but not crossed";
  Click(4);
  EXPECT_EQ(galaxy().WarpPath(), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(PanelText(u"labWarpHelp"), Lng(u"FLEET_HOWWARP3"));
  auto* ok = dynamic_cast<Vorn::GUILabel*>(Find(galaxy().WarpPanel().Panel(), u"labbtok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetText(), Lng(u"FLEET_BT_WARPA"));
  EXPECT_EQ(galaxy().WarpReach().count(5), 0u);
  // A system with the passage byte lets the path through.
  StarSystemRecord open = galaxy().GetStarSystem(4);
  open.openFlag = 1;
  ASSERT_EQ(DeliverGalaxy(cmd::kStarSystemChanged, Bytes(open)), 0);
  EXPECT_TRUE(galaxy().IsSelecting()) << "the update starts the selection again";
  EXPECT_EQ(galaxy().WarpReach().count(5), 1u);
}

TEST_F(GalaxyWarpTest, AFleetInWarpIsReplannedFromItsNextSystemWith186) {
  SetRound(3600, 900);
  SendLine();
  const int64_t now = Now();
  galaxy().TrackWarpFleet(WarpFleet(kFleetId, 1, {2, 3}, now - 10, now + 1000));
  // Selecting is handled by a queued event. Without running the queue, the button would find no
  // selected fleet.
  list().List()->Select(0);
  Vorn::GetEventManager().DispatchQueued();
  Post(u"btWarpReturn Click");
  ASSERT_TRUE(galaxy().IsSelecting());
  // The fleet can't turn around between systems, so planning starts at Beta, the next system on
  // its way.
  EXPECT_EQ(galaxy().WarpStart(), 2);
  EXPECT_FALSE(list().IsVisible());
  Click(4);
  EXPECT_EQ(galaxy().WarpPath(), (std::vector<int32_t>{3, 4}));
  // From Beta (the next system) over 45 + 110 units, less the base time.
  const int64_t seconds = 3600 + 900 + int64_t(900.0 / 45 * 110) - 3600;
  EXPECT_EQ(PanelText(u"labWarpTime"),
            Lng(u"FLEET_WARPCOST") + Lng(u"COMM_LAB_COLON") + u" " + FormatTimeLeft(seconds));
  Post(u"btWarpOK Click");
  // The new hops start after Beta, and Beta itself isn't in the payload.
  EXPECT_EQ(Payload(cmd::kWarp2), Int(kFleetId) + std::string(1, '\1') + Int(3) + Int(4));
  EXPECT_TRUE(list().IsVisible()) << "the list comes back";
}

TEST_F(GalaxyWarpTest, OutOfANewcomersSystemTheNationsSystemsAreOneWarpAway) {
  SetPlayer(kNation, 1);
  StarSystemRecord placeholder = System(0, u"", 0, 0);
  placeholder.hidden = 1;
  StarSystemRecord start = System(1, u"Cradle", 0, 0, {2});
  // The flag switches planning from hops along links to single warps to the nation's own systems.
  // That is why Gate and Near are reachable without being linked to Cradle.
  start.newbieFlag = 1;
  StarSystemRecord gate = System(2, u"Gate", 600, 0, {}, kNation);
  gate.gateValue = 1;
  StarSystemRecord near = System(3, u"Near", 300, 0, {}, kNation);
  near.gateValue = 2;
  StarSystemRecord locked = System(4, u"Locked", 50, 0, {}, kNation);
  // The player's rank is 1, so this system of the own nation stays out of the reach.
  locked.minimumRank = 3;
  SendSystems({placeholder, start, gate, near, locked, System(5, u"Wild", 10, 10)});
  FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 0, 0);
  fleet.systemIndex = 1;
  galaxy().BeginWarp(1, fleet);
  EXPECT_EQ(PanelText(u"labWarpHelp"), Lng(u"FLEET_HOWWARP2"));
  std::set<int32_t> targets;
  for (const auto& [i, hops] : galaxy().WarpReach()) targets.insert(i);
  EXPECT_EQ(targets, (std::set<int32_t>{2, 3})) << "own, allowed systems only";
  // Both Gate and Near have a gate value. Near is 300 units away and Gate 600, so the arrow takes
  // index 3.
  EXPECT_EQ(game().EdgeArrow().Target().index, 3) << "the arrow ends on the nearest gate";
  Click(2);
  EXPECT_EQ(galaxy().WarpDestination(), 2);
  EXPECT_TRUE(galaxy().WarpPanel().Panel()->FindChild(u"btWarpOK")->IsVisible());
  Post(u"btWarpOK Click");
  EXPECT_EQ(Payload(cmd::kWarp), Int(kFleetId) + std::string(1, '\1') + Int(2));
}

TEST_F(GalaxyWarpTest, AStarGateReachesItsRadiusThreeTimesForTheNationButNeverALinkedSystem) {
  for (const int32_t nation : {kNation, 0}) {
    SetPlayer(nation, 1);
    StarSystemRecord placeholder = System(0, u"", 0, 0);
    placeholder.hidden = 1;
    // The distances are picked around the radius of 300. Linked is close but has a link, Foreign
    // at 250 is inside, Far at 330 is just outside, and Own and Free at 800 are inside 3 * 300 =
    // 900 only.
    SendSystems({placeholder, System(1, u"Here", 0, 0, {2}), System(2, u"Linked", 10, 0, {1}),
                 System(3, u"Foreign", 250, 0, {}, 9), System(4, u"Own", 800, 0, {}, kNation),
                 System(5, u"Free", 800, 0), System(6, u"Far", 330, 0, {}, 9)});
    FleetRecord fleet = tr::Fleet(kFleetId, u"Gate", kPlayer, 0, 0);
    galaxy().BeginJump(fleet, 1, 300);
    EXPECT_TRUE(galaxy().IsJumpSelecting());
    // The wide radius goes to systems whose nation equals the player's. For a player without a
    // nation, 0, that is the unowned Free and no longer Own.
    const std::set<int32_t> expected = nation ? std::set<int32_t>{3, 4} : std::set<int32_t>{3, 5};
    EXPECT_EQ(galaxy().JumpTargets(), expected) << nation;
    // A click outside the targets ends the selection without a message, so BeginJump is needed
    // again before the click that counts.
    Click(6);
    EXPECT_FALSE(galaxy().IsJumpSelecting());
    EXPECT_FALSE(server->Expect(cmd::kGalaxyCommand, std::chrono::milliseconds(100)).has_value());
    galaxy().BeginJump(fleet, 1, 300);
    Click(3);
    EXPECT_EQ(Payload(cmd::kGalaxyCommand), Int(kFleetId) + Int(3));
  }
}

TEST_F(GalaxyWarpTest, TheWarpCostsHeliumPerWarpAndPerLegAndTheBoostShortensTheTime) {
  ShipDesign design = tr::Design(31, u"Hauler", 1);
  design.warpSupply = 50;
  design.warpSupplyPerHop = 20;
  game().Designs().Store(31, design);
  FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 31, 10);
  // Ten ships at 50 each cost 500 for the warp and ten at 20 each add 200 per leg, so three legs
  // come to 1100.
  for (const int64_t legs : {0, 1, 3}) EXPECT_EQ(galaxy().WarpCost(fleet, legs), 500 + 200 * legs) << legs;

  // With nothing charged for distance, only the base time is left. The boost then takes a fifth
  // off: 2000 becomes 1600.
  SetRound(2000, 0);
  SendLine();
  EXPECT_EQ(galaxy().WarpDuration(fleet, nullptr, false), 2000);
  SetPlayer(0, 0, Now() + 86400);
  EXPECT_EQ(galaxy().WarpDuration(fleet, nullptr, false), 1600);
}

// ---- Access panel -----------------------------------------------------------------------

TEST_F(GalaxyWarpTest, OfficersSetTheAccessRankOfTheirNationsSystems) {
  NationRecord nation = tr::Nation(kNation, u"Aurora");
  records::SetFieldText(nation.rankTitles[2], u"Captain");
  records::SetFieldText(nation.rankTitles[1], u"NineUnits");  // fills the field, no NUL
  SetPlayer(kNation, 2);
  Deliver(cmd::kOwnNation, Bytes(nation));
  std::vector<StarSystemRecord> systems;
  // Twenty systems give icons with two-digit numbers, so the index has to be read in full from the
  // event's name.
  for (int32_t i = 0; i < 20; ++i)
    systems.push_back(System(i, u"S" + maptest::Num(i), 20 * i, 20, {}, kNation));
  // Minimum rank 1 picks title 1, the one that fills its field to the last unit. The panel has to
  // stop at the field's end to show exactly "NineUnits".
  systems[17].minimumRank = 1;
  SendSystems(systems);
  Post(u"Mouse Enter NIcon17");
  EXPECT_FALSE(galaxy().AccessPanel().IsBuilt()) << "a rank-2 member sees no panel";
  EXPECT_FALSE(galaxy().AccessPanel().IsVisible());

  // Rank 3 is enough to set access. The systems are sent again so that the map is rebuilt for the
  // new rank.
  SetPlayer(kNation, 3);
  SendSystems(systems);
  Post(u"Mouse Enter NIcon17");
  ASSERT_TRUE(galaxy().AccessPanel().IsVisible());
  EXPECT_EQ(Text(u"labAccessName"), u"S17");
  EXPECT_EQ(Text(u"labAccess"), Lng(u"NATION_ACTITLE") + u"NineUnits");
  EXPECT_FALSE(list().IsVisible());
  Post(u"btAccess2 Click");
  // Two little-endian integers, system 17 (0x11) and rank 2. The length 8 is given because the
  // text would otherwise end at its first zero byte.
  EXPECT_EQ(Payload(cmd::kGalaxyAccess), std::string("\x11\0\0\0\x02\0\0\0", 8));
  EXPECT_FALSE(galaxy().AccessPanel().IsVisible());

  // A system of another nation, and any system while a warp is planned: no panel.
  systems[3].nationId = 9;
  SendSystems(systems);
  Post(u"Mouse Enter NIcon3");
  EXPECT_FALSE(galaxy().AccessPanel().IsVisible());
  FleetRecord fleet = tr::Fleet(kFleetId, u"Wing", kPlayer, 0, 0);
  // The same hover over system 17 opened the panel before, so its absence here is due to the warp
  // selection.
  galaxy().BeginWarp(1, fleet);
  Post(u"Mouse Enter NIcon17");
  EXPECT_FALSE(galaxy().AccessPanel().IsVisible());
}

}  // namespace
