// The "design" scenario of the test game server.
#include "tools/testserver/DesignScenario.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver {

namespace {

namespace tr = testrecords;

// Serves a ship design session: constant technology, hull and component tables as raw record
// bytes, and a changeable set of designs reached through numbered slots. The map holds designs by
// id and the slot array holds ids, with 0 for a free slot; Answer must keep the two in step.
// Requests look designs up by id, while change and delete commands name a slot. After a new,
// change or delete command is carried out, the player record is rebuilt from the slots and sent
// last.
template <typename R>
std::string Bytes(const std::vector<R>& rs) {
  return std::string(reinterpret_cast<const char*>(rs.data()), rs.size() * sizeof(R));
}

// The view owns nothing. Passing View(Player(...)) straight to Send works because the temporary
// lives until the full expression ends; a view kept in a variable would dangle.
template <typename R>
std::string_view View(const R& r) {
  return std::string_view(reinterpret_cast<const char*>(&r), sizeof r);
}

// Copies at most N - 1 units over a cleared field, so the text always ends in a zero and nothing
// of a longer earlier text remains.
template <size_t N>
void PutText(char16_t (&field)[N], const std::u16string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1) * sizeof(char16_t));
}

HullRecord MakeHull(int32_t id, const std::u16string& name, int32_t capacity, int32_t movement) {
  HullRecord h = tr::Hull(id, name);
  h.pictureCell = id;
  h.weightCapacity = capacity;
  h.movement = movement;
  return h;
}

ComponentRecord MakeComponent(int32_t id, const std::u16string& name, int32_t weight,
                              const std::u16string& function = u"weapon") {
  ComponentRecord c = tr::Component(id, name, function);
  c.iconCell = id;
  c.weight = weight;
  PutText(c.descriptionKey, u"E2E_COMP_DESC");
  return c;
}

ShipDesign::Part Entry(uint32_t id, int32_t count) {
  return ShipDesign::Part{id, count};
}

}  // namespace

// New ids start right after the built-in ones, at 101 + 5 = 106.
DesignScenario::DesignScenario(int32_t playerId)
    : playerId_(playerId), nextId_(kFirstScenarioDesign + kScenarioDesignCount) {
  static const char16_t* const kNames[] = {u"Picket", u"Hauler", u"Lancer", u"Warden", u"Raider"};
  for (int32_t i = 0; i < kScenarioDesignCount; ++i) {
    const int32_t id = kFirstScenarioDesign + i;
    ShipDesign d = tr::Design(id, kNames[i], 1);
    d.components[0] = Entry(1, 1);
    designs_[id] = d;
    slots_[i] = uint32_t(id);
  }
  // The design of slot 4: on the Cruiser, load 3 + 6 + 1 = 10.
  ShipDesign& raider = designs_[kFirstScenarioDesign + 4];
  // Replaces the hull and the single Laser that the loop gave this design along with the others.
  raider.hullId = 2;
  raider.components[0] = Entry(2, 1);
  raider.components[1] = Entry(1, 3);
  raider.components[2] = Entry(3, 1);
  // Bytes of the server's own that a change sends back unchanged.
  raider.reserved0[0] = 0x5A;
  raider.reserved504[7] = 0xA5;
}

PlayerRecord DesignScenario::Player(int32_t commanderId, int64_t now) const {
  PlayerRecord p = tr::Player(playerId_, commanderId, now);
  // Created nine hours ago and in no nation: the session start offers the nations.
  p.createdAt.seconds = now - 9 * 3600;
  p.researchPoints = kDesignResearchPoints;
  p.researchIncome = kDesignResearchIncome;
  // Level 3 in technology 1 meets the Cruiser's requirement of level 2, while level 1 in
  // technology 2 falls short of the level 5 that the Dreadnought and the Phase Lance ask for.
  p.techLevels[1] = 3;
  p.techLevels[2] = 1;
  // Copies all the slots, so free ones reach the client as zeros and a deleted design disappears
  // from the next record.
  std::memcpy(p.designSlots, slots_, sizeof slots_);
  return p;
}

std::string DesignScenario::Techs() {
  return Bytes(std::vector{tr::Tech(1, u"Lasers"), tr::Tech(2, u"Shields")});
}

std::string DesignScenario::Hulls() {
  HullRecord frigate = MakeHull(1, u"Frigate", 10, 1);
  frigate.health = 101;
  HullRecord cruiser = MakeHull(2, u"Cruiser", 20, 3);
  cruiser.requirements[0] = {1, 2};
  HullRecord hidden = MakeHull(3, u"HIDE", 30, 2);
  HullRecord dreadnought = MakeHull(4, u"Dreadnought", 40, 2);
  dreadnought.alternativeRequirements[0] = {2, 5};
  HullRecord scout = MakeHull(5, u"Scout", 4, 0);
  // A hostile record among the good ones: a name without its end, numbers at the ends of
  // their range and a requirement on a technology far outside every table.
  HullRecord hostile = MakeHull(6, u"", INT32_MAX, INT32_MIN);
  // Filling every unit has to come after MakeHull, and it leaves no zero for a reader to stop at.
  std::fill(std::begin(hostile.name), std::end(hostile.name), u'X');
  hostile.pictureCell = INT32_MIN;
  hostile.titaniumCost = INT32_MIN;
  hostile.heliumCost = INT32_MAX;
  hostile.warpTimeModifier = INT32_MIN;
  hostile.requirements[0] = {INT32_MAX, 60};
  hostile.alternativeRequirements[0] = {-1, INT32_MIN};
  return Bytes(std::vector{frigate, cruiser, hidden, dreadnought, scout, hostile});
}

std::string DesignScenario::Components() {
  ComponentRecord laser = MakeComponent(1, u"Laser", 2);
  laser.attackPercentDelta = 5;
  ComponentRecord drive = MakeComponent(2, u"Ion Drive", 3, u"drive");
  drive.movementDelta = 2;
  drive.titaniumCost = 40;
  ComponentRecord core = MakeComponent(3, u"Gate Core", 1, u"func-stargate");
  // Gate Core and Gate Ring share this function and the limit of 2, so two of each stay within a
  // limit counted by component but make 4 when counted by function.
  core.typeLimit = 2;
  ComponentRecord ring = MakeComponent(4, u"Gate Ring", 1, u"func-stargate");
  ring.typeLimit = 2;
  ComponentRecord plate = MakeComponent(5, u"Heavy Plate", 1, u"armour");
  // Larger than any ordinary hull's health here: with the Frigate's 101 the plain sum is -899,
  // which takes the design rules below zero.
  plate.healthDelta = -1000;
  plate.warpTimeDelta = -100000;
  plate.warpSupplyDelta = -15;
  plate.warpSupplyPerHopDelta = 1;
  plate.defencePercentDelta = -150;
  ComponentRecord prototype = MakeComponent(6, u"Prototype", 1);
  // Overwrites the key that MakeComponent has just set, so it must follow that call.
  PutText(prototype.descriptionKey, u"HIDE");
  ComponentRecord lance = MakeComponent(7, u"Phase Lance", 2);
  lance.requirements[0] = {2, 5};
  // With this weight, adding any other part's weight in 32 bits overflows.
  ComponentRecord hostile = MakeComponent(8, u"", INT32_MAX);
  std::fill(std::begin(hostile.name), std::end(hostile.name), u'Y');
  std::fill(std::begin(hostile.descriptionKey), std::end(hostile.descriptionKey), u'%');
  hostile.iconCell = INT32_MIN;
  hostile.supplyUse = INT32_MIN;
  hostile.requirements[0] = {INT32_MAX, INT32_MIN};
  hostile.requirements[1] = {-1, 7};
  return Bytes(std::vector{laser, drive, core, ring, plate, prototype, lance, hostile});
}

// The last record loses its final byte, so the size is no longer a multiple of the record size. An
// empty table comes back empty.
std::string DesignScenario::CutTable(const std::string& table) {
  return table.substr(0, table.size() - 1);
}

// Returns a copy, and looks up with find so that asking for an unknown id adds no entry to the
// map.
ShipDesign DesignScenario::Design(int32_t id) const {
  auto it = designs_.find(id);
  if (it != designs_.end()) return it->second;
  ShipDesign d;
  std::memset(&d, 0, sizeof d);
  d.id = id;
  return d;
}

bool DesignScenario::Answer(TestServer& server, const Message& m, int32_t commanderId, int64_t now) {
  ShipDesign sent;
  // Only a payload of exactly one record is copied; otherwise sent stays uninitialised, so a case
  // that reads it must return first when whole is false.
  const bool whole = m.payload.size() == sizeof sent;
  if (whole) std::memcpy(&sent, m.payload.data(), sizeof sent);
  switch (m.command) {
    case cmd::kRequestDesign: {
      int32_t id = 0;
      if (m.payload.size() >= 4) std::memcpy(&id, m.payload.data(), 4);
      server.Send(cmd::kDesign, View(Design(id)));
      return true;
    }
    case cmd::kNewDesign: {
      // A payload of the wrong size still counts as handled, but nothing changes and no reply goes
      // out.
      if (!whole) return true;
      for (uint32_t& slot : slots_) {
        if (slot != 0) continue;
        // The id the client sent is replaced by the server's own. The counter only goes up, so
        // after design 105 is deleted the next new one is 106 and not 105 again.
        sent.id = nextId_++;
        slot = uint32_t(sent.id);
        designs_[sent.id] = sent;
        server.Send(cmd::kDesign, View(sent));
        break;
      }
      // Sent even when no slot was free; the client then gets the unchanged slots and no design
      // record.
      server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
      return true;
    }
    case cmd::kChangeDesign:
    case cmd::kChangeDesign2: {
      if (!whole) return true;
      // In a change the id field holds a slot number. At the start, slot 4 leads to design 105,
      // and the stored record gets 105 as its id, so the design keeps its identity and its slot.
      const int32_t slot = sent.id;
      if (slot >= 0 && slot < int32_t(std::size(slots_)) && slots_[slot] != 0) {
        sent.id = int32_t(slots_[slot]);
        designs_[sent.id] = sent;
        server.Send(cmd::kDesign, View(sent));
      }
      server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
      return true;
    }
    case cmd::kDeleteDesign: {
      // Starting at -1 makes a short payload fail the range test; starting at 0 would empty the
      // first slot.
      int32_t slot = -1;
      if (m.payload.size() >= 4) std::memcpy(&slot, m.payload.data(), 4);
      if (slot >= 0 && slot < int32_t(std::size(slots_))) {
        // Must run before the slot is cleared, since the slot holds the only link to the id. For a
        // slot already free it erases id 0, which is not in the map.
        designs_.erase(int32_t(slots_[slot]));
        slots_[slot] = 0;
      }
      server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace cvn::testserver
