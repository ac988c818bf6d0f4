// Whole-program scripts of the launcher (CVN_SCRIPT): the platform's script runner with
// the verbs that act on the dialog in the foreground (press, choose, typeinto, slide,
// read, dump) and the conditions a step waits for (waitenabled, waitrows, waittext; at
// most 30 seconds each).
#pragma once

// Reads the script named by CVN_SCRIPT, when there is one, and runs it from the
// window system's idle pass from now on.
void AttachLauncherScript();
