// The "construction" scenario of the test game server: a player in a nation with research
// points and technologies at several stages, the nation's technologies with points already
// given, and a server that answers the research commands.
//
// Personal technologies: 1 "Lasers" (level 1, next level 200 points), 2 "Shields" (needs
// Lasers at level 3, which the player lacks), 3 "Optics" (at its top level), 4 "Drives"
// (next level 500 points, more than the player has). Nation technologies: 10 "Trade"
// (40 of its 100 points given), 11 "Banking" (all 100 points given). The player has
// kConstructionResearchPoints and is in nation kConstructionNation.
//
// After the session's bring-up the server sends a cut technology table, a cut player
// record and a cut nation record (each refused by the client), then the nation record.
// Command 146 is answered with a cut player record and then the player record; 147 raises
// a personal technology by a level for its price (player record); 148 gives points to a
// nation technology, which rises a level once its price is given (nation record, then the
// player record with the points taken).
#pragma once

#include <cstdint>
#include <string>

#include "include/common/PlayerRecords.h"
#include "include/common/SocialRecords.h"

namespace cvn::testserver {

class TestServer;
struct Message;

inline constexpr int32_t kConstructionResearchPoints = 350;
inline constexpr int32_t kConstructionNation = 5;

// The scenario's state as the research commands change it; used on the serving thread.
class ConstructionScenario {
 public:
  explicit ConstructionScenario(int32_t playerId);

  PlayerRecord Player(int32_t commanderId, int64_t now) const;
  NationRecord Nation() const;
  // The technology table's payload (64).
  static std::string Techs();

  // The damaged records and the nation after the bring-up.
  void Start(TestServer& server) const;
  // Answers 146, 147 and 148; true when the message was one of these.
  bool Answer(TestServer& server, const Message& m, int32_t commanderId, int64_t now);

 private:
  int32_t playerId_;
  int32_t points_ = kConstructionResearchPoints;
  int8_t levels_[104] = {};
  int8_t nationLevels_[100] = {};
  int32_t nationPoints_[100] = {};
};

}  // namespace cvn::testserver
