// The star system the "solar" scenario enters after the session's bring-up, with damaged
// messages among the good ones, a fleet that flies as soon as the system is entered, and
// the answers to the planet requests: the own planet's record (129) and its renaming (137).
#pragma once

#include <cstdint>

namespace cvn::testserver {

class TestServer;
struct Message;

namespace solar {

inline constexpr int32_t kSystem = 2;  // "Rigel" of the session's galaxy
inline constexpr int32_t kOwnPlanet = 32;
inline constexpr int32_t kForeignPlanet = 31;
inline constexpr int32_t kOwner = 77;  // the other player
inline constexpr int32_t kFleet = 51;
// The own planet sits at (6, 4); the fleet starts at (5, 5) and flies to (9, 5).
inline constexpr int32_t kPlanetX = 6, kPlanetY = 4, kFleetToX = 9, kFleetToY = 5;

// Sends the system (75), its sun, planets, a gate, a treasure and fleets (77 to 84), the
// damaged ones among them, the entry (76 with 1), then the fleet's move (181).
void SendSystem(TestServer& server, int32_t playerId, int64_t now);
// Answers 129 for the own planet with its record (93) and 137 with the record renamed.
void Answer(TestServer& server, const Message& m, int32_t playerId);

}  // namespace solar
}  // namespace cvn::testserver
