// The screens of the start-up chain on the installation's own data, held in memory: the
// updater window's progress and its hand-over to the logo, the logo skipped into the title
// screen, and the title screen's fade, panels, credits and character names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/game/shell/LogoSystem.h"
#include "client/cvn/game/shell/frmDownload.h"
#include "client/cvn/game/shell/frmLogin.h"
#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/PatchList.h"
#include "platform/core/Clock.h"
#include "platform/window/WindowSystem.h"
#include "tools/mkdata/Installation.h"

namespace {

using shelltest::ProgramFolder;

// Counts deliveries of a few event names.
class Seen : public Vorn::EventBase {
 public:
  explicit Seen(std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names) Vorn::GetEventManager().Register(n, this);
  }
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    names.push_back(name);
    return 0;
  }
  size_t Count(const std::u16string& name) const { return std::count(names.begin(), names.end(), name); }
  std::vector<std::u16string> names;
};

// The application object on an 800 x 600 device with the installation's package files in
// memory and the scene roots made, as the start-up leaves them before the first screen.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<mkdata::PackageFile> package;
    std::string error;
    ASSERT_TRUE(
        mkdata::InstallationPackageFiles(CVN_DATA_DIR, mkdata::GeneratedInstallationFiles(), package, error))
        << error;
    for (mkdata::PackageFile& f : package) files.add(f.name, std::move(f.content));
    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    app->CreateSceneRoots();
    // Frames of a window in the foreground: a background one would pause each frame.
    GetDisplayState().window = plat::windows().foreground();
  }
  void TearDown() override {
    Vorn::GetEventManager().Post(u"Program Exit", u"", true);
    app.reset();
    Vorn::GetSceneManager().GetRoot().RemoveAllChildren();
    Vorn::GetEventManager().DispatchQueued();
    GetDownloadQueue().Cancel();
    GetDownloadQueue().Clear();
  }
  // Runs frames for that long: each presented frame moves the virtual clock on by one
  // frame's time; the pulses tick and the queued events are delivered in between.
  void Run(float seconds) {
    const uint32_t end = plat::clock().millis() + uint32_t(seconds * 1000 + 0.5f);
    while (plat::clock().millis() < end) {
      const uint32_t before = plat::clock().millis();
      Vorn::GetSceneManager().RenderFrame();
      if (plat::clock().millis() == before) clock->advanceMs(16);  // no frame was presented
      Vorn::GetPulseManager().TickAll();
      Vorn::GetEventManager().DispatchQueued();
    }
  }
  Vorn::SceneNode* Ui(const char16_t* name) { return app->InterfaceRoot()->FindChild(name); }
  // How many notice dialogs under the interface root show this text.
  size_t Notices(const std::u16string& text) {
    size_t n = 0;
    for (Vorn::SceneNode* node : app->InterfaceRoot()->ChildDrawList()) {
      if (node->GetName().rfind(u"CommonDialog", 0) != 0) continue;
      auto* label = dynamic_cast<Vorn::GUILabel*>(node->FindChild(u"labCom"));
      if (label && label->GetText() == text) ++n;
    }
    return n;
  }
  Vorn::ACSprite* Title() { return Vorn::GetSceneManager().FindACSprite(u"mainscreen"); }
  Vorn::Sprite* Sprite(const char16_t* name) { return Vorn::GetSceneManager().FindSprite(name); }

  plat::ScopedVirtualClock clock;
  Vorn::testing::SceneDevice device{800, 600};
  Vorn::testing::MemoryFiles files;
  std::unique_ptr<ClientApp> app;
};

// ---- the updater window ------------------------------------------------------------------

TEST_F(ScreensTest, DownloadPulsesRefreshTheStateAndTheListStartsTheLogoOnce) {
  auto* window = new frmDownload;
  GetDownloadQueue().Cancel();  // the list is not fetched here: the test reports its arrival
  ASSERT_NE(window->Window(), nullptr);
  auto* state = dynamic_cast<Vorn::GUILabel*>(window->Window()->FindChild(u"UpdatelabState"));
  ASSERT_NE(state, nullptr);
  ASSERT_NE(dynamic_cast<Vorn::GUIScrollBar*>(window->Window()->FindChild(u"UpdatelabProgress")), nullptr);
  Seen seen{u"Start Logo", u"ResetDevice"};

  // An empty argument refreshes the text only: the status, a blank and no speed at 0.
  Vorn::GetEventManager().Post(u"Download Pulse", u"", true);
  EXPECT_EQ(state->GetText(), GetDownloadQueue().StatusText() + u" ");
  EXPECT_TRUE(seen.names.empty());

  // The list has arrived: it is read and deleted, the window hides, the logo starts.
  ProgramFolder::Dir().write("update.lst", "");
  const std::u16string address = Vorn::AnsiToWide(GetUpdateListUrl());
  Vorn::GetEventManager().Post(u"Download Pulse", address, true);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_FALSE(ProgramFolder::Dir().exists("update.lst"));
  EXPECT_FALSE(window->Window()->IsVisible());
  EXPECT_EQ(seen.Count(u"Start Logo"), 1u);
  EXPECT_EQ(seen.Count(u"ResetDevice"), 1u);
  EXPECT_TRUE(frmDownload::LogoStarted());

  // A second arrival in the same run neither starts the logo nor resets the device again.
  Vorn::GetEventManager().Post(u"Download Pulse", address, true);
  Vorn::GetEventManager().DispatchQueued();
  EXPECT_EQ(seen.Count(u"Start Logo"), 1u);
  EXPECT_EQ(seen.Count(u"ResetDevice"), 1u);

  // A fetch on demand shows the window over a hidden game; its end shows the game again.
  Vorn::GetEventManager().Post(u"Show Download", u"", true);
  EXPECT_TRUE(window->Window()->IsVisible());
  EXPECT_FALSE(app->GameRoot()->IsVisible());
  Vorn::GetEventManager().Post(u"Hide Download", u"", true);
  EXPECT_FALSE(window->Window()->IsVisible());
  EXPECT_TRUE(app->GameRoot()->IsVisible());
}

// ---- the logo ----------------------------------------------------------------------------

TEST_F(ScreensTest, TheLogoPlaysOnStartLogoAndEscOpensTheTitleScreenAtOnce) {
  new LogoSystem;
  Vorn::GetEventManager().Post(u"Start Logo", u"", true);
  ASSERT_NE(Sprite(u"logo"), nullptr);
  EXPECT_EQ(Ui(u"Start Game"), nullptr);

  Vorn::GetEventManager().Post(u"Esc Key Down", u"", true);
  EXPECT_EQ(Sprite(u"logo"), nullptr);
  ASSERT_NE(Ui(u"Start Game"), nullptr);
  EXPECT_TRUE(Ui(u"Start Game")->IsVisible());
  EXPECT_FALSE(Ui(u"LoginWait")->IsVisible());
  EXPECT_FALSE(Ui(u"CharsCreate")->IsVisible());
  EXPECT_NE(LoginServer::Current(), nullptr);  // the title screen's receiver
  // A later Esc reaches no logo screen: it is gone.
  Vorn::GetEventManager().Post(u"Esc Key Down", u"", true);
  EXPECT_NE(Ui(u"Start Game"), nullptr);
}

TEST_F(ScreensTest, TheLogosScriptEndsTheSplashByItself) {
  new LogoSystem;
  Vorn::GetEventManager().Post(u"Start Logo", u"", true);
  Run(0.2f);
  EXPECT_NE(Sprite(u"logo"), nullptr);  // fade in, hold and fade out take 0.3 s
  Run(0.2f);
  EXPECT_EQ(Sprite(u"logo"), nullptr);
  EXPECT_NE(Ui(u"Start Game"), nullptr);
}

// ---- the title screen --------------------------------------------------------------------

TEST_F(ScreensTest, TheTitleFadesInOverHalfASecondThenPlaysLogoAndFlash) {
  auto* title = new frmLogin;
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->GetTransparency(), 100);
  Run(0.25f);
  EXPECT_NEAR(Title()->GetTransparency(), 50, 3);
  Run(0.27f);
  EXPECT_EQ(Title()->GetTransparency(), 0);
  // The emblem animation runs to its frame 72, then the glow plays and the title stops
  // ticking.
  Run(0.5f);
  EXPECT_GT(title->Interval(), 0.0f);
  EXPECT_TRUE(Title()->IsPlaying());
  Run(6.0f);
  EXPECT_EQ(title->Interval(), 0.0f);
  EXPECT_TRUE(Title()->IsPlaying());
}

TEST_F(ScreensTest, LoginPanelsFollowTheConversationAndTheScreenGoesAtTheLoginsEnd) {
  auto* title = new frmLogin;
  title->LoginStarted();
  EXPECT_TRUE(Ui(u"LoginWait")->IsVisible());
  EXPECT_FALSE(Ui(u"Start Game")->IsVisible());
  EXPECT_EQ(Title()->GetTransparency(), 0);

  Vorn::GetEventManager().Post(u"InputNamePassAgain", u"", true);
  EXPECT_FALSE(Ui(u"LoginWait")->IsVisible());
  EXPECT_FALSE(Ui(u"CharsCreate")->IsVisible());
  EXPECT_TRUE(Ui(u"Start Game")->IsVisible());

  Vorn::GetEventManager().Post(u"Start Game UnLoad", u"", true);
  for (const char16_t* name : {u"Start Game", u"LoginWait", u"CharsCreate"}) EXPECT_EQ(Ui(name), nullptr);
  EXPECT_EQ(Title(), nullptr);
}

TEST_F(ScreensTest, CreditsRiseRestRiseFastAndCloseBackToTheTitle) {
  new frmLogin;
  Run(0.6f);  // the title has faded in
  Vorn::GetEventManager().Post(u"Creators Click", u"", true);
  Vorn::Sprite* credits = Sprite(u"CreatorsSC");
  ASSERT_NE(credits, nullptr);
  ASSERT_NE(Sprite(u"CreatorsAC"), nullptr);
  EXPECT_FALSE(app->GameRoot()->IsVisible());
  EXPECT_FLOAT_EQ(credits->GetY(), 600.0f);  // the top edge starts at the bottom
  // The backdrop's "show" plays first; then the text rises at 80 pixels a second.
  while (Sprite(u"CreatorsAC")->IsPlaying()) Run(0.01f);
  const float start = credits->GetY();
  Run(1.0f);
  EXPECT_NEAR(credits->GetY(), start - 80.0f, 2.0f);
  // Down to 385, where it rests a second, then 420 pixels a second.
  while (credits->GetY() > 385.0f) Run(0.01f);
  const float rest = credits->GetY();
  Run(0.9f);
  EXPECT_FLOAT_EQ(credits->GetY(), rest);
  Run(0.2f);
  Run(1.0f);
  EXPECT_LT(credits->GetY(), rest - 400.0f);
  // Out at -2400: the backdrop hides, then both go and the title is back.
  Run(10.0f);
  EXPECT_EQ(Sprite(u"CreatorsSC"), nullptr);
  EXPECT_EQ(Sprite(u"CreatorsAC"), nullptr);
  EXPECT_TRUE(app->GameRoot()->IsVisible());
}

TEST_F(ScreensTest, AClickClosesTheCredits) {
  new frmLogin;
  Vorn::GetEventManager().Post(u"Creators Click", u"", true);
  ASSERT_NE(Sprite(u"CreatorsSC"), nullptr);
  Vorn::GetEventManager().Post(u"LB Down", u"", true);
  EXPECT_EQ(Sprite(u"CreatorsSC"), nullptr);
  EXPECT_EQ(Sprite(u"CreatorsAC"), nullptr);
  EXPECT_TRUE(app->GameRoot()->IsVisible());
}

TEST_F(ScreensTest, ANewCharactersNameIsCheckedBeforeItIsSent) {
  auto* title = new frmLogin;
  app->SetAccountName("namer");
  const std::u16string refused = u"A name has 2 to 10 letters or digits and no blank.";
  const struct {
    std::u16string name;
    bool sent;
  } cases[] = {
      {u"Tenletters", true}, {u"Ab", true},           {u"舰长一号", true},    {u"A", false},
      {u"Two words", false}, {u"Elevenchars", false}, {u"\u03A9mega", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorn::WideToUtf8(c.name));
    const size_t before = Notices(refused);
    EXPECT_EQ(title->CreateCharacter(c.name), c.sent);
    EXPECT_EQ(Notices(refused), before + (c.sent ? 0 : 1));
  }
  // A named character starts its account's quest list unread.
  EXPECT_EQ(
      Vorn::ReadIniString(u"quest", u"99", u"", 8, Vorn::GetProgramDir() + u"\\cache\\namer\\cache.ini"),
      u"0");

  // "Create" takes the name from the box, which holds at most 10 characters, and empties it.
  auto* box = dynamic_cast<Vorn::GUIEditBox*>(Ui(u"CharsCreate")->FindChild(u"zeCharName"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMaxChars(), 10u);
  box->SetText(u"Nova");
  Vorn::GetEventManager().Post(u"Create Click", u"", true);
  EXPECT_EQ(box->GetText(), u"");
  box->SetText(u"X");
  Vorn::GetEventManager().Post(u"Create Click", u"", true);
  EXPECT_EQ(box->GetText(), u"X");  // refused: kept for mending
}

}  // namespace
