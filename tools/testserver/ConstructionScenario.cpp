// The construction scenario.
#include "tools/testserver/ConstructionScenario.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "include/common/CommandCodes.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/TestServer.h"

namespace cvn::testserver {
namespace {

namespace tr = testrecords;

// Plays the server's side of personal and nation research: it holds one player's points and levels
// and changes them as research commands arrive. The technology table is constant and rebuilt on
// demand, while the levels and points live in ConstructionScenario and are copied into a fresh
// player or nation record for each send. Start sends damaged records and then a good nation
// record; Answer applies a command first and builds its reply afterwards, so the reply shows the
// new state. Technology ids index the level and point arrays directly, so an id added to the table
// must fit them.
template <typename R>
std::string_view View(const R& r) {
  return std::string_view(reinterpret_cast<const char*>(&r), sizeof r);
}

// A short payload gives 0, an id that no technology in the list has.
int32_t IntAt(const std::string& payload, size_t offset) {
  int32_t v = 0;
  if (payload.size() >= offset + 4) std::memcpy(&v, payload.data() + offset, 4);
  return v;
}

std::vector<TechRecord> TechList() {
  TechRecord lasers = tr::Tech(1, u"Lasers");
  TechRecord shields = tr::Tech(2, u"Shields");
  shields.requirements[0] = {1, 3};
  TechRecord optics = tr::Tech(3, u"Optics");
  // Zero prices mark the end of the ladder: only levels 0 and 1 have a price, so a player at level
  // 2 finds levelCosts[2] = 0 and Answer sells nothing more.
  for (int32_t& cost : optics.levelCosts) cost = 0;
  optics.levelCosts[0] = optics.levelCosts[1] = 100;
  TechRecord drives = tr::Tech(4, u"Drives");
  drives.levelCosts[0] = 500;
  TechRecord trade = tr::Tech(10, u"Trade");
  // Kind 1 sends a technology to the nation branch of Answer; the personal branch takes only kind
  // 0.
  trade.kind = 1;
  TechRecord banking = tr::Tech(11, u"Banking");
  banking.kind = 1;
  return {lasers, shields, optics, drives, trade, banking};
}

// The pointer refers into the caller's vector, so that vector must outlive it.
const TechRecord* FindTech(const std::vector<TechRecord>& techs, int32_t id) {
  for (const TechRecord& t : techs)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

ConstructionScenario::ConstructionScenario(int32_t playerId) : playerId_(playerId) {
  levels_[1] = 1;
  levels_[3] = 2;
  nationPoints_[10] = 40;
  // Points are compared with the price only when a gift arrives, so this technology stays at level
  // 0 until then, however many points it starts with.
  nationPoints_[11] = 100;
}

PlayerRecord ConstructionScenario::Player(int32_t commanderId, int64_t now) const {
  PlayerRecord p = tr::Player(playerId_, commanderId, now);
  p.researchPoints = points_;
  p.researchIncome = 0;
  p.nationId = kConstructionNation;
  std::memcpy(p.techLevels, levels_, sizeof levels_);
  return p;
}

NationRecord ConstructionScenario::Nation() const {
  NationRecord n = tr::Nation(kConstructionNation, u"Orion");
  std::memcpy(n.techLevels, nationLevels_, sizeof nationLevels_);
  std::memcpy(n.techPoints, nationPoints_, sizeof nationPoints_);
  return n;
}

std::string ConstructionScenario::Techs() {
  const std::vector<TechRecord> techs = TechList();
  return std::string(reinterpret_cast<const char*>(techs.data()), techs.size() * sizeof(TechRecord));
}

void ConstructionScenario::Start(TestServer& server) const {
  const std::string techs = Techs();
  // One whole record and 7 bytes of the next, so the length is no multiple of the record size.
  server.Send(cmd::kTechTable, std::string_view(techs).substr(0, sizeof(TechRecord) + 7));
  server.Send(cmd::kPlayerRecord, View(Player(7, 0)).substr(0, 100));
  server.Send(cmd::kOwnNation, View(Nation()).substr(0, sizeof(NationRecord) - 1));
  server.Send(cmd::kOwnNation, View(Nation()));
}

bool ConstructionScenario::Answer(TestServer& server, const Message& m, int32_t commanderId, int64_t now) {
  const std::vector<TechRecord> techs = TechList();
  if (m.command == cmd::kOpenResearch) {
    server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)).substr(0, sizeof(PlayerRecord) / 2));
    server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
    return true;
  }
  if (m.command == cmd::kResearch && m.payload.size() == 4) {
    const TechRecord* tech = FindTech(techs, IntAt(m.payload, 0));
    if (tech && tech->kind == 0) {
      const int32_t level = levels_[tech->id];
      // The range test guards the array index; a level outside it gets price 0, which the next
      // test treats as not for sale.
      const int32_t cost = level >= 0 && level < 50 ? tech->levelCosts[level] : 0;
      // With 350 points, the 500 asked for Drives changes nothing, yet the player record still
      // goes out below.
      if (cost > 0 && points_ >= cost) {
        points_ -= cost;
        ++levels_[tech->id];
      }
    }
    server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
    return true;
  }
  if (m.command == cmd::kNationResearch && (m.payload.size() == 4 || m.payload.size() == 12)) {
    const TechRecord* tech = FindTech(techs, IntAt(m.payload, 0));
    // The 4-byte form carries no amount and counts as 0: nothing is given, but both records are
    // still sent.
    const int32_t amount = m.payload.size() == 12 ? IntAt(m.payload, 4) : 0;
    // The amount > 0 test also stops a negative gift, which would add to the player's points.
    if (tech && tech->kind == 1 && amount > 0 && amount <= points_) {
      points_ -= amount;
      nationPoints_[tech->id] += amount;
      const int32_t cost = tech->levelCosts[nationLevels_[tech->id]];
      // One command raises at most one level, and any surplus stays for the next. At a price of
      // 100, giving 60 to Trade's 40 leaves 0 there, level 1, and the player with 290.
      if (nationPoints_[tech->id] >= cost) {
        nationPoints_[tech->id] -= cost;
        ++nationLevels_[tech->id];
      }
    }
    server.Send(cmd::kOwnNation, View(Nation()));
    server.Send(cmd::kPlayerRecord, View(Player(commanderId, now)));
    return true;
  }
  return false;
}

}  // namespace cvn::testserver
