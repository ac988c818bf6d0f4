// The display state.
#include "client/cvn/engine/render/DisplayState.h"

// Builds the shared display record on first use, with its capabilities object already allocated.
DisplayState::DisplayState() : capabilities(std::make_unique<plat::gfx::Caps>()) {}

DisplayState::~DisplayState() = default;

DisplayState& GetDisplayState() {
  static DisplayState state;
  return state;
}
