// The panel's layout from its configuration file, section "UI": the main window
// ("LMMainWnd" = x,y,width,height,skin), the close button ("LMCloseBtn" =
// x,y,width,height,caption ,bitmap — the caption is one word and a blank comes before its
// comma) and the web control ("LMWebCtrl" = x,y,width,height).
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/WindowSystem.h"

struct LMConfig {
  plat::Rect mainWnd{100, 100, 100 + 396, 100 + 385};
  std::string mainSkin = "./LM/LMMainWnd.bmp";
  plat::Rect closeBtn{356, 8, 356 + 20, 8 + 20};
  std::string closeCaption;
  std::string closeSkin = "./LM/LMCloseBtn.bmp";
  plat::Rect webCtrl{12, 33, 12 + 371, 33 + 305};

  // Reads the file (a narrow path in the ANSI code page). A missing file or key, or a
  // value with the wrong number of fields, fails; values read before it stay.
  bool Read(const char* path);
};

// The process-wide layout, made on first use.
LMConfig& GetLMConfig();
