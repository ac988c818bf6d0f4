// Connects the engine root's device seams (resets after window sizing, the display size,
// the screen-mode toggle, the device cursor) to the game's device object.
#pragma once

#include "client/cvn/engine/render/TidewellD3D.h"

namespace Vorn {

// From now on the engine root reaches this device object through its seams.
void ConnectEngineSeams(TidewellD3D& device);
// Empties the device seams again (before the device object goes away).
void DisconnectEngineSeams();

}  // namespace Vorn
