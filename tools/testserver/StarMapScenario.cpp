// The "starmap" scenario's star system and the armies of its players.
#include "tools/testserver/StarMapScenario.h"

#include <string_view>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver::starmap {

namespace {

// Gives the object's memory as a payload; R must be trivially copyable, without pointers or
// containers inside.
template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace

// Player 77 has army 55; every other id gets 0, for no army.
int32_t ArmyOfPlayer(int32_t playerId) {
  return playerId == kForeignOwner ? kForeignArmy : 0;
}

// The id's digits are widened one by one, which works because they are plain ASCII. Army 12
// becomes "Army 12" with the short name "A12", while 55 becomes "Army 55" with "ABC".
ArmyRecord Army(int32_t armyId) {
  const std::string id = std::to_string(armyId);
  const std::u16string wide(id.begin(), id.end());
  return testrecords::Army(armyId, u"Army " + wide,
                           armyId == kForeignArmy ? std::u16string(kForeignArmyShortName) : u"A" + wide);
}

void SendSystem(TestServer& server, int32_t playerId, int64_t now) {
  namespace tr = testrecords;
  // The index must stay equal to galaxy::kRigel, because the galaxy scenario answers an entry into
  // that system with this function. Both fleets carry the same index in systemIndex, which places
  // them here.
  StarSystemRecord system = tr::StarSystem(2, u"Rigel", 300, 120);
  server.Send(cmd::kSystemEnter, Bytes(system));
  SunRecord sun = tr::Sun(1, u"Rigel A");
  sun.gridX = 10, sun.gridY = 10, sun.picture = 1;
  server.Send(cmd::kSun, Bytes(sun));
  PlanetRecord foreign = tr::Planet(31, u"Tarsis", kForeignOwner);
  foreign.gridX = 3, foreign.gridY = 4, foreign.shown = 1, foreign.picture = 1, foreign.halo = 1;
  server.Send(cmd::kPlanet, Bytes(foreign));
  PlanetRecord own = tr::Planet(32, u"Home", playerId);
  own.gridX = 6, own.gridY = 4, own.shown = 1, own.picture = 2, own.halo = 1;
  server.Send(cmd::kPlanet, Bytes(own));
  WarpGateRecord gate = tr::WarpGate(41, u"Sirius", now);
  gate.gridX = 1, gate.gridY = 18, gate.shown = 1, gate.picture = 1;
  server.Send(cmd::kWarpGate, Bytes(gate));
  FleetRecord fleet = tr::Fleet(51, u"Scouts", playerId, 1, 12);
  fleet.gridX = 6, fleet.gridY = 6, fleet.systemIndex = 2;
  server.Send(cmd::kFleet, Bytes(fleet));
  FleetRecord raiders = tr::Fleet(52, u"Raiders", kForeignOwner, 1, 30);
  raiders.gridX = 9, raiders.gridY = 6, raiders.systemIndex = 2, raiders.heading = 2;
  server.Send(cmd::kFleet, Bytes(raiders));
  // Sent last, so the system's objects have gone out before the client is told that it has
  // entered.
  const uint8_t entered = 1;
  server.Send(cmd::kPlanetMenu, std::string_view(reinterpret_cast<const char*>(&entered), 1));
}

}  // namespace cvn::testserver::starmap
