// Tests of the new-player guide in a session against the game server fixture: started by
// the galaxy's star systems while the player earns no research points, led step by step by
// the maps' and the main screen's events, with the installed layouts and arrows.
#include "client/cvn/game/session/NewbieHelp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "include/common/CommandCodes.h"
#include "tools/mkdata/GuideFiles.h"
#include "tools/mkdata/Installation.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

constexpr int32_t kHome = 3;  // the last star system of the galaxy

class NewbieHelpTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::vector<mkdata::PackageFile> package;
    std::string error;
    ASSERT_TRUE(mkdata::InstallationPackageFiles(CVN_DATA_DIR, mkdata::GuideArrows(), package, error))
        << error;
    for (mkdata::PackageFile& f : package)
      if (f.name != "\\UI\\Default\\Main.xml" && f.name != "\\UI\\Default\\Img\\common.bmp")
        files.add(f.name, f.content);
    StartSession("session");
    // A new player: no research income, three star systems, the third the home system.
    PlayerRecord player = tr::Player(42, 7, ::time(nullptr));
    player.researchIncome = 0;
    Deliver(cmd::kPlayerRecord, Bytes(player));
    Galaxy({tr::StarSystem(1, u"Vega", 100, 100), tr::StarSystem(2, u"Rigel", 300, 120),
            tr::StarSystem(kHome, u"Home", 200, 300)});
    later = std::make_unique<Later>();
  }
  void TearDown() override {
    later.reset();
    SessionTest::TearDown();
  }
  void Galaxy(const std::vector<StarSystemRecord>& systems) {
    ACE_Message_Block block(systems.size() * sizeof(StarSystemRecord) + 1);
    block.copy(reinterpret_cast<const char*>(systems.data()), systems.size() * sizeof(StarSystemRecord));
    game().GalaxyMap().OnCommand(cmd::kGalaxy, &block);
  }
  // The server's entry into a system: its record, its planets, the end of the entry.
  void Enter(int32_t index, const std::vector<PlanetRecord>& planets) {
    auto send = [](uint16_t code, const std::string& bytes) {
      ACE_Message_Block block(bytes.size() + 1);
      block.copy(bytes.data(), bytes.size());
      GetGame()->SolarMap().OnCommand(code, &block);
    };
    send(cmd::kSystemEnter, Bytes(tr::StarSystem(index, u"System", 0, 0)));
    for (const PlanetRecord& p : planets) send(cmd::kPlanet, Bytes(p));
    send(cmd::kPlanetMenu, std::string(1, '\1'));
    Vorn::GetEventManager().DispatchQueued();
  }
  PlanetRecord Planet(int32_t id, int32_t owner, int32_t x, int32_t y, int32_t building = 0) {
    PlanetRecord p;
    std::memset(&p, 0, sizeof p);
    p.id = id;
    p.ownerId = owner;
    p.gridX = x;
    p.gridY = y;
    p.buildings[0] = building;
    p.shown = 1;  // the map draws shown planets only
    p.picture = 1;
    return p;
  }
  void Post(const std::u16string& event) {
    Vorn::GetEventManager().Post(event, u"", false);
    Vorn::GetEventManager().DispatchQueued();
  }
  Vorn::SceneNode* Objects() { return Find(app->InterfaceRoot(), u"SolarObjs"); }
  Vorn::SceneNode* Hint(const char16_t* name) { return Find(&Vorn::GetSceneManager().GetRoot(), name); }
  QuestRecord FirstQuest() {
    QuestRecord q;
    std::memset(&q, 0, sizeof q);
    q.id = 1;
    const std::u16string name = u"LNG(QN_M0001)";
    std::copy(name.begin(), name.end(), q.name);
    q.state = 1;
    return q;
  }
  NewbieHelp& guide() { return game().GalaxyMap().Guide(); }

  // A listener of "Building Click" registered after the guide.
  struct Later : Vorn::EventBase {
    Later() { Vorn::GetEventManager().Register(u"Building Click", this); }
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      ++calls;
      return 0;
    }
    int calls = 0;
  };
  std::unique_ptr<Later> later;
};

TEST_F(NewbieHelpTest, ANewPlayerIsLedFromTheHomeSystemThroughTheQuestToTheBuildingHelp) {
  ASSERT_NE(Hint(u"Galaxy Help"), nullptr);
  EXPECT_EQ(Hint(u"Galaxy Help")->GetX(), 116);
  EXPECT_NE(Vorn::GetSceneManager().FindACSprite(u"Galaxy HelpSprite"), nullptr);

  // Home with the first quest open and unread: the quest button is pointed at.
  game().Quest().SetQuests({FirstQuest()});
  Enter(kHome, {Planet(1, 99, 0, 0), Planet(2, 42, 2, 3)});
  EXPECT_EQ(guide().EnteredSystem(), kHome);
  ASSERT_NE(Hint(u"Quest Help"), nullptr);
  EXPECT_EQ(Hint(u"Solar Help"), nullptr);
  Post(u"BtQuest Click");
  EXPECT_EQ(Hint(u"Quest Help"), nullptr);
  // Closing the quest window points at the own planet (the second of the list).
  Post(u"BtQuestClose Click");
  ASSERT_NE(Hint(u"Solar Help"), nullptr);
  EXPECT_EQ(Hint(u"Solar Help")->GetX(), 45 * 2 + 40);
  EXPECT_EQ(Hint(u"Solar Help")->GetY(), 45 * 3 + 8);

  // The planet's click: its empty first slot asks for a building.
  Post(u"Planet_1 Click");
  EXPECT_EQ(Hint(u"Solar Help"), nullptr);
  ASSERT_NE(Hint(u"Build Help"), nullptr);
  EXPECT_EQ(Hint(u"Build Help")->GetY(), 45 * 3 - 37);
  // The click cleared the side panel once (its planet's data is awaited); the panel's
  // second clear, when the data comes, leaves the hint too; the third takes it away.
  Post(u"SolarCtrlClear");
  EXPECT_NE(Hint(u"Build Help"), nullptr) << "twice leaves it";
  Post(u"SolarCtrlClear");
  EXPECT_EQ(Hint(u"Build Help"), nullptr);

  // The building button shows the help window and keeps the click from later listeners;
  // its confirmation lets the click through once.
  Post(u"Building Click");
  EXPECT_TRUE(guide().BuildHelpShown());
  EXPECT_NE(app->InterfaceRoot()->FindChild(u"BuildHelpBack"), nullptr);
  EXPECT_EQ(later->calls, 0);
  Post(u"BuildHelp3 Click");
  EXPECT_FALSE(guide().BuildHelpShown());
  EXPECT_EQ(app->InterfaceRoot()->FindChild(u"BuildHelpBack"), nullptr);
  EXPECT_EQ(later->calls, 1);
  Post(u"Building Click");
  EXPECT_TRUE(guide().BuildHelpShown()) << "the planet still has no building";
  EXPECT_EQ(later->calls, 1);
}

TEST_F(NewbieHelpTest, AwayFromHomeOnlyTheEntryCountsAndABuiltPlanetNeedsNoHelp) {
  Enter(1, {Planet(2, 42, 1, 1)});
  EXPECT_EQ(guide().EnteredSystem(), 1);
  EXPECT_EQ(Hint(u"Solar Help"), nullptr);
  Post(u"Planet_0 Click");
  Post(u"Building Click");
  EXPECT_EQ(Hint(u"Build Help"), nullptr);
  EXPECT_FALSE(guide().BuildHelpShown());
  EXPECT_EQ(later->calls, 1);

  // Home, where the own planet has a building already; no quest is open.
  Enter(kHome, {Planet(2, 42, 1, 1, 5)});
  ASSERT_NE(Hint(u"Solar Help"), nullptr);
  EXPECT_EQ(Hint(u"Quest Help"), nullptr);
  Post(u"Planet_0 Click");
  EXPECT_EQ(Hint(u"Solar Help"), nullptr);
  EXPECT_EQ(Hint(u"Build Help"), nullptr);
  Post(u"Building Click");
  EXPECT_FALSE(guide().BuildHelpShown());
  EXPECT_EQ(later->calls, 2);

  // A player without a planet in the list is helped as for an empty planet.
  Enter(kHome, {Planet(3, 99, 1, 1)});
  EXPECT_EQ(Hint(u"Solar Help"), nullptr);
  Post(u"Building Click");
  EXPECT_TRUE(guide().BuildHelpShown());
  EXPECT_EQ(later->calls, 2);
}

TEST_F(NewbieHelpTest, TheQuestHintFollowsTheScreensSizeAndTheMapButtons) {
  game().Quest().SetQuests({FirstQuest()});
  Enter(kHome, {Planet(2, 42, 1, 1)});
  Vorn::SceneNode* hint = Hint(u"Quest Help");
  ASSERT_NE(hint, nullptr);
  const int32_t x = hint->GetScreenX(), y = hint->GetScreenY();
  DisplayState& display = GetDisplayState();
  const int32_t w = display.width, h = display.height;
  display.width = w + 256;
  display.height = h + 256;
  Post(u"ResetDevice");
  EXPECT_EQ(hint->GetScreenX(), x + 256);
  EXPECT_EQ(hint->GetScreenY(), y + 256);
  display.width = w;
  display.height = h;
  Post(u"ResetDevice");
  Post(u"Map_Galaxy Click");
  EXPECT_FALSE(hint->IsVisible());
  Post(u"Map_Solar Click");
  EXPECT_TRUE(hint->IsVisible());
}

// Each new galaxy starts the guide again while the player earns nothing, and only then.
TEST_F(NewbieHelpTest, TheGalaxyStartsTheGuideOnlyWhileThePlayerEarnsNoResearch) {
  Vorn::SceneNode* map = game().GalaxyMap().Root();
  ASSERT_NE(map, nullptr);
  const std::vector<StarSystemRecord> systems = {tr::StarSystem(kHome, u"Home", 200, 300)};
  for (int32_t income : {60, 0}) {
    map->RemoveChildByName(u"Galaxy Help");
    PlayerRecord player = tr::Player(42, 7, ::time(nullptr));
    player.researchIncome = income;
    Deliver(cmd::kPlayerRecord, Bytes(player));
    Galaxy(systems);
    EXPECT_EQ(map->FindChild(u"Galaxy Help") != nullptr, income == 0) << income;
  }
  EXPECT_EQ(game().GalaxyMap().StarSystems().size(), 1u);
}

TEST_F(NewbieHelpTest, AHintWhoseNameIsTakenIsNotBuiltTwice) {
  Vorn::SceneNode* map = game().GalaxyMap().Root();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(guide().ShowHint(map, u"Galaxy Help", u"again", 0, 0, false, 0), nullptr);
  Vorn::SceneNode* flipped = guide().ShowHint(map, u"Other", u"text", 10, 20, true, 0);
  ASSERT_NE(flipped, nullptr);
  EXPECT_NE(Vorn::GetSceneManager().FindACSprite(u"OtherSprite"), nullptr);
  EXPECT_NE(flipped->FindChild(u"OtherLab"), nullptr);
  EXPECT_NE(flipped->FindChild(u"OtherBack"), nullptr);
  EXPECT_EQ(flipped->FindChild(u"OtherLab")->GetPriority(), 99999999);
}

}  // namespace
