// The "solar" scenario's star system and its answers.
#include "tools/testserver/SolarScenario.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver::solar {

namespace {

// Takes the object's memory as it lies, so R must be trivially copyable. Arrays work too, because
// R is then the array type and sizeof covers all its elements.
template <typename R>
std::string Bytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The 12 bytes that open a gift prompt's body; the caller appends the texts. Nothing compares the
// lengths with those texts, so a caller can state false ones.
std::string Lengths(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t l[3] = {a, b, c};
  return Bytes(l);
}

// Built afresh for each message, so what Answer changes lasts for one reply. The stock must agree
// with kHomeMaximum: 2000 / 200 titanium and 1000 / 100 helium-3 both allow 10 ships, while the
// population would allow 1000 / 20 = 50.
PlanetRecord OwnPlanet(int32_t playerId) {
  PlanetRecord own = testrecords::Planet(kOwnPlanet, u"Home", playerId);
  own.gridX = kPlanetX, own.gridY = kPlanetY, own.shown = 1, own.picture = 2, own.halo = 1;
  own.buildings[0] = 1, own.buildings[kHomeDockyard] = kDockyardType;
  own.titaniumStock = 2000, own.heliumStock = 1000, own.population = 1000;
  return own;
}

// The stock pays for five ships: 1000 / 200 titanium and 500 / 100 helium-3.
PlanetRecord Forge(int32_t playerId) {
  PlanetRecord p = testrecords::Planet(kForge, u"Forge", playerId);
  p.gridX = 12, p.gridY = 7, p.shown = 1, p.picture = 1;
  p.buildings[0] = kDockyardType;
  p.titaniumStock = 1000, p.heliumStock = 500, p.population = 500;
  return p;
}

PlanetRecord Outpost(int32_t playerId) {
  PlanetRecord p = testrecords::Planet(kOutpost, u"Outpost", playerId);
  p.gridX = 15, p.gridY = 11, p.shown = 1, p.picture = 3;
  p.titaniumStock = 400, p.heliumStock = 200;
  return p;
}

// An id other than the player's three planets, the foreign planet's included, gives nullopt, and
// the callers then send nothing.
std::optional<PlanetRecord> Own(int32_t id, int32_t playerId) {
  if (id == kOwnPlanet) return OwnPlanet(playerId);
  if (id == kForge) return Forge(playerId);
  if (id == kOutpost) return Outpost(playerId);
  return std::nullopt;
}

// Reads the body as 32-bit integers in host byte order. A tail of one to three bytes is dropped:
// 10 bytes give two integers.
std::vector<int32_t> Ints(const std::string& payload) {
  std::vector<int32_t> out(payload.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), payload.data(), out.size() * 4);
  return out;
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
  server.Send(cmd::kPlanet, Bytes(Forge(playerId)));
  server.Send(cmd::kPlanet, Bytes(Outpost(playerId)));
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
  // No fleet 999 has been sent, so this move and the leaving after it name a fleet the client does
  // not have.
  const int32_t strangerMove[3] = {999, 1, 1};
  server.Send(cmd::kFleetMove, Bytes(strangerMove));
  server.Send(cmd::kFleetLeaves, Bytes(int32_t(999)));
  server.Send(cmd::kSolarValues, std::string(7, '\x01'));
  // Gift prompts the client refuses: counts past the body, a layout outside the skin.
  server.Send(cmd::kGiftCodeResult, Lengths(0xFFFFFFFFu, 4, 4) + "abcd");
  // The lengths are true here: the file name has 19 characters and the two texts one each, 21 in
  // all. What is left to refuse is the name, which points out of its directory.
  server.Send(cmd::kGiftCodeResult, Lengths(19, 1, 1) + "..\\Common_Input.xmlxy");
  EnemyWarpRecord warp{};
  // The bring-up's galaxy holds systems 1 to 3, so 99 names none of them.
  warp.fromSystem = 99;
  server.Send(cmd::kEnemyWarp, Bytes(warp));
  // The entry's result comes after the objects and before the move, so the fleet is known and the
  // system entered when the flight begins.
  const uint8_t entered = 1;
  server.Send(cmd::kPlanetMenu, std::string(reinterpret_cast<const char*>(&entered), 1));
  const int32_t move[3] = {kFleet, kFleetToX, kFleetToY};
  server.Send(cmd::kFleetMove, Bytes(move));
}

PlayerRecord Player(int32_t playerId, int32_t commanderId, int64_t now) {
  PlayerRecord p = testrecords::Player(playerId, commanderId, now);
  // Slots 0 to 13 receive the designs 601 to 614.
  for (int32_t i = 0; i < kDesigns; ++i) p.designSlots[i] = uint32_t(kFirstDesign + i);
  p.effectEnds[kEffectQueueExtension] = testrecords::Stamp(now + 30 * 86400);
  return p;
}

std::string Buildings() {
  BuildingRecord dockyard = testrecords::Building(kDockyardType, u"Dockyard");
  dockyard.dockyard = 1;
  // The records follow each other without a count in front, so the table's size is told by the
  // payload's length.
  const BuildingRecord table[] = {testrecords::Building(1, u"Mine"), dockyard};
  return Bytes(table);
}

void Answer(TestServer& server, const Message& m, int32_t playerId, int64_t now) {
  const std::vector<int32_t> v = Ints(m.payload);
  // Guarantees v[0] for every branch below; a body under 4 bytes is dropped whatever its command.
  if (v.empty()) return;
  if (m.command == cmd::kPlanetData) {
    if (auto own = Own(v[0], playerId)) server.Send(cmd::kPlanetTrust, Bytes(*own));
  } else if (m.command == cmd::kRenamePlanet && m.payload.size() == 34) {
    std::optional<PlanetRecord> own = Own(v[0], playerId);
    if (!own) return;
    std::memset(own->name, 0, sizeof own->name);
    // The 34 bytes are the 4-byte id and 30 bytes of name, copied as they came into the cleared
    // field.
    std::memcpy(own->name, m.payload.data() + 4, 30);
    server.Send(cmd::kPlanetTrust, Bytes(*own));
  } else if (m.command == cmd::kBuildShips && m.payload.size() == 16) {
    // {design, count, dockyard slot, planet}: the batch is queued and its stock paid.
    std::optional<PlanetRecord> own = Own(v[3], playerId);
    // A count of zero or less would leave the stock unchanged or add to it. The upper bound keeps
    // the products small: 200 * 1000 = 200000.
    if (!own || v[1] <= 0 || v[1] > 1000) return;
    own->productionQueue[0] = {v[0], v[1]};
    own->productionFinish = now + 1200;
    // An order of three ships at Home leaves 1400 titanium, 700 helium-3 and 940 population. The
    // next request starts from the full stock again.
    own->titaniumStock -= 200 * v[1], own->heliumStock -= 100 * v[1], own->population -= 20 * v[1];
    server.Send(cmd::kPlanetTrust, Bytes(*own));
  } else if (m.command == cmd::kCancelShips && m.payload.size() == 4) {
    // The queue index names no planet: the answer is Home's record, its queue empty.
    server.Send(cmd::kPlanetTrust, Bytes(OwnPlanet(playerId)));
  } else if (m.command == cmd::kPlanetCollect && v.size() >= 2) {
    // {receiver, n, n ids}: every planet named gets its record again.
    const size_t named = std::min<size_t>(v.size() - 2, size_t(std::max(v[1], 0)));
    if (auto own = Own(v[0], playerId)) server.Send(cmd::kPlanetTrust, Bytes(*own));
    for (size_t i = 0; i < named; ++i)
      if (auto own = Own(v[2 + i], playerId)) server.Send(cmd::kPlanetTrust, Bytes(*own));
  }
}

}  // namespace cvn::testserver::solar
