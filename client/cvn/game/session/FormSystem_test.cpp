// Tests of the system window with its installed layout and texts, in a session against the
// game server fixture's "system" scenario: the rows and their prices, the times left,
// purchases and their refusals, the portrait address, the replay list, the payment page
// and the log-out back to the title screen.
#include "client/cvn/game/session/FormSystem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "include/common/CommandCodes.h"
#include "tools/mkdata/Installation.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/SystemScenario.h"

namespace {

using namespace sessiontest;
using cvn::testserver::SystemScenarioValues;

int32_t IntAt(const std::string& payload, size_t offset) {
  int32_t v = 0;
  if (payload.size() >= offset + 4) std::memcpy(&v, payload.data() + offset, 4);
  return v;
}

class FormSystemTest : public SessionTest {
 protected:
  // The installation's texts of [lng].
  std::string ExtraLanguage() const override { return InstalledLanguage(); }
  void SetUp() override {
    SessionTest::SetUp();
    // The installation's layouts and pictures; the session's own main screen stays.
    std::vector<mkdata::PackageFile> package;
    std::string error;
    ASSERT_TRUE(mkdata::InstallationPackageFiles(CVN_DATA_DIR, {}, package, error)) << error;
    for (mkdata::PackageFile& f : package)
      if (f.name.rfind("\\UI\\", 0) == 0 && f.name != "\\UI\\Default\\Main.xml") files.add(f.name, f.content);
    std::vector<uint32_t> faces(256 * 256, 0xFF806040u);
    files.add("\\Pic\\Commander\\1.stx", mkdata::MakeStx(256, 256, faces));
    StartSession("system");
    // The scenario's player record and exchange rate follow the bring-up and its notice.
    ASSERT_TRUE(PumpUntil([this] { return game().ExchangeRate() == SystemScenarioValues::kExchangeRate; }));
    EXPECT_EQ(DialogText(), u"E2E_SESSION_UP: the session is up.");
    CloseDialog();
  }
  void Post(const std::u16string& event, const std::u16string& argument = u"") {
    Vorn::GetEventManager().Post(event, argument, false);
    Vorn::GetEventManager().DispatchQueued();
  }
  void Open() {
    Post(u"BtSystem Click");
    ASSERT_TRUE(form().IsVisible());
  }
  FormSystem& form() { return game().SystemForm(); }
  Vorn::SceneNode* Row(int32_t n) { return form().List()->GetItem(n); }
  template <class T>
  T* InRow(int32_t n, const std::u16string& name) {
    return dynamic_cast<T*>(FindNodeBelow(Row(n), name + Vorn::IntToWString(n)));
  }
  std::u16string RowText(int32_t n, const std::u16string& name) {
    auto* label = InRow<Vorn::GUILabel>(n, name);
    return label ? label->GetText() : u"<none>";
  }
  // Types an amount into row n's box and lets its change event fill the price.
  void TypeAmount(int32_t n, const std::u16string& amount) {
    InRow<Vorn::GUIEditBox>(n, u"zeSystemActiveDay")->SetText(amount);
    Vorn::GetEventManager().DispatchQueued();
  }
  // The common dialog's window under the interface root, or null.
  Vorn::SceneNode* Dialog() { return DialogWindow(app->InterfaceRoot()); }
  std::u16string DialogText() { return sessiontest::DialogText(app->InterfaceRoot()); }
  void CloseDialog() {
    while (Vorn::SceneNode* d = Dialog()) app->InterfaceRoot()->RemoveChild(d);
    Vorn::GetEventManager().DispatchQueued();
  }
  // No message of that command within a short while.
  bool NothingSent(uint16_t command) { return !server->Expect(command, std::chrono::milliseconds(300)); }
};

uint32_t Colour(Vorn::SceneNode* row) {
  auto* plane = dynamic_cast<Vorn::GUIPlane*>(row);
  Vorn::Sprite* image = plane ? plane->GetImage(0) : nullptr;
  if (!image) return 0;
  Vorn::QuadVertex* v = image->GetQuad().Lock();
  const uint32_t colour = v ? v[0].color & 0xFFFFFFu : 0;
  image->GetQuad().Unlock();
  return colour;
}

TEST_F(FormSystemTest, TheFirstShowBuildsTheRowsWithTheirAmountsPricesAndTimes) {
  Open();
  Vorn::GUIList* list = form().List();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), FormSystem::kRows);
  EXPECT_EQ(Row(5)->Tag(), u"6") << "id 5 does not exist";
  EXPECT_EQ(Row(14)->Tag(), u"15");
  EXPECT_EQ(Colour(Row(0)), 0x7272A7u);
  EXPECT_EQ(Colour(Row(1)), 0x5B5B91u);
  EXPECT_EQ(Colour(Row(2)), 0x7272A7u);
  EXPECT_TRUE(InRow<Vorn::SceneNode>(0, u"BtSystemDetails")->IsVisible());
  EXPECT_FALSE(InRow<Vorn::SceneNode>(1, u"BtSystemDetails")->IsVisible());

  const struct {
    int32_t row;
    const char16_t* amount;  // null: no amount box
    const char16_t* price;
    const char16_t* unit;
  } rows[] = {
      {0, u"7", u"35 honour a day", u"days"},      {1, u"7", u"25 honour a day", u"days"},
      {6, u"7", u"25 honour a day", u"days"},      {7, nullptr, u"80 honour", u"days"},
      {8, nullptr, u"130 honour", u"days"},        {9, u"5", u"40 honour an hour", u"hours"},
      {13, u"5", u"128 honour an hour", u"hours"}, {14, u"1000", u"Rate: 25%", u""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    auto* box = InRow<Vorn::GUIEditBox>(r.row, u"zeSystemActiveDay");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->IsVisible(), r.amount != nullptr);
    if (r.amount) {
      EXPECT_EQ(box->GetText(), r.amount);
    }
    EXPECT_EQ(RowText(r.row, u"labSystemC"), r.price);
    if (*r.unit) {
      EXPECT_EQ(RowText(r.row, u"labSystemDay"), r.unit);
    }
  }
  EXPECT_EQ(RowText(7, u"labbtclose"), u"<none>");
  auto* caption = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(Row(7), u"labbtclose1"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetText(), u"Use");

  auto* honour = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(app->InterfaceRoot(), u"labSystemActivePoint"));
  ASSERT_NE(honour, nullptr);
  EXPECT_EQ(honour->GetText(), u"Honour points: 1200");
  // Activity 0 runs for two hours and five minutes more; activity 10 has just ended.
  EXPECT_EQ(RowText(0, u"labSystemL").rfind(u"Left: 2:0", 0), 0u)
      << Vorn::WideToUtf8(RowText(0, u"labSystemL"));
  EXPECT_EQ(RowText(9, u"labSystemL"), u"");
  EXPECT_FALSE(InRow<Vorn::SceneNode>(7, u"labSystemL")->IsVisible());
  // The test program registers no F2 hot key: the tip says so, in red.
  auto* tip = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(app->InterfaceRoot(), u"labTip"));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetText(), u"The F2 key could not be reserved, so F2 does not hide the game window.");
  // The portrait, and the window in the middle of the area the main screen leaves free.
  EXPECT_NE(Vorn::GetSceneManager().FindSprite(u"SystemMyFaceImg"), nullptr);
  Vorn::SceneNode* window = FindNodeBelow(app->InterfaceRoot(), u"frmSystem");
  EXPECT_EQ(window->GetX(), (1024 - 218) / 2 - int32_t(window->GetWidth()) / 2);
  EXPECT_EQ(window->GetY(), (768 - 51) / 2 - int32_t(window->GetHeight()) / 2);
}

TEST_F(FormSystemTest, APriceFollowsTheAmountOfItsRow) {
  Open();
  const struct {
    int32_t row;
    const char16_t* amount;
    const char16_t* price;
  } cases[] = {
      {0, u"1", u"65 honour a day"},        {0, u"3", u"55 honour a day"},
      {0, u"6", u"40 honour a day"},        {0, u"90", u"35 honour a day"},
      {3, u"1", u"37 honour a day"},        {3, u"4", u"31 honour a day"},
      {9, u"3", u"45 honour an hour"},      {12, u"5", u"40 honour an hour"},
      {13, u"3", u"144 honour an hour"},    {13, u"5", u"128 honour an hour"},
      {13, u"2160", u"128 honour an hour"},
  };
  for (const auto& c : cases) {
    TypeAmount(c.row, c.amount);
    EXPECT_EQ(RowText(c.row, u"labSystemC"), c.price) << c.row << " " << Vorn::WideToUtf8(c.amount);
  }
  // The exchange row has no price of its own.
  TypeAmount(14, u"5000");
  EXPECT_EQ(RowText(14, u"labSystemC"), u"Rate: 25%");
}

TEST_F(FormSystemTest, PurchasesSendTheirAmountsAndTheServersAnswerRefreshesTheWindow) {
  Open();
  TypeAmount(0, u"3");
  Post(u"BtSystemActive0 Click");
  auto buy = server->Expect(cmd::kActivity);
  ASSERT_TRUE(buy);
  EXPECT_EQ(buy->payload.size(), 8u);
  EXPECT_EQ(IntAt(buy->payload, 0), 3);
  EXPECT_EQ(IntAt(buy->payload, 4), 0);
  // The server's new player record shows at once: 3 honour points fewer, 3 days to run.
  auto honour = [this] {
    return dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(app->InterfaceRoot(), u"labSystemActivePoint"));
  };
  ASSERT_TRUE(PumpUntil([&] { return honour() && honour()->GetText() == u"Honour points: 1197"; }));
  const std::u16string left = RowText(0, u"labSystemL");
  EXPECT_TRUE(left == u"Left: 3 days 0:00:00" || left.rfind(u"Left: 2 days 23:59:", 0) == 0)
      << Vorn::WideToUtf8(left);

  // The exchange row sends id 15; an hour row its own id.
  TypeAmount(14, u"5000");
  Post(u"BtSystemActive14 Click");
  buy = server->Expect(cmd::kActivity);
  ASSERT_TRUE(buy);
  EXPECT_EQ(IntAt(buy->payload, 0), 5000);
  EXPECT_EQ(IntAt(buy->payload, 4), 15);
  ASSERT_TRUE(PumpUntil([&] { return honour() && honour()->GetText() == u"Honour points: -3800"; }));

  // Id 8 needs the commander cost for the player and three further commanders (400), and
  // the player has 350 research points.
  Post(u"BtSystemActive7 Click");
  EXPECT_EQ(DialogText(), u"You need 400 research points for this.");
  EXPECT_TRUE(NothingSent(cmd::kSystemOption));
  CloseDialog();
  PlayerRecord richer = testrecords::Player(42, 7, ::time(nullptr));
  richer.researchPoints = 400;
  for (int32_t i = 0; i < 3; ++i) richer.commanderIds[i] = SystemScenarioValues::kCommanderIds[i];
  Deliver(cmd::kPlayerRecord, Bytes(richer));
  Post(u"BtSystemActive7 Click");
  auto option = server->Expect(cmd::kSystemOption);
  ASSERT_TRUE(option);
  EXPECT_EQ(option->payload, Int(0));
  // Id 9 asks nothing first.
  Post(u"BtSystemActive8 Click");
  option = server->Expect(cmd::kSystemOption);
  ASSERT_TRUE(option);
  EXPECT_EQ(option->payload, Int(1));
}

TEST_F(FormSystemTest, ThePortraitAddressIsSentOnlyWhenItIsAWebAddressOrEmpty) {
  Open();
  Post(u"BtSystemSetHead Click");
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(DialogText(), u"The web address of your portrait picture (http:// or ftp://):");
  Vorn::GUIEditBox* input = nullptr;
  for (const auto& [name, node] : Dialog()->Children())
    if (name.rfind(u"txtInput", 0) == 0) input = dynamic_cast<Vorn::GUIEditBox*>(node.get());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetText(), u"http://") << "the commander has no address yet";
  EXPECT_EQ(input->GetMaxChars(), 256u);

  // Through the dialog: the address goes out and the server's commander record comes back.
  input->SetText(u"http://pictures.example/me.png");
  const std::u16string ok = u"ComOk" + Dialog()->GetName().substr(12);
  Post(ok + u" Click");
  auto sent = server->Expect(cmd::kPortraitAddress);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, Wide(u"http://pictures.example/me.png"));
  EXPECT_EQ(Dialog(), nullptr);
  ASSERT_TRUE(PumpUntil([this] {
    const CommanderRecord* own = game().Commanders().Find(7);
    return own && std::u16string(own->portraitAddress) == u"http://pictures.example/me.png";
  }));

  const struct {
    std::u16string entered;
    const char16_t* sent;  // null: nothing
  } cases[] = {
      {u"ftp://files.example/a.jpg", u"ftp://files.example/a.jpg"},
      {u"", u" "},
      {u" ", u" "},
      {u"http://nodot", nullptr},
      {u"HTTP://upper.example/a.png", nullptr},
      {u"file:///etc/passwd", nullptr},
      {u"http://long.example/" + std::u16string(237, u'a'), nullptr},  // 257 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorn::WideToUtf8(c.entered));
    Post(u"InputFace", c.entered);
    if (c.sent) {
      sent = server->Expect(cmd::kPortraitAddress);
      ASSERT_TRUE(sent);
      EXPECT_EQ(sent->payload, Wide(c.sent));
    } else {
      EXPECT_TRUE(NothingSent(cmd::kPortraitAddress));
    }
  }
  EXPECT_EQ(std::u16string(u"http://long.example/").size() + 237, 257u);
}

// Hiding the window closes a pending dialog; one that already ended (its OK clicked with
// an address that is refused) is not touched again.
TEST_F(FormSystemTest, HidingClosesAPendingPortraitDialogOnlyWhileItIsOpen) {
  Open();
  Post(u"BtSystemSetHead Click");
  ASSERT_NE(Dialog(), nullptr);
  Post(u"BtSystemClose Click");
  EXPECT_FALSE(form().IsVisible());
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Vorn::GetKeyboard() ? Vorn::GetKeyboard()->GetEventTag() : u"", u"");

  Open();
  Post(u"BtSystemSetHead Click");
  ASSERT_NE(Dialog(), nullptr);
  const std::u16string ok = u"ComOk" + Dialog()->GetName().substr(12);
  // Immediate: the dialog has ended; its events are still queued.
  Vorn::GetEventManager().Post(ok + u" Click", u"", true);
  form().Hide();
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(Dialog(), nullptr);
  form().Hide();
}

TEST_F(FormSystemTest, TheReplayButtonOpensTheListWhoseReplayPlaysInTheBattleView) {
  StarSystemRecord system = testrecords::StarSystem(4, u"Deneb", 10, 10);
  std::string replay = std::string("KRVRP0008", 9) + '\0' + Bytes(system);
  replay += '\0';                    // loot mode
  replay += std::string(4, '\xFF');  // the tag that ends the objects
  ProgramFolder::Dir().write("Replays/deneb.frp", replay);
  ProgramFolder::Dir().write("Replays/other.frp", "KRVRP0007" + std::string(200, '\0'));
  Open();
  Post(u"BtSystemReplay Click");
  EXPECT_FALSE(form().IsVisible());
  ASSERT_TRUE(form().Replays().IsBuilt());
  Vorn::GUIList* list = form().Replays().List();
  ASSERT_EQ(list->GetItemCount(), 1) << "the wrong magic is skipped";
  list->Select(0);
  Post(u"BtReplaysPlay Click");
  EXPECT_EQ(game().BattleView().ReplayPath(), u"\\Replays\\deneb.frp");
  auto request = server->Expect(cmd::kReplayRequest);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->payload, Int(0));
  EXPECT_FALSE(form().Replays().IsBuilt());
}

TEST_F(FormSystemTest, BuyOpensThePaymentPageAndDetailsExplainTheHonourPoints) {
  Open();
  plat::clearShellRequests();
  Post(u"BtSystemBuy Click");
  ASSERT_EQ(plat::shellRequests().size(), 1u);
  EXPECT_EQ(plat::shellRequests()[0].verb, u"open");
  EXPECT_EQ(plat::shellRequests()[0].target, u"http://www.corvane.example/pay/");
  EXPECT_EQ(plat::shellRequests()[0].show, 10);
  Post(u"BtSystemDetails0 Click");
  EXPECT_EQ(DialogText(),
            u"Honour points buy services for a number of days or hours. A service you buy again runs "
            u"that much longer.");
  CloseDialog();
}

// A listener of the log-out that comes after the window is never called: the session, and
// the window with it, are gone.
TEST_F(FormSystemTest, LogOutEndsTheSessionQuietlyAndOpensTheTitleScreen) {
  struct Later : Vorn::EventBase {
    int32_t OnEvent(const std::u16string&, const std::u16string&) override {
      ++calls;
      return 0;
    }
    int calls = 0;
  } later;
  Vorn::GetEventManager().Register(u"BtSystemLogout Click", &later);
  Open();
  Post(u"BtSystemLogout Click");
  EXPECT_EQ(later.calls, 0);
  EXPECT_EQ(GetGame(), nullptr);
  EXPECT_NE(LoginServer::Current(), nullptr);
  EXPECT_FALSE(app->InGame());
  EXPECT_TRUE(log.Has("Login Server断开."));
  EXPECT_TRUE(server->WaitForDisconnect());
  for (int i = 0; i < 20; ++i) PumpUntil([] { return false; }, std::chrono::milliseconds(10));
  EXPECT_FALSE(log.Has("Login Server Close:")) << "no closing notice follows a log-out";
}

}  // namespace
