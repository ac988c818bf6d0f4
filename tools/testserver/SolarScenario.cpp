// The "solar" scenario's star system and its answers.
#include "tools/testserver/SolarScenario.h"

#include <cstring>
#include <string>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver::solar {

namespace {

template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string Lengths(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t l[3] = {a, b, c};
  return Bytes(l);
}

PlanetRecord OwnPlanet(int32_t playerId) {
  PlanetRecord own = testrecords::Planet(kOwnPlanet, u"Home", playerId);
  own.gridX = kPlanetX, own.gridY = kPlanetY, own.shown = 1, own.picture = 2, own.halo = 1;
  return own;
}

}  // namespace

void SendSystem(TestServer& server, int32_t playerId, int64_t now) {
  namespace tr = testrecords;
  StarSystemRecord system = tr::StarSystem(kSystem, u"Rigel", 300, 120);
  // Objects before the system are wiped by it.
  server.Send(cmd::kSun, Bytes(tr::Sun(9, u"Early")));
  server.Send(cmd::kSystemEnter, Bytes(system));
  SunRecord sun = tr::Sun(1, u"Rigel A");
  sun.gridX = 10, sun.gridY = 10, sun.picture = 1;
  server.Send(cmd::kSun, Bytes(sun));
  server.Send(cmd::kSun, Bytes(sun).substr(0, 91));  // short: dropped
  PlanetRecord foreign = tr::Planet(kForeignPlanet, u"Tarsis", kOwner);
  foreign.gridX = 3, foreign.gridY = 4, foreign.shown = 1, foreign.picture = 1;
  server.Send(cmd::kPlanet, Bytes(foreign));
  server.Send(cmd::kPlanet, Bytes(OwnPlanet(playerId)));
  PlanetRecord broken = tr::Planet(33, u"Broken", playerId);
  broken.shown = 1;
  server.Send(cmd::kPlanet, Bytes(broken).substr(0, 1191));  // short: dropped
  WarpGateRecord gate = tr::WarpGate(41, u"Sirius", now);
  gate.gridX = 1, gate.gridY = 18, gate.shown = 1, gate.picture = 1;
  server.Send(cmd::kWarpGate, Bytes(gate));
  FleetRecord fleet = tr::Fleet(kFleet, u"Scouts", playerId, 1, 12);
  fleet.gridX = 5, fleet.gridY = 5, fleet.systemIndex = kSystem;
  server.Send(cmd::kFleet, Bytes(fleet));
  FleetRecord elsewhere = tr::Fleet(52, u"Elsewhere", kOwner, 1, 3);
  elsewhere.systemIndex = 3;
  server.Send(cmd::kFleet, Bytes(elsewhere));  // another system: not drawn
  server.Send(cmd::kFleet, Bytes(fleet).substr(0, 500));
  const int32_t strangerMove[3] = {999, 1, 1};
  server.Send(cmd::kFleetMove, Bytes(strangerMove));
  server.Send(cmd::kFleetLeaves, Bytes(int32_t(999)));
  server.Send(cmd::kSolarValues, std::string(7, '\x01'));
  // Gift prompts the client refuses: counts past the body, a layout outside the skin.
  server.Send(cmd::kGiftCodeResult, Lengths(0xFFFFFFFFu, 4, 4) + "abcd");
  server.Send(cmd::kGiftCodeResult, Lengths(19, 1, 1) + "..\\Common_Input.xmlxy");
  EnemyWarpRecord warp{};
  warp.fromSystem = 99;
  server.Send(cmd::kEnemyWarp, Bytes(warp));
  const uint8_t entered = 1;
  server.Send(cmd::kPlanetMenu, std::string(reinterpret_cast<const char*>(&entered), 1));
  const int32_t move[3] = {kFleet, kFleetToX, kFleetToY};
  server.Send(cmd::kFleetMove, Bytes(move));
}

void Answer(TestServer& server, const Message& m, int32_t playerId) {
  int32_t id = 0;
  if (m.payload.size() >= 4) std::memcpy(&id, m.payload.data(), 4);
  if (id != kOwnPlanet) return;
  PlanetRecord own = OwnPlanet(playerId);
  if (m.command == cmd::kRenamePlanet && m.payload.size() == 34) {
    std::memset(own.name, 0, sizeof own.name);
    std::memcpy(own.name, m.payload.data() + 4, 30);
  } else if (m.command != cmd::kPlanetData) {
    return;
  }
  server.Send(cmd::kPlanetTrust, Bytes(own));
}

}  // namespace cvn::testserver::solar
