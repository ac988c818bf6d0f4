// SIGTERM and SIGINT ask the program to close as the user would: they become the close
// message of its main window, so the normal shut-down runs. Before a window is named the
// request posts the quit message instead. A further signal after one has been handed on
// ends the process at once (exit code 1), for a program that does not react any more.
#pragma once

#include "platform/win/Window.h"

namespace plat {

// Blocks both signals in the calling thread (and so in every thread it starts later) and
// starts the thread that receives them. Call first thing in main, before other threads.
bool routeCloseSignals();
// The window whose close message a signal posts (0: the quit message).
void setCloseSignalTarget(WinId window);

}  // namespace plat
