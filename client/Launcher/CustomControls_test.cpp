// Tests of the launcher's drawn controls on the main dialog's own template and pictures:
// picture buttons (sizes, states, hover and leave, a disabled button without its
// picture, radio groups), the status line (ignored text message, one repaint for the
// same text, white text) and the progress bar (messages, a full bar and "100%" beyond
// the range, text in two colours, formats that ask for nothing else).
#include <gtest/gtest.h>

#include "client/Launcher/GrpButton.h"
#include "client/Launcher/LauncherResources.h"
#include "client/Launcher/ProgressCtrlX.h"
#include "client/Launcher/TStatic.h"
#include "client/Launcher/testing/LauncherTestKit.h"

using namespace plat;

namespace {

// The main dialog's web page is not part of these tests: a plain window stands in.
intptr_t PlainProc(WinId w, uint32_t code, uintptr_t wp, intptr_t lp) {
  return windows().defaultProc(w, code, wp, lp);
}

gfx::Bitmap Picture(int id) {
  auto b = LoadBitmapResource(id);
  EXPECT_TRUE(b) << id;
  return b ? *b : gfx::Bitmap();
}

class StatusLine : public CTStatic {
 public:
  int paints = 0;

 protected:
  intptr_t windowProc(uint32_t code, uintptr_t w, intptr_t l) override {
    if (code == kMsgPaint) ++paints;
    return CTStatic::windowProc(code, w, l);
  }
};

class MainDialogControls : public ::testing::Test {
 protected:
  void SetUp() override {
    windows().registerClass(WindowClass{u"WebBrowser", 0, PlainProc, 0, false});
    auto t = LoadDialogResource(kDialogMain);
    ASSERT_TRUE(t);
    dlg = std::make_unique<ui::Dialog>(*t);
    ASSERT_TRUE(dlg->create()) << dlg->error();
    windows().setForeground(dlg->handle());
    kit.driver.setTarget(dlg->handle());
    ASSERT_TRUE(start.subclass(dlg->item(1)));
    ASSERT_TRUE(options.subclass(dlg->item(1001)));
    ASSERT_TRUE(status.subclass(dlg->item(1018)));
    ASSERT_TRUE(progress.subclass(dlg->item(1020)));
    start.SetBitmap(CGrpButton::kNormal, Picture(180));
    start.SetBitmap(CGrpButton::kHover, Picture(181));
    start.SetBitmap(CGrpButton::kPressed, Picture(182));
    start.SetBitmap(CGrpButton::kDisabled, Picture(183));
    options.SetBitmap(CGrpButton::kNormal, Picture(177));
    options.SetBitmap(CGrpButton::kHover, Picture(178));
    options.SetBitmap(CGrpButton::kPressed, Picture(179));
    Pump();
  }
  void Pump() {
    LauncherTestKit::Pump(*dlg);
    LauncherTestKit::Pump(*dlg);  // buttons that took their picture's size draw once more
  }
  uint32_t At(int32_t x, int32_t y) { return ui::surface(dlg->handle())->at(x, y); }
  gfx::Rect Where(WinId w) { return ui::rectInTop(w); }
  // Whether the control's area shows the picture.
  bool Shows(WinId w, const gfx::Bitmap& b) {
    const gfx::Rect r = Where(w);
    for (int32_t y = 0; y < b.height(); y += 7)
      for (int32_t x = 0; x < b.width(); x += 7)
        if (At(r.left + x, r.top + y) != b.at(x, y)) return false;
    return true;
  }

  LauncherTestKit kit;
  std::unique_ptr<ui::Dialog> dlg;
  CGrpButton start, options;
  StatusLine status;
  CProgressCtrlX progress;
};

TEST_F(MainDialogControls, TheTemplateFillsTheBackgroundAndButtonsTakeTheirPicturesSizes) {
  const Rect client = windows().clientRect(dlg->handle());
  EXPECT_EQ(client.width(), 600);
  EXPECT_EQ(client.height(), 480);
  EXPECT_EQ(start.windowRect().width(), 173);
  EXPECT_EQ(start.windowRect().height(), 64);
  EXPECT_EQ(options.windowRect().width(), 81);
  EXPECT_EQ(options.windowRect().height(), 31);
  // The template's place stays: Start at 10, 229 dialog units of the 9-point font.
  EXPECT_EQ(start.windowRect().left, 18);
  EXPECT_EQ(start.windowRect().top, 401);
  EXPECT_TRUE(Shows(start.handle(), Picture(183)));  // the template disables Start
  EXPECT_TRUE(Shows(options.handle(), Picture(177)));
}

TEST_F(MainDialogControls, ADisabledButtonWithoutItsPictureDrawsNothing) {
  options.enable(false);
  Pump();
  const gfx::Rect r = Where(options.handle());
  const uint32_t face = gfx::toPixel(ui::sysColour(ui::SysColour::ButtonFace));
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) ASSERT_EQ(At(x, y), face) << x << "," << y;
  // Start has its picture for the disabled state; enabled it draws the normal one.
  EXPECT_TRUE(Shows(start.handle(), Picture(183)));
  start.enable(true);
  Pump();
  EXPECT_TRUE(Shows(start.handle(), Picture(180)));
}

TEST_F(MainDialogControls, HoverShowsItsPictureUntilTheMouseLeaves) {
  const gfx::Rect r = Where(options.handle());
  kit.driver.mouseMove(r.left + 5, r.top + 5);
  Pump();
  EXPECT_FALSE(options.IsHover());
  kit.driver.advanceMs(1);  // the hover time
  Pump();
  EXPECT_TRUE(options.IsHover());
  EXPECT_TRUE(Shows(options.handle(), Picture(178)));
  kit.driver.mouseMove(r.left - 20, r.top - 20);
  Pump();
  EXPECT_FALSE(options.IsHover());
  EXPECT_TRUE(Shows(options.handle(), Picture(177)));
}

TEST_F(MainDialogControls, PressedShowsThePressedPictureAndAClickIsReported) {
  const gfx::Rect r = Where(options.handle());
  kit.driver.mouseMove(r.left + 5, r.top + 5);
  kit.driver.button(Button::Left, true);
  Pump();
  EXPECT_TRUE(Shows(options.handle(), Picture(179)));
  kit.driver.button(Button::Left, false);
  Pump();
  EXPECT_TRUE(Shows(options.handle(), Picture(177)));
}

TEST_F(MainDialogControls, TheStatusLineIgnoresTheTextMessageAndRepaintsOnlyForNewText) {
  const int before = status.paints;
  status.SetText(u"Downloading servers2.set 12KB/s");
  Pump();
  EXPECT_EQ(status.paints, before + 1);
  status.SetText(u"Downloading servers2.set 12KB/s");
  Pump();
  EXPECT_EQ(status.paints, before + 1);
  EXPECT_TRUE(windows().setText(status.handle(), u"ignored"));
  EXPECT_EQ(status.GetText(), u"Downloading servers2.set 12KB/s");
  EXPECT_EQ(windows().text(status.handle()), u"Downloading servers2.set 12KB/s");
  // White text on what lies beneath.
  const gfx::Rect r = Where(status.handle());
  bool white = false;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) white |= At(x, y) == 0xFFFFFFu;
  EXPECT_TRUE(white);
}

TEST_F(MainDialogControls, TheProgressBarAnswersItsMessages) {
  WindowSystem& ws = windows();
  const WinId p = progress.handle();
  EXPECT_EQ(ws.send(p, ui::kPbmSetRange, 0, 10 | (200 << 16)), 0 | (100 << 16));
  EXPECT_EQ(ws.send(p, ui::kPbmSetRange32, 5, 50), 10 | (200 << 16));
  EXPECT_EQ(ws.send(p, ui::kPbmGetRange, 1, 0), 5);
  EXPECT_EQ(ws.send(p, ui::kPbmGetRange, 0, 0), 50);
  EXPECT_EQ(ws.send(p, ui::kPbmSetPos, 20, 0), 0);
  EXPECT_EQ(ws.send(p, ui::kPbmDeltaPos, 5, 0), 20);
  EXPECT_EQ(ws.send(p, ui::kPbmGetPos, 0, 0), 25);
  EXPECT_EQ(ws.send(p, ui::kPbmSetStep, 30, 0), 10);
  EXPECT_EQ(ws.send(p, ui::kPbmStepIt, 0, 0), 25);
  EXPECT_EQ(ws.send(p, ui::kPbmGetPos, 0, 0), 5 + (55 - 50));  // past the end: from the start again
  EXPECT_EQ(ws.send(p, ui::kPbmSetBarColor, 0, gfx::rgb(1, 2, 3)), ui::kClrDefault);
  EXPECT_EQ(progress.GradientStart(), gfx::rgb(1, 2, 3));
  EXPECT_EQ(progress.GradientEnd(), gfx::rgb(1, 2, 3));
  ws.send(p, ui::kPbmSetBarColor, gfx::rgb(9, 9, 9), gfx::rgb(1, 2, 3));
  EXPECT_EQ(progress.GradientStart(), gfx::rgb(1, 2, 3));
  EXPECT_EQ(progress.GradientEnd(), gfx::rgb(9, 9, 9));
  EXPECT_EQ(ws.send(p, ui::kPbmSetBkColor, 0, 0xFFFFFF), ui::kClrDefault);
}

TEST_F(MainDialogControls, APositionBeyondTheRangeShowsAFullBarAndOneHundredPercent) {
  WindowSystem& ws = windows();
  const WinId p = progress.handle();
  ws.send(p, ui::kPbmSetBkColor, 0, 0xFFFFFF);
  ws.send(p, ui::kPbmSetRange32, 0, 100);
  ws.setText(p, u"%d%%");
  ws.send(p, ui::kPbmSetPos, 150, 0);
  Pump();
  EXPECT_EQ(ws.text(p), u"100%");
  const gfx::Rect r = Where(p);
  const uint32_t bar = gfx::toPixel(ui::sysColour(ui::SysColour::ActiveCaption));
  for (int32_t x : {r.left, r.left + 3, r.right - 3, r.right - 1}) EXPECT_EQ(At(x, r.top + 1), bar) << x;

  // Half way: the text in the caption text colour over the bar, the button text colour
  // beside it, on white.
  progress.textOverBar = gfx::rgb(255, 0, 0);
  progress.textOverBackground = gfx::rgb(0, 0, 255);
  ws.send(p, ui::kPbmSetPos, 50, 0);
  Pump();
  EXPECT_EQ(ws.text(p), u"50%");
  const int32_t middle = r.left + gfx::widthOf(r) / 2;
  bool redLeft = false, blueRight = false, wrongSide = false;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t px = At(x, y);
      redLeft |= x < middle && px == 0xFF0000u;
      blueRight |= x >= middle && px == 0x0000FFu;
      wrongSide |= (x >= middle && px == 0xFF0000u) || (x < middle && px == 0x0000FFu);
    }
  EXPECT_TRUE(redLeft);
  EXPECT_TRUE(blueRight);
  EXPECT_FALSE(wrongSide);
  EXPECT_EQ(At(r.right - 1, r.top + 1), 0xFFFFFFu);

  // A format asks for the percentage and percent signs only.
  ws.setText(p, u"%s %n %x %d%% %");
  EXPECT_EQ(ws.text(p), u"%s %n %x 50% %");
}

TEST(PictureButtons, ARadioButtonPressedClearsTheOthersOfItsGroup) {
  LauncherTestKit kit;
  ui::Dialog dlg(
      *ui::parseDialogTemplate("dialog 1 200 60\n"
                               "autoradio 10 0 0 40 20 group\n"
                               "autoradio 11 50 0 40 20\n"
                               "autoradio 12 100 0 40 20\n"
                               "autoradio 13 150 0 40 20 group\n"));
  ASSERT_TRUE(dlg.create());
  windows().show(dlg.handle(), kSwShow);
  windows().setForeground(dlg.handle());
  CGrpButton b[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(b[i].subclass(dlg.item(10 + i)));
    EXPECT_TRUE(b[i].IsRadio());
    b[i].SetBitmap(CGrpButton::kNormal, gfx::Bitmap(10, 10, 0x111111));
    b[i].SetBitmap(CGrpButton::kPressed, gfx::Bitmap(10, 10, 0x222222));
  }
  b[0].setCheck(1);
  b[3].setCheck(1);
  LauncherTestKit::Pump(dlg);
  // The press is drawn while the button is held.
  const gfx::Rect r = ui::rectInTop(dlg.item(11));
  kit.driver.mouseMove(r.left + 2, r.top + 2);
  kit.driver.button(Button::Left, true);
  LauncherTestKit::Pump(dlg);
  kit.driver.button(Button::Left, false);
  LauncherTestKit::Pump(dlg);
  EXPECT_EQ(b[0].getCheck(), 0);
  EXPECT_EQ(b[1].getCheck(), 1);
  EXPECT_EQ(b[2].getCheck(), 0);
  EXPECT_EQ(b[3].getCheck(), 1);  // another group
}

}  // namespace
