// Tests of the overlay loader against the stand-in library and its variants: where the
// library is found, which exports and tables it must have, how each wrapper degrades,
// and the login dialog's round trip through the render call.
#include "client/cvn/game/shell/OverlaySdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cvn/game/shell/testing/ShellTestKit.h"
#include "platform/core/Process.h"
#include "platform/fs/Registry.h"

namespace {

using shelltest::InstalledOverlay;
using shelltest::ProgramFolder;

// Collects the loader's debug strings.
class DebugStrings {
 public:
  // Has to exist before Init runs, or the messages of the load are missed. The sink keeps a
  // pointer to this object, which is why the destructor takes it out again.
  DebugStrings() {
    plat::setDebugSink([this](std::u16string_view text) { lines.emplace_back(text.begin(), text.end()); });
  }
  ~DebugStrings() { plat::setDebugSink(nullptr); }
  // Compares whole strings, so an expectation spells out the trailing blank and newline, as in
  // "ovkSupportEx \n". Each UTF-16 unit is narrowed to one char, which holds for ASCII text only.
  bool Has(const std::string& text) const {
    for (const auto& l : lines)
      if (std::string(l.begin(), l.end()) == text) return true;
    return false;
  }
  std::vector<std::u16string> lines;
};

// What RecordLogin was given. The result starts at -1, so a reported 0 differs from no report.
struct Login {
  int calls = 0;
  int32_t result = -1;
  std::string t1, account, t3;
  void* user = nullptr;
};

// `user` is the Login passed to OpenLoginDialog; the call comes from a later Render, so that Login
// must still be alive then. The strings are copied by their lengths, and `login` is read for a
// cancelled dialog too, so it may not be null.
int32_t RecordLogin(int32_t result, const ovk::LoginResult* login, void* user, void*) {
  Login& l = *static_cast<Login*>(user);
  ++l.calls;
  l.result = result;
  l.user = user;
  l.t1.assign(login->t1, login->t1Length);
  l.account.assign(login->account, login->accountLength);
  l.t3.assign(login->t3, login->t3Length);
  return result == 0;
}

class OverlayTest : public ::testing::Test {
 protected:
  // IsLoaded is static, so a library left loaded here would make the next test's load fail. The
  // registry tree goes as well, or its "dllfile" value would steer later searches.
  void TearDown() override {
    sdk.Unload();
    EXPECT_FALSE(OverlaySdk::IsLoaded());
    plat::Registry::deleteTree(plat::Hive::LocalMachine, u"SOFTWARE\\pnnt");
  }
  // Every wrapper gives its default: nothing to call.
  void ExpectDefaults() {
    Login login;
    EXPECT_FALSE(sdk.HasDx9Table());
    EXPECT_FALSE(sdk.InitDevice(nullptr, nullptr, 0));
    EXPECT_EQ(sdk.Render(0, 0), 1);  // active without a table
    intptr_t result = 0;
    EXPECT_EQ(sdk.WndProc(1, 0x100, 0, 0, &result), 1);  // never swallows a message
    EXPECT_EQ(sdk.OpenLoginDialog(RecordLogin, &login, 0), -1);
    EXPECT_EQ(sdk.Notify(nullptr, 2), -1);
    EXPECT_EQ(sdk.ConfigurePosition(10, 0), 0);
    ovk::WindowRect rect;
    // For the two rectangle calls 1 means failure; a successful GetWindowRect gives 0.
    EXPECT_EQ(sdk.GetWindowRect(u"ovkUserLoginDialog", &rect), 1);
    EXPECT_EQ(sdk.SetWindowRect(u"ovkUserLoginDialog", &rect), 1);
    EXPECT_EQ(sdk.CenterLoginDialog(800, 600), 0);
    // These four return nothing: the check is that they come back at all without a table, even
    // with a null argument.
    sdk.NotifyUserLeft();
    sdk.ConfigureMode(2);
    sdk.SetUserInfo(nullptr);
    sdk.OnDeviceLost();
    EXPECT_EQ(login.calls, 0);
  }

  OverlaySdk sdk;
};

TEST_F(OverlayTest, WithoutALibraryEveryCallIsAHarmlessDefault) {
  sdk.Init(OverlaySdk::GameStartRecord());
  EXPECT_FALSE(OverlaySdk::IsLoaded());
  ExpectDefaults();
  // Without a table Render still reports the active flag: 1 in ExpectDefaults, 0 after this call.
  sdk.SetActive(false);
  EXPECT_EQ(sdk.Render(0, 0), 0);
}

TEST_F(OverlayTest, TheFullLibraryIsStartedExtendedAndItsLoginDialogAnswersOnTheNextFrame) {
  InstalledOverlay overlay(SIDELAMP_FILE, "[login]\r\naccount=tester\r\nt1=ab\r\nt3=z\r\n");
  DebugStrings debug;
  sdk.Init(OverlaySdk::GameStartRecord());
  ASSERT_TRUE(OverlaySdk::IsLoaded());
  EXPECT_TRUE(sdk.Extended());
  EXPECT_TRUE(sdk.HasDx9Table());
  EXPECT_TRUE(debug.Has("ovkSupportEx \n"));
  EXPECT_TRUE(debug.Has("G_OVKExportDx9 ok\n"));
  EXPECT_TRUE(debug.Has("OVKUserCommunityInterface W OK\n"));
  EXPECT_TRUE(sdk.InitDevice(nullptr, nullptr, 0));
  intptr_t result = 0;
  EXPECT_EQ(sdk.WndProc(1, 0x100, 0, 0, &result), 1);

  Login login;
  EXPECT_EQ(sdk.OpenLoginDialog(RecordLogin, &login, 0), 0);
  EXPECT_EQ(login.calls, 0);  // the dialog closes on the next rendered frame
  sdk.Render(0, 0);
  ASSERT_EQ(login.calls, 1);
  EXPECT_EQ(login.result, 0);
  EXPECT_EQ(login.account, "tester");
  EXPECT_EQ(login.t1, "ab");
  EXPECT_EQ(login.t3, "z");
  // A further frame must not report the same login again.
  sdk.Render(0, 0);
  EXPECT_EQ(login.calls, 1);
  // One dialog per run unless configured otherwise: a second one is refused.
  EXPECT_EQ(sdk.OpenLoginDialog(RecordLogin, &login, 0), -1);

  // The game number and name of the start record reached the library.
  sdk.ConfigureMode(2);
  // ConfigurePosition gives 0 without a library too, so this result alone proves little; the
  // "SetPosition 864 0" entry below shows that the call arrived.
  EXPECT_EQ(sdk.ConfigurePosition(864, 0), 0);
  // Unloading comes before the calls are read, because "Terminal" is expected as the last of them.
  sdk.Unload();
  std::vector<std::string> calls = overlay.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "InitExW 256 577 Corvane");
  EXPECT_EQ(calls.back(), "Terminal");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetPosition 864 0"), calls.end());
}

TEST_F(OverlayTest, ACancelledDialogReportsItsResultAndAPausedOverlayDoesNotRender) {
  InstalledOverlay overlay(SIDELAMP_FILE, "[login]\r\nresult=2\r\ndelay_frames=2\r\n");
  sdk.Init(OverlaySdk::GameStartRecord());
  Login login;
  ASSERT_EQ(sdk.OpenLoginDialog(RecordLogin, &login, 0), 0);
  sdk.SetActive(false);
  // With delay_frames=2 the two renders while inactive count for nothing. After SetActive(true)
  // the first render still leaves the dialog open and the second one reports result 2.
  sdk.Render(0, 0);
  sdk.Render(0, 0);
  EXPECT_EQ(login.calls, 0);  // an inactive overlay is not drawn and its dialog waits
  sdk.SetActive(true);
  sdk.Render(0, 0);
  EXPECT_EQ(login.calls, 0);
  sdk.Render(0, 0);
  ASSERT_EQ(login.calls, 1);
  EXPECT_EQ(login.result, 2);
}

TEST_F(OverlayTest, TheLibraryIsFoundByTheRegistryValueThenBesideTheProgramThenInItsFolder) {
  {
    InstalledOverlay overlay(SIDELAMP_FILE, "", "Sidelamp");
    sdk.Init(OverlaySdk::GameStartRecord());
    EXPECT_TRUE(sdk.HasDx9Table()) << "program folder\\Sidelamp\\Sidelamp.dll";
    // The library loads once per process, so each case unloads it before the next Init.
    sdk.Unload();
  }
  {
    InstalledOverlay overlay(SIDELAMP_FILE, "", "elsewhere");
    ASSERT_TRUE(plat::Registry::writeString(plat::Hive::LocalMachine, u"SOFTWARE\\pnnt\\OVK", u"dllfile",
                                            ProgramFolder::Dir().win() + u"\\elsewhere\\Sidelamp.dll"));
    sdk.Init(OverlaySdk::GameStartRecord());
    // "elsewhere" is not a folder the loader searches by itself, so only the registry value can
    // have led here.
    EXPECT_TRUE(sdk.HasDx9Table()) << "the registry's path";
    sdk.Unload();
    // A registry value naming a missing file falls back to the program folder.
    plat::Registry::writeString(plat::Hive::LocalMachine, u"SOFTWARE\\pnnt\\OVK", u"dllfile",
                                u"Z:\\nowhere.dll");
    sdk.Init(OverlaySdk::GameStartRecord());
    // The library still lies in "elsewhere", but the fallback does not look there, so nothing is
    // loaded.
    EXPECT_FALSE(OverlaySdk::IsLoaded());
  }
}

TEST_F(OverlayTest, TheLibraryIsLoadedOncePerProcess) {
  InstalledOverlay overlay(SIDELAMP_FILE, "");
  sdk.Init(OverlaySdk::GameStartRecord());
  ASSERT_TRUE(sdk.HasDx9Table());
  OverlaySdk second;
  // A second object gets neither the library nor its tables while the first holds it, and its
  // refused Load must not free the first one's library.
  EXPECT_FALSE(second.Load());
  EXPECT_FALSE(second.HasDx9Table());
  EXPECT_TRUE(OverlaySdk::IsLoaded());
}

TEST_F(OverlayTest, ALibraryWithoutARequiredExportIsFreedAtOnce) {
  InstalledOverlay overlay(SIDELAMP_NO_TERMINAL_FILE, "");
  // Load is called directly for its result; the Init that follows must cope with the same unusable
  // library.
  EXPECT_FALSE(sdk.Load());
  EXPECT_FALSE(OverlaySdk::IsLoaded());
  sdk.Init(OverlaySdk::GameStartRecord());
  ExpectDefaults();
}

TEST_F(OverlayTest, AStartCallThatFailsLeavesTheLibraryLoadedWithoutTables) {
  // The library expects another version of the interface.
  InstalledOverlay overlay(SIDELAMP_FILE, "[support]\r\nversion=300\r\n");
  sdk.Init(OverlaySdk::GameStartRecord());
  // IsLoaded tells only that the library is in the process. Whether it can be drawn with is told
  // by HasDx9Table, which is false here.
  EXPECT_TRUE(OverlaySdk::IsLoaded());
  ExpectDefaults();
}

TEST_F(OverlayTest, WithoutTheWideExtendedStartTheLibraryIsStartedWithTheOldCall) {
  InstalledOverlay overlay(SIDELAMP_NO_INIT_EX_W_FILE, "");
  sdk.Init(OverlaySdk::GameStartRecord());
  EXPECT_TRUE(sdk.HasDx9Table());
  std::vector<std::string> calls = overlay.Calls();
  ASSERT_FALSE(calls.empty());
  // The old call is logged with 256 alone, while the InitExW entry also carries the game number
  // and name.
  EXPECT_EQ(calls.front(), "Init 256");
}

TEST_F(OverlayTest, WithoutExtendedSupportTheLibrarysOwnTablesAreUsed) {
  InstalledOverlay overlay(SIDELAMP_NO_SUPPORT_EX_FILE, "[login]\r\naccount=plain\r\n");
  DebugStrings debug;
  sdk.Init(OverlaySdk::GameStartRecord());
  EXPECT_FALSE(sdk.Extended());
  EXPECT_TRUE(sdk.HasDx9Table());
  EXPECT_TRUE(debug.Has("ovkSupport \n"));
  EXPECT_FALSE(debug.Has("OVKUserCommunityInterface A OK\n"));
  Login login;
  // The login takes the same path as with extended support: opened here, answered by the next
  // Render.
  ASSERT_EQ(sdk.OpenLoginDialog(RecordLogin, &login, 0), 0);
  sdk.Render(0, 0);
  EXPECT_EQ(login.account, "plain");
  // Without the extended support call there is no callback record to hand over.
  EXPECT_FALSE(sdk.SetCallbackRecord(1, 2, 3, nullptr));
}

TEST_F(OverlayTest, ARefusedDirect3DTableFreesEveryTable) {
  InstalledOverlay overlay(SIDELAMP_FILE, "[support]\r\nrefuse_dx9=1\r\n");
  DebugStrings debug;
  sdk.Init(OverlaySdk::GameStartRecord());
  EXPECT_TRUE(debug.Has("G_OVKExportDx9 error\n"));
  EXPECT_TRUE(debug.Has("ovkUserInterface A ok\n"));
  ExpectDefaults();  // the user tables were granted, but are not used either
}

TEST_F(OverlayTest, TheLoginDialogIsCentredWithTheSinglePrecisionDivisor) {
  InstalledOverlay overlay(SIDELAMP_FILE, "[dialog]\r\nwidth=400\r\nheight=300\r\n");
  sdk.Init(OverlaySdk::GameStartRecord());
  // Gives 1 when the dialog was placed, against 0 without a library.
  EXPECT_EQ(sdk.CenterLoginDialog(800, 600), 1);
  ovk::WindowRect rect;
  ASSERT_EQ(sdk.GetWindowRect(u"ovkUserLoginDialog", &rect), 0);
  // x is half the free width, (800 - 400) / 2 = 200. The free height, 600 - 300 = 300, is divided
  // by about 1.2 instead and cut to a whole number, so the dialog sits below the middle, where y
  // would be 150.
  EXPECT_EQ(rect.x, 200);
  EXPECT_EQ(rect.y, 249);  // 300 / 1.2000000476837158 is just below 250
  // The same call gives false when the library has no extended support.
  EXPECT_TRUE(sdk.SetCallbackRecord(1, 2, 3, this));
}

}  // namespace
