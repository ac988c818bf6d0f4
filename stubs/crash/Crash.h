// The crash reporter: Install sets a handler for fatal signals; when one arrives, the
// handler makes a report folder "Crash\<date>-<time>-<pid>" under the current folder,
// writes "report.txt" (title, support address, signal, call stack), calls the callback
// with the report, whose AddFile calls copy files into the folder, and then lets the
// signal end the process. Reports stay on the machine.
#pragma once

namespace Crash {

using Report = void*;
using Callback = int (*)(Report report);

// Installs the handler. The texts are copied. Returns false when a handler for one of
// the signals could not be set.
bool Install(Callback callback, const char* supportEmail, const char* title);
// Restores the previous handlers (tests).
void Uninstall();
// Attaches a file (a path relative to the current folder, or absolute) to the report
// being written; false outside a report or when the file cannot be copied.
bool AddFile(Report report, const char* file, const char* description);
// Writes a report for the signal as the handler does, without ending the process; the
// report folder's Windows path is returned (empty when none could be made).
const char16_t* WriteReport(int signal);

}  // namespace Crash
