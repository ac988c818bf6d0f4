// Fuzz target: the galaxy map's server messages and the fleet records of the player's fleets
// in warp. The first byte picks one of its command codes (or a fleet record handed to the
// warps, or a warp planned from the fleet record and clicked), the second gives the body's
// length in 4-byte units, the rest is the body; a run of messages is played against one
// map, which has no scene, and its arrow points home.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "include/common/CommandCodes.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr uint16_t kTrack = 0, kPlan = 1;
constexpr uint16_t kCodes[] = {
    cmd::kGalaxy, cmd::kGalaxyMarks, cmd::kGalaxyUnmark, cmd::kStarSystemChanged, cmd::kGalaxyLink, kTrack,
    kPlan};

// A fleet record from the body, zero-filled past its end.
FleetRecord Fleet(const uint8_t* data, size_t length) {
  FleetRecord f;
  InitFixedRecord(f);
  std::memcpy(&f, data, std::min(length, sizeof f));
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Galaxy galaxy(nullptr);
  Arrow arrow(galaxy);
  galaxy.SetArrow(&arrow);
  while (size >= 2) {
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const size_t length = std::min<size_t>(size - 2, size_t(data[1]) * 4);
    if (code == kTrack) {
      galaxy.TrackWarpFleet(Fleet(data + 2, length));
    } else if (code == kPlan) {
      // The fleet's system starts the warp; its first legs are clicked.
      const FleetRecord f = Fleet(data + 2, length);
      if (f.targetOption & 1)
        galaxy.BeginJump(f, f.systemIndex, f.gridX);
      else
        galaxy.BeginWarp(f.systemIndex, f);
      for (int k = 0; k < 3; ++k)
        galaxy.OnEvent(u"NIcon" + std::u16string(1, char16_t(u'0' + (f.route[k] & 7))) + u" Click", u"");
      galaxy.OnEvent(f.targetOption & 2 ? u"btWarpOK Click" : u"btWarpCancel Click", u"");
    } else {
      ACE_Message_Block block(length + 1);
      std::memcpy(block.wr_ptr(), data + 2, length);
      block.wr_ptr(length);
      galaxy.OnCommand(code, &block);
    }
    galaxy.OnTick(0.3f);
    arrow.OnTick(0.3f);
    data += 2 + length;
    size -= 2 + length;
  }
  Vorn::GetEventManager().DispatchQueued();
  return 0;
}
