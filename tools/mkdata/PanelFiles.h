// The service panel's files of the installation: its skin (a 396 x 385 window with
// rounded corners cut out in the transparent colour, a title bar and a frame around the
// page), the close button's strip of four 20 x 20 frames (normal, hot, pressed,
// disabled), and the panel's own copy of the web-control library beside the program.
#pragma once

#include <string>

#include "platform/canvas/Bitmap.h"

namespace mkdata {

plat::gfx::Bitmap DrawPanelSkin();
plat::gfx::Bitmap DrawPanelCloseButton();

// Writes "LM/LMMainWnd.bmp" and "LM/LMCloseBtn.bmp" into the program folder, and copies
// the web-control library there as "PNWebCtrlPNLM.so" when one is named. False with a
// message when a file cannot be written.
bool WritePanelFiles(const std::string& outFolder, const std::string& webCtrlLibrary, std::string& error);

}  // namespace mkdata
