// The star system the "solar" scenario enters after the session's bring-up, with damaged
// messages among the good ones, a fleet that flies as soon as the system is entered, and
// the answers to the planet requests: an own planet's record (129), its renaming (137),
// ship orders and cancellations (149, 150) and collections of resources (140).
//
// The player holds kDesigns designs (more than the ship production list shows at once)
// and a running queue extension. Three planets are the player's: "Home" (a mine and a
// dockyard in slot kHomeDockyard), "Forge" (a dockyard in slot 0) and "Outpost" (no
// dockyard); "Tarsis" is another player's.
#pragma once

#include <cstdint>
#include <string>

#include "include/common/PlayerRecords.h"

namespace cvn::testserver {

class TestServer;
struct Message;

namespace solar {

inline constexpr int32_t kSystem = 2;  // "Rigel" of the session's galaxy
inline constexpr int32_t kOwnPlanet = 32;
inline constexpr int32_t kForge = 34;
inline constexpr int32_t kOutpost = 35;
inline constexpr int32_t kForeignPlanet = 31;
inline constexpr int32_t kOwner = 77;  // the other player
inline constexpr int32_t kFleet = 51;
// The own planet sits at (6, 4); the fleet starts at (5, 5) and flies to (9, 5).
inline constexpr int32_t kPlanetX = 6, kPlanetY = 4, kFleetToX = 9, kFleetToY = 5;
// Building types: 1 a mine, 2 a dockyard.
inline constexpr int32_t kDockyardType = 2;
inline constexpr int32_t kHomeDockyard = 1;
// Designs kFirstDesign .. kFirstDesign + kDesigns - 1 in the player's first slots; Home's
// stock pays for kHomeMaximum ships of each (the session's designs cost 200 titanium, 100
// helium-3 and 20 population).
inline constexpr int32_t kFirstDesign = 601;
inline constexpr int32_t kDesigns = 14;
inline constexpr int32_t kHomeMaximum = 10;

PlayerRecord Player(int32_t playerId, int32_t commanderId, int64_t now);
// The building table's payload (65).
std::string Buildings();
// Sends the system (75), its sun, planets, a gate, a treasure and fleets (77 to 84), the
// damaged ones among them, the entry (76 with 1), then the fleet's move (181).
void SendSystem(TestServer& server, int32_t playerId, int64_t now);
// Answers 129 for an own planet with its record (93), 137 with the record renamed, 149
// with the record holding the order in its queue, 150 with the record, and 140 with the
// record of each planet it names.
void Answer(TestServer& server, const Message& m, int32_t playerId, int64_t now);

}  // namespace solar
}  // namespace cvn::testserver
