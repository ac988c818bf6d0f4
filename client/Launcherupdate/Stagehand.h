// The launcher replacer ("stagehand.dll"): started by the launcher after it downloaded a
// new version of itself, which the download left as "Launcher.ezp.sc" beside the old
// "Launcher.exe". It waits until the old launcher has ended and can be deleted (up to
// 21 tries a second apart, then a box says it cannot), moves the new file into its place
// and starts it. Without a new file it changes nothing, so the installation never loses
// its launcher.
#pragma once

#include <string_view>

// The whole run in the folder (a Windows path ending in a backslash): the program's
// own. Returns 0 in every case.
int StagehandMain(std::u16string_view folder);
