// The engine root's device seams.
#include "client/cvn/engine/render/EngineDevice.h"

#include "client/cvn/engine/core/GameEngine.h"

namespace Vorn {

// Fills the engine root's seams with functions that read DisplayState or forward to the device
// object; two of them hold a raw pointer to it, so DisconnectEngineSeams must run before that
// object is destroyed.
void ConnectEngineSeams(TidewellD3D& device) {
  EngineSeams& seams = GetEngineSeams();
  TidewellD3D* d3d = &device;
  // A reset after sizing takes the window's new client size.
  seams.resetDevice = [d3d] {
    DisplayState& ds = GetDisplayState();
    ds.width = 0;
    ds.height = 0;
    d3d->ResetDevice();
  };
  seams.displaySize = [](int32_t& width, int32_t& height) {
    DisplayState& ds = GetDisplayState();
    // With no device the caller's width and height stay untouched.
    if (!ds.device) return false;
    width = ds.width;
    height = ds.height;
    return true;
  };
  seams.toggleScreenMode = [d3d](bool borderless) { d3d->ToggleScreenMode(borderless); };
  seams.showDeviceCursor = [](bool show) {
    // With no device the request is dropped.
    if (DisplayState& ds = GetDisplayState(); ds.device) ds.device->showCursor(show);
  };
}

void DisconnectEngineSeams() {
  EngineSeams& seams = GetEngineSeams();
  seams.resetDevice = nullptr;
  seams.displaySize = nullptr;
  seams.toggleScreenMode = nullptr;
  seams.showDeviceCursor = nullptr;
}

}  // namespace Vorn
