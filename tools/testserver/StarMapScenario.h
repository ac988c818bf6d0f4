// The star system the "starmap" scenario opens after the session's bring-up, and the armies
// of its players, which the army look-ups (commands 208 and 209) are answered from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/common/SocialRecords.h"

namespace cvn::testserver {

class TestServer;

namespace starmap {

// The other player who owns a planet of the system, and his army.
inline constexpr int32_t kForeignOwner = 77;
inline constexpr int32_t kForeignArmy = 55;
inline constexpr char16_t kForeignArmyShortName[] = u"ABC";

// The army of a player (0: none), and an army's record: the foreign owner's army has the
// short name "ABC", any other one "A" and its id.
int32_t ArmyOfPlayer(int32_t playerId);
ArmyRecord Army(int32_t armyId);

// Sends the system with index 2 ("Rigel" of the galaxy): its record (75), a sun (77), a planet of the foreign
// owner with a halo at cell (3, 4) and an own one at (6, 4) (78), a warp gate (79), a fleet of each player
// (84) and the entry's result 1 (76). `playerId` is the player's own id.
void SendSystem(TestServer& server, int32_t playerId, int64_t now);

}  // namespace starmap
}  // namespace cvn::testserver
