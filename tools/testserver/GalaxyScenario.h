// The galaxy the "galaxy" scenario sends after the session's bring-up: a hidden placeholder
// at position 0, five systems (the home system last), their links, marks and updates, and
// the damaged messages a map must survive: a body with a part of a record, marks and links
// naming systems past the end, a short update. Entering Rigel (command 127 with its index)
// is answered with the "starmap" scenario's star system.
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

// Sends the galaxy (70), its marks (71, 72), an update (73) and links (74).
void SendGalaxy(TestServer& server);
// Answers a client's command 127 for Rigel with the star system; other systems get the
// entry's refusal (76 with 0), which sends the client back to the galaxy.
void AnswerEnter(TestServer& server, const Message& m, int32_t playerId, int64_t now);

}  // namespace galaxy
}  // namespace cvn::testserver
