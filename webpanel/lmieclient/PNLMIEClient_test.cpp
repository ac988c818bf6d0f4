// Tests of the service-panel module: configuration, panel window, login, showing and
// the reference count.
#include "webpanel/lmieclient/PNLMIEClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/PathMap.h"
#include "platform/window/WindowSystem.h"

namespace {

namespace fs = std::filesystem;

intptr_t ParentProc(plat::WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
  return plat::windows().defaultProc(w, c, wp, lp);
}

constexpr const char* kGoodConfig =
    "[UI]\r\nLMMainWnd=100,100,396,385,./LM/LMMainWnd.bmp\r\n"
    "LMCloseBtn=356,8,20,20,Close ,./LM/LMCloseBtn.bmp\r\nLMWebCtrl=12,33,371,305\r\n";

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "cvnpanel.XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    saved = plat::currentFolder();
    ASSERT_TRUE(plat::setCurrentFolder(plat::PathMap::fromHost(dir)));
    plat::windows().reset();
    plat::windows().registerClass(plat::WindowClass{u"Parent", 0, ParentProc, 0, false});
    plat::CreateParams p;
    p.className = u"Parent";
    p.style = plat::kWsOverlappedWindow;
    p.width = 930;
    p.height = 716;
    parent = plat::windows().create(p);
    LMSdkStubConfigure(false, 0);
    module = PNLMIEClientGetModule();
    module->AddRef();
  }
  void TearDown() override {
    module->Release();
    plat::windows().reset();
    plat::setCurrentFolder(saved);
    fs::remove_all(dir);
  }
  void WriteConfig(const char* text) { std::ofstream(dir / "LMConfig.dat", std::ios::binary) << text; }

  fs::path dir;
  std::u16string saved;
  plat::WinId parent = 0;
  IPNLMIEClient* module = nullptr;
};

TEST_F(PanelTest, InitReadsTheConfigurationAndMakesAHiddenChildPanel) {
  EXPECT_EQ(module->Init(parent, 1, nullptr), -1);  // no LMConfig.dat yet
  int32_t x = -7, y = -7;
  EXPECT_FALSE(module->GetPosition(&x, &y));
  EXPECT_EQ(x, -7);
  WriteConfig(kGoodConfig);
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  EXPECT_EQ(module->GetMode(), 1);
  EXPECT_FALSE(module->IsVisible());
  ASSERT_TRUE(module->GetPosition(&x, &y));
  EXPECT_EQ(x, 100);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(module->GetSize(&w, &h));
  EXPECT_EQ(w, 396);
  EXPECT_EQ(h, 385);
  EXPECT_FALSE(module->Resize(10, 10));
}

TEST_F(PanelTest, IncompleteConfigurationsAndImpossibleWindowsFail) {
  struct Case {
    const char* config;
    plat::WinId parent;
    int32_t mode;
    int32_t result;
  } cases[] = {
      // No blank between the close button's caption and its comma.
      {"[UI]\nLMMainWnd=1,2,3,4,a.bmp\nLMCloseBtn=1,2,3,4,Close,b.bmp\nLMWebCtrl=1,2,3,4\n", parent, 1, -1},
      {"[UI]\nLMMainWnd=1,2,3,4,a.bmp\nLMCloseBtn=1,2,3,4,Close ,b.bmp\n", parent, 1, -1},
      {"[UI]\nLMMainWnd=1,2,3,4\nLMCloseBtn=1,2,3,4,Close ,b.bmp\nLMWebCtrl=1,2,3,4\n", parent, 1, -1},
      {kGoodConfig, 9999, 1, -3},
      {kGoodConfig, parent, 2, 0},  // a pop-up needs no parent window
  };
  for (const auto& c : cases) {
    WriteConfig(c.config);
    EXPECT_EQ(module->Init(c.parent, c.mode, nullptr), c.result) << c.config;
  }
  EXPECT_EQ(module->GetMode(), 2);
}

TEST_F(PanelTest, ExplicitConfigurationPathIsRead) {
  std::ofstream(dir / "other.dat", std::ios::binary) << kGoodConfig;
  EXPECT_EQ(module->Init(parent, 1, "other.dat"), 0);
}

TEST_F(PanelTest, LoginFailsWhenTheSdkCannotMakeAClientOrRefuses) {
  LMSdkStubConfigure(true, 0);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), -2);
  LMSdkStubConfigure(false, -5);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), -2);
  LMSdkStubConfigure(false, 0);
  EXPECT_EQ(module->Login(577, 3, 0, "", "x", nullptr), -2);
  EXPECT_EQ(module->Login(577, 3, 0, "pilot", "x", nullptr), 0);
}

TEST_F(PanelTest, ShowNeedsAPanelAndCentresOneThatSticksOut) {
  EXPECT_FALSE(module->Show(1, 0, true));
  EXPECT_FALSE(module->EnableDrag(true, true));
  WriteConfig("[UI]\nLMMainWnd=800,600,396,385,a.bmp\nLMCloseBtn=1,2,3,4,Close ,b.bmp\nLMWebCtrl=1,2,3,4\n");
  ASSERT_EQ(module->Init(parent, 1, nullptr), 0);
  plat::windows().show(parent, plat::kSwShow);
  int cursor = plat::windows().cursorCount();
  EXPECT_TRUE(module->Show(1, 0, true));
  EXPECT_TRUE(module->IsVisible());
  EXPECT_EQ(plat::windows().cursorCount(), cursor + 1);
  int32_t x = 0, y = 0;
  module->GetPosition(&x, &y);
  EXPECT_EQ(x, (930 - 396) / 2);
  EXPECT_EQ(y, (716 - 385) / 2);
  EXPECT_TRUE(module->Show(1, 0, false));
  EXPECT_FALSE(module->IsVisible());
  EXPECT_TRUE(module->EnableDrag(true, true));
  EXPECT_TRUE(module->IsDragEnabled());
}

TEST(PanelModule, ReleaseFreesOnlyWhenTheCountReachesZero) {
  IPNLMIEClient* m = PNLMIEClientGetModule();
  EXPECT_EQ(m->GetRefCount(), 0);
  m->Release();  // no reference was added: the module stays
  EXPECT_EQ(PNLMIEClientGetModule(), m);
  EXPECT_EQ(m->GetRefCount(), -1);
  EXPECT_EQ(m->AddRef(), 0);
  EXPECT_EQ(m->AddRef(), 1);
  m->Release();  // back to 0: deleted
  IPNLMIEClient* fresh = PNLMIEClientGetModule();
  EXPECT_EQ(fresh->GetRefCount(), 0);
}

}  // namespace
