// Fuzz target: the star-system screen's server messages. The first two bytes pick one of
// its command codes, the rest is the body; a run of messages is played against one screen,
// whose drawing has no nodes.
#include <cstdint>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/Solar.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr uint16_t kCodes[] = {cmd::kSystemEnter, cmd::kPlanetMenu,  cmd::kSun,         cmd::kPlanet,
                               cmd::kPlanetTrust, cmd::kWarpGate,    cmd::kTreasure,    cmd::kFleet,
                               cmd::kFleetLeaves, cmd::kFleetMove,   cmd::kFleetFacing, cmd::kBackToGalaxy,
                               cmd::kFleetState,  cmd::kSolarValues, cmd::kSelectFleet, cmd::kGiftCodeResult,
                               cmd::kEnemyWarp,   cmd::kSolarUnused};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Solar solar(nullptr);
  while (size >= 3) {
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const size_t length = std::min<size_t>(size - 2, size_t(data[1]) * 8);
    ACE_Message_Block block(length + 1);
    std::memcpy(block.wr_ptr(), data + 2, length);
    block.wr_ptr(length);
    solar.OnCommand(code, &block);
    solar.OnTick(0.3f);
    data += 2 + length;
    size -= 2 + length;
  }
  Vorn::GetEventManager().DispatchQueued();
  return 0;
}
