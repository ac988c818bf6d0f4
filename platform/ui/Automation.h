// A person's actions on the controls of the dialog in the foreground, for whole-program
// scripts and tests: each posts the mouse and key messages real input would bring (a
// click on the control's centre, a row, a slider's thumb; characters for an edit), so
// controls behave and notify exactly as for a user. Controls are named by their id.
// An action on a control that is missing, hidden or disabled fails with the reason,
// since a person could not do it either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window/WindowSystem.h"

namespace plat::ui {

// The control of that id in the foreground window (searched through its descendants).
WinId findControl(int id, std::string* error = nullptr);

bool pressControl(int id, std::string* error = nullptr);
// A list box row is clicked (the list is scrolled to it first); a drop-down list is
// clicked open and the row chosen with the arrow keys and Enter.
bool chooseRow(int id, int row, std::string* error = nullptr);
// Clicks into the edit and types the text.
bool typeInto(int id, std::u16string_view text, std::string* error = nullptr);
// Drags the slider's thumb to the position.
bool slideTo(int id, int position, std::string* error = nullptr);
// The control's text; for a list, the selected row's (empty when none is selected).
std::optional<std::u16string> controlText(int id, std::string* error = nullptr);

// One line per control of a top-level window: id, class, visible/hidden,
// enabled/disabled, checked state, selection or position, and the text (UTF-8).
std::string describeWindow(WinId top);

}  // namespace plat::ui
