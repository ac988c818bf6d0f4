// Tests of the ship-count dialog: the equal division's orders over dockyard planets, and
// the dialog itself in a session against the game server fixture with the installation's
// layout and texts: the prompt and number range of the opening, the order OK sends, what
// the number box makes of bad input, the equal division's button state and orders, and
// the cases without a planet to order on.
#include "client/cvn/game/fleet/FormShipInput.h"

#include <gtest/gtest.h>

#include <ace/OS_NS_sys_time.h>

#include <cstring>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

constexpr int32_t kPlayer = 42, kOther = 77;
constexpr int32_t kDockType = 500;

PlanetRecord PlanetOf(int32_t id, int32_t owner) {
  return tr::Planet(id, u"P" + Vorn::IntToWString(id), owner);
}

ShipInputOrder Collect(int32_t planet, std::vector<int32_t> others) {
  std::vector<int32_t> fields{planet, int32_t(others.size())};
  fields.insert(fields.end(), others.begin(), others.end());
  return {cmd::kPlanetCollect, fields};
}

ShipInputOrder Build(int32_t design, int32_t count, int32_t slot, int32_t planet) {
  return {cmd::kBuildShips, {design, count, slot, planet}};
}

TEST(EqualDivision, SpreadsTheShipsOverTheDockyardPlanetsInAscendingId) {
  // Planets 30, 10, 20 have dockyards in slots 3, 1 and 2; 40 is the player's without
  // one; 50 is another player's with one.
  const std::vector<PlanetRecord> planets = {PlanetOf(30, kPlayer), PlanetOf(10, kPlayer),
                                             PlanetOf(50, kOther), PlanetOf(20, kPlayer),
                                             PlanetOf(40, kPlayer)};
  const auto dockyard = [](const PlanetRecord& p) { return p.id == 40 ? -1 : p.id / 10; };
  struct Case {
    const char* what;
    int32_t total;
    std::vector<ShipInputOrder> orders;
  };
  const Case cases[] = {
      {"10 over three: the first in id order builds one more",
       10,
       {Collect(10, {30, 20, 40}), Build(7, 4, 1, 10), Collect(20, {30, 10, 40}), Build(7, 3, 2, 20),
        Collect(30, {10, 20, 40}), Build(7, 3, 3, 30)}},
      {"2 over three: the third only collects",
       2,
       {Collect(10, {30, 20, 40}), Build(7, 1, 1, 10), Collect(20, {30, 10, 40}), Build(7, 1, 2, 20),
        Collect(30, {10, 20, 40})}},
      {"1 over three: the second only collects, the third is left alone",
       1,
       {Collect(10, {30, 20, 40}), Build(7, 1, 1, 10), Collect(20, {30, 10, 40})}},
      {"3 over three",
       3,
       {Collect(10, {30, 20, 40}), Build(7, 1, 1, 10), Collect(20, {30, 10, 40}), Build(7, 1, 2, 20),
        Collect(30, {10, 20, 40}), Build(7, 1, 3, 30)}},
      {"nothing to divide", 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EqualDivisionOrders(planets, kPlayer, 7, c.total, dockyard), c.orders) << c.what;

  // Without a dockyard planet of the player there is nothing to divide over.
  EXPECT_TRUE(EqualDivisionOrders(planets, kPlayer, 7, 10, [](const PlanetRecord&) { return -1; }).empty());
  EXPECT_TRUE(EqualDivisionOrders(planets, 99, 7, 10, dockyard).empty());
}

class ShipInputTest : public SessionTest {
 protected:
  std::string ExtraLanguage() const override { return InstalledLanguage(); }
  void SetUp() override {
    SessionTest::SetUp();
    StartSession("session");
    // The session's notice.
    while (Vorn::SceneNode* d = DialogWindow(app->InterfaceRoot())) app->InterfaceRoot()->RemoveChild(d);
    BuildingRecord dock = tr::Building(kDockType, u"Dock");
    dock.dockyard = 1;
    app->Tables().buildingTypes.Insert(dock);
    app->Player().effectEnds[kEffectQueueExtension].seconds = ACE_OS::gettimeofday().sec() + 3600;
    // Planet 900 has its dockyard in slot 2, 901 in slot 0; 902 has none; 903 is another
    // player's.
    Planets() = {Planet(900, kPlayer, 2), Planet(901, kPlayer, 0), Planet(902, kPlayer, -1),
                 Planet(903, kOther, 0)};
  }
  static PlanetRecord Planet(int32_t id, int32_t owner, int32_t dockSlot) {
    PlanetRecord p = PlanetOf(id, owner);
    for (int32_t i = 0; i < dockSlot; ++i) p.buildings[i] = 1;
    if (dockSlot >= 0) p.buildings[dockSlot] = kDockType;
    return p;
  }
  std::vector<PlanetRecord>& Planets() { return game().SolarMap().Graph().Planets(); }
  FormShipInput& dialog() { return game().ShipInput(); }
  void Post(const std::u16string& event) {
    Vorn::GetEventManager().Post(event, u"", false);
    Vorn::GetEventManager().DispatchQueued();
  }
  // The orders (140 and 149) the client sent since the mark, in order.
  size_t Mark() { return server->transcript().size(); }
  std::vector<ShipInputOrder> OrdersSince(size_t mark, size_t expected) {
    server->WaitForClientMessages(mark + expected, std::chrono::seconds(2));
    std::vector<ShipInputOrder> out;
    const std::vector<cvn::testserver::Message> all = server->transcript();
    for (size_t i = mark; i < all.size(); ++i) {
      const auto& m = all[i];
      if (!m.fromClient || (m.command != cmd::kBuildShips && m.command != cmd::kPlanetCollect)) continue;
      std::vector<int32_t> fields(m.payload.size() / 4);
      std::memcpy(fields.data(), m.payload.data(), fields.size() * 4);
      out.push_back({m.command, fields});
    }
    return out;
  }
  bool NothingOrdered(size_t mark) {
    return !server->WaitForClientMessages(mark + 1, std::chrono::milliseconds(300)) ||
           OrdersSince(mark, 0).empty();
  }
  std::u16string L(const char16_t* key) { return Vorn::GetLanguageTable().GetText(key); }
};

TEST_F(ShipInputTest, OkOrdersTheTypedCountOnTheKeptPlanetAndCloses) {
  dialog().Show(5, 12, 900);
  ASSERT_TRUE(dialog().IsVisible());
  ASSERT_NE(Find(app->InterfaceRoot(), u"ShipInput_Back"), nullptr);
  EXPECT_EQ(dialog().Prompt()->GetText(), L(u"SHIPB_INPUTNUM") + u"12" + L(u"SHIPB_NUMBERSP"));
  // The box starts at the least count, selected, and takes the typing.
  Vorn::GUIEditBox& box = *dialog().Input();
  EXPECT_TRUE(box.IsFocused());
  EXPECT_EQ(box.GetText(), u"1");
  EXPECT_EQ(box.GetAnchor(), 0u);
  EXPECT_EQ(box.GetCaret(), 1u);
  EXPECT_TRUE(dialog().EqualDivisionButton()->IsEnabled());
  box.InsertText(u"3");
  const size_t mark = Mark();
  Post(u"ShipInputOk Click");
  EXPECT_EQ(OrdersSince(mark, 1), std::vector<ShipInputOrder>{Build(5, 3, 2, 900)});
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_EQ(Find(app->InterfaceRoot(), u"ShipInput_Back"), nullptr);
  EXPECT_EQ(Find(app->InterfaceRoot(), u"ShipInput"), nullptr);
  // Closed, its buttons' events do nothing.
  Post(u"ShipInputOk Click");
  Post(u"EqualDivision Click");
  EXPECT_TRUE(NothingOrdered(Mark()));
}

TEST_F(ShipInputTest, TheNumberBoxHoldsBadInputWithinTheRange) {
  struct Case {
    const char16_t* typed;
    int32_t maximum;
    int32_t ordered;  // 0: nothing sent, the dialog stays open
  };
  const Case cases[] = {
      {u"0", 12, 1},
      {u"-3", 12, 1},
      {u"abc", 12, 1},
      {u"13", 12, 12},
      {u"", 12, 1},
      // A stock that pays for no ship: the range is 0 to 1.
      {u"0", 0, 0},
      {u"-3", 0, 0},
      {u"abc", 0, 0},
      {u"1", 0, 1},
  };
  for (const Case& c : cases) {
    const std::string what = Vorn::WideToUtf8(c.typed) + " with maximum " + std::to_string(c.maximum);
    dialog().Show(5, c.maximum, 900);
    ASSERT_TRUE(dialog().IsVisible()) << what;
    dialog().Input()->SetText(c.typed);
    const size_t mark = Mark();
    Post(u"ShipInputOk Click");
    if (c.ordered == 0) {
      EXPECT_TRUE(NothingOrdered(mark)) << what;
      EXPECT_TRUE(dialog().IsVisible()) << what;
      Post(u"ShipInputCancel Click");
    } else {
      EXPECT_EQ(OrdersSince(mark, 1), std::vector<ShipInputOrder>{Build(5, c.ordered, 2, 900)}) << what;
    }
    EXPECT_FALSE(dialog().IsVisible()) << what;
  }
}

TEST_F(ShipInputTest, ASecondShowKeepsThePromptAndRangeButOrdersTheNewDesignAndPlanet) {
  dialog().Show(5, 12, 900);
  const std::u16string prompt = dialog().Prompt()->GetText();
  dialog().Show(6, 3, 901);
  EXPECT_EQ(dialog().Prompt()->GetText(), prompt);
  EXPECT_EQ(dialog().Maximum(), 12);
  dialog().Input()->SetText(u"8");  // within the first range, beyond the second maximum
  const size_t mark = Mark();
  Post(u"ShipInputOk Click");
  EXPECT_EQ(OrdersSince(mark, 1), std::vector<ShipInputOrder>{Build(6, 8, 0, 901)});

  // Cancel and the construction screen's loading close it without an order.
  dialog().Show(5, 12, 900);
  Post(u"ShipInputCancel Click");
  EXPECT_FALSE(dialog().IsVisible());
  dialog().Show(5, 12, 900);
  game().MakeForm().Load();
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_TRUE(NothingOrdered(Mark()));
}

TEST_F(ShipInputTest, EqualDivisionSendsEveryDockyardPlanetsOrdersWhenTheQueueIsExtended) {
  dialog().Show(5, 12, 902);
  dialog().Input()->SetText(u"5");
  const size_t mark = Mark();
  Post(u"EqualDivision Click");
  EXPECT_EQ(OrdersSince(mark, 4),
            (std::vector<ShipInputOrder>{Collect(900, {901, 902}), Build(5, 3, 2, 900),
                                         Collect(901, {900, 902}), Build(5, 2, 0, 901)}));
  EXPECT_FALSE(dialog().IsVisible());

  // The button is disabled at opening with one own planet, or with the extension over, and
  // stays so while the dialog is open.
  Planets().resize(1);
  dialog().Show(5, 12, 900);
  EXPECT_FALSE(dialog().EqualDivisionButton()->IsEnabled());
  Planets() = {Planet(900, kPlayer, 2), Planet(901, kPlayer, 0)};
  dialog().Show(5, 12, 900);
  EXPECT_FALSE(dialog().EqualDivisionButton()->IsEnabled());
  Post(u"ShipInputCancel Click");
  dialog().Show(5, 12, 900);
  EXPECT_TRUE(dialog().EqualDivisionButton()->IsEnabled());
  Post(u"ShipInputCancel Click");
  app->Player().effectEnds[kEffectQueueExtension].seconds = ACE_OS::gettimeofday().sec() - 1;
  dialog().Show(5, 12, 900);
  EXPECT_FALSE(dialog().EqualDivisionButton()->IsEnabled());
  Post(u"ShipInputCancel Click");
}

TEST_F(ShipInputTest, WithoutAPlanetToOrderOnNothingIsSent) {
  // No dockyard among the player's planets: equal division tells so and stays open.
  Planets() = {Planet(900, kPlayer, -1), Planet(902, kPlayer, -1), Planet(903, kOther, 0)};
  dialog().Show(5, 12, 900);
  Post(u"EqualDivision Click");
  EXPECT_EQ(DialogText(app->InterfaceRoot()), L(u"PLANET_HNTDOCK"));
  EXPECT_TRUE(dialog().IsVisible());
  // The kept planet left the map (another system is shown): OK orders nothing and closes.
  Planets() = {Planet(901, kPlayer, 0)};
  const size_t mark = Mark();
  Post(u"ShipInputOk Click");
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_TRUE(NothingOrdered(mark));
  EXPECT_TRUE(log.Has("is no longer on the map"));
}

}  // namespace
