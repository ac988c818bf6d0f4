// Tests of the dialog template reader: a whole template, dialog-unit conversion, and a
// clear refusal of every kind of bad line.
#include "platform/ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include "platform/ui/Controls.h"

namespace plat::ui {
namespace {

// A raw string, so \" and \n reach the reader as a backslash and a letter or quote, and its own
// escape handling is tested. The two labels share the id -1, which must not count as a duplicate.
constexpr const char* kGood = R"(# a small dialog
dialog 130 354 342 popup caption sysmenu modalframe center
font "MS Shell Dlg" 8
caption "Options \"1\""
groupbox 1036 7 7 340 92 "Display"
droplist 1004 80 18 200 100 tabstop vscroll
droplist 1062 80 320 200 100 sort hidden
label -1 10 300 40 8 "Joystick:" hidden
label -1 10 310 40 8 "A\nB" center
checkbox 1060 10 320 100 10 "&Enable Force Feedback" hidden
listbox 1092 12 68 148 121 notify nointegralheight vscroll disablenoscroll
custom WebBrowser 1000 172 4 166 265
defbutton 1 240 320 50 14 "OK" tabstop group
)";

TEST(DialogTemplate, ReadsTheDialogAndEveryControlInOrder) {
  std::string error;
  auto t = parseDialogTemplate(kGood, &error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->id, 130);
  EXPECT_EQ(t->width, 354);
  EXPECT_EQ(t->height, 342);
  // Exact equality also shows that "center" on the dialog line adds no style bit; it appears only
  // in the boolean checked next.
  EXPECT_EQ(t->style, kWsPopup | kWsCaption | kWsSysMenu | kWsDlgFrame);
  EXPECT_TRUE(t->center);
  EXPECT_EQ(t->fontFace, u"MS Shell Dlg");
  EXPECT_EQ(t->fontPoints, 8);
  EXPECT_EQ(t->caption, u"Options \"1\"");
  // The comment, dialog, font and caption lines add no control, which leaves nine. The indexes
  // below follow the order of the lines, so a line inserted above shifts them.
  ASSERT_EQ(t->controls.size(), 9u);
  const ControlEntry& group = t->controls[0];
  EXPECT_EQ(group.className, kButtonClass);
  EXPECT_EQ(group.style, kBsGroupBox | kWsVisible);
  EXPECT_EQ(group.text, u"Display");
  EXPECT_EQ(t->controls[1].style, kCbsDropDownList | kWsTabStop | kWsVScroll | kWsVisible);
  EXPECT_EQ(t->controls[2].style, kCbsDropDownList | kCbsSort);  // hidden: no visible bit
  EXPECT_EQ(t->controls[4].text, u"A\nB");
  // The same word "center" that set a boolean on the dialog line is a style bit on a label.
  EXPECT_EQ(t->controls[4].style, kSsCenter | kWsVisible);
  // "notify" must pick the list box bit here, not the label's bit of the same name.
  EXPECT_EQ(t->controls[6].style,
            kLbsNotify | kLbsNoIntegralHeight | kWsVScroll | kLbsDisableNoScroll | kWsVisible);
  EXPECT_EQ(t->controls[7].className, u"WebBrowser");
  EXPECT_EQ(t->controls[7].id, 1000);
  EXPECT_EQ(t->controls[8].style, kBsDefPushButton | kWsTabStop | kWsGroup | kWsVisible);
}

// Checks the base units first, since the conversions below depend on them.
TEST(DialogTemplate, DialogUnitsBecomePixelsByTheFontsBaseUnits) {
  const BaseUnits nine = dialogBaseUnits(9), eight = dialogBaseUnits(8);
  EXPECT_EQ(nine.x, 7);
  EXPECT_EQ(nine.y, 14);
  EXPECT_EQ(eight.x, 6);
  EXPECT_EQ(eight.y, 13);
  // The launcher's main dialog fills its 600 x 480 background picture exactly.
  EXPECT_EQ(dluToPixelsX(343, nine), 600);
  // 274 * 14 = 3836, and (3836 + 4) / 8 is exactly 480. Without the added 4 the division would
  // give 479.
  EXPECT_EQ(dluToPixelsY(274, nine), 480);
  EXPECT_EQ(dluToPixelsX(354, eight), 531);
  EXPECT_EQ(dluToPixelsY(342, eight), 556);
}

// Each case breaks one rule and expects a part of its message, so the wording of the reasons in
// the reader is tied to this table. The last check is the opposite: a list at y 30 with height 100
// is accepted in a dialog 50 high, because only 30 + 14 = 44 counts.
TEST(DialogTemplate, RefusesBadLinesWithTheLineAndReason) {
  // A small valid first line, so the appended line is the one refused. At 100 by 50 the bounds
  // cases stay simple: 95 + 10 passes the right edge and 45 + 10 the bottom.
  const std::string head = "dialog 1 100 50\n";
  struct Case {
    std::string text;
    const char* reason;
  };
  std::string many = head;
  // The <= makes one label more than kMaxControls. Their id is -1, so the duplicate check cannot
  // refuse them before the limit does.
  for (int i = 0; i <= int(kMaxControls); ++i) many += "label -1 0 0 1 1\n";
  const std::vector<Case> cases = {
      {"", "must begin with its dialog line"},
      {"label 1 0 0 10 10\n", "must begin with its dialog line"},
      {head + "dialog 2 10 10\n", "a second dialog line"},
      {"dialog 1 0 50\n", "a dialog line is"},
      {"dialog 1 100 50 wobbly\n", "unknown dialog style"},
      {head + "button 1 95 0 10 10\n", "control 1 lies outside the dialog"},
      {head + "button 1 0 45 10 10\n", "control 1 lies outside the dialog"},
      {head + "button 1 -1 0 10 10\n", "a control line is"},
      {head + "button 1 0 0 0 10\n", "a control line is"},
      {head + "button 70000 0 0 10 10\n", "a control line is"},
      {head + "button 1 0 0 10 x\n", "a control line is"},
      {head + "button 1 0 0 10 10 \"a\" \"b\"\n", "a text may come only once"},
      {head + "button 1 0 0 10 10\nlabel 1 0 0 5 5\n", "id 1 is used twice"},
      {head + "knob 1 0 0 10 10\n", "unknown kind of control"},
      {head + "button 1 0 0 10 10 sparkly\n", "unknown flag"},
      {head + "button 1 0 0 10 10 sort\n", "does not apply to a button"},
      {head + "label 1 0 0 10 10 \"open\n", "closing quote"},
      {head + "label 1 0 0 10 10 \"a\\q\"\n", "unknown escape"},
      {head + "label 1 0 0 10 10 \"" + std::string(kMaxText + 1, 'x') + "\"\n", "text too long"},
      {head + "font \"\" 8\n", "a font line is"},
      {head + "font \"Face\" 100\n", "a font line is"},
      {head + "custom\n", "custom needs a class name"},
      {many, "too many controls"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because the cases with the overlong text and the many labels would
    // flood the output.
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string error;
    EXPECT_FALSE(parseDialogTemplate(c.text, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("line"), std::string::npos);
  }
  // A drop-down list may reach past the bottom with its open list.
  EXPECT_TRUE(parseDialogTemplate(head + "droplist 1 0 30 20 100\n"));
}

}  // namespace
}  // namespace plat::ui
