// Tests of the service panel: configuration, the skinned and shaped panel window with
// its close button and web control, login and page, showing and centring, the close
// button's page check, dragging, the button's states, and the reference count.
#include "webpanel/lmieclient/PNLMIEClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Paint.h"
#include "platform/web/WebEngine.h"
#include "platform/window/WindowSystem.h"
#include "webpanel/lmieclient/LMConfig.h"
#include "webpanel/lmieclient/LMPanelWnd.h"
#include "webpanel/testing/PanelTestKit.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = plat::gfx;
namespace web = plat::web;

// Drives the service panel through its module interface against a fake web engine, a stub SDK and
// the in-process window system. The fixture gives each of its tests a new folder with the panel's
// files, a parent window and a fresh module, and its helpers reach from the module to the panel's
// window, object and web engine. Mouse and key input is sent straight to a window, so its effects
// can be checked on the next line. Two tests do without the fixture: one reads configuration files
// directly, the other counts references on the process-wide module.
intptr_t ParentProc(plat::WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
  return plat::windows().defaultProc(w, c, wp, lp);
}

// Packs a mouse position as the messages carry it, x in the low 16 bits and y in the next 16.
intptr_t Point(int x, int y) {
  return intptr_t(uint16_t(x)) | (intptr_t(uint16_t(y)) << 16);
}

// Relative paths such as "./LMConfig.dat" depend on the process's current folder, so the fixture
// moves that folder for the length of a test and puts it back afterwards.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "cvnpanel.XXXXXX").string();
    // mkdtemp replaces the six X's in place and returns the same buffer, so the name must be a
    // writable string that is still alive here.
    dir = ::mkdtemp(templ.data());
    saved = plat::currentFolder();
    ASSERT_TRUE(plat::setCurrentFolder(plat::PathMap::fromHost(dir)));
    plat::windows().reset();
    web::clearFakeNavigations();
    web::clearFakePages();
    plat::windows().registerClass(plat::WindowClass{u"Parent", 0, ParentProc, 0, false});
    plat::CreateParams p;
    p.className = u"Parent";
    p.style = plat::kWsOverlappedWindow | plat::kWsVisible;
    p.width = 930;
    p.height = 716;
    parent = plat::windows().create(p);
    LMSdkStubConfigure(false, 0);
    LMSdkStubSetPageAddress(nullptr);
    pnlmtest::InstallPanel(dir);
    module = PNLMIEClientGetModule();
    // The module starts with a count of 0. This reference makes it 1, so that the Release in
    // TearDown brings it back to exactly 0 and deletes the module; the next test then gets a new
    // one.
    module->AddRef();
  }
  void TearDown() override {
    // The module goes first, while the window system still knows the windows and the folder still
    // holds the files it was using.
    module->Release();
    // A listener may hold references to locals of the finished test, so it must not outlive it.
    plat::ui::setOutlineListener(nullptr);
    plat::windows().reset();
    plat::setCurrentFolder(saved);
    fs::remove_all(dir);
  }
  void WriteConfig(const char* text) { std::ofstream(dir / "LMConfig.dat", std::ios::binary) << text; }
  // A mode 1 panel is found among the parent's children. A pop-up is not in that list, so the
  // handles from 1 to 99999 are tried next; 0 means there is no panel.
  plat::WinId Panel() {
    for (plat::WinId w : plat::windows().children(parent))
      if (plat::windows().windowClass(w)->name == u"PNLMPANEL") return w;
    for (plat::WinId w = 1; w < 100000; ++w)
      if (plat::windows().windowClass(w) && plat::windows().windowClass(w)->name == u"PNLMPANEL") return w;
    return 0;
  }
  // CreateEx keeps the object's address in the window's user data. There must be a panel window
  // when this is called.
  LMPanelWnd* PanelObject() { return reinterpret_cast<LMPanelWnd*>(plat::windows().userData(Panel())); }
  plat::WinId CloseButton() { return plat::windows().childById(Panel(), kCloseButtonId); }
  web::FakeEngine* Engine() {
    IPNWebCtrl* web = PanelObject()->WebControl();
    // The local variable web does not get in the way of web::FakeEngine, as a name before :: is
    // looked up among namespaces and types only. The cast gives null if the browser is some other
    // engine.
    return web ? dynamic_cast<web::FakeEngine*>(web->GetBrowser()) : nullptr;
  }
  // The wParam of 1 says that the left button is down. Sending skips hit testing, so the click
  // reaches the window even while the panel is hidden.
  void Click(plat::WinId win, int x, int y) {
    plat::windows().send(win, plat::kMsgLButtonDown, 1, Point(x, y));
    plat::windows().send(win, plat::kMsgLButtonUp, 0, Point(x, y));
  }

  fs::path dir;
  std::u16string saved;
  plat::WinId parent = 0;
  IPNLMIEClient* module = nullptr;
};

TEST_F(PanelTest, InitMakesAHiddenSkinnedChildPanelWithButtonAndWebControl) {
  // The odd starting values show that a refused call leaves its outputs untouched.
  int32_t x = -7, y = -7;
  EXPECT_FALSE(module->GetPosition(&x, &y));
  EXPECT_FALSE(module->GetSize(&x, &y));
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);

  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  EXPECT_EQ(module->GetMode(), 1);
  EXPECT_FALSE(module->IsVisible());
  const plat::WinId panel = Panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(plat::windows().parent(panel), parent);
  EXPECT_EQ(plat::windows().title(panel), u"Lumette");
  EXPECT_TRUE(plat::windows().style(panel) & plat::kWsChild);
  // The configuration gives place and size, the rectangle gives edges: 100 + 396 = 496 and 100 +
  // 385 = 485, in the parent's client coordinates.
  EXPECT_EQ(plat::windows().windowRect(panel), (plat::Rect{100, 100, 496, 485}));
  // Screen coordinates: inside the parent's frame.
  ASSERT_TRUE(module->GetPosition(&x, &y));
  const plat::Point origin = plat::windows().clientToScreen(parent, plat::Point{100, 100});
  EXPECT_EQ(x, origin.x);
  EXPECT_EQ(y, origin.y);
  ASSERT_TRUE(module->GetSize(&x, &y));
  EXPECT_EQ(x, 396);
  EXPECT_EQ(y, 385);
  EXPECT_FALSE(module->Resize(10, 10));

  // The close button: one frame of its strip, owner-drawn, with the caption.
  const plat::WinId button = CloseButton();
  ASSERT_TRUE(button);
  // The button is 20 x 20, a quarter of its strip's width and its full height, because loading the
  // skin resizes it.
  EXPECT_EQ(plat::windows().windowRect(button), (plat::Rect{356, 8, 376, 28}));
  EXPECT_EQ(plat::windows().style(button) & plat::ui::kBsTypeMask, plat::ui::kBsOwnerDraw);
  EXPECT_EQ(plat::windows().title(button), u"Close");

  // The web control is made and shown inside the hidden panel.
  ASSERT_TRUE(Engine());
  EXPECT_TRUE(PanelObject()->WebControl()->IsShown());
  EXPECT_TRUE(Engine()->shown());
  EXPECT_TRUE(PanelObject()->IsShaped());
}

TEST_F(PanelTest, BadConfigurationsAndMissingPiecesFailAsTheyShould) {
  const std::string good = pnlmtest::kPanelConfig;
  // A line that is missing or malformed gives -1 before any window is made, while a panel skin
  // that cannot be read gives -3. A missing button bitmap is no failure.
  const struct {
    const char* name;
    std::string config;
    int32_t result;
  } cases[] = {
      {"caption without its blank",
       "[UI]\nLMMainWnd=1,2,3,4,./LM/LMMainWnd.bmp\nLMCloseBtn=1,2,3,4,Close,b.bmp\nLMWebCtrl=1,2,3,4\n", -1},
      {"no web control", "[UI]\nLMMainWnd=1,2,3,4,./LM/LMMainWnd.bmp\nLMCloseBtn=1,2,3,4,Close ,b.bmp\n", -1},
      {"main window without skin",
       "[UI]\nLMMainWnd=1,2,3,4\nLMCloseBtn=1,2,3,4,Close ,b.bmp\nLMWebCtrl=1,2,3,4\n", -1},
      {"web control with three numbers",
       "[UI]\nLMMainWnd=1,2,3,4,./LM/LMMainWnd.bmp\nLMCloseBtn=1,2,3,4,Close ,b.bmp\nLMWebCtrl=1,2,3\n", -1},
      {"other section", "[ui2]\nLMMainWnd=1,2,3,4,a.bmp\n", -1},
      {"missing skin",
       "[UI]\nLMMainWnd=1,2,3,4,./LM/none.bmp\nLMCloseBtn=1,2,3,4,Close ,b.bmp\nLMWebCtrl=1,2,3,4\n", -3},
      {"missing button bitmap",
       "[UI]\nLMMainWnd=1,2,3,4,./LM/LMMainWnd.bmp\nLMCloseBtn=1,2,3,4,Close ,none.bmp\nLMWebCtrl=1,2,3,4\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.config.c_str());
    // The same module is initialised again and again, so each call must also cope with what the
    // one before left, whether a panel or nothing.
    EXPECT_EQ(module->Init(parent, 1, nullptr), c.result);
  }
  fs::remove(dir / "LMConfig.dat");
  EXPECT_EQ(module->Init(parent, 1, nullptr), -1);
  WriteConfig(good.c_str());
  // CreateEx refuses a non-zero parent handle that is not a window, and Init reports that as -3.
  EXPECT_EQ(module->Init(9999, 1, nullptr), -3);  // no such parent
  // The web control's library is loaded by name from this folder; without the file OnCreate fails,
  // although skin and parent are in order.
  fs::remove(dir / "PNWebCtrlPNLM.so");
  EXPECT_EQ(module->Init(parent, 1, nullptr), -3);
  int32_t x = 0, y = 0;
  // The last case of the table left a working panel, so this also shows that the failed calls
  // after it did not keep that one.
  EXPECT_FALSE(module->GetPosition(&x, &y));  // no half-made panel is kept
}

TEST_F(PanelTest, AnExplicitPathIsReadAndOtherModesMakeAPopUp) {
  // With the default file renamed, success can only come from the path that was passed.
  fs::rename(dir / "LMConfig.dat", dir / "other.dat");
  ASSERT_EQ(module->Init(parent, 2, "other.dat"), 0);
  EXPECT_EQ(module->GetMode(), 2);
  const plat::WinId panel = Panel();
  ASSERT_TRUE(panel);
  // The window tree has the pop-up at the top, with parent 0, while the panel object still
  // remembers its owner for forwarding commands.
  EXPECT_EQ(plat::windows().parent(panel), 0u);
  EXPECT_TRUE(plat::windows().style(panel) & plat::kWsPopup);
  EXPECT_EQ(PanelObject()->GetParentHandle(), parent);
}

TEST(PanelConfig, ReadKeepsValuesReadBeforeAFailure) {
  // The process number keeps test runs going on at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("lmconfig." + std::to_string(::getpid()) + ".dat");
  std::ofstream(file, std::ios::binary)
      << "[UI]\nLMMainWnd=5,6,70,80,skin.bmp\nLMCloseBtn=1,2,3,4,Shut,x.bmp\n";
  LMConfig config;
  // "Shut" lacks the blank before its comma, so reading stops there: the main window's values and
  // the button's rectangle are already in, while the button's skin and the web control's rectangle
  // keep their defaults.
  EXPECT_FALSE(config.Read(file.c_str()));
  // Place and size become edges: 5 + 70 = 75 and 6 + 80 = 86.
  EXPECT_EQ(config.mainWnd, (plat::Rect{5, 6, 75, 86}));
  EXPECT_EQ(config.mainSkin, "skin.bmp");
  EXPECT_EQ(config.closeBtn, (plat::Rect{1, 2, 4, 6}));
  EXPECT_EQ(config.closeSkin, "./LM/LMCloseBtn.bmp");  // unchanged
  EXPECT_EQ(config.webCtrl, (plat::Rect{12, 33, 383, 338}));
  // A caption or path far beyond any buffer of the window system is read whole.
  std::ofstream(file, std::ios::binary)
      << "[UI]\nLMMainWnd=1,2,3,4," << std::string(900, 'p') << "\nLMCloseBtn=1,2,3,4,"
      << std::string(600, 'c') << " ," << std::string(600, 'b') << "\nLMWebCtrl=1,2,3,4\n";
  EXPECT_TRUE(config.Read(file.c_str()));
  EXPECT_EQ(config.mainSkin.size(), 900u);
  EXPECT_EQ(config.closeCaption.size(), 600u);
  fs::remove(file);
}

TEST_F(PanelTest, ASkinWithColourKeyedHolesShapesThePanel) {
  // A 6 x 4 panel over a 4 x 3 skin: magenta at (1,0), (0,1), (3,1) and (2,2).
  WriteConfig(
      "[UI]\nLMMainWnd=10,10,6,4,./LM/holes.bmp\nLMCloseBtn=0,0,1,1,x ,none.bmp\nLMWebCtrl=0,0,1,1\n");
  gfx::Bitmap skin(4, 3, 0x336699);
  // Row 0 is left with columns 0 and 2 to 3, row 1 with 1 to 2, row 2 with 0 to 1 and 3, which
  // makes the five runs expected below.
  for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {3, 1}, {2, 2}}) skin.set(x, y, 0xFF00FF);
  pnlmtest::WriteBmp(dir / "LM" / "holes.bmp", skin);
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  const std::vector<plat::Rect>* region = plat::windows().windowRegion(Panel());
  ASSERT_TRUE(region);
  plat::windows().show(Panel(), plat::kSwShow);
  // One-row runs of the opaque pixels; nothing of the panel beyond the skin.
  EXPECT_EQ(*region,
            (std::vector<plat::Rect>{{0, 0, 1, 1}, {2, 0, 4, 1}, {1, 1, 3, 2}, {0, 2, 2, 3}, {3, 2, 4, 3}}));
  // The mouse reaches the panel only through its shape.
  plat::Point local;
  // The panel sits at (10, 10), so these probe its pixels (2, 0), opaque, (1, 0), a hole, and (5,
  // 3), past the skin. They stay clear of pixel (0, 0), which the button and the web control
  // cover.
  EXPECT_EQ(plat::windows().mouseTarget(parent, plat::Point{10 + 2, 10 + 0}, &local), Panel());
  EXPECT_EQ(plat::windows().mouseTarget(parent, plat::Point{10 + 1, 10 + 0}, &local), parent);
  EXPECT_EQ(plat::windows().mouseTarget(parent, plat::Point{10 + 5, 10 + 3}, &local), parent);
}

TEST_F(PanelTest, LoginFailuresAndTheHelpPageAddress) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  // First the SDK makes no client, then it makes one whose login answers -5; both come out as -2.
  LMSdkStubConfigure(true, 0);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), -2);
  LMSdkStubConfigure(false, -5);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), -2);
  // Before a successful login the panel shows without going anywhere.
  EXPECT_TRUE(module->Show(1, 0, true));
  // PageAddress is empty without a login, so there is nowhere to go, yet Show still succeeds.
  EXPECT_TRUE(web::fakeNavigations().empty());
  LMSdkStubConfigure(false, 0);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), 0);
  EXPECT_TRUE(module->Show(1, 0, true));
  EXPECT_EQ(web::fakeNavigations(),
            (std::vector<std::u16string>{u"http://127.0.0.1/lumette/1/0?game=577&server=3"}));
  // A refused login keeps the earlier account's values for the page.
  LMSdkStubConfigure(false, -1);
  // Server 9 is refused, so the page below is still asked for with server 3.
  EXPECT_EQ(module->Login(577, 9, 0, "other", "x", nullptr), -2);
  LMSdkStubSetPageAddress("http://help/%d/%d/%d/%d");
  web::clearFakeNavigations();
  EXPECT_TRUE(module->Show(2, 5, true));
  // The four numbers arrive as a, game, server, b: page (2, 5) gives 2/577/3/5.
  EXPECT_EQ(web::fakeNavigations(), (std::vector<std::u16string>{u"http://help/2/577/3/5"}));
}

TEST_F(PanelTest, ShowNeedsAPanelCentresOneThatSticksOutAndCountsTheCursor) {
  // Init has not run yet, so there is no panel to show or drag.
  EXPECT_FALSE(module->Show(1, 0, true));
  EXPECT_FALSE(module->EnableDrag(true, true));
  WriteConfig(
      "[UI]\nLMMainWnd=800,600,396,385,./LM/LMMainWnd.bmp\nLMCloseBtn=1,2,3,4,Close "
      ",b.bmp\nLMWebCtrl=1,2,3,4\n");
  // The panel would reach from 800 to 1196 in a parent 930 wide, so the first Show centres it at
  // (267, 165), the halves being rounded down.
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  int cursor = plat::windows().cursorCount();
  EXPECT_TRUE(module->Show(1, 0, true));
  EXPECT_TRUE(module->IsVisible());
  EXPECT_EQ(plat::windows().cursorCount(), cursor + 1);
  EXPECT_EQ(plat::windows().windowRect(Panel()).left, (930 - 396) / 2);
  EXPECT_EQ(plat::windows().windowRect(Panel()).top, (716 - 385) / 2);
  // Inside now: it stays where it is.
  EXPECT_TRUE(module->Move(20, 30));
  EXPECT_TRUE(module->Show(1, 0, true));
  EXPECT_EQ(plat::windows().windowRect(Panel()).left, 20);
  EXPECT_EQ(plat::windows().cursorCount(), cursor + 2);

  // Hiding stops and destroys the web control; showing makes a new one.
  ASSERT_TRUE(Engine());
  EXPECT_TRUE(module->Show(1, 0, false));
  EXPECT_FALSE(module->IsVisible());
  EXPECT_EQ(PanelObject()->WebControl(), nullptr);
  // The hiding call raised the cursor count too: three calls of Show so far, three more than at
  // the start.
  EXPECT_EQ(plat::windows().cursorCount(), cursor + 3);
  EXPECT_TRUE(module->Show(1, 0, true));
  EXPECT_TRUE(Engine());
  EXPECT_TRUE(module->EnableDrag(true, false));
  // The answer follows the first argument of EnableDrag; the second was false.
  EXPECT_TRUE(module->IsDragEnabled());
}

TEST_F(PanelTest, ShortPageAddressesAreNotVisited) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  ASSERT_EQ(module->Login(577, 1, 0, "pilot", "x", nullptr), 0);
  for (const char* address : {"", "ab", "http:", "http:/"}) {
    web::clearFakeNavigations();
    LMSdkStubSetPageAddress(address);
    module->Show(1, 0, true);
    const bool visited = !web::fakeNavigations().empty();
    // The limit lies between the last two: "http:" has five characters and is skipped, "http:/"
    // has six and is visited.
    EXPECT_EQ(visited, std::string(address).size() > 5) << address;
  }
}

TEST_F(PanelTest, TheCloseButtonAsksThePageWhetherToStay) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  ASSERT_EQ(module->Login(577, 1, 0, "pilot", "x", nullptr), 0);
  const struct {
    const char* name;
    std::vector<web::FakeElement> elements;
    bool stays;
  } cases[] = {
      {"yes", {{u"evaluate", u"yes", {}}}, true},    {"YES", {{u"evaluate", u"YES", {}}}, true},
      {"Yes", {{u"evaluate", u"Yes", {}}}, true},    {"no", {{u"evaluate", u"no", {}}}, false},
      {"yes!", {{u"evaluate", u"yes!", {}}}, false}, {"no element", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an address of its own, so that its page cannot be confused with one from an
    // earlier round.
    const std::u16string address = u"http://help/" + plat::utf8ToUtf16(c.name);
    web::registerFakePage(address, web::FakePage{u"Help", c.elements, {}});
    LMSdkStubSetPageAddress(plat::utf16ToUtf8(address).c_str());
    // The focus starts on the button so that the end of the round can tell a closed panel, which
    // gives it to the parent, from one that stayed.
    plat::windows().setFocus(CloseButton());
    ASSERT_TRUE(module->Show(1, 0, true));
    ASSERT_TRUE(Engine());
    EXPECT_TRUE(Engine()->uiHandlerAttached());  // the panel's sink attached it
    // The button's release becomes a command to the panel, which asks the page. The whole text has
    // to match, so "yes!" closes the panel just as a missing element does.
    Click(CloseButton(), 5, 5);
    EXPECT_EQ(module->IsVisible(), c.stays);
    EXPECT_EQ(PanelObject()->WebControl() != nullptr, c.stays);
    EXPECT_EQ(plat::windows().focus(), c.stays ? CloseButton() : parent);
  }
}

TEST_F(PanelTest, DraggingMovesThePanelAndErasesEveryOutline) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  plat::ui::addSurface(parent);
  plat::ui::paintPending();
  // A copy taken after all painting is done, so that any later difference can only come from the
  // outlines.
  const gfx::Bitmap before = *plat::ui::surface(parent);
  std::vector<plat::ui::Outline> outlines;
  plat::ui::setOutlineListener([&](const plat::ui::Outline& o) { outlines.push_back(o); });
  const plat::WinId panel = Panel();

  // Without drag permission a press does nothing of the kind.
  Click(panel, 50, 60);
  EXPECT_FALSE(PanelObject()->Dragging());
  EXPECT_TRUE(module->EnableDrag(true, true));
  // Press and release without a move: the panel stays.
  Click(panel, 50, 60);
  // Without a move in between, the release neither draws an outline nor shifts the panel, and the
  // mouse capture is given back.
  EXPECT_EQ(plat::windows().windowRect(panel).left, 100);
  EXPECT_TRUE(outlines.empty());
  EXPECT_EQ(plat::windows().capture(), 0u);

  // The outline is the starting rectangle moved by the distance from the press at (50, 60): (10,
  // 5), then (30, 10). The release at (90, 75) makes it (40, 15), which takes the panel from (100,
  // 100) to (140, 115).
  plat::windows().send(panel, plat::kMsgLButtonDown, 1, Point(50, 60));
  EXPECT_EQ(plat::windows().capture(), panel);
  plat::windows().send(panel, plat::kMsgMouseMove, 1, Point(60, 65));
  plat::windows().send(panel, plat::kMsgMouseMove, 1, Point(80, 70));
  plat::windows().send(panel, plat::kMsgLButtonUp, 0, Point(90, 75));
  EXPECT_EQ(plat::windows().capture(), 0u);
  EXPECT_EQ(plat::windows().windowRect(panel), (plat::Rect{140, 115, 536, 500}));
  // Drawn on the parent: each outline drawn twice, so the parent's picture is as before.
  ASSERT_EQ(outlines.size(), 4u);
  for (const auto& o : outlines) EXPECT_EQ(o.on, parent);
  EXPECT_TRUE(gfx::sameRect(outlines[0].rect, gfx::Rect{110, 105, 506, 490}));
  EXPECT_TRUE(gfx::sameRect(outlines[1].rect, outlines[0].rect));
  EXPECT_TRUE(gfx::sameRect(outlines[2].rect, gfx::Rect{130, 110, 526, 495}));
  EXPECT_TRUE(gfx::sameRect(outlines[3].rect, outlines[2].rect));
  EXPECT_EQ(plat::ui::surface(parent)->pixels(), before.pixels());
}

TEST_F(PanelTest, TheCloseButtonFollowsTheMouseAndDrawsItsFrameKeyed) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  LMSkinButton& button = PanelObject()->CloseButton();
  const plat::WinId win = CloseButton();
  // The move asks for mouse tracking, without which no hover or leave message would follow in real
  // use.
  plat::windows().send(win, plat::kMsgMouseMove, 0, Point(3, 3));
  EXPECT_EQ(plat::windows().trackedWindow(), win);
  const struct {
    uint32_t message;
    int state;
  } steps[] = {
      {plat::kMsgMouseHover, LMSkinButton::kHot},     {plat::kMsgLButtonDown, LMSkinButton::kPressed},
      {plat::kMsgMouseHover, LMSkinButton::kPressed}, {plat::kMsgLButtonUp, LMSkinButton::kHot},
      {plat::kMsgMouseLeave, LMSkinButton::kNormal},
  };
  // The third step is the telling one: a hover while the button is held leaves it pressed. The
  // state carries over from step to step, so their order matters.
  for (const auto& s : steps) {
    plat::windows().send(win, s.message, 0, Point(3, 3));
    EXPECT_EQ(button.GetState(), s.state) << std::hex << s.message;
  }
  // Drawn on a canvas: the state's frame, the key colour leaving what is beneath.
  gfx::Bitmap picture(20, 20, 0x123456);
  gfx::Canvas canvas(picture);
  plat::windows().send(win, plat::kMsgEraseBkgnd, reinterpret_cast<uintptr_t>(&canvas), 0);
  // The corner of the frame has the key colour and keeps the picture's own; (5, 5) lies on the
  // opaque red of the normal frame.
  EXPECT_EQ(picture.at(0, 0), 0x123456u);
  EXPECT_EQ(picture.at(5, 5), 0xFF0000u);
  plat::windows().enable(win, false);
  plat::windows().send(win, plat::kMsgEraseBkgnd, reinterpret_cast<uintptr_t>(&canvas), 0);
  // The state changes when the disabled button is drawn, so the erase message has to come before
  // this check.
  EXPECT_EQ(button.GetState(), LMSkinButton::kDisabled);
  EXPECT_EQ(picture.at(5, 5), 0x808080u);
  plat::windows().send(win, plat::kMsgMouseLeave, 0, 0);
  plat::windows().send(win, plat::kMsgLButtonDown, 0, 0);
  // Neither leaving nor pressing takes the button out of the disabled state.
  EXPECT_EQ(button.GetState(), LMSkinButton::kDisabled);
}

TEST_F(PanelTest, ThePanelPaintsItsSkinAndHandsEnterToItsParent) {
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  plat::ui::addSurface(parent);
  module->Show(1, 0, true);
  plat::ui::paintPending();
  const gfx::Bitmap& shown = *plat::ui::surface(parent);
  EXPECT_EQ(shown.at(100 + 50, 100 + 200), 0x808080u);         // the skin's grey
  // The panel's place (100, 100) plus the button's (356, 8), then 5 pixels in to miss the keyed
  // corner.
  EXPECT_EQ(shown.at(356 + 100 + 5, 8 + 100 + 5), 0xFF0000u);  // the close button's normal frame

  // Show and the painting may have queued messages; with those gone, the first one taken below
  // must be the forwarded Enter.
  plat::windows().clearQueue();
  plat::windows().send(Panel(), plat::kMsgChar, 13, 0x1C0001);
  plat::windows().send(Panel(), plat::kMsgChar, 'a', 0x1E0001);
  plat::Msg m;
  ASSERT_TRUE(plat::windows().peek(m, true));
  EXPECT_EQ(m.win, parent);
  EXPECT_EQ(m.code, plat::kMsgChar);
  EXPECT_EQ(m.wParam, 13u);
  EXPECT_EQ(m.lParam, 0x1C0001);
  // The letter went to the panel's previous procedure, so Enter was the only message posted.
  EXPECT_FALSE(plat::windows().peek(m, true));
}

TEST(PanelModule, ReleaseFreesOnlyWhenTheCountReachesZero) {
  IPNLMIEClient* m = PNLMIEClientGetModule();
  EXPECT_EQ(m->GetRefCount(), 0);
  // The count drops to -1. Deletion needs exactly 0 after a Release, so the module lives on, and
  // the AddRef that lifts it back to 0 does not delete it either.
  m->Release();  // no reference was added: the module stays
  EXPECT_EQ(PNLMIEClientGetModule(), m);
  EXPECT_EQ(m->GetRefCount(), -1);
  EXPECT_EQ(m->AddRef(), 0);
  EXPECT_EQ(m->AddRef(), 1);
  m->Release();  // back to 0: deleted
  IPNLMIEClient* fresh = PNLMIEClientGetModule();
  // The count, not the address, is compared, because a new module may be given the memory of the
  // old one.
  EXPECT_EQ(fresh->GetRefCount(), 0);
  // This pair brings the count from 0 to 1 and back, which deletes the module and leaves none
  // behind for other tests.
  fresh->AddRef();
  fresh->Release();
}

}  // namespace
