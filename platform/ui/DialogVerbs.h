// The verbs of whole-program scripts for programs made of dialogs (the launcher): they
// act on the controls of the window in the foreground by id, as a person would (see
// Automation.h), and read what the dialog shows.
//   press ID            a click on the control
//   choose ID ROW       row ROW (from 0) of a list box or drop-down list
//   typeinto ID TEXT    a click into the edit, then TEXT typed
//   slide ID POSITION   the slider's thumb dragged to the position
//   read ID FILE        the control's text appended to FILE as the line: ID "text"
//   dump FILE           the window's controls as text (see describeWindow)
//   shot FILE           the window's picture as PNG
// A verb that cannot do its step says why in `error` and fails.
//
// Conditions a script waits for before its next step:
//   waitenabled ID      the control is enabled
//   waitrows ID COUNT   the list box or drop-down list holds COUNT rows
//   waittext ID TEXT    the control's text (a list's selected row) is TEXT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat::ui {

const std::vector<std::string>& dialogVerbNames();
bool runDialogVerb(const std::string& verb, const std::string& argument, std::string& error);

const std::vector<std::string>& dialogConditionNames();
// Whether the condition holds now (a control that does not exist yet does not hold it,
// with the reason in `error`); nothing when the step is malformed.
std::optional<bool> checkDialogCondition(const std::string& verb, const std::string& argument,
                                         std::string& error);

}  // namespace plat::ui
