// Technology requirements of what the player may build or research, as the lines an offer
// shows (each marked when not met), and the description of a building type with its
// figures filled in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/cvn/game/fleet/DesignRules.h"
#include "include/common/PlayerRecords.h"
#include "include/common/WorldRecords.h"

namespace records {
template <typename R>
class RecordTable;
struct DataTables;
}  // namespace records

struct RequirementLine {
  std::u16string text;
  uint8_t unmet = 0;  // 1: the requirement is not met
};

// The requirement lines of one offer. Checking several lists into one record merges them:
// each technology keeps one line, at the highest level any list asked for.
struct TechRequirements {
  std::map<int32_t, int32_t> levels;      // technology id -> highest level recorded
  std::map<int32_t, size_t> lineIndexes;  // technology id -> index of its line
  std::vector<RequirementLine> lines;     // in the order they were added
};

// Where the checks read the levels and the technologies' names; the short forms use the
// application's player and research table and the session's nation.
struct RequirementSources {
  TechLevels levels;
  const records::RecordTable<TechRecord>& research;
};

// Every requirement of the list (up to the first id 0) into the record; true when every
// one it adds is met. A technology the record already holds at that level or higher is
// skipped; a lower one is replaced by the new line.
bool CheckTechRequirements(const TechRequirement (&list)[20], TechRequirements& into);
bool CheckTechRequirements(const TechRequirement (&list)[20], TechRequirements& into,
                           const RequirementSources& from);
// One of the list suffices: a header line and one line per alternative, never merged;
// true for an empty list or when one alternative is met.
bool CheckAnyTechRequirement(const TechRequirement (&list)[20], TechRequirements& into);
bool CheckAnyTechRequirement(const TechRequirement (&list)[20], TechRequirements& into,
                             const RequirementSources& from);

// The building type's description (the language text of its key) with its "%..." figures
// filled in; the outputs are scaled by the planet's output percentages. A type naming a
// component also shows that component's figures (the short form reads the application's
// component table).
std::u16string FormatBuildingEffects(const BuildingRecord& type, const PlanetRecord& planet);
std::u16string FormatBuildingEffects(const BuildingRecord& type, const PlanetRecord& planet,
                                     const records::DataTables& tables);
