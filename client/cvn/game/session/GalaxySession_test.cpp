// The galaxy map inside a logged-in session: what it asks of the session's other screens
// (the chat's input, the star-system screen, the main screen's buttons, the round mode).
#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/window/WindowSystem.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

// Fixture for a logged-in session. SendGalaxy feeds the map a small galaxy through DeliverGalaxy,
// and the tests then post icon clicks and look at the other screens or at what reached the test
// server.
class GalaxySessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    StartSession("session");
    // The keyboard is global and outlives a single test, so it is made once and only if none is
    // set yet. Later tests reuse the same object.
    static Vorn::CKeyboard* keyboard = [] {
      if (!Vorn::GetKeyboard()) Vorn::SetKeyboard(new Vorn::CKeyboard);
      return Vorn::GetKeyboard();
    }();
    ASSERT_NE(keyboard, nullptr);
  }
  Galaxy& galaxy() { return game().GalaxyMap(); }
  // A galaxy whose positions are the systems' indices, Vega at 1.
  void SendGalaxy(uint8_t passage = 0) {
    // The placeholder takes position 0, so that Vega's index 1 is also its position in the list.
    StarSystemRecord placeholder = tr::StarSystem(0, u"", 0, 0);
    placeholder.hidden = 1;
    StarSystemRecord vega = tr::StarSystem(1, u"Vega", 300, 400);
    vega.openFlag = passage;
    ASSERT_EQ(
        DeliverGalaxy(cmd::kGalaxy, Join(std::vector{placeholder, vega, tr::StarSystem(2, u"Home", 50, 60)})),
        0);
  }
  // Hands the payload straight to the map's handler, past the session's dispatch, and returns the
  // handler's result. The extra byte keeps the block's capacity above zero for an empty payload.
  int DeliverGalaxy(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return galaxy().OnCommand(code, &block);
  }
};

TEST_F(GalaxySessionTest, ShiftClickNamesTheSystemInTheChatAndSendsNothing) {
  SendGalaxy();
  Vorn::GUIEditBox* input = game().ChatWindow().GetInputBox();
  ASSERT_NE(input, nullptr);
  input->SetText(u"Meet at ");
  // Key 16 (Shift) must stay down until Post returns, because the click is handled inside that
  // call.
  plat::windows().setAsyncKey(16, true);
  Vorn::GetEventManager().Post(u"NIcon1 Click", u"", true);
  plat::windows().setAsyncKey(16, false);
  EXPECT_EQ(input->GetText(), u"Meet at Vega(300,400)");
  EXPECT_TRUE(galaxy().IsVisible());
  // A message that must not come can only be waited for, so this line costs 200 ms when the test
  // passes.
  EXPECT_FALSE(server->Expect(cmd::kEnterSystem, std::chrono::milliseconds(200)).has_value());
}

TEST_F(GalaxySessionTest, EnteringClearsTheStarSystemScreenAndHidesTheFleetButton) {
  SendGalaxy();
  Vorn::SceneNode* fleetMake = Find(app->InterfaceRoot(), u"BtFleetMake");
  ASSERT_NE(fleetMake, nullptr);
  // The session starts with this button hidden. Showing it first makes the later check prove that
  // entering the system hides it.
  fleetMake->SetVisible(true);
  Vorn::GetEventManager().Post(u"NIcon1 Click", u"", true);
  std::optional<cvn::testserver::Message> enter = server->Expect(cmd::kEnterSystem);
  ASSERT_TRUE(enter.has_value());
  EXPECT_EQ(enter->payload, Int(1));
  EXPECT_FALSE(fleetMake->IsVisible());
  EXPECT_FALSE(galaxy().IsVisible());
  EXPECT_EQ(game().SolarMap().System().index, 0);
}

TEST_F(GalaxySessionTest, AnUpdateOfTheSystemOnScreenTakesThePlayerBackInto) {
  SendGalaxy();
  std::vector<std::u16string> events;
  // Notes the names of the events in the order they arrive. It lives on the stack, so it has to be
  // unregistered before the test ends.
  struct Recorder : Vorn::EventBase {
    std::vector<std::u16string>* out = nullptr;
    int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
      out->push_back(name);
      return 0;
    }
  } recorder;
  recorder.out = &events;
  Vorn::EventManager& manager = Vorn::GetEventManager();
  manager.Register(u"Map_Galaxy Click", &recorder);
  manager.Register(u"NIcon1 Click", &recorder);

  // Another system changes: nothing happens to the view.
  StarSystemRecord home = galaxy().GetStarSystem(2);
  ASSERT_EQ(DeliverGalaxy(cmd::kStarSystemChanged, Bytes(home)), 0);
  manager.DispatchQueued();
  EXPECT_TRUE(events.empty());

  // The player is in Vega.
  game().SolarMap().SetupSystem(galaxy().GetStarSystem(1), false);
  StarSystemRecord vega = galaxy().GetStarSystem(1);
  vega.battleFlag = 1;
  ASSERT_EQ(DeliverGalaxy(cmd::kStarSystemChanged, Bytes(vega)), 0);
  manager.DispatchQueued();
  // The order matters: the galaxy view has to be up before the icon's click can enter the system
  // again.
  EXPECT_EQ(events, (std::vector<std::u16string>{u"Map_Galaxy Click", u"NIcon1 Click"}));
  manager.Unregister(u"Map_Galaxy Click", &recorder);
  manager.Unregister(u"NIcon1 Click", &recorder);
}

TEST_F(GalaxySessionTest, InRoundModeOneAPassageSystemShowsNoIcon) {
  // Mode 2 comes first as the counter-case: the same passage system shows its icon there, so the
  // hidden icon in the second pass is due to mode 1.
  for (int32_t mode : {2, 1}) {
    RoundRecord round = tr::Round(::time(nullptr) - 86400);
    round.mode = mode;
    const std::vector<uint8_t> payload = tr::RoundPayload(round, {u"a", u"b"});
    // The round goes out before the galaxy, so the icons are built with the new mode already
    // known.
    Deliver(cmd::kRound, std::string(payload.begin(), payload.end()));
    SendGalaxy(1);
    Vorn::SceneNode* icon = galaxy().Root()->FindChild(u"NIcon1");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->IsVisible(), mode != 1) << mode;
  }
}

}  // namespace
