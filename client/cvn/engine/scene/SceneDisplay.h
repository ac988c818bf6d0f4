// What the scene needs of the display: the device, the back-buffer size, the presentation
// parameters of resets, the colour depth texture loading assumes, and the game window.
// Filled by whoever creates the device; the scene only reads it (and resets through it).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/Device.h"

namespace Vorn {

struct SceneDisplay {
  plat::gfx::Device* device = nullptr;
  int32_t width = 0, height = 0;
  plat::gfx::PresentParams presentation;
  uint8_t colourDepth = 32;
  plat::gfx::WinId window = 0;
};

SceneDisplay& GetSceneDisplay();

// A failed result is reported (red log line with the result's name, error box with the
// language text of context + name and the caption "ERROR") and gives true.
bool SceneCheckResult(int32_t result, std::u16string_view context);

}  // namespace Vorn
