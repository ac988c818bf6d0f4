// The "design" scenario of the test game server: a session whose hull, component and
// technology tables, design slots and research points exercise the ship design rules and
// the design wizard, and whose server answers the design commands.
//
// Hulls: 1 "Frigate" (capacity 10, movement 1, health 101), 2 "Cruiser" (capacity 20),
// 3 "HIDE" (capacity 30), 4 "Dreadnought" (needs technology 2 at level 5, which the player
// lacks), 5 "Scout" (capacity 4, movement 0).
// Components: 1 "Laser" (weight 2), 2 "Ion Drive" (weight 3, movement 2), 3 "Gate Core"
// and 4 "Gate Ring" (function "func-stargate", limit 2, weight 1), 5 "Heavy Plate"
// (weight 1, health -1000, warp bonus -100000, warp supply -5 and 3), 6 "Prototype" (its
// description key "HIDE"), 7 "Phase Lance" (needs technology 2 at level 5).
// Hostile records among the good ones: hull 6 and component 8 have names that fill their
// fields without an end, numbers at the ends of their ranges and requirements on
// technologies outside every table (never met); after the good tables the server sends
// each table again cut by a byte, which the client refuses.
// Designs 101 to 105 sit in slots 0 to 4; design 105 ("Raider", on the Cruiser) carries
// three Lasers and two Ion Drives (load 12). The player has kDesignResearchPoints research
// points and gains 100 an hour, so a design costs 40. The player was created nine hours ago
// and is in no nation, so the session start offers the nations ("BtNation Click"), which
// tells a whole-program script that the session is up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"

namespace cvn::testserver {

class TestServer;
struct Message;

inline constexpr int32_t kDesignResearchPoints = 500;
inline constexpr int32_t kDesignResearchIncome = 100;
inline constexpr int32_t kFirstScenarioDesign = 101;
inline constexpr int32_t kScenarioDesignCount = 5;

// The scenario's state: the designs and the slots as the client's commands change them.
// Used on the server's serving thread only.
class DesignScenario {
 public:
  explicit DesignScenario(int32_t playerId);

  // The player record (design slots, research points).
  PlayerRecord Player(int32_t commanderId, int64_t now) const;
  // Table payloads: technologies (64), components (66), hulls (67).
  static std::string Techs();
  static std::string Components();
  static std::string Hulls();
  // A table payload cut short by one byte.
  static std::string CutTable(const std::string& table);
  // The stored design of an id (zeros but its id for an unknown one).
  ShipDesign Design(int32_t id) const;

  // Answers a design command of the client: 155 with the design (94); 151 with the new
  // design in the first free slot, then the player record; 153 and 154 with the changed
  // design in the slot named by its id field, then the player record; 152 by emptying the
  // slot it names, then the player record. True when the message was one of these.
  bool Answer(TestServer& server, const Message& m, int32_t commanderId, int64_t now);

 private:
  int32_t playerId_;
  std::map<int32_t, ShipDesign> designs_;
  uint32_t slots_[30] = {};
  int32_t nextId_;
};

}  // namespace cvn::testserver
