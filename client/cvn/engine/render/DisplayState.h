// The process-wide record of the graphics device and of the back-buffer size, which
// every part that draws or places things on the screen reads.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Device.h"
#include "platform/window/WindowSystem.h"

struct DisplayState {
  DisplayState();
  ~DisplayState();
  DisplayState(const DisplayState&) = delete;
  DisplayState& operator=(const DisplayState&) = delete;

  plat::WinId window = 0;
  int32_t width = 0;   // back-buffer width; 0: the next reset takes the client width
  int32_t height = 0;  // back-buffer height; 0: the next reset takes the client height
  std::unique_ptr<plat::gfx::System> direct3d;  // null until Init
  std::unique_ptr<plat::gfx::Device> device;    // null until Init
  std::unique_ptr<plat::gfx::Caps> capabilities;
  plat::gfx::PresentParams presentation;
  plat::gfx::DisplayMode displayMode;
  uint8_t colourDepth = 0;  // bits per pixel texture loading assumes
};

DisplayState& GetDisplayState();
