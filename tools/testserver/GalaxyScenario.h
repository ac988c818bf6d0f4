// The galaxy the "galaxy" scenario sends after the session's bring-up: a hidden placeholder
// at position 0, five systems (the home system last), their links, marks and updates, and
// the damaged messages a map must survive: a body with a part of a record, marks and links
// naming systems past the end, a short update. Entering Rigel (command 127 with its index)
// is answered with the "starmap" scenario's star system. The player is an officer (rank 3)
// of Rigel's nation; the round's warp times are the ones of the rules' worked example; one
// fleet of the player is in warp from Vega over Rigel home, another has the in-warp flag
// but no legs. A warp (185, 186) is answered with the fleet in warp on the path sent and
// its leaving (85); an access rank (203) with the system's record carrying it (73).
#pragma once

#include <cstdint>

namespace cvn::testserver {

class TestServer;
struct Message;

namespace galaxy {

inline constexpr int32_t kSystemCount = 6;  // with the placeholder
inline constexpr int32_t kRigel = 2;        // owned by nation 4 and at war
inline constexpr int32_t kHome = 5;         // the last system
inline constexpr int32_t kFarX = 2147483647, kFarY = -2147483647 - 1;
inline constexpr int32_t kNation = 4;          // the player's nation, which holds Rigel and Home
inline constexpr int32_t kRank = 3;            // the player's rank in it
inline constexpr int32_t kWarpFleet = 501;     // in warp Vega -> Rigel -> Home
inline constexpr int32_t kNoLegsFleet = 502;   // in-warp flag, empty path
inline constexpr int64_t kWarpBase = 3600;     // the round's warp base time
inline constexpr int64_t kWarpPer45 = 900;     // and its time per 45 map units
inline constexpr int64_t kWarpDeparted = 30;   // seconds before the galaxy is sent
inline constexpr int64_t kWarpArrives = 1200;  // seconds after it

// Sends the player's rank and nation (61, 96), the round (68), the galaxy (70), its marks
// (71, 72), an update (73), links (74) and the fleets in warp (84).
void SendGalaxy(TestServer& server, int32_t playerId, int64_t now);
// Answers a warp (185, 186) and an access rank (203); false for any other command.
bool Answer(TestServer& server, const Message& m, int32_t playerId, int64_t now);
// Answers a client's command 127 for Rigel with the star system; other systems get the
// entry's refusal (76 with 0), which sends the client back to the galaxy.
void AnswerEnter(TestServer& server, const Message& m, int32_t playerId, int64_t now);

}  // namespace galaxy
}  // namespace cvn::testserver
