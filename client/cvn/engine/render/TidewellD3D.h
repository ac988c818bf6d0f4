// The graphics device of the game window: creation from the [Video] settings with the
// fall-back to software vertex processing, the fixed state of the 2D sprite renderer,
// resets bracketed by "LostDevice" and "ResetDevice", the borderless and exclusive
// screen-mode toggles, window sizing and release.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/render/DisplayState.h"

namespace Vorn {

class TidewellD3D : public EventBase {
 public:
  TidewellD3D() = default;
  ~TidewellD3D() override;

  // 0 on success, E_FAIL on any failure (reported in the log, a box, and for a device
  // that cannot be made at all by starting the launcher's options dialog).
  int32_t Init(plat::WinId window, int32_t width, int32_t height);
  void ResetDevice();
  void ToggleScreenMode(bool borderless);
  void ResizeWindow(int32_t width, int32_t height);
  void Set2DState();
  void ReleaseDevice();
  // "ResetDevice": Set2DState; "DoReset": ResetDevice. Always 0.
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  uint32_t Adapter() const { return adapter_; }
  uint32_t VertexProcessing() const { return vertexProcessing_; }
  bool Windowed() const { return windowed_; }
  bool DisplayChanged() const { return displayChanged_; }

 private:
  struct DesktopMode {
    uint32_t bitsPerPixel = 0;
  };

  uint32_t adapter_ = 0;
  uint32_t vertexProcessing_ = 0;
  uint32_t refreshRate_ = 0;
  bool windowed_ = false;
  bool displayChanged_ = false;
  DesktopMode savedDesktopMode_;
};

// True when the result is a failure, after a red log line "<li>" + context + " " + the
// result's name and an "ERROR" box with the language text of context + name.
bool CheckD3DResult(int32_t result, std::u16string_view context);

// Whether the borderless full-screen mode is on (flipped by ToggleScreenMode(true)).
bool IsBorderlessScreen();

// After a reset the scene root is placed again at its own position, which recomputes
// every node's screen position for the new size; the scene manager installs this.
void SetSceneRootPlacer(std::function<void()> placer);

}  // namespace Vorn
