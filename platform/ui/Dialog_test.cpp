// Tests of dialogs and the standard controls, driven headless as a person would use
// them (clicks, keys and the scripted actions): only user actions notify, auto check
// boxes and radio groups, sorted and unsorted lists, drop-down lists, sliders, the
// dialog keys and tab order, hidden controls, the modal loop with timers and the quit
// message, subclassing, painting, and the actions' refusals.
#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/keys/Keys.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogVerbs.h"
#include "platform/ui/Paint.h"

namespace plat::ui {
namespace {

// The tests lean on these details: 12 opens a radio group that holds 13 and 14, leaving check box
// 11 outside; 22 sorts, 20 and 21 do not; 25 is hidden; of the radio buttons only 12 is a tab
// stop. Tab goes through the controls in this order, so moving a line changes the expected lists
// below.
constexpr const char* kTemplate = R"(dialog 100 200 150 popup caption sysmenu modalframe
font "MS Shell Dlg" 8
caption "Test"
groupbox 10 2 2 196 60 "Group"
autocheckbox 11 6 12 60 10 "Check" tabstop
autoradio 12 6 24 60 10 "One" group tabstop
autoradio 13 6 36 60 10 "Two"
autoradio 14 6 48 60 10 "Three"
listbox 20 70 12 60 40 notify vscroll
droplist 21 136 12 60 60 tabstop
droplist 22 136 30 60 60 sort tabstop
slider 23 6 66 100 14 tabstop
edit 24 110 66 60 12 tabstop
edit 25 110 80 60 12 tabstop hidden
label 26 6 84 90 10 "Label"
progress 27 6 98 100 8
button 30 6 130 40 14 "Other" tabstop
defbutton 1 100 130 40 14 "OK" tabstop
button 2 150 130 40 14 "Cancel" tabstop
)";

struct Command {
  int id;
  uint32_t code;
};

class TestDialog : public Dialog {
 public:
  // Dereferenced unchecked, so kTemplate has to parse.
  TestDialog() : Dialog(*parseDialogTemplate(kTemplate)) {}
  std::vector<Command> commands;
  std::vector<std::pair<uint32_t, int>> scrolls;
  std::vector<uint32_t> timers;
  bool initFocus = true;
  int destroyed = 0;

 protected:
  bool onInitDialog() override { return initFocus; }
  void onCommand(int id, uint32_t code, WinId control) override {
    // Recorded before the base class acts on it: the base ends the dialog on OK and Cancel, and
    // the tests need both the record and the ending.
    commands.push_back({id, code});
    Dialog::onCommand(id, code, control);
  }
  void onHScroll(uint32_t code, int pos, WinId) override { scrolls.emplace_back(code, pos); }
  void onTimer(uint32_t id) override { timers.push_back(id); }
  void onDestroy() override { ++destroyed; }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dlg.create()) << dlg.error();
    windows().show(dlg.handle(), kSwShow);
    windows().setForeground(dlg.handle());
    driver.setTarget(dlg.handle());
  }
  // Takes every queued message as the modal loop would, then paints.
  void Pump() {
    Msg m;
    while (windows().peek(m, true)) {
      if (m.code == kMsgQuit) break;
      // The dialog has the first say on Tab, Enter and Esc; only what it leaves is translated, so
      // that key presses become the characters an edit takes, and dispatched.
      if (!dlg.dialogMessage(m)) {
        windows().translate(m);
        windows().dispatch(m);
      }
    }
    paintPending();
  }
  intptr_t Send(int id, uint32_t code, uintptr_t w = 0, intptr_t l = 0) {
    // Goes straight to the control's procedure, past the queue, as program code would; no Pump is
    // needed to read a state back.
    return windows().send(dlg.item(id), code, w, l);
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (const Command& c : dlg.commands) ids.push_back(c.id);
    return ids;
  }

  // Declared before dlg and so built first and destroyed last: the dialog lives entirely within
  // the driver's lifetime.
  TestDriver driver;
  TestDialog dlg;
};

// Changes each kind of control from code and expects silence, then clicks one and expects a single
// notification. The first half alone would also pass if nothing ever notified.
TEST_F(DialogTest, OnlyUserActionsNotify) {
  Send(11, kBmSetCheck, 1);
  Send(20, kLbAddString, 0, reinterpret_cast<intptr_t>(u"a"));
  Send(20, kLbSetCurSel, 0);
  Send(21, kCbAddString, 0, reinterpret_cast<intptr_t>(u"x"));
  Send(21, kCbSetCurSel, 0);
  Send(23, kTbmSetPos, 1, 40);
  windows().setText(dlg.item(24), u"text");
  Pump();
  EXPECT_TRUE(dlg.commands.empty());
  EXPECT_TRUE(dlg.scrolls.empty());

  ASSERT_TRUE(pressControl(11));
  Pump();
  ASSERT_EQ(dlg.commands.size(), 1u);
  EXPECT_EQ(dlg.commands[0].id, 11);
  EXPECT_EQ(dlg.commands[0].code, kBnClicked);
  EXPECT_EQ(Send(11, kBmGetCheck), 0);  // the auto box toggled before it told
}

TEST_F(DialogTest, AutoRadioButtonsClearTheRestOfTheirGroup) {
  // Sets 13 from code, so the press on 14 has an earlier choice to clear.
  Send(13, kBmSetCheck, 1);
  ASSERT_TRUE(pressControl(14));
  Pump();
  EXPECT_EQ(Send(12, kBmGetCheck), 0);
  EXPECT_EQ(Send(13, kBmGetCheck), 0);
  EXPECT_EQ(Send(14, kBmGetCheck), 1);
  // The message answers 0; the box then stays checked through the next radio press, which shows
  // that it belongs to no radio group.
  EXPECT_EQ(Send(11, kBmSetCheck, 1), 0);
  ASSERT_TRUE(pressControl(12));
  Pump();
  EXPECT_EQ(Send(14, kBmGetCheck), 0);
  EXPECT_EQ(Send(11, kBmGetCheck), 1);  // another group
}

TEST_F(DialogTest, ListsKeepNoSelectionSortWhenAskedAndNotifyOnAClick) {
  ListBox list;
  list.attach(dlg.item(20));
  for (const char16_t* s : {u"c", u"a", u"b"}) list.addString(s);
  EXPECT_EQ(list.getCurSel(), -1);
  EXPECT_EQ(list.getText(0), u"c");  // unsorted keeps the order
  // Only rows 0 to 2 exist, so the call fails with -1 and nothing is selected.
  EXPECT_EQ(list.setCurSel(7), -1);
  ComboBox sorted;
  sorted.attach(dlg.item(22));
  // Ignoring case matters here: by character codes "pad a" would come last, since p is above P.
  for (const char16_t* s : {u"Pad B", u"pad a", u"Pad C"}) sorted.addString(s);
  EXPECT_EQ(sorted.getLbText(0), u"pad a");
  EXPECT_EQ(sorted.getLbText(2), u"Pad C");
  EXPECT_EQ(sorted.getCurSel(), -1);

  ASSERT_TRUE(chooseRow(20, 2));
  Pump();
  EXPECT_EQ(list.getCurSel(), 2);
  ASSERT_EQ(dlg.commands.size(), 1u);
  EXPECT_EQ(dlg.commands[0].id, 20);
  EXPECT_EQ(dlg.commands[0].code, kLbnSelChange);
  EXPECT_EQ(controlText(20), std::u16string(u"b"));
}

TEST_F(DialogTest, ADropDownListOpensAndTheChosenRowNotifies) {
  ComboBox combo;
  combo.attach(dlg.item(21));
  for (const char16_t* s : {u"800 x 600", u"1024 x 768", u"1280 x 960"}) combo.addString(s);
  // The field takes one row's height; the open list reaches below it.
  EXPECT_LT(combo.windowRect().height(), 30);
  ASSERT_TRUE(pressControl(21));
  Pump();
  EXPECT_EQ(Send(21, kCbGetDroppedState), 1);
  // Posted and not sent, so that the key passes through dialogMessage, where Esc would otherwise
  // end the dialog.
  windows().post(dlg.item(21), kMsgKeyDown, kVkEscape, 0);
  Pump();
  EXPECT_EQ(Send(21, kCbGetDroppedState), 0);
  EXPECT_FALSE(dlg.ended());  // Esc closed the list, not the dialog
  for (const Command& c : dlg.commands) EXPECT_NE(c.code, kCbnSelChange);

  // A press anywhere else closes the open list and goes no further.
  ASSERT_TRUE(pressControl(21));
  Pump();
  ASSERT_EQ(Send(21, kCbGetDroppedState), 1);
  // pressControl reports success though the button does not notify: the open list holds the mouse
  // and takes the press to close itself.
  ASSERT_TRUE(pressControl(30));
  Pump();
  EXPECT_EQ(Send(21, kCbGetDroppedState), 0);
  EXPECT_EQ(combo.getCurSel(), -1);
  for (const Command& c : dlg.commands) EXPECT_NE(c.id, 30);

  ASSERT_TRUE(chooseRow(21, 1));
  Pump();
  EXPECT_EQ(combo.getCurSel(), 1);
  EXPECT_EQ(Send(21, kCbGetDroppedState), 0);
  // Opening and closing notify too, so the test looks for the selection change among the commands
  // and does not count them.
  bool told = false;
  for (const Command& c : dlg.commands) told |= c.id == 21 && c.code == kCbnSelChange;
  EXPECT_TRUE(told);
  ASSERT_TRUE(chooseRow(21, 0));  // walking up from the selection
  Pump();
  EXPECT_EQ(controlText(21), std::u16string(u"800 x 600"));
}

TEST_F(DialogTest, SlidersReportDragsAndKeysButNotSettingTheirPosition) {
  Slider s;
  s.attach(dlg.item(23));
  s.setRange(0, 100);
  s.setTicFreq(10);
  s.setPos(150);
  EXPECT_EQ(s.getPos(), 100);  // clamped to the range
  s.setPos(20);
  ASSERT_TRUE(slideTo(23, 70));
  Pump();
  // The thumb is dragged in pixels, so the value may land one off.
  EXPECT_NEAR(s.getPos(), 70, 1);
  ASSERT_FALSE(dlg.scrolls.empty());
  EXPECT_EQ(dlg.scrolls.back().first, kTbEndTrack);
  windows().setFocus(dlg.item(23));
  // Drops the drag's entries, so the count below covers the Home key alone: kTbTop and one more,
  // whose code is not checked.
  dlg.scrolls.clear();
  driver.tap(kScanHome);
  Pump();
  EXPECT_EQ(s.getPos(), 0);
  ASSERT_EQ(dlg.scrolls.size(), 2u);
  EXPECT_EQ(dlg.scrolls[0].first, kTbTop);
}

TEST_F(DialogTest, EditsTakeTypedTextAndHiddenControlsKeepTheirs) {
  ASSERT_TRUE(typeInto(24, u"héllo"));
  Pump();
  EXPECT_EQ(windows().text(dlg.item(24)), u"héllo");
  // The caret is at the end after typing, so Backspace takes the o.
  driver.tap(kScanBack);
  Pump();
  EXPECT_EQ(windows().text(dlg.item(24)), u"héll");
  // Hidden: text and focus still work; a person cannot type into it.
  windows().setText(dlg.item(25), u"JoyB3");
  EXPECT_EQ(windows().text(dlg.item(25)), u"JoyB3");
  windows().setFocus(dlg.item(25));
  EXPECT_EQ(windows().focus(), dlg.item(25));
  std::string error;
  EXPECT_FALSE(typeInto(25, u"x", &error));
  EXPECT_NE(error.find("hidden"), std::string::npos);
}

TEST_F(DialogTest, TabVisitsVisibleEnabledTabStopsAndEnterAndEscapeEndTheDialog) {
  windows().enable(dlg.item(21), false);
  windows().setFocus(dlg.item(11));
  std::vector<int> visited;
  // Eight presses: seven other stops and then 11 again, which shows that the order wraps around.
  for (int i = 0; i < 8; ++i) {
    driver.tap(kScanTab);
    Pump();
    visited.push_back(windows().controlId(windows().focus()));
  }
  // 12 (radio, group start), 22, 23, 24 (25 is hidden, 21 disabled), 30, 1, 2, then around to 11.
  EXPECT_EQ(visited, (std::vector<int>{12, 22, 23, 24, 30, 1, 2, 11}));

  // Focus is back on 11, a check box, so Enter falls to the default button, id 1, which is kIdOk.
  driver.tap(kScanEnter);
  Pump();
  EXPECT_TRUE(dlg.ended());
  EXPECT_EQ(dlg.result(), kIdOk);
  EXPECT_EQ(Ids(), (std::vector<int>{1}));

  // A fresh dialog, as the first has ended. Button 30 does not end it, so the Esc queued behind
  // Enter still gets its turn.
  TestDialog second;
  ASSERT_TRUE(second.create());
  windows().setFocus(second.item(30));
  windows().post(second.item(30), kMsgKeyDown, kVkReturn, 0);  // the focused push button wins
  windows().post(second.item(30), kMsgKeyDown, kVkEscape, 0);
  Msg m;
  // No translate here: both keys are used as key presses, not as characters.
  while (windows().peek(m, true))
    if (!second.dialogMessage(m)) windows().dispatch(m);
  ASSERT_EQ(second.commands.size(), 2u);
  EXPECT_EQ(second.commands[0].id, 30);
  EXPECT_EQ(second.commands[1].id, kIdCancel);
  EXPECT_EQ(second.result(), kIdCancel);
}

TEST_F(DialogTest, ActionsOnMissingHiddenOrDisabledControlsFailWithTheReason) {
  std::string error;
  EXPECT_FALSE(pressControl(999, &error));
  EXPECT_NE(error.find("no control 999"), std::string::npos);
  windows().enable(dlg.item(30), false);
  EXPECT_FALSE(pressControl(30, &error));
  EXPECT_NE(error.find("disabled"), std::string::npos);
  EXPECT_FALSE(chooseRow(11, 0, &error));
  EXPECT_NE(error.find("no list"), std::string::npos);
  // List 20 has no rows in this test, so any row is missing.
  EXPECT_FALSE(chooseRow(20, 5, &error));
  EXPECT_NE(error.find("no row"), std::string::npos);
  EXPECT_FALSE(slideTo(23, 1000, &error));
  // Parts of the dump are checked, not the whole, so the other controls may change without
  // breaking the test.
  const std::string dump = describeWindow(dlg.handle());
  EXPECT_NE(dump.find("window \"Test\""), std::string::npos);
  EXPECT_NE(dump.find("25 Edit hidden enabled"), std::string::npos);
  EXPECT_NE(dump.find("30 Button visible disabled check=0 \"Other\""), std::string::npos);
}

TEST_F(DialogTest, ScriptVerbsActOnControlsAndReadThem) {
  const std::string file = (std::filesystem::temp_directory_path() / "cvn-dialog-verbs.txt").string();
  // The read verb appends, so a file left by an earlier run would spoil the comparison.
  std::filesystem::remove(file);
  ListBox list;
  list.attach(dlg.item(20));
  list.addString(u"first");
  list.addString(u"second");
  Slider s;
  s.attach(dlg.item(23));
  s.setRange(0, 100);
  std::string error;
  for (const auto& [verb, argument] : std::vector<std::pair<std::string, std::string>>{
           {"press", "11"}, {"choose", "20 1"}, {"typeinto", "24 two words"}, {"slide", "23 60"}}) {
    EXPECT_TRUE(runDialogVerb(verb, argument, error)) << verb << ": " << error;
    // The verbs queue input; without a Pump after each, the state checked below would not be there
    // yet.
    Pump();
  }
  EXPECT_EQ(Send(11, kBmGetCheck), 1);
  EXPECT_EQ(list.getCurSel(), 1);
  EXPECT_EQ(windows().text(dlg.item(24)), u"two words");
  EXPECT_NEAR(s.getPos(), 60, 1);
  ASSERT_TRUE(runDialogVerb("read", "20 " + file, error)) << error;
  ASSERT_TRUE(runDialogVerb("read", "26 " + file, error)) << error;
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "20 \"second\"\n26 \"Label\"\n");
  ASSERT_TRUE(runDialogVerb("dump", file, error)) << error;
  std::ifstream dumped(file);
  std::stringstream whole;
  whole << dumped.rdbuf();
  // Equal to the whole description, so dump has replaced the two lines that read left in the file.
  EXPECT_EQ(whole.str(), describeWindow(dlg.handle()));
  std::filesystem::remove(file);

  // Too few, too many or unreadable words, then a control that does not exist and an unknown verb.
  for (const auto& [verb, argument] : std::vector<std::pair<std::string, std::string>>{{"press", ""},
                                                                                       {"press", "x"},
                                                                                       {"press", "11 12"},
                                                                                       {"choose", "20"},
                                                                                       {"slide", "23"},
                                                                                       {"read", "20"},
                                                                                       {"dump", ""},
                                                                                       {"press", "999"},
                                                                                       {"nonsense", "1"}}) {
    // Emptied each time, so a message left by the previous verb cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(runDialogVerb(verb, argument, error)) << verb << " " << argument;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ModalDialog, RunsUntilEndedWithTimersAndEndsOnAQuitMessage) {
  TestDriver driver;
  // With 10 ms to a pass, the time from pass 1 to pass 40 is 390 ms, room for 7 ticks of 50 ms;
  // the test asks for 5 to leave some slack.
  driver.setMsPerIdlePass(10);
  TestDialog dlg;
  driver.onIdle([&](int pass) {
    if (pass == 1) windows().setTimer(dlg.handle(), 1100, 50);
    if (pass == 40) pressControl(2);
  });
  EXPECT_EQ(dlg.runModal(), kIdCancel);
  // runModal destroys its window before returning, and onDestroy must have run exactly once.
  EXPECT_FALSE(windows().isWindow(dlg.handle()));
  EXPECT_EQ(dlg.destroyed, 1);
  EXPECT_GE(dlg.timers.size(), 5u);
  for (uint32_t t : dlg.timers) EXPECT_EQ(t, 1100u);

  TestDialog quitting;
  driver.onIdle([&](int) { windows().postQuit(3); });
  // A quit ends the dialog with 0, not with the quit code; that code, 3, travels on in the message
  // posted again.
  EXPECT_EQ(quitting.runModal(), 0);
  Msg m;
  ASSERT_TRUE(windows().peek(m, true));  // posted again for the caller's loop
  EXPECT_EQ(m.code, uint32_t(kMsgQuit));
  EXPECT_EQ(m.wParam, 3u);
}

TEST(ModalDialog, AnUnknownControlClassIsAClearError) {
  TestDriver driver;
  Dialog dlg(*parseDialogTemplate("dialog 1 50 50\ncustom NoSuchClass 5 0 0 10 10\n"));
  // -1 tells a failed creation from an ended dialog; the error names the control by its id from
  // the template, 5.
  EXPECT_EQ(dlg.runModal(), -1);
  EXPECT_NE(dlg.error().find("control 5"), std::string::npos);
}

// A subclass that counts paints and draws owner-drawn items itself.
class Counting : public Button {
 public:
  int paints = 0, drawn = 0, destroyed = 0;

 protected:
  intptr_t windowProc(uint32_t code, uintptr_t w, intptr_t l) override {
    if (code == kMsgPaint) ++paints;
    if (code == kMsgDestroy) ++destroyed;
    if (code == kMsgReflectDrawItem) {
      ++drawn;
      // The item's surface is an untyped pointer to the canvas, and 1 reports the item as drawn,
      // with no call to defaultProc.
      const auto* item = reinterpret_cast<const DrawItem*>(l);
      static_cast<gfx::Canvas*>(item->surface)
          ->fill(gfx::Rect{item->left, item->top, item->right, item->bottom}, gfx::rgb(255, 0, 0));
      return 1;
    }
    // Counted messages still go on, so the button paints and is destroyed as usual.
    return defaultProc(code, w, l);
  }
};

TEST_F(DialogTest, SubclassesSeeMessagesFirstAndOwnerDrawnButtonsDrawThemselves) {
  // The dialog has to be painted once before its surface is read.
  Pump();
  const gfx::Bitmap* surface = ui::surface(dlg.handle());
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->at(1, 1), gfx::toPixel(sysColour(SysColour::ButtonFace)));
  {
    Counting b;
    ASSERT_TRUE(b.subclass(dlg.item(30)));
    EXPECT_FALSE(Counting().subclass(dlg.item(30)));  // one object per window
    // From here on the button's face comes from kMsgReflectDrawItem, which fills it red.
    b.send(kBmSetStyle, kBsOwnerDraw, 1);
    Pump();
    EXPECT_EQ(b.paints, 1);
    EXPECT_EQ(b.drawn, 1);
    const gfx::Rect r = rectInTop(dlg.item(30));
    EXPECT_EQ(surface->at(r.left + 2, r.top + 2), gfx::toPixel(gfx::rgb(255, 0, 0)));
    Pump();
    EXPECT_EQ(b.paints, 1);  // nothing changed, nothing painted
    b.invalidate();
    Pump();
    EXPECT_EQ(b.paints, 2);
  }
  // The object went first: the window has its own procedure again and still works.
  EXPECT_TRUE(pressControl(30));
  Pump();
  EXPECT_EQ(Ids(), (std::vector<int>{30}));

  Counting owner;
  // The other order: here the window goes before the object.
  ASSERT_TRUE(owner.subclass(dlg.item(2)));
  windows().destroy(dlg.item(2));
  EXPECT_EQ(owner.destroyed, 1);
  EXPECT_EQ(owner.handle(), 0u);  // it let go of the window
}

TEST_F(DialogTest, StaticTextAndProgressDraw) {
  Pump();
  const gfx::Bitmap* surface = ui::surface(dlg.handle());
  const gfx::Rect label = rectInTop(dlg.item(26));
  bool ink = false;
  // Any pixel unlike the background counts as text, so the test does not depend on the font.
  for (int32_t y = label.top; y < label.bottom; ++y)
    for (int32_t x = label.left; x < label.right; ++x)
      ink |= surface->at(x, y) != gfx::toPixel(sysColour(SysColour::ButtonFace));
  EXPECT_TRUE(ink);
  ProgressBar bar;
  bar.attach(dlg.item(27));
  bar.setRange(0, 100);
  // setPos returns the position before the call, 0, and 150 is cut to the range.
  EXPECT_EQ(bar.setPos(150), 0);
  EXPECT_EQ(bar.getPos(), 100);
  Pump();
  const gfx::Rect r = rectInTop(dlg.item(27));
  // At 100 of 100 the bar reaches the right edge, so a pixel just inside it has the bar's colour.
  EXPECT_EQ(surface->at(r.right - 2, r.top + 2), gfx::toPixel(gfx::rgb(6, 176, 37)));
}

}  // namespace
}  // namespace plat::ui
