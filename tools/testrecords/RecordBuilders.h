// Builders of every protocol record the server sends, each zero-filled and then given
// sensible values, so a scenario or a test states only what it cares about. Times are
// server-clock seconds since 1970.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"
#include "include/common/SocialRecords.h"
#include "include/common/WorldRecords.h"

namespace testrecords {

NetTime Stamp(int64_t seconds, int32_t microseconds = 0);

PlayerRecord Player(int32_t playerId, int32_t commanderId, int64_t now);
CommanderRecord Commander(int32_t id, int32_t ownerId, const std::u16string& name, int64_t now);
TechRecord Tech(int32_t id, const std::u16string& name);
BuildingRecord Building(int32_t id, const std::u16string& name);
HullRecord Hull(int32_t id, const std::u16string& name);
ComponentRecord Component(int32_t id, const std::u16string& name, const std::u16string& type = u"weapon");
RoundRecord Round(int64_t start);
OverlayNoticeRecord OverlayNotice(const std::string& account);
StarSystemRecord StarSystem(int32_t index, const std::u16string& name, int32_t x, int32_t y);
PlanetRecord Planet(int32_t id, const std::u16string& name, int32_t ownerId);
SunRecord Sun(uint32_t id, const std::u16string& name);
WarpGateRecord WarpGate(int32_t id, const std::u16string& name, int64_t coolDownStart);
FleetRecord Fleet(int32_t id, const std::u16string& name, int32_t ownerId, int32_t designId, int32_t count);
ShipDesign Design(int32_t id, const std::u16string& name, int32_t hullId);
NationRecord Nation(int32_t id, const std::u16string& name);
ArmyRecord Army(int32_t id, const std::u16string& name, const std::u16string& abbreviation);
MemberRecord Member(int32_t playerId, const std::u16string& name, const std::u16string& abbreviation = u"");
MailRecord Mail(int32_t senderId, const std::u16string& sender, const std::u16string& text, int64_t sentAt);

// The bytes of a record, as it travels.
template <typename R>
std::vector<uint8_t> Bytes(const R& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + sizeof(R));
}

// The payload of an array message: the records back to back.
template <typename R>
std::vector<uint8_t> ArrayBytes(const std::vector<R>& rs) {
  std::vector<uint8_t> out;
  for (const R& r : rs) {
    auto b = Bytes(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// The payload of command 68: the round record, then each tip as {i32 byte length, UTF-16}.
std::vector<uint8_t> RoundPayload(const RoundRecord& r, const std::vector<std::u16string>& tips);

}  // namespace testrecords
