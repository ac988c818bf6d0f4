// The data built into the launcher: its two dialog templates and its pictures (the
// main dialog's background, the picture buttons in their states and the program icon),
// by resource number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/ui/DialogTemplate.h"

enum LauncherResource : int {
  kDialogMain = 102,
  kIconApp = 128,
  kDialogOptions = 130,
  kBitmapBackground = 155,
  kBitmapCancel = 174,   // normal; 175 hover, 176 pressed
  kBitmapOptions = 177,  // normal; 178 hover, 179 pressed
  kBitmapStart = 180,    // normal; 181 hover, 182 pressed, 183 disabled
};

// The bytes of a resource (empty for an unknown number).
std::span<const uint8_t> ResourceBytes(int id);
// A dialog template; nothing, with the reason, when it is missing or does not read.
std::optional<plat::ui::DialogTemplate> LoadDialogResource(int id, std::string* error = nullptr);
// A picture; nothing, with the reason, when it is missing or does not read.
std::optional<plat::gfx::Bitmap> LoadBitmapResource(int id, std::string* error = nullptr);
