// Dialog templates: a dialog's size, style, font and caption and its controls, in
// dialog units, read from a small text format that the programs carry as data:
//
//   # comment
//   dialog 130 354 342 popup caption sysmenu modalframe center
//   font "MS Shell Dlg" 8
//   caption "Options"
//   groupbox 1036 7 7 340 92 "Display"
//   droplist 1004 80 18 200 100 tabstop vscroll
//   label -1 10 300 40 8 "Joystick:" hidden
//   custom WebBrowser 1000 172 4 166 265
//
// A control line is: kind (button, defbutton, checkbox, autocheckbox, radio, autoradio,
// groupbox, ownerdraw, label, edit, listbox, droplist, slider, progress, or custom and a
// class name), id (-1 for none), x, y, width, height, an optional quoted text (escapes
// \" \\ \n), then flags: hidden disabled tabstop group notify sort vscroll hscroll border
// center right endellipsis wordellipsis nointegralheight disablenoscroll. Dialog style
// words: popup child caption sysmenu modalframe visible center taskbar.
//
// The reader refuses, with the line and the reason, anything it does not understand:
// unknown words, numbers out of range, a control outside the dialog, an id used twice,
// more than kMaxControls controls or texts longer than kMaxText characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui {

constexpr int kMaxDialogUnits = 2000;
constexpr size_t kMaxControls = 512;
constexpr size_t kMaxText = 1024;

struct ControlEntry {
  std::u16string className;
  int id = -1;
  uint32_t style = 0;  // window style and the class's own style bits
  int x = 0, y = 0, width = 0, height = 0;
  std::u16string text;
};

struct DialogTemplate {
  int id = 0;
  int width = 0, height = 0;
  uint32_t style = 0;
  bool center = false;   // placed in the middle of the screen (or of its owner)
  bool taskbar = false;  // shown in the task bar
  std::u16string fontFace = u"MS Shell Dlg";
  int fontPoints = 8;
  std::u16string caption;
  std::vector<ControlEntry> controls;
};

std::optional<DialogTemplate> parseDialogTemplate(std::string_view text, std::string* error = nullptr);

// Dialog units to pixels for a font size: the base units are (6, 13) at 8 points and
// (7, 14) at 9 points; x pixels = units * base x / 4, y pixels = units * base y / 8,
// rounded to the nearest.
struct BaseUnits {
  int x = 6, y = 13;
};
BaseUnits dialogBaseUnits(int points);
int dluToPixelsX(int units, const BaseUnits& base);
int dluToPixelsY(int units, const BaseUnits& base);

}  // namespace plat::ui
