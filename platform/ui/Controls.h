// The standard controls of the drawn dialogs: button (push, default, check box, radio
// button, group box, owner-drawn), static text, single-line edit, list box, drop-down
// list (optionally sorted), slider and progress bar. Each is a window class of the
// window model with the messages and styles below (meanings as the programs expect
// them). Their rules:
//  - only what the user does notifies the parent (kMsgCommand with a notification code,
//    kMsgHScroll for sliders); setting a selection, check or position from code does not;
//  - "no selection" is a state of its own (-1);
//  - a sorted list inserts each new entry in order;
//  - an auto check box toggles, and an auto radio button checks itself and clears the
//    others of its group, before the click is reported;
//  - hidden controls keep their text and values and can hold the focus;
//  - each control draws itself with its font (kMsgSetFont) and asks its parent for its
//    colours (kMsgCtlColor...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas/Canvas.h"
#include "platform/ui/Wnd.h"

namespace plat::ui {

// Class names.
inline constexpr std::u16string_view kButtonClass = u"Button";
inline constexpr std::u16string_view kStaticClass = u"Static";
inline constexpr std::u16string_view kEditClass = u"Edit";
inline constexpr std::u16string_view kListBoxClass = u"ListBox";
inline constexpr std::u16string_view kComboBoxClass = u"ComboBox";
inline constexpr std::u16string_view kSliderClass = u"Slider";
inline constexpr std::u16string_view kProgressClass = u"Progress";

// Registers the classes once (later calls do nothing).
void registerControlClasses();

// Notification codes (high word of kMsgCommand's wParam).
inline constexpr uint32_t kBnClicked = 0;
inline constexpr uint32_t kLbnSelChange = 1;
inline constexpr uint32_t kCbnSelChange = 1;
inline constexpr uint32_t kCbnDropDown = 7;
inline constexpr uint32_t kCbnCloseUp = 8;
inline constexpr uint32_t kEnChange = 0x300;
inline uintptr_t commandWParam(int id, uint32_t code) {
  return (uintptr_t(uint16_t(id))) | (uintptr_t(code & 0xFFFF) << 16);
}
inline int commandId(uintptr_t wParam) {
  return int(uint16_t(wParam & 0xFFFF));
}
inline uint32_t commandCode(uintptr_t wParam) {
  return uint32_t((wParam >> 16) & 0xFFFF);
}

// Button styles (low four bits: the kind) and messages.
inline constexpr uint32_t kBsPushButton = 0x0;
inline constexpr uint32_t kBsDefPushButton = 0x1;
inline constexpr uint32_t kBsCheckBox = 0x2;
inline constexpr uint32_t kBsAutoCheckBox = 0x3;
inline constexpr uint32_t kBsRadioButton = 0x4;
inline constexpr uint32_t kBsGroupBox = 0x7;
inline constexpr uint32_t kBsAutoRadioButton = 0x9;
inline constexpr uint32_t kBsOwnerDraw = 0xB;
inline constexpr uint32_t kBsTypeMask = 0xF;
inline constexpr uint32_t kBmGetCheck = 0x00F0;
inline constexpr uint32_t kBmSetCheck = 0x00F1;  // wParam: 0 or 1
inline constexpr uint32_t kBmGetState = 0x00F2;  // kBstPushed while the mouse holds it down
inline constexpr uint32_t kBmSetState = 0x00F3;
inline constexpr uint32_t kBmSetStyle = 0x00F4;  // wParam: the new kind, lParam: 1 to repaint
inline constexpr uint32_t kBmClick = 0x00F5;     // acts as a user's click
constexpr uint32_t kBstChecked = 0x1, kBstPushed = 0x4, kBstFocus = 0x8;

// Static styles.
inline constexpr uint32_t kSsLeft = 0x0;
inline constexpr uint32_t kSsCenter = 0x1;
inline constexpr uint32_t kSsRight = 0x2;
inline constexpr uint32_t kSsNotify = 0x100;
inline constexpr uint32_t kSsEndEllipsis = 0x4000;
inline constexpr uint32_t kSsWordEllipsis = 0xC000;

// Edit messages.
inline constexpr uint32_t kEmSetSel = 0x00B1;
inline constexpr uint32_t kEmLimitText = 0x00C5;

// List box styles and messages; kLbErr answers a bad index.
inline constexpr uint32_t kLbsNotify = 0x1;
inline constexpr uint32_t kLbsSort = 0x2;
inline constexpr uint32_t kLbsNoIntegralHeight = 0x100;
inline constexpr uint32_t kLbsDisableNoScroll = 0x1000;
inline constexpr uint32_t kLbAddString = 0x0180;
inline constexpr uint32_t kLbInsertString = 0x0181;
inline constexpr uint32_t kLbDeleteString = 0x0182;
inline constexpr uint32_t kLbResetContent = 0x0184;
inline constexpr uint32_t kLbSetCurSel = 0x0186;
inline constexpr uint32_t kLbGetCurSel = 0x0188;
inline constexpr uint32_t kLbGetText =
    0x0189;  // wParam: index, lParam: char16_t* with room for the text and a terminator
inline constexpr uint32_t kLbGetTextLen = 0x018A;
inline constexpr uint32_t kLbGetCount = 0x018B;
inline constexpr uint32_t kLbGetTopIndex = 0x018E;
inline constexpr uint32_t kLbSetTopIndex = 0x0197;
inline constexpr uint32_t kLbGetItemData = 0x0199;
inline constexpr uint32_t kLbSetItemData = 0x019A;  // wParam: index, lParam: the value
inline constexpr uint32_t kLbGetItemRect = 0x0198;  // wParam: index, lParam: Rect*
inline constexpr uint32_t kLbGetItemHeight = 0x01A1;
constexpr intptr_t kLbErr = -1;

// Drop-down list styles and messages.
inline constexpr uint32_t kCbsDropDownList = 0x3;
inline constexpr uint32_t kCbsSort = 0x100;
inline constexpr uint32_t kCbAddString = 0x0143;
inline constexpr uint32_t kCbDeleteString = 0x0144;
inline constexpr uint32_t kCbGetCount = 0x0146;
inline constexpr uint32_t kCbGetCurSel = 0x0147;
inline constexpr uint32_t kCbGetLbText = 0x0148;
inline constexpr uint32_t kCbGetLbTextLen = 0x0149;
inline constexpr uint32_t kCbInsertString = 0x014A;
inline constexpr uint32_t kCbResetContent = 0x014B;
inline constexpr uint32_t kCbSetCurSel = 0x014E;
inline constexpr uint32_t kCbGetItemData = 0x0150;
inline constexpr uint32_t kCbSetItemData = 0x0151;  // wParam: index, lParam: the value
inline constexpr uint32_t kCbShowDropDown = 0x014F;
inline constexpr uint32_t kCbGetDroppedState = 0x0157;
constexpr intptr_t kCbErr = -1;

// Slider messages and the scroll codes it sends with kMsgHScroll.
inline constexpr uint32_t kTbmGetPos = 0x0400;
inline constexpr uint32_t kTbmGetRangeMin = 0x0401;
inline constexpr uint32_t kTbmGetRangeMax = 0x0402;
inline constexpr uint32_t kTbmSetPos = 0x0405;    // wParam: 1 to repaint, lParam: position
inline constexpr uint32_t kTbmSetRange = 0x0406;  // wParam: 1 to repaint, lParam: low | high << 16
inline constexpr uint32_t kTbmSetTicFreq = 0x0414;
inline constexpr uint32_t kTbmSetPageSize = 0x0415;
inline constexpr uint32_t kTbLineUp = 0;
inline constexpr uint32_t kTbLineDown = 1;
inline constexpr uint32_t kTbPageUp = 2;
inline constexpr uint32_t kTbPageDown = 3;
inline constexpr uint32_t kTbThumbPosition = 4;
inline constexpr uint32_t kTbThumbTrack = 5;
inline constexpr uint32_t kTbTop = 6;
inline constexpr uint32_t kTbBottom = 7;
inline constexpr uint32_t kTbEndTrack = 8;

// Progress bar messages.
inline constexpr uint32_t kPbmSetRange =
    0x0401;                                     // lParam: lower | upper << 16; returns the previous range so
inline constexpr uint32_t kPbmSetPos = 0x0402;  // returns the previous position
inline constexpr uint32_t kPbmDeltaPos = 0x0403;
inline constexpr uint32_t kPbmSetStep = 0x0404;
inline constexpr uint32_t kPbmStepIt = 0x0405;
inline constexpr uint32_t kPbmSetRange32 = 0x0406;  // wParam: lower, lParam: upper
inline constexpr uint32_t kPbmGetRange = 0x0407;    // wParam: 1 for the lower bound, else the upper
inline constexpr uint32_t kPbmGetPos = 0x0408;
inline constexpr uint32_t kPbmSetBarColor = 0x0409;  // lParam: the colour
inline constexpr uint32_t kPbmSetBkColor = 0x2001;   // lParam: the colour
constexpr intptr_t kClrDefault = intptr_t(0xFF000000);

// Font handles: the address of a gfx::Font that outlives the controls using it.
inline uintptr_t fontHandle(const gfx::Font* f) {
  return reinterpret_cast<uintptr_t>(f);
}
// The font a window uses (the layer's default when none was set).
const gfx::Font& fontOf(WinId win);

// ---- typed access -------------------------------------------------------------------

class Button : public Wnd {
 public:
  virtual int getCheck() const { return int(send(kBmGetCheck)); }
  virtual void setCheck(int check) { send(kBmSetCheck, uintptr_t(check)); }
  void click() const { send(kBmClick); }
};

class Static : public Wnd {};

class Edit : public Wnd {
 public:
  void limitText(int chars) const { send(kEmLimitText, uintptr_t(chars)); }
};

class ListBox : public Wnd {
 public:
  int addString(std::u16string_view s) const;
  int getCount() const { return int(send(kLbGetCount)); }
  int getCurSel() const { return int(send(kLbGetCurSel)); }
  int setCurSel(int i) const { return int(send(kLbSetCurSel, uintptr_t(intptr_t(i)))); }
  std::u16string getText(int i) const;
  void resetContent() const { send(kLbResetContent); }
  void setItemData(int i, intptr_t value) const { send(kLbSetItemData, uintptr_t(intptr_t(i)), value); }
  intptr_t getItemData(int i) const { return send(kLbGetItemData, uintptr_t(intptr_t(i))); }
};

class ComboBox : public Wnd {
 public:
  int addString(std::u16string_view s) const;
  int getCount() const { return int(send(kCbGetCount)); }
  int getCurSel() const { return int(send(kCbGetCurSel)); }
  int setCurSel(int i) const { return int(send(kCbSetCurSel, uintptr_t(intptr_t(i)))); }
  std::u16string getLbText(int i) const;
  void resetContent() const { send(kCbResetContent); }
  void setItemData(int i, intptr_t value) const { send(kCbSetItemData, uintptr_t(intptr_t(i)), value); }
  intptr_t getItemData(int i) const { return send(kCbGetItemData, uintptr_t(intptr_t(i))); }
};

class Slider : public Wnd {
 public:
  void setRange(int lo, int hi, bool redraw = true) const;
  void setTicFreq(int f) const { send(kTbmSetTicFreq, uintptr_t(f)); }
  void setPos(int pos) const { send(kTbmSetPos, 1, pos); }
  int getPos() const { return int(send(kTbmGetPos)); }
};

class ProgressBar : public Wnd {
 public:
  void setRange(int lo, int hi) const { send(kPbmSetRange32, uintptr_t(intptr_t(lo)), hi); }
  int setPos(int pos) const { return int(send(kPbmSetPos, uintptr_t(intptr_t(pos)))); }
  int getPos() const { return int(send(kPbmGetPos)); }
};

}  // namespace plat::ui
