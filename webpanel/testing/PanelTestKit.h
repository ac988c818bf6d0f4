// Tests: a service-panel installation in a folder — the configuration "LMConfig.dat",
// the skin bitmaps under "LM\" and the panel's copy of the web-control library
// ("PNWebCtrlPNLM.so") — so that the panel's Init finds everything in the current or
// the program's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace pnlmtest {

inline constexpr char kPanelConfig[] =
    "[UI]\r\nLMMainWnd=100,100,396,385,./LM/LMMainWnd.bmp\r\n"
    "LMCloseBtn=356,8,20,20,Close ,./LM/LMCloseBtn.bmp\r\nLMWebCtrl=12,33,371,305\r\n";

// A skin of the size, grey, with the transparent colour (magenta) in its four corner
// pixels.
plat::gfx::Bitmap PanelSkin(int32_t width, int32_t height);
// A close-button strip of four frames of `frame` x `frame` pixels: normal red, hot
// green, pressed blue, disabled grey, each with a magenta top-left pixel.
plat::gfx::Bitmap CloseButtonStrip(int32_t frame);
// The built web-control library.
std::filesystem::path WebCtrlLibrary();

// Writes the configuration, both skins (396 x 385 and 4 x 20 x 20) and the library copy.
void InstallPanel(const std::filesystem::path& folder, std::string_view config = kPanelConfig);
void WriteBmp(const std::filesystem::path& file, const plat::gfx::Bitmap& bitmap);

}  // namespace pnlmtest
