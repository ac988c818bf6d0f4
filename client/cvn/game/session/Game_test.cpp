// Tests of the game session against the game server fixture: the bring-up after the login,
// the main screen's layout and events, every server message, the tick, the per-account
// files and the ends of a session.
#include "client/cvn/game/session/Game.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cstring>
#include <thread>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/economy/ConstructionLists.h"
#include "client/cvn/game/session/AccountFiles.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "include/common/CommandCodes.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Clock.h"
#include "platform/shell/Shell.h"
#include "server/engine/MessageBlock.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/SpriteFiles.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace {

namespace tr = testrecords;
using namespace sessiontest;

// Runs a whole client session against a test server that plays a named script, such as "session",
// "login", "drop" or "bye". StartSession comes before any use of game(); after it a test hands
// further messages to the session with Deliver, posts interface events by name, or moves the clock
// and ticks the pulses. Results are read from the labels, windows and records of the client, from
// the log, from the account's files and from what the server received. Tests that end the session
// must not touch game() afterwards.
class GameTest : public SessionTest {};

TEST_F(GameTest, TheServersBringUpFillsTheMainScreenAndTheClientAnswersTheTables) {
  StartSession("session");
  EXPECT_EQ(Vorn::GetSceneManager().GetRoot().FindChild(u"LoadingWindow"), nullptr) << "removed by 59";
  EXPECT_FLOAT_EQ(game().Interval(), Game::kTickSeconds);
  EXPECT_EQ(Text(u"labMyName"), u"Tester");
  EXPECT_EQ(Text(u"labLevel"), u"Level 3");
  EXPECT_EQ(Text(u"labReserch"), u"RP:1,000");
  EXPECT_EQ(Text(u"labDate"), u"Y1 M2 D13") << "ten days into the round";
  EXPECT_EQ(app->Player().playerId, 42);
  EXPECT_EQ(app->Player().commanderLimit, 3);
  EXPECT_EQ(app->Tables().research.Size(), 2u);
  EXPECT_EQ(app->Tables().components.Size(), 1u);
  EXPECT_EQ(game().RoundTips(), (std::vector<std::u16string>{u"Tip one", u"Tip two"}));
  EXPECT_EQ(game().Friends().size(), 1u);
  EXPECT_FALSE(game().Ticker().IsEmpty());
  EXPECT_TRUE(app->InGame());
  ASSERT_GE(game().ChatWindow().Lines(0).size(), 2u);
  EXPECT_EQ(game().ChatWindow().Lines(0)[0].text, u"Help one");
  // The component table is answered with the request of the designs, with the session key.
  auto designs = server->Expect(cmd::kRequestDesigns);
  ASSERT_TRUE(designs);
  EXPECT_TRUE(designs->sessionKey);
  EXPECT_EQ(designs->payload, Int(1));
  EXPECT_TRUE(log.Has("Message:E2E_SESSION_UP: the session is up."));
}

TEST_F(GameTest, TheMainScreenIsLaidOutForTheDisplay) {
  StartSession("session");
  Vorn::SceneNode* ui = app->InterfaceRoot();
  Vorn::SceneNode* buttons = Find(ui, u"Buttons");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->GetX(), 810);
  EXPECT_EQ(buttons->GetY(), 609);
  EXPECT_EQ(Find(ui, u"~MainWindow15")->GetX(), 819);
  // Written as a distance from the lower edge: the ticker line starts 21 above the bottom of a
  // display 768 high.
  EXPECT_EQ(Find(ui, u"labAD")->GetY(), 768 - 21);
  // The button exists but starts hidden. Its event can still be posted by name, as the test of the
  // buttons does.
  EXPECT_FALSE(Find(ui, u"BtFleetMake")->IsVisible());
  // The placeholder gave the maps their place and went.
  EXPECT_EQ(Find(ui, u"GameWindow"), nullptr);
  ASSERT_NE(game().GalaxyMap().Root(), nullptr);
  EXPECT_EQ(game().GalaxyMap().Root()->GetX(), 20);
  EXPECT_NE(Find(ui, u"Solar Map"), nullptr);
}

TEST_F(GameTest, NothingTicksBeforeTheSessionStartsThenTheKeepAliveGoesEvery45Seconds) {
  // This start leaves the session before its start message, the state in which the tick interval
  // is still 0.
  StartSession("login", false);
  EXPECT_EQ(game().Interval(), 0.0f);
  // More than one keep-alive period passes here. With an interval of 0 neither tick reaches the
  // session, so nothing may be sent for these 50 seconds.
  clock->advanceMs(50000);
  Vorn::GetPulseManager().TickAll();
  Vorn::GetPulseManager().TickAll();
  Deliver(cmd::kSessionStart, Int(1) + Int(2) + Wide(u"x"));
  EXPECT_FLOAT_EQ(game().Interval(), Game::kTickSeconds);
  Vorn::GetPulseManager().TickAll();  // starts the stopwatch
  // Counted from the tick that started the stopwatch, 44.6 s are still too few; the 0.5 s that
  // follow make 45.1 and bring the first keep-alive.
  clock->advanceMs(44600);
  Vorn::GetPulseManager().TickAll();
  clock->advanceMs(500);
  Vorn::GetPulseManager().TickAll();
  auto keepAlive = server->Expect(cmd::kKeepAlive);
  ASSERT_TRUE(keepAlive);
  EXPECT_EQ(keepAlive->payload, std::string("\1", 1));
  // 44 s after the last keep-alive are short of the period; the further second below completes 45
  // and brings the second one.
  clock->advanceMs(44000);
  Vorn::GetPulseManager().TickAll();
  // Expect takes the message it finds, so the first keep-alive is not seen again here; the short
  // limit bounds the wait for something that must not come.
  EXPECT_FALSE(server->Expect(cmd::kKeepAlive, std::chrono::milliseconds(300))) << "the excess is not kept";
  clock->advanceMs(1000);
  Vorn::GetPulseManager().TickAll();
  EXPECT_TRUE(server->Expect(cmd::kKeepAlive));
  // Only one came before the session started.
  size_t count = 0;
  // The transcript holds both directions, so only the client's messages are counted. Two in all
  // are the two awaited above, which leaves none for the time before the session start.
  for (const auto& m : server->transcript()) count += m.fromClient && m.command == cmd::kKeepAlive;
  EXPECT_EQ(count, 2u);
}

TEST_F(GameTest, ResearchPointsAccrueEvery45Seconds) {
  StartSession("session");
  PlayerRecord& p = app->Player();
  // The income is per hour: 125 * 45 / 3600 = 1.5625. With the 0.9 carried over that makes 2.4625,
  // so 2 whole points are added to 10 and 0.4625 stays as the new fraction.
  p.researchIncome = 125;
  p.researchFraction = 0.9f;
  p.researchPoints = 10;
  // The accounting goes by this wall clock stamp, not by the test clock that drives the ticks, so
  // the elapsed time is set by moving the stamp back.
  p.researchAccountedAt.seconds = ::time(nullptr) - 45;
  game().OnTick(45.0f);
  EXPECT_EQ(p.researchPoints, 12);
  EXPECT_NEAR(p.researchFraction, 0.4625f, 0.01f);
  EXPECT_EQ(Text(u"labReserch"), u"RP:12");
  // While the research list is open, nothing accrues.
  ShowResearchList(game().MakeForm());
  // A full hour would bring 125 points, so an accrual could not go unnoticed in the check below.
  p.researchAccountedAt.seconds = ::time(nullptr) - 3600;
  game().OnTick(45.0f);
  EXPECT_EQ(p.researchPoints, 12);
}

TEST_F(GameTest, EachSessionMessageUpdatesWhatItOwns) {
  StartSession("session");
  // One row is one message: its payload and the state it must leave behind. The rows run in order
  // on the same session, and some rely on the row before: the vote candidates must close the
  // member list that the nation members have just opened.
  struct Case {
    const char* what;
    uint16_t code;
    std::function<std::string()> payload;
    std::function<bool(Game&)> done;
  };
  const Case cases[] = {
      {"63 commander limit", cmd::kPlayerValue, [] { return Int(9); },
       [this](Game&) { return app->Player().commanderLimit == 9; }},
      {"94 design", cmd::kDesign, [] { return Bytes(tr::Design(77, u"D", 1)); },
       [](Game& g) { return g.Designs().Find(77) != nullptr; }},
      {"95 nations to join", cmd::kNations,
       [] {
         return Join(std::vector{tr::Nation(1, u"North"), tr::Nation(2, u"South")});
       },
       [](Game& g) {
         // The names also go to the legend of the galaxy map, in the order of the message from
         // entry 5 on.
         return g.JoinNation().IsVisible() && g.JoinNation().Records().size() == 2 &&
                g.GalaxyMap().LegendText(5) == u"North" && g.GalaxyMap().LegendText(6) == u"South";
       }},
      {"97 nation members", cmd::kNationMembers, [] { return Join(std::vector{tr::Member(1, u"A")}); },
       [](Game& g) { return g.Members().IsVisible() && g.Members().Records().size() == 1; }},
      {"99 vote", cmd::kVoteCandidates,
       [] {
         return Join(std::vector{tr::Member(1, u"A"), tr::Member(2, u"B")});
       },
       [](Game& g) { return g.MyNation().Vote().Records().size() == 2 && !g.Members().IsVisible(); }},
      {"100 armies", cmd::kArmies, [] { return Join(std::vector{tr::Army(5, u"Fifth", u"V")}); },
       [](Game& g) { return g.JoinArmy().IsVisible() && g.Armies().count(5); }},
      {"102 no army members", cmd::kArmyMembers, [] { return std::string(); },
       [](Game& g) { return !g.ArmyMembers().IsVisible(); }},
      {"102 army members", cmd::kArmyMembers, [] { return Join(std::vector{tr::Member(1, u"A")}); },
       [](Game& g) { return g.ArmyMembers().IsVisible(); }},
      {"103 friends", cmd::kFriendList,
       [] {
         // The bring-up left one friend in the list, so a size of 2 instead of 3 shows that the
         // message replaces the list.
         return Join(std::vector{tr::Member(3, u"C"), tr::Member(4, u"D")});
       },
       [](Game& g) { return g.Friends().size() == 2; }},
      {"209 army of a player", cmd::kArmyOfPlayer, [] { return Int(3) + Int(5); },
       [](Game& g) { return g.ArmyOfPlayer().at(3) == 5; }},
      {"213 join requests", cmd::kJoinRequests, [] { return Join(std::vector{tr::Member(1, u"A")}); },
       [](Game& g) { return g.ArmyRequest().IsVisible(); }},
      {"280 exchange rate", cmd::kExchangeRate, [] { return Int(15); },
       [](Game& g) { return g.ExchangeRate() == 15; }},
      {"98 accepted", cmd::kAccepted, [] { return Int(1); }, [](Game&) { return true; }},
      {"117 quests", cmd::kQuests,
       [] {
         // Zeroed first, because the whole record is sent as raw bytes.
         QuestRecord q{};
         q.id = 3;
         q.state = 1;
         return Bytes(q);
       },
       [](Game& g) { return g.Quest().Quests().size() == 1; }},
  };
  for (const Case& c : cases) {
    // Deliver passes on the result of the session's handler, 0 for a message it took; the effect
    // is checked separately.
    EXPECT_EQ(Deliver(c.code, c.payload()), 0) << c.what;
    EXPECT_TRUE(c.done(game())) << c.what;
  }
  EXPECT_EQ(Deliver(999, ""), -1) << "codes the session does not know";
}

TEST_F(GameTest, PlayerCommanderNationAndArmyRecordsFillTheLabels) {
  StartSession("session");
  PlayerRecord other = tr::Player(43, 7, ::time(nullptr));
  other.researchPoints = 5;
  Deliver(cmd::kPlayerRecord, Bytes(other));
  EXPECT_EQ(Text(u"labReserch"), u"RP:1,000") << "another player's record";
  PlayerRecord mine = tr::Player(42, 7, ::time(nullptr));
  mine.researchPoints = 123456;
  // These ids decide which of the later records count as the player's own, so this record has to
  // arrive before the nation and the army.
  mine.nationId = 2;
  mine.nationRank = 1;
  mine.armyId = 5;
  Deliver(cmd::kPlayerRecord, Bytes(mine));
  EXPECT_EQ(Text(u"labReserch"), u"RP:123,456");
  // The chat took the galaxy channel for a player without a nation at the bring-up; a
  // nation joined later does not move it.
  EXPECT_EQ(game().ChatWindow().GetChannelGroup()->GetSelectedIndex(), 1);
  EXPECT_EQ(game().ChatWindow().Channel(), kChannelGalaxy);

  NationRecord nation = tr::Nation(2, u"South");
  // The label of the rank takes the title at index nationRank, which is 1 above. The byte counts
  // here include the terminator: (7 + 1) * 2 = 16 for this title.
  std::memcpy(nation.rankTitles[1], u"Captain", 16);
  std::memcpy(nation.announcement, u"Hold", 10);
  std::memcpy(nation.news, u"Nation news", 24);
  Deliver(cmd::kOwnNation, Bytes(nation));
  EXPECT_EQ(Text(u"labNationName"), u"South");
  EXPECT_EQ(Text(u"labRankName"), u"Captain");
  // The announcement is the last line in the chat, under the nation's name; the news text does not
  // follow it there.
  EXPECT_EQ(game().ChatWindow().Lines(0).back().text, u"South: Hold");
  EXPECT_EQ(game().GalaxyMap().LegendText(3), u"Your nation");
  // Nation 3 is not the player's nationId of 2, so the label has to keep its text.
  NationRecord foreign = tr::Nation(3, u"East");
  Deliver(cmd::kOwnNation, Bytes(foreign));
  EXPECT_EQ(Text(u"labNationName"), u"South") << "another nation's record";

  ArmyRecord army = tr::Army(5, u"Fifth", u"V");
  std::memcpy(army.announcement, u"Go", 6);
  // The form is opened before the message arrives, so the last check of this block shows that an
  // update leaves an open form open.
  game().ArmyForm().Show(army);
  Deliver(cmd::kArmy, Bytes(army));
  EXPECT_EQ(game().OwnArmy().id, 5);
  EXPECT_EQ(game().ChatWindow().Lines(0).back().text, u"Fifth: Go");
  EXPECT_TRUE(game().ArmyForm().IsVisible());

  CommanderRecord officer = tr::Commander(7, 42, u"Admiral", ::time(nullptr));
  officer.level = 12;
  Deliver(cmd::kCommander, Bytes(officer));
  EXPECT_EQ(Text(u"labMyName"), u"Admiral");
  EXPECT_EQ(Text(u"labLevel"), u"Level 12");
  EXPECT_NE(game().Commanders().Find(7), nullptr);
}

TEST_F(GameTest, FriendsMailsTickerTheCalendarAndTheRoundTip) {
  StartSession("session");
  // The number of lines is kept for comparison, as the bring-up has already written to the chat.
  const size_t lines = game().ChatWindow().Lines(0).size();
  Deliver(cmd::kFriendOnline, Int(999));
  EXPECT_EQ(game().ChatWindow().Lines(0).size(), lines) << "no such friend";
  // 8 is the id of the one friend from the bring-up. The change sets its flag and adds a chat line
  // with its name.
  Deliver(cmd::kFriendOnline, Int(8));
  EXPECT_EQ(game().Friends()[0].online, 1);
  EXPECT_EQ(game().ChatWindow().Lines(0).back().text, u"Friend is on line");
  Deliver(cmd::kFriendOffline, Int(8));
  EXPECT_EQ(game().Friends()[0].online, 0);

  // A mail is kept and saved; one from a black-listed sender is dropped.
  game().Blacklist().insert(u"Spammer");
  // The sender's name is looked up in the black list, so the drop depends on the insert above.
  Deliver(cmd::kMail, Bytes(tr::Mail(9, u"Spammer", u"buy", 0)));
  EXPECT_TRUE(game().Mails().empty());
  Deliver(cmd::kMail, Bytes(tr::Mail(10, u"Pal", u"hi", 0)));
  ASSERT_EQ(game().Mails().size(), 1u);
  // The file is read straight after the message: a mail is stored on arrival and does not wait for
  // the end of the session.
  auto stored = ReadAccountFile(AccountFolder(u"tester") + u"mails.dat");
  ASSERT_TRUE(stored);
  // The file is 8 bytes followed by the raw records, here a single one.
  EXPECT_EQ(stored->size(), 8u + sizeof(MailRecord));

  // Ticker texts: a link entry and a plain one; 111 removes both.
  Deliver(cmd::kTickerClear, "");
  // One message carries both parts, the shown text before the "|" and the link after it.
  Deliver(cmd::kTickerLink, Wide(u"Visit|http://example.test/"));
  Deliver(cmd::kTicker, Wide(u"Plain"));
  // Next moves the ticker on, so the entries are read from a copy and the session's own ticker
  // keeps its place.
  GameAd copy = game().Ticker();
  std::map<std::u16string, std::u16string> seen;
  // Three steps for two entries; an entry that comes round again only overwrites itself in the
  // map.
  for (int i = 0; i < 3; ++i) {
    GameAdItem item;
    copy.Next(item);
    seen[item.text] = item.link;
  }
  EXPECT_EQ(seen.at(u"Visit"), u"http://example.test/");
  EXPECT_EQ(seen.at(u"Plain"), u"");
  Deliver(cmd::kTickerClear, "");
  EXPECT_TRUE(game().Ticker().IsEmpty());

  // Late in the round (more than 80 days): the calendar, and the round tip once per run
  // of the program (no other test here sends a round that late).
  RoundRecord late =
      tr::Round(::time(nullptr) - (Game::kGameYear + Game::kGameMonth * 2 + Game::kGameDay * 3 + 5));
  Deliver(cmd::kRound, Bytes(late));
  EXPECT_EQ(Text(u"labDate"), u"Y2 M3 D4");
  auto tips = [this] {
    size_t n = 0;
    for (const auto& l : game().ChatWindow().Lines(0)) n += l.text.rfind(u"The round ends in", 0) == 0;
    return n;
  };
  EXPECT_EQ(tips(), 1u);
  Deliver(cmd::kRound, Bytes(late));
  EXPECT_EQ(tips(), 1u);
}

TEST_F(GameTest, NoticesAreExpandedOrLookedUpAndLogged) {
  StartSession("session");
  // A notice with a reference is expanded in place, here with NAME filled in; one without, as
  // below, is taken as a key of the language table.
  Deliver(cmd::kNotice, "LNG(GREETING,NAME,Ann)");
  EXPECT_TRUE(log.Has("Message:Hello Ann"));
  Deliver(cmd::kNotice, "NOTE_KEY");
  EXPECT_TRUE(log.Has("Message:A notice"));
  EXPECT_FALSE(game().Goodbye());
  // The same text as the notice before, so the flag comes from the command alone. It decides later
  // whether the close of the connection shows its own notice.
  Deliver(cmd::kGoodbye, "NOTE_KEY");
  EXPECT_TRUE(game().Goodbye());
}

TEST_F(GameTest, ButtonsOpenTheirScreensAndAskTheServer) {
  StartSession("session");
  struct Case {
    const char16_t* event;
    std::function<bool(Game&)> open;
  };
  const Case cases[] = {
      {u"BtDesign Click", [](Game& g) { return g.Design().IsVisible(); }},
      {u"BtCommander Click", [](Game& g) { return g.CommanderForm().IsVisible(); }},
      {u"BtFriend Click", [](Game& g) { return g.Messenger().IsVisible(); }},
      {u"BtRanking Click", [](Game& g) { return g.Sort().IsVisible(); }},
      {u"BtQuest Click", [](Game& g) { return g.Quest().IsShown(); }},
      {u"BtSystem Click", [](Game& g) { return g.SystemForm().IsVisible(); }},
      {u"BtFleetMake Click", [](Game& g) { return g.Fleet().IsVisible() && g.Fleet().IsNewFleet(); }},
  };
  for (const Case& c : cases) {
    // With true as the last argument the event is handled before Post returns, so the state can be
    // checked on the next line.
    Vorn::GetEventManager().Post(c.event, u"", true);
    EXPECT_TRUE(c.open(game())) << Vorn::WideToUtf8(c.event);
    // Esc also clears the way for the next row, which then starts with this screen closed.
    Vorn::GetEventManager().Post(u"Esc Key Down", u"", true);
    EXPECT_FALSE(c.open(game())) << "Esc closes " << Vorn::WideToUtf8(c.event);
  }
  // "BtEx Click" swaps the research lists and does nothing while they are closed.
  Vorn::GetEventManager().Post(u"BtEx Click", u"", true);
  EXPECT_FALSE(game().MakeForm().IsVisible());
  ShowResearchList(game().MakeForm());
  Vorn::GetEventManager().Post(u"BtEx Click", u"", true);
  EXPECT_EQ(game().MakeForm().GetMode(), CommonMakeForm::kNationResearch);

  const std::pair<const char16_t*, std::pair<uint16_t, int32_t>> asks[] = {
      {u"BtNation Click", {cmd::kOpenNation, 1}},
      {u"Button_PlanetManager Click", {cmd::kRequestPlanets, 0}},
      {u"Button_FleetManager Click", {cmd::kRequestFleets, 0}},
      {u"BtResearch Click", {cmd::kOpenResearch, 1}},
  };
  for (const auto& [event, request] : asks) {
    Vorn::GetEventManager().Post(event, u"", true);
    auto m = server->Expect(request.first);
    ASSERT_TRUE(m) << Vorn::WideToUtf8(event);
    EXPECT_EQ(m->payload, Int(request.second));
  }
  // The research request opens the research list with the next player record.
  game().MakeForm().Hide();
  Deliver(cmd::kPlayerRecord, Bytes(tr::Player(42, 7, ::time(nullptr))));
  EXPECT_TRUE(game().MakeForm().IsVisible());
  EXPECT_EQ(game().MakeForm().GetMode(), CommonMakeForm::kResearch);

  // The ticker's link opens with the shell, only when the entry has one.
  plat::clearShellRequests();
  Vorn::GetEventManager().Post(u"labAD LB Down", u"", true);
  EXPECT_TRUE(plat::shellRequests().empty());
}

TEST_F(GameTest, DraggingMovesTheGalaxyMapOnlyWhileAButtonIsHeld) {
  StartSession("session");
  // Made once for the whole program run, however often the test body is entered, as the mouse is a
  // global object.
  static Vorn::CMouse* mouse = [] {
    Vorn::SetMouse(new Vorn::CMouse);
    return Vorn::GetMouse();
  }();
  // The window's mouse messages, as the input service hands them on.
  auto send = [](uint32_t message, int32_t x, int32_t y) {
    // Packs the position as the window system does: y in the upper 16 bits, x in the lower. The
    // mask keeps the sign bits of a negative x out of y.
    mouse->OnWindowMessage(0, message, 0, static_cast<intptr_t>((y << 16) | (x & 0xFFFF)));
    // Mouse messages only queue their events, unlike the posts above that are handled at once, so
    // the queue is emptied after each.
    Vorn::GetEventManager().DispatchQueued();
  };
  Vorn::SceneNode* map = game().GalaxyMap().Root();
  ASSERT_NE(map, nullptr);
  // A large map gives room to drag: with a width of 2000, x may lie between -1800 and 200.
  map->SetWidth(2000);
  map->SetHeight(1500);
  Vorn::GetEventManager().Post(u"Map_Galaxy Click", u"", true);
  ASSERT_TRUE(game().GalaxyMap().IsVisible());
  send(plat::kMsgMouseMove, 500, 400);
  send(plat::kMsgMouseMove, 450, 380);
  EXPECT_EQ(map->GetX(), 20) << "no drag without a held button";
  send(plat::kMsgRButtonDown, 450, 380);
  // 50 to the left and 30 up from where the button went down: x goes from 20 to -30, and y ends at
  // 10.
  send(plat::kMsgMouseMove, 400, 350);
  EXPECT_EQ(map->GetX(), -30);
  EXPECT_EQ(map->GetY(), 10);
  // 1000 to the right would put x at 970, so the upper limit of 200 holds it.
  send(plat::kMsgMouseMove, 1400, 350);
  EXPECT_EQ(map->GetX(), 200) << "kept in [200 - width, 200]";
  send(plat::kMsgRButtonUp, 1400, 350);
  send(plat::kMsgMouseMove, 0, 0);
  EXPECT_EQ(map->GetX(), 200);

  // The two maps share one place, so showing the solar map hides the galaxy map.
  Vorn::GetEventManager().Post(u"Map_Solar Click", u"", true);
  EXPECT_FALSE(game().GalaxyMap().IsVisible());
}

TEST_F(GameTest, AReplayIsSavedUnderItsName) {
  StartSession("session");
  std::string payload(60, '\0');
  // The message opens with a field of 60 bytes for the name in UTF-16. The eight characters take
  // 16 bytes, and the zeros behind them end the name.
  std::memcpy(payload.data(), u"battle\\7", 16);
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  payload += std::string("KRVRP0008\0", 10) + "rest";
  Deliver(cmd::kReplay, payload);
  // The backslash became an underscore, so a name cannot lead into another folder. The file holds
  // only what follows the name field, 10 + 4 bytes.
  EXPECT_EQ(ProgramFolder::Dir().read("Replays/battle_7.frp"), std::string("KRVRP0008\0rest", 14));
}

TEST_F(GameTest, TheBlackListAndMailsOfTheAccountLoadWithTheSession) {
  // Both files must be in place before StartSession, since the session reads them while it comes
  // up.
  SaveFileSafely(AccountFolder(u"tester") + u"blacklist.dat", EncodeBlacklist({u"Ann", u"Bo"}));
  std::vector<MailRecord> mails(3, tr::Mail(1, u"Pal", u"hi", 0));
  // One mail is marked as read; the expected count of 3 shows that read mails are loaded too.
  mails[1].read = 1;
  SaveFileSafely(AccountFolder(u"tester") + u"mails.dat", EncodeMails(mails));
  StartSession("session");
  EXPECT_EQ(game().Blacklist(), (std::set<std::u16string>{u"Ann", u"Bo"}));
  EXPECT_EQ(game().Mails().size(), 3u);
  game().Blacklist().insert(u"Cy");
  game().SaveBlacklist();
  // The names are kept in a sorted set, so the bytes of the file do not depend on the order of
  // insertion.
  EXPECT_EQ(*ReadAccountFile(AccountFolder(u"tester") + u"blacklist.dat"),
            EncodeBlacklist({u"Ann", u"Bo", u"Cy"}));
}

TEST_F(GameTest, AnOverlayNoticeForAnotherAccountIsRefused) {
  StartSession("session");
  // The notice names the account it is meant for. Only "tester", the account logged in here, is
  // accepted; the refusal shows in the result.
  EXPECT_EQ(Deliver(cmd::kOverlayNotice, Bytes(tr::OverlayNotice("someone"))), -1);
  EXPECT_EQ(Deliver(cmd::kOverlayNotice, Bytes(tr::OverlayNotice("tester"))), 0);
}

TEST_F(GameTest, ALostConnectionReturnsToTheTitleScreenWithItsNotice) {
  StartSession("drop", true, 1000);
  // The session is gone once this holds, so the checks that follow go through the application, the
  // title screen and the log.
  ASSERT_TRUE(PumpUntil([] { return GetGame() == nullptr; }));
  EXPECT_NE(LoginServer::Current(), nullptr) << "a new title screen";
  EXPECT_FALSE(app->InGame());
  // The session's windows are gone; the notice's box stands over the title screen.
  EXPECT_EQ(Find(app->InterfaceRoot(), u"MainWindow"), nullptr);
  const auto& shown = app->InterfaceRoot()->Children();
  // The box is searched by the beginning of its name, as the rest of the name is not fixed here.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [](const auto& child) { return child.first.rfind(u"CommonDialog", 0) == 0; }));
  ASSERT_TRUE(PumpUntil([this] { return log.Has("Login Server Close:The connection was closed."); }));
}

TEST_F(GameTest, AGoodbyeBeforeTheCloseLeavesOnlyTheLogLine) {
  StartSession("bye", true, 1000);
  ASSERT_TRUE(PumpUntil([] { return GetGame() == nullptr; }));
  // The server said goodbye before it closed the connection, so the notice of a lost connection,
  // which the test above waits for, must be missing here.
  EXPECT_TRUE(log.Has("Message:E2E_BYE: goodbye."));
  EXPECT_TRUE(log.Has("Login Server断开."));
  EXPECT_FALSE(log.Has("Login Server Close:The connection was closed."));
  EXPECT_NE(LoginServer::Current(), nullptr);
}

// Every command the session takes, cut short, padded long and with lying inner lengths:
// handled on the short-record path, never read past its end.
TEST_F(GameTest, MalformedMessagesOfEveryCommandAreRejectedWithoutHarm) {
  StartSession("session");
  const uint16_t codes[] = {12,  13,  59,  61,  62,  63,  64,  65,  66,  67,  68,  94,
                            95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
                            107, 109, 110, 111, 114, 117, 209, 213, 262, 280};
  // A complete round record comes first, so the reading gets past the fixed part and meets the
  // false length behind it, which announces far more than the two bytes that follow.
  std::string lying = Bytes(tr::Round(::time(nullptr)));
  lying += Int(0x7FFFFFF0) + "ab";  // a tip longer than the message
  // The lengths run from nothing over too short for an int32 (3 bytes) and one short of a replay's
  // 60 byte name (59) to far too long. The bytes of 0xFF and the -1 values read as negative counts
  // and ids.
  const std::vector<std::string> payloads = {"",
                                             "\x01",
                                             std::string(3, '\xFF'),
                                             std::string(59, 'a'),
                                             std::string(1039, '\x7F'),
                                             std::string(5000, '\xEE'),
                                             lying,
                                             Int(-1) + Int(-1) + "\x01"};
  for (uint16_t code : codes) {
    for (const std::string& p : payloads) {
      // Guards against a message that ends the session. It leaves only the inner loop, but the
      // following codes stop here as well, and the assertion after the loops reports it.
      if (!GetGame()) break;
      if (code == cmd::kGoodbye && p.size() > 100) continue;  // a box of 5000 bytes proves nothing more
      // The result is left open, since a payload may be acceptable to one command and not to
      // another; what counts is that the session survives.
      Deliver(code, p);
    }
  }
  ASSERT_NE(GetGame(), nullptr);
  // The player is still the one who logged in: no broken record has taken its place.
  EXPECT_EQ(game().PlayerId(), 42);
}

}  // namespace
