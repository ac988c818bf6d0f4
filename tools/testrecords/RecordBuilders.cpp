// Builders of protocol records with sensible defaults.
#include "tools/testrecords/RecordBuilders.h"

#include <cstring>

namespace testrecords {
namespace {

// Fills protocol records for tests: each builder starts from a record whose bytes are all zero,
// sets the caller's values and adds fixed, plausible figures for the rest. Zeroed clears the whole
// object, padding included, so a field that a builder does not name is zero and not left over from
// memory. Put and Stamp write texts and times into such records, and RoundPayload turns one record
// and its tips into bytes. A test that depends on a particular figure should set it on the
// returned record, since the defaults are shared.
template <typename R>
R Zeroed() {
  R r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

// Copies at most N characters and writes no terminator: "abcdef" in a field of four becomes "abcd"
// with no zero after it. A shorter text ends in a zero because the record was cleared, so call
// this on zeroed fields; a longer text already there would show through behind the new one.
template <size_t N>
void Put(char16_t (&field)[N], const std::u16string& text) {
  size_t n = text.size() < N ? text.size() : N;
  std::memcpy(field, text.data(), n * 2);
}

// The same for fields of single bytes; the element type of the field selects the overload. A limit
// of N here counts bytes, so a multi-byte character can be cut in two.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  size_t n = text.size() < N ? text.size() : N;
  std::memcpy(field, text.data(), n);
}

}  // namespace

NetTime Stamp(int64_t seconds, int32_t microseconds) {
  NetTime t = Zeroed<NetTime>();
  t.seconds = seconds;
  t.microseconds = microseconds;
  return t;
}

PlayerRecord Player(int32_t playerId, int32_t commanderId, int64_t now) {
  auto r = Zeroed<PlayerRecord>();
  r.playerId = playerId;
  r.createdAt = Stamp(now);
  r.commanderId = commanderId;
  r.researchPoints = 1000;
  r.researchIncome = 60;
  r.researchAccountedAt = Stamp(now);
  // One day before now, which equals the recruitInterval that Round sets, so exactly one interval
  // has passed at now.
  r.lastRecruitAt = Stamp(now - 86400);
  r.commanderLimit = 3;
  return r;
}

CommanderRecord Commander(int32_t id, int32_t ownerId, const std::u16string& name, int64_t now) {
  auto r = Zeroed<CommanderRecord>();
  r.id = id;
  r.ownerId = ownerId;
  Put(r.name, name);
  r.level = 3;
  r.experience = 250;
  r.portrait = 1;
  r.aim = r.speed = r.mobility = r.electronics = 10;
  // This field holds single-byte text, unlike the name above.
  Put(r.skill, std::string("LNG(DNOSK)"));
  r.condition = 100;
  r.recoveryBase = Stamp(now);
  return r;
}

TechRecord Tech(int32_t id, const std::u16string& name) {
  auto r = Zeroed<TechRecord>();
  r.id = id;
  Put(r.name, name);
  // Differs from tech to tech because it contains the name; the key for buildings and components
  // is the same for all of them.
  Put(r.descriptionKey, u"TECH_DESC_" + name);
  // Gives 100, 200 and so on up to 1000.
  for (int i = 0; i < 10; ++i) r.levelCosts[i] = 100 * (i + 1);
  return r;
}

BuildingRecord Building(int32_t id, const std::u16string& name) {
  auto r = Zeroed<BuildingRecord>();
  r.id = id;
  Put(r.name, name);
  Put(r.effectKey, u"BUILD_EFFECT");
  r.titaniumCost = 100;
  r.heliumCost = 50;
  r.populationCost = 10;
  r.buildSeconds = 600;
  r.titaniumOutput = 20;
  r.terrainArea = 1;
  r.iconCell = 1;
  return r;
}

// Design repeats many of these figures, so a change here usually belongs there too.
HullRecord Hull(int32_t id, const std::u16string& name) {
  auto r = Zeroed<HullRecord>();
  r.id = id;
  Put(r.name, name);
  r.pictureCell = 1;
  r.titaniumCost = 200;
  r.heliumCost = 100;
  r.populationCost = 20;
  r.buildSeconds = 1200;
  r.weightCapacity = 100;
  r.movement = 5;
  r.warpSupply = 10;
  r.warpSupplyPerHop = 2;
  r.health = 500;
  r.shield = 50;
  r.attackPercent = 100;
  r.defencePercent = 100;
  r.cargo = 1000;
  r.groupLimit = 10;
  return r;
}

ComponentRecord Component(int32_t id, const std::u16string& name, const std::u16string& type) {
  auto r = Zeroed<ComponentRecord>();
  r.id = id;
  Put(r.name, name);
  Put(r.descriptionKey, u"COMP_DESC");
  r.iconCell = 1;
  r.titaniumCost = 10;
  r.buildSeconds = 60;
  Put(r.typeText, type);
  r.weight = 5;
  r.supplyUse = 1;
  r.power = 20;
  r.range = 3;
  r.load = 1;
  // The comparison is exact: "weapon" sets the flag, while "Weapon" or any other type leaves it 0.
  // The power and range above are set in either case.
  r.weapon = type == u"weapon" ? 1 : 0;
  return r;
}

RoundRecord Round(int64_t start) {
  auto r = Zeroed<RoundRecord>();
  r.start = Stamp(start);
  r.commanderCost = 100;
  // A length of time stored in the same type as a moment: 86400 seconds are one day.
  r.recruitInterval = Stamp(86400);
  r.warpBaseSeconds = 3600;
  r.warpSecondsPer45 = 600;
  // Grows with the square: 100, 400, 900 and so on, up to 100 * 40 * 40 = 160000 for the last
  // entry.
  for (int i = 0; i < 40; ++i) r.levelThresholds[i] = 100 * (i + 1) * (i + 1);
  r.mode = 2;
  return r;
}

OverlayNoticeRecord OverlayNotice(const std::string& account) {
  auto r = Zeroed<OverlayNoticeRecord>();
  Put(r.text1, std::string("notice"));
  r.value1 = 1;
  Put(r.account, account);
  return r;
}

// Position and index come from the caller, so several systems can be placed apart on one map.
StarSystemRecord StarSystem(int32_t index, const std::u16string& name, int32_t x, int32_t y) {
  auto r = Zeroed<StarSystemRecord>();
  Put(r.name, name);
  r.index = index;
  r.x = x;
  r.y = y;
  r.openFlag = 1;
  return r;
}

PlanetRecord Planet(int32_t id, const std::u16string& name, int32_t ownerId) {
  auto r = Zeroed<PlanetRecord>();
  r.id = id;
  Put(r.name, name);
  // Planet, Sun, WarpGate and Fleet each use a different fixed cell, so one of each can share a
  // map without overlapping. Two of the same kind land on the same cell unless the test moves one.
  r.gridX = 3;
  r.gridY = 4;
  r.environment = 100;
  r.acreage = 20;
  r.heliumConcentration = 100;
  r.titaniumConcentration = 100;
  r.ownerId = ownerId;
  r.shown = 1;
  r.picture = 1;
  r.population = 1000;
  r.surfacePicture = 1;
  return r;
}

SunRecord Sun(uint32_t id, const std::u16string& name) {
  auto r = Zeroed<SunRecord>();
  r.id = id;
  Put(r.name, name);
  Put(r.descriptionKey, std::string("SUN_DESC"));
  r.gridX = 10;
  r.gridY = 10;
  r.picture = 1;
  return r;
}

WarpGateRecord WarpGate(int32_t id, const std::u16string& name, int64_t coolDownStart) {
  auto r = Zeroed<WarpGateRecord>();
  r.id = id;
  Put(r.name, name);
  r.gridX = 5;
  r.gridY = 6;
  r.picture = 1;
  r.shown = 1;
  // Taken as given and not relative to the present, so the test decides whether the cool-down is
  // still running.
  r.coolDownStart = Stamp(coolDownStart);
  return r;
}

FleetRecord Fleet(int32_t id, const std::u16string& name, int32_t ownerId, int32_t designId, int32_t count) {
  auto r = Zeroed<FleetRecord>();
  r.id = id;
  Put(r.name, name);
  r.ownerId = ownerId;
  r.gridX = 1;
  r.gridY = 2;
  // Fills the fifth group alone; the other groups stay zero. Code that looks just at the first
  // group therefore finds no ships in this fleet.
  r.groups[4].designId = designId;
  r.groups[4].count = count;
  return r;
}

// Its costs, movement, supply, health, shield and cargo equal the defaults of Hull, as for a bare
// hull without components. They are written out and not read from the hull, so changing a Hull
// record in a test does not change its design.
ShipDesign Design(int32_t id, const std::u16string& name, int32_t hullId) {
  auto r = Zeroed<ShipDesign>();
  r.id = id;
  Put(r.name, name);
  r.hullId = hullId;
  r.titaniumCost = 200;
  r.heliumCost = 100;
  r.populationCost = 20;
  r.buildSeconds = 1200;
  r.movement = 5;
  r.warp = 100;
  r.warpSupply = 10;
  r.warpSupplyPerHop = 2;
  r.health = 500;
  r.shield = 50;
  r.cargo = 1000;
  return r;
}

NationRecord Nation(int32_t id, const std::u16string& name) {
  auto r = Zeroed<NationRecord>();
  r.id = id;
  Put(r.name, name);
  // Sorting by this key gives the order of the numbers until a test sets another key.
  r.sortKey = id;
  r.offsetFactor = 1.0f;
  // Gives "Rank0" to "Rank4". Adding i to the character yields an integer, hence the cast back.
  for (int i = 0; i < 5; ++i) Put(r.rankTitles[i], u"Rank" + std::u16string(1, char16_t(u'0' + i)));
  return r;
}

ArmyRecord Army(int32_t id, const std::u16string& name, const std::u16string& abbreviation) {
  auto r = Zeroed<ArmyRecord>();
  r.id = id;
  // The same leader name for each army, so tests that tell leaders apart have to set it.
  Put(r.leaderName, u"Leader");
  Put(r.name, name);
  Put(r.abbreviation, abbreviation);
  r.members = 1;
  r.memberLimit = 20;
  return r;
}

MemberRecord Member(int32_t playerId, const std::u16string& name, const std::u16string& abbreviation) {
  auto r = Zeroed<MemberRecord>();
  r.playerId = playerId;
  Put(r.name, name);
  Put(r.abbreviation, abbreviation);
  r.level = 1;
  r.online = 1;
  return r;
}

MailRecord Mail(int32_t senderId, const std::u16string& sender, const std::u16string& text, int64_t sentAt) {
  auto r = Zeroed<MailRecord>();
  r.senderId = senderId;
  Put(r.senderName, sender);
  r.sentAt = Stamp(sentAt);
  // A text longer than the field is cut without notice, so a test of long mails must compare with
  // the cut text.
  Put(r.text, text);
  return r;
}

// Writes the record and then each tip as a four-byte length and its characters. The number of tips
// is not written, so a reader has to go on until the bytes run out or know the count already.
std::vector<uint8_t> RoundPayload(const RoundRecord& r, const std::vector<std::u16string>& tips) {
  std::vector<uint8_t> out = Bytes(r);
  for (const auto& tip : tips) {
    // The length is in bytes, not characters: "Hi" is written as 4 followed by four bytes, with no
    // terminator. An empty tip is a length of 0 and nothing more.
    int32_t n = static_cast<int32_t>(tip.size() * 2);
    const auto* p = reinterpret_cast<const uint8_t*>(&n);
    out.insert(out.end(), p, p + 4);
    const auto* t = reinterpret_cast<const uint8_t*>(tip.data());
    out.insert(out.end(), t, t + n);
  }
  return out;
}

}  // namespace testrecords
