// Fuzz target: the galaxy map's server messages. The first byte picks one of its command
// codes, the second gives the body's length in 4-byte units, the rest is the body; a run of
// messages is played against one map, which has no scene, and its arrow points home.
#include <cstdint>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr uint16_t kCodes[] = {cmd::kGalaxy, cmd::kGalaxyMarks, cmd::kGalaxyUnmark, cmd::kStarSystemChanged,
                               cmd::kGalaxyLink};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Galaxy galaxy(nullptr);
  Arrow arrow(galaxy);
  galaxy.SetArrow(&arrow);
  while (size >= 2) {
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const size_t length = std::min<size_t>(size - 2, size_t(data[1]) * 4);
    ACE_Message_Block block(length + 1);
    std::memcpy(block.wr_ptr(), data + 2, length);
    block.wr_ptr(length);
    galaxy.OnCommand(code, &block);
    galaxy.OnTick(0.3f);
    arrow.OnTick(0.3f);
    data += 2 + length;
    size -= 2 + length;
  }
  Vorn::GetEventManager().DispatchQueued();
  return 0;
}
