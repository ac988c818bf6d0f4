// The "galaxy" scenario's star systems.
#include "tools/testserver/GalaxyScenario.h"

#include <cstring>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/StarMapScenario.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver::galaxy {

namespace {

// Copies the object's raw memory, so R must be a trivially copyable record, integer or array. An
// array goes out whole, as the three marks do with 12 bytes.
template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Links beyond the tenth are dropped, and slots without a link keep what the record builder put
// there.
StarSystemRecord System(int32_t index, const std::u16string& name, int32_t x, int32_t y,
                        std::vector<int32_t> links) {
  StarSystemRecord s = testrecords::StarSystem(index, name, x, y);
  for (size_t k = 0; k < links.size() && k < 10; ++k) s.links[k] = links[k];
  return s;
}

// The galaxy as command 70 sends it.
std::vector<StarSystemRecord> Systems() {
  // Each record's index equals its position in the returned vector. SendGalaxy picks Sirius as
  // element 3 and Answer looks a system up by its index, so a system added or moved here must keep
  // the two equal.
  StarSystemRecord placeholder = System(0, u"", 0, 0, {});
  placeholder.hidden = 1;
  // Vega links to a system past the end; Sirius lies at the origin and links to the far
  // corner system; Rigel and Vega list each other.
  StarSystemRecord vega = System(1, u"Vega", 100, 100, {kRigel, 99});
  StarSystemRecord rigel = System(kRigel, u"Rigel", 300, 120, {1, 3});
  rigel.nationId = 4;
  rigel.battleFlag = 1;
  StarSystemRecord sirius = System(3, u"Sirius", 0, 0, {4});
  StarSystemRecord corner = System(4, u"Corner", kFarX, kFarY, {});
  StarSystemRecord home = System(kHome, u"Home", 420, 320, {kRigel});
  home.nationId = 4;
  home.newbieFlag = 1;
  return {placeholder, vega, rigel, sirius, corner, home};
}

// The departure is stored as a stamp, the arrival as plain seconds. Path entries beyond the route
// array are dropped, and an empty path leaves the builder's route as it is while the warp flag is
// still set.
FleetRecord WarpingFleet(int32_t id, const std::u16string& name, int32_t playerId, int32_t from,
                         const std::vector<int32_t>& path, int64_t departure, int64_t arrival) {
  FleetRecord f = testrecords::Fleet(id, name, playerId, 9, 3);
  f.systemIndex = from;
  f.helium = 5000;
  f.warping = 1;
  for (size_t k = 0; k < path.size() && k < std::size(f.route); ++k) f.route[k] = path[k];
  f.warpStart = testrecords::Stamp(departure);
  f.warpArrival = arrival;
  return f;
}

}  // namespace

void SendGalaxy(TestServer& server, int32_t playerId, int64_t now) {
  PlayerRecord player = testrecords::Player(playerId, 7, now);
  player.nationId = kNation;
  player.nationRank = kRank;
  server.Send(cmd::kPlayerRecord, Bytes(player));
  NationRecord nation = testrecords::Nation(kNation, u"Aurora");
  const char16_t* titles[] = {u"Cadet", u"Pilot", u"Captain", u"Admiral", u"Leader"};
  for (size_t k = 0; k < std::size(titles); ++k) {
    // The builder's title is wiped over its full width first, since the copy below writes the
    // letters without a terminating zero: "Pilot" covers 10 bytes and the rest must be zero.
    std::memset(nation.rankTitles[k], 0, sizeof nation.rankTitles[k]);
    std::u16string title = titles[k];
    std::memcpy(nation.rankTitles[k], title.data(), title.size() * 2);
  }
  server.Send(cmd::kOwnNation, Bytes(nation));
  RoundRecord round = testrecords::Round(now - 10 * 86400);
  round.warpBaseSeconds = kWarpBase;
  round.warpSecondsPer45 = kWarpPer45;
  const std::vector<uint8_t> roundPayload = testrecords::RoundPayload(round, {u"Tip one"});
  server.Send(cmd::kRound, std::string(roundPayload.begin(), roundPayload.end()));

  std::vector<StarSystemRecord> systems = Systems();
  StarSystemRecord sirius = systems[3];
  std::string body;
  for (const StarSystemRecord& s : systems) body += Bytes(s);
  body += std::string(58, '\x7f');  // half a record: ignored
  server.Send(cmd::kGalaxy, body);

  // The galaxy holds positions 0 to 5, so 1 marks Vega while 99 and -5 name nothing; the unmark of
  // 50 names nothing either.
  const int32_t marks[] = {1, 99, -5};
  server.Send(cmd::kGalaxyMarks, Bytes(marks));
  server.Send(cmd::kGalaxyUnmark, Bytes(int32_t(50)));
  sirius.highlightFlag = 1;
  server.Send(cmd::kStarSystemChanged, Bytes(sirius));
  server.Send(cmd::kStarSystemChanged, Bytes(sirius).substr(0, 50));
  // The first pair names a missing system, 77; the other two give the link between Vega and Home
  // once in each direction.
  const int32_t links[][2] = {{3, 77}, {1, kHome}, {kHome, 1}};
  for (const auto& link : links) server.Send(cmd::kGalaxyLink, Bytes(link));

  server.Send(cmd::kFleet, Bytes(WarpingFleet(kWarpFleet, u"Lancers", playerId, 1, {kRigel, kHome},
                                              now - kWarpDeparted, now + kWarpArrives)));
  server.Send(cmd::kFleet,
              Bytes(WarpingFleet(kNoLegsFleet, u"Stranded", playerId, 1, {}, now - 10, now + 100)));
}

// True means that the command was one of these, even when its body was too short or named no
// system and nothing was sent.
bool Answer(TestServer& server, const Message& m, int32_t playerId, int64_t now) {
  if (m.command == cmd::kWarp || m.command == cmd::kWarp2) {
    // {fleet id, loot byte, path...}: the fleet leaves on the path sent.
    if (m.payload.size() < 9) return true;
    int32_t id = 0;
    std::memcpy(&id, m.payload.data(), 4);
    // After the 4-byte id and the loot byte come 4-byte entries: 13 bytes give (13 - 5) / 4 = 2
    // systems. The size check above guarantees at least one, and leftover bytes fall away in the
    // division.
    std::vector<int32_t> path((m.payload.size() - 5) / 4);
    std::memcpy(path.data(), m.payload.data() + 5, path.size() * 4);
    // Each path entry counts as one step of 45 map units, whatever the distance: two entries take
    // 3600 + 900 * 2 = 5400 seconds.
    const int64_t seconds = kWarpBase + kWarpPer45 * int64_t(path.size());
    server.Send(cmd::kFleet, Bytes(WarpingFleet(id, u"Lancers", playerId, 1, path, now, now + seconds)));
    server.Send(cmd::kFleetLeaves, Bytes(id));
    return true;
  }
  if (m.command == cmd::kGalaxyAccess) {
    int32_t body[2] = {0, 0};
    if (m.payload.size() < sizeof body) return true;
    std::memcpy(body, m.payload.data(), sizeof body);
    // The systems are built anew for each request, so a rank set by an earlier message is not
    // kept.
    std::vector<StarSystemRecord> systems = Systems();
    if (body[0] < 0 || size_t(body[0]) >= systems.size()) return true;
    StarSystemRecord changed = systems[size_t(body[0])];
    changed.minimumRank = int8_t(body[1]);
    server.Send(cmd::kStarSystemChanged, Bytes(changed));
    return true;
  }
  return false;
}

void AnswerEnter(TestServer& server, const Message& m, int32_t playerId, int64_t now) {
  int32_t index = 0;
  // A body under 4 bytes leaves the index at 0, the placeholder, and so ends in the refusal.
  if (m.payload.size() >= 4) std::memcpy(&index, m.payload.data(), 4);
  if (index == kRigel) {
    starmap::SendSystem(server, playerId, now);
    return;
  }
  const uint8_t refused = 0;
  server.Send(cmd::kPlanetMenu, std::string(reinterpret_cast<const char*>(&refused), 1));
}

}  // namespace cvn::testserver::galaxy
