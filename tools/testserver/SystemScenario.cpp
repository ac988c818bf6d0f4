// The system window's scenario.
#include "tools/testserver/SystemScenario.h"

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver {
namespace {

using V = SystemScenarioValues;
constexpr int32_t kCommanderId = 7;  // the player's own commander in every session scenario

// The view owns nothing and must not outlive the object. A temporary such as View(Player(server))
// lasts until the Send call around it has returned.
template <typename R>
std::string_view View(const R& r) {
  return std::string_view(reinterpret_cast<const char*>(&r), sizeof r);
}

// Gives 0 when fewer than 4 bytes remain at the offset, so a caller that must tell 0 from a
// missing value checks the size first.
int32_t IntAt(const std::string& payload, size_t offset) {
  int32_t v = 0;
  if (payload.size() >= offset + 4) std::memcpy(&v, payload.data() + offset, 4);
  return v;
}

int64_t Now(const TestServer& server) {
  return ::time(nullptr) + server.options().clockSkewSeconds;
}

// Made anew for each message, so purchases do not add up: every answer starts from 1200 honour
// points.
PlayerRecord Player(const TestServer& server) {
  const int64_t now = Now(server);
  PlayerRecord p = testrecords::Player(server.options().playerId, kCommanderId, now);
  p.honourPoints = V::kHonour;
  p.researchPoints = V::kResearchPoints;
  for (size_t i = 0; i < std::size(V::kCommanderIds); ++i) p.commanderIds[i] = V::kCommanderIds[i];
  p.effectEnds[V::kRunningActivity].seconds = now + V::kRunningSeconds;
  p.effectEnds[V::kEndedActivity].seconds = now - 60;
  return p;
}

}  // namespace

void StartSystemScenario(TestServer& server) {
  server.Send(cmd::kPlayerRecord, View(Player(server)));
  const int32_t rate = V::kExchangeRate;
  server.Send(cmd::kExchangeRate, View(rate));
}

void AnswerSystemScenario(TestServer& server, const Message& m) {
  PlayerRecord p = Player(server);
  if (m.command == cmd::kActivity && m.payload.size() == 8) {
    // The server takes one honour point per unit and runs the activity that much longer.
    const int32_t amount = IntAt(m.payload, 0), id = IntAt(m.payload, 4);
    // The id comes from the client and indexes effectEnds below, so it is bounded first.
    if (id < 0 || id >= 16) return;
    p.honourPoints -= amount;
    // Activities 10 to 14 are counted in hours, the others in days. Three units of activity 10
    // leave 1197 honour points and an end 10800 seconds from now.
    const int64_t unit = id >= 10 && id <= 14 ? 3600 : 86400;
    p.effectEnds[id].seconds = Now(server) + amount * unit;
    server.Send(cmd::kPlayerRecord, View(p));
  } else if (m.command == cmd::kSystemOption && m.payload.size() == 4) {
    // Option 0 leaves 1200 - 80 = 1120 points, another value 1070.
    p.honourPoints -= IntAt(m.payload, 0) == 0 ? 80 : 130;
    server.Send(cmd::kPlayerRecord, View(p));
  } else if (m.command == cmd::kPortraitAddress) {
    CommanderRecord c =
        testrecords::Commander(kCommanderId, server.options().playerId, u"Tester", Now(server));
    // Counts UTF-16 units, so an odd last byte is dropped, and leaves the array's last element
    // untouched however long the address is.
    const size_t units = std::min(m.payload.size() / 2, std::size(c.portraitAddress) - 1);
    std::memcpy(c.portraitAddress, m.payload.data(), units * 2);
    server.Send(cmd::kCommander, View(c));
  }
}

}  // namespace cvn::testserver
